// A child process for end-to-end tests: the real game binary (or a tool) with its own working
// folder, environment, standard input and captured output.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ProcessOptions {
    std::string workingDir;                 // empty: the test's own
    std::vector<std::string> environment;   // "NAME=value" entries added to (or replacing in) ours
    std::vector<std::string> unset;         // names removed from the environment (DISPLAY, say)
    std::string input;                      // written to standard input, which is then closed
    bool closeInput = true;                 // false keeps standard input open (and empty) until Stop
    bool dropRoot = false;                  // run as nobody when the test runs as root
    bool fileModesBind = false;             // as root, without the capabilities that override file
                                            // modes: a file of mode 000 cannot be read
};

class Process {
public:
    Process() = default;
    ~Process();                             // kills the child if it still runs
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts `argv[0]` with `argv`; standard output and error go to files read by Output/Errors.
    bool Start(const std::vector<std::string>& argv, const ProcessOptions& options = {});
    bool Running();
    // Waits up to `seconds` for the child to end; true with its exit code (or 128 + signal).
    bool Wait(double seconds, int& exitCode);
    void Signal(int signal);
    void Kill();                            // SIGKILL and reap
    pid_t Pid() const { return pid; }
    std::string Output() const;             // everything written to standard output so far
    std::string Errors() const;

    // Waits up to `seconds` until `predicate` holds, polling every 20 ms; false on time-out.
    template <typename Predicate> static bool WaitFor(double seconds, Predicate predicate);

private:
    pid_t pid = -1;
    int inputFd = -1;
    bool reaped = false;
    int status = 0;
    std::string outPath, errPath;
};

void SleepSeconds(double seconds);
double NowSeconds();

template <typename Predicate> bool Process::WaitFor(double seconds, Predicate predicate)
{
    const double end = NowSeconds() + seconds;
    while (NowSeconds() < end) {
        if (predicate())
            return true;
        SleepSeconds(0.02);
    }
    return predicate();
}
