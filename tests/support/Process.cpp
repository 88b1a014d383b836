// Child processes for end-to-end tests.
#include "tests/support/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tests/support/TempDir.h"

// Runs a child through fork and execve, with its standard input fed by a pipe and its standard
// output and error sent to two temporary files. Start prepares the files, arguments and
// environment before the fork, so the child has only its own set-up left to do. Running collects
// the child with waitpid and keeps its status, which Wait turns into an exit code. Signal and Kill
// check the same reaped flag, because a collected pid may be given to another process. The files
// stay until the destructor, so output can still be read after the child has ended.
extern char** environ;

namespace {

// With HOME=/a inherited and HOME=/b added, the inherited entry is dropped here and HOME=/b
// appended below, so the child does not see two values for one name.
std::vector<std::string> MergedEnvironment(const ProcessOptions& options)
{
    std::vector<std::string> merged;
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool drop = false;
        for (auto& name : options.unset)
            drop = drop || nameOf(entry) == name;
        for (auto& added : options.environment)
            drop = drop || nameOf(entry) == nameOf(added);
        if (!drop)
            merged.push_back(entry);
    }
    for (auto& added : options.environment)
        merged.push_back(added);
    return merged;
}

// mkstemp fills in the X's in place and creates the file, so the child can open it by name without
// O_CREAT.
std::string TempName(const char* what)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/skyvane-" + what + "-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd >= 0)
        close(fd);
    return pattern;
}

} // namespace

Process::~Process()
{
    // The child must be gone before its output files are unlinked.
    Kill();
    if (!outPath.empty())
        unlink(outPath.c_str());
    if (!errPath.empty())
        unlink(errPath.c_str());
}

bool Process::Start(const std::vector<std::string>& argv, const ProcessOptions& options)
{
    outPath = TempName("out");
    errPath = TempName("err");
    int inputPipe[2];
    if (pipe(inputPipe) != 0)
        return false;

    // envp and args hold bare pointers into these strings, so env must stay unchanged until
    // execve.
    std::vector<std::string> env = MergedEnvironment(options);
    std::vector<char*> envp, args;
    for (auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    for (auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // The child also closes its copy of the write end; while that stayed open, its standard
        // input would never reach end of file.
        dup2(inputPipe[0], 0);
        close(inputPipe[0]);
        close(inputPipe[1]);
        // Opened before root is dropped, since mkstemp's files are readable and writable by their
        // owner alone, and before chdir, so a relative path still resolves.
        int out = open(outPath.c_str(), O_WRONLY | O_TRUNC);
        int err = open(errPath.c_str(), O_WRONLY | O_TRUNC);
        dup2(out, 1);
        dup2(err, 2);
        prctl(PR_SET_PDEATHSIG, SIGKILL);   // never outlive a test that crashed
        if (options.dropRoot && geteuid() == 0) {
            fchown(out, 65534, 65534);
            // The group goes first: after setuid the process may no longer change it.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(126);
        }
        // Skipped after dropRoot, as the effective user is then no longer root.
        if (options.fileModesBind && geteuid() == 0 &&
            (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
             prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0))
            _exit(126);   // gone from the bounding set, root's program runs without them
        if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0)
            _exit(126);
        execve(args[0], args.data(), envp.data());
        // Reached only when execve fails. _exit leaves the test's exit handlers and copied stdio
        // buffers alone.
        _exit(127);
    }
    close(inputPipe[0]);
    inputFd = inputPipe[1];
    if (!options.input.empty()) {
        ssize_t ignored = write(inputFd, options.input.data(), options.input.size());
        (void)ignored;
    }
    if (options.closeInput) {
        close(inputFd);
        inputFd = -1;
    }
    return true;
}

bool Process::Running()
{
    if (pid <= 0 || reaped)
        return false;
    // WNOHANG makes waitpid return 0 at once while the child still runs.
    int got = waitpid(pid, &status, WNOHANG);
    if (got == pid) {
        reaped = true;
        return false;
    }
    return true;
}

bool Process::Wait(double seconds, int& exitCode)
{
    if (!WaitFor(seconds, [this] { return !Running(); }))
        return false;
    // A child ended by SIGKILL (9) gives 137.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

void Process::Signal(int signal)
{
    if (pid > 0 && !reaped)
        kill(pid, signal);
}

void Process::Kill()
{
    if (inputFd >= 0) {
        close(inputFd);
        inputFd = -1;
    }
    if (pid > 0 && !reaped) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        reaped = true;
    }
}

std::string Process::Output() const { return ReadFile(outPath); }
std::string Process::Errors() const { return ReadFile(errPath); }

void SleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
