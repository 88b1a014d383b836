// `make memcheck`'s driver: plays a short scripted game of the real binary under valgrind's memcheck
// in a private X server and judges valgrind's report. Not a ctest test (valgrind takes minutes).
//
// Usage: skyvane_memcheck VALGRIND SUPPRESSIONS REPORT
// Writes valgrind's report to REPORT and the game's log next to it (REPORT.log.txt). Exit code 0 when
// the game ended with code 0 and valgrind counted no error (no invalid access, no uninitialised value
// used, nothing definitely lost outside the suppressed library noise); 1 otherwise.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/Game.h"

namespace {

// Valgrind runs the game some fifty times slower: generous waits, judged by frames, not seconds.
const double kWindowSeconds = 300;
const double kFrameSeconds = 300;
const double kExitSeconds = 240;

long Frames(const GameRun& run)
{
    long count = 0;
    double seconds = 0;
    return run.Swaps(count, seconds) ? count : 0;
}

// Waits until the game has drawn `frames` more frames; false when it stopped drawing first.
bool RunFrames(GameRun& run, long frames)
{
    const long target = Frames(run) + frames;
    return Process::WaitFor(kFrameSeconds, [&] { return Frames(run) >= target || !run.game.Running(); }) &&
           run.game.Running();
}

void Step(const char* what)
{
    std::printf("memcheck: %s\n", what);
    std::fflush(stdout);
}

void Step(const char* what, const GameRun& run)
{
    std::printf("memcheck: %s (%ld frames so far)\n", what, Frames(run));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s VALGRIND SUPPRESSIONS REPORT\n", argv[0]);
        return 2;
    }
    const std::string valgrind = argv[1], suppressions = argv[2], report = argv[3];
    if (GeneratedDataDir().empty())
        Step("no generated data in the run folder: the game runs without its data");

    GameRun run;
    ProcessOptions options;
    // llvmpipe on one thread: its generated code runs far faster under valgrind than softpipe's
    // interpreter, and valgrind runs one thread at a time anyway.
    options.environment = {"LIBGL_ALWAYS_SOFTWARE=1", "LP_NUM_THREADS=0"};
    const std::vector<std::string> launcher = {
        valgrind, "--tool=memcheck", "--error-exitcode=99", "--track-origins=yes",
        "--leak-check=full", "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite",
        "--keep-debuginfo=yes",   // names the frames of libraries unloaded before the leak check
        "--num-callers=40", "--suppressions=" + suppressions, "--log-file=" + report};
    if (!run.Start("n\n", options, launcher)) {
        std::fprintf(stderr, "memcheck: cannot start the game under %s\n", valgrind.c_str());
        return 1;
    }
    Step("started; waiting for the window");
    const XWindowId window = run.WaitForWindow(kWindowSeconds);
    bool played = window != 0;
    if (!played)
        Step("no window appeared");

    // The script: the intro picture, Space into the game, a burst of fire, a test explosion, Escape.
    if (played) {
        played = RunFrames(run, 5);
        Step("intro picture; Space", run);
        run.x.TapKey("space");
        played = played && RunFrames(run, 10);
        Step("firing", run);
        run.x.KeyDown("space");
        played = played && RunFrames(run, 30);
        run.x.KeyUp("space");
        Step("test explosion (F)", run);
        run.x.TapKey("f");
        played = played && RunFrames(run, 30);
        Step("Escape", run);
        run.x.TapKey("Escape");
    }
    // A game that keeps drawing a good while after Escape does not handle the key: that fails the
    // run, and the window is closed to end it.
    const long escaped = Frames(run);
    Process::WaitFor(kExitSeconds, [&] { return !run.game.Running() || Frames(run) >= escaped + 20; });
    int code = -1;
    bool ended = run.Wait(0, code);
    if (!ended) {
        Step("Escape did not end the game", run);
        played = false;
    }
    if (!ended && window != 0 && run.game.Running()) {
        Step("still running after Escape; closing the window", run);
        run.x.CloseWindow(window);
        ended = run.Wait(kExitSeconds, code);
    }
    if (!ended) {
        Step("the game did not end; killed");
        run.game.Kill();
    }
    std::ofstream(report + ".log.txt") << run.Log();

    // Valgrind's verdict: its error count and the leak summary.
    std::ifstream in(report);
    std::string line, summary = "no ERROR SUMMARY in the report";
    while (std::getline(in, line)) {
        if (line.find("ERROR SUMMARY:") != std::string::npos)
            summary = line.substr(line.find("ERROR SUMMARY:"));
        const bool leakLine = line.find(" bytes in ") != std::string::npos;   // the leak summary's lines
        if (leakLine && (line.find("definitely lost:") != std::string::npos ||
                         line.find("suppressed:") != std::string::npos))
            std::printf("memcheck: %s\n", line.substr(line.find_first_not_of("=0123456789 ")).c_str());
    }
    std::printf("memcheck: %s\nmemcheck: %ld frames, exit code %d; report in %s\n", summary.c_str(),
                Frames(run), code, report.c_str());
    const bool clean = summary.find("ERROR SUMMARY: 0 errors") == 0;
    return ended && played && code == 0 && clean ? 0 : 1;
}
