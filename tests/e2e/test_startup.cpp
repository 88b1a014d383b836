// The real binary's start and stop: the question, the window, the paced loop, quitting, failures.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/Game.h"

namespace {
const char* const kClosingLine = "\n-- Closing Log...\n";
bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The game started in `dir` with no X server: DISPLAY and SDL_VIDEODRIVER unset, then
// `environment` added. False when it does not start or end within 20 s.
bool RunWithoutX(const TempDir& dir, const std::vector<std::string>& environment, Process& game, int& code)
{
    ProcessOptions options;
    options.workingDir = dir.Path();
    options.unset = {"DISPLAY", "SDL_VIDEODRIVER"};
    options.environment = {"SDL_AUDIODRIVER=dummy"};
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    options.input = "n\n";
    return game.Start({SKYVANE_BINARY}, options) && game.Wait(20, code);
}
} // namespace

// Any answer but y/Y, end of input included, opens a 1024 x 768 window captioned "Skyvane".
class AnswerOpensWindow : public testing::TestWithParam<std::string> {};

TEST_P(AnswerOpensWindow, AndAWindowCloseEndsWithCodeZero)
{
    GameRun run;
    ASSERT_TRUE(run.Start(GetParam()));
    XWindowId window = run.WaitForWindow();
    ASSERT_NE(window, 0u) << run.game.Output();
    int width = 0, height = 0;
    ASSERT_TRUE(run.x.WindowSize(window, width, height));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_NE(run.game.Output().find("Do you want to run in fullscreen? (y/n):  "), std::string::npos);

    run.x.CloseWindow(window);
    int code = -1;
    ASSERT_TRUE(run.Wait(20, code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(EndsWith(run.Log(), kClosingLine)) << run.Log();
}

INSTANTIATE_TEST_SUITE_P(Answers, AnswerOpensWindow,
                         testing::Values("n\n", "N\n", "\n", "", "x", "no thanks\n", std::string("\0", 1)));

TEST(Startup, YesOpensFullScreen)
{
    for (const char* answer : {"y\n", "Y"}) {
        GameRun run;
        ASSERT_TRUE(run.Start(answer));
        XWindowId window = run.WaitForWindow();
        ASSERT_NE(window, 0u) << run.game.Output();
        // Xvfb has no mode switching, so SDL keeps the 1024 x 768 mode; the log shows the context.
        EXPECT_TRUE(Process::WaitFor(10, [&] { return run.Log().find("Using: ") != std::string::npos; }));
        run.game.Signal(SIGTERM);
        int code = -1;
        ASSERT_TRUE(run.Wait(20, code));
        EXPECT_EQ(code, 0) << answer;
    }
}

TEST(Startup, LogBeginsWithItsHeaderAndTheGlVersion)
{
    GameRun run;
    ASSERT_TRUE(run.Start());
    ASSERT_NE(run.WaitForWindow(), 0u);
    run.game.Signal(SIGINT);   // SDL turns it into a quit event
    int code = -1;
    ASSERT_TRUE(run.Wait(20, code));
    EXPECT_EQ(code, 0);
    const std::string log = run.Log();
    EXPECT_EQ(log.rfind("Skyvane V$Date: 2007-04-15 15:02:26 -0400 (Sun, 15 Apr 2007) $ \n\n-- Log Init...\n\n"
                        "Using: ", 0), 0u) << log;
    EXPECT_TRUE(EndsWith(log, kClosingLine));
}

// Without an X server the game says which display it could not open and stops before the
// question; it tries no other video driver (a text-terminal one would take over the terminal).
struct NoDisplayCase {
    const char* name;
    const char* display;   // null: DISPLAY unset
    const char* message;
};

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, NamesTheDisplayAndExitsWithOne)
{
    TempDir dir;
    Process game;
    int code = -1;
    std::vector<std::string> environment;
    if (GetParam().display)
        environment.push_back(std::string("DISPLAY=") + GetParam().display);
    ASSERT_TRUE(RunWithoutX(dir, environment, game, code));
    EXPECT_EQ(code, 1);
    const std::string log = ReadFile(dir.File("log.txt"));
    EXPECT_NE(log.find(std::string("Couldn't initialize SDL: No available video device\n") + GetParam().message +
                       kClosingLine),
              std::string::npos) << log;
    EXPECT_TRUE(EndsWith(log, kClosingLine));
    EXPECT_EQ(log.find("OpenGL not available"), std::string::npos) << log;
    EXPECT_EQ(game.Output().find("Do you want to run in fullscreen?"), std::string::npos);
    EXPECT_EQ(game.Output().find('\x1b'), std::string::npos) << "a terminal driver wrote to the console";
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplay,
    testing::Values(NoDisplayCase{"NoServer", ":987", "Couldn't open the X display \":987\" named by DISPLAY\n"},
                    NoDisplayCase{"Unset", nullptr, "Couldn't open an X display: DISPLAY is not set\n"}),
    [](const testing::TestParamInfo<NoDisplayCase>& info) { return std::string(info.param.name); });

// A video driver the user chose is the user's: SDL gets it as it is, and no display is blamed.
TEST(Startup, TheUsersVideoDriverIsKept)
{
    TempDir dir;
    Process game;
    int code = -1;
    ASSERT_TRUE(RunWithoutX(dir, {"SDL_VIDEODRIVER=dummy"}, game, code));
    EXPECT_EQ(code, 1);
    // SDL's dummy driver opens, so the question is asked; it has no OpenGL.
    const std::string log = ReadFile(dir.File("log.txt"));
    EXPECT_NE(log.find("Unable to create OGL Window: OpenGL not available\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("X display"), std::string::npos) << log;
    EXPECT_NE(game.Output().find("Do you want to run in fullscreen? (y/n):  "), std::string::npos);
}

TEST(Startup, ReadOnlyFolderGivesPerrorAndCodeOneBeforeAnyWindow)
{
    GameRun run(false);
    ASSERT_EQ(chmod(run.dir.Path().c_str(), 0555), 0);
    ProcessOptions options;
    options.dropRoot = true;   // root could write there anyway
    ASSERT_TRUE(run.Start("n\n", options));
    int code = -1;
    ASSERT_TRUE(run.Wait(20, code));
    EXPECT_EQ(code, 1);
    EXPECT_NE(run.game.Errors().find("Can't init Logfile!\n: Permission denied"), std::string::npos)
        << run.game.Errors();
    EXPECT_EQ(run.x.WaitForWindow("Skyvane", 0.5), 0u);
}

// On the intro picture the frame is one textured square, so the loop's own pacing is what shows.
// (Without data the game has no objects to make and ends at once.)
TEST(Startup, LoopIsPacedAndSleeps)
{
    GameRun run;
    ASSERT_TRUE(run.Start());
    ASSERT_NE(run.WaitForWindow(), 0u);
    long first = 0;
    double ignored = 0;
    ASSERT_TRUE(Process::WaitFor(10, [&] { return run.Swaps(first, ignored) && first > 0; }));

    // The main thread's time only: the software renderer's worker threads busy-wait for a while
    // after every frame, which says nothing about whether the loop itself sleeps.
    auto cpuSeconds = [&] {
        const std::string pid = std::to_string(run.game.Pid());
        std::ifstream stat("/proc/" + pid + "/task/" + pid + "/stat");
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 1; i <= 15 && stat >> field; ++i) {
            if (i == 14) utime = std::stol(field);
            if (i == 15) stime = std::stol(field);
        }
        return static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
    };
    const double cpuBefore = cpuSeconds();
    const double wallBefore = NowSeconds();
    SleepSeconds(3);
    const double cpuUsed = cpuSeconds() - cpuBefore;
    const double wall = NowSeconds() - wallBefore;

    long swaps = 0;
    double seconds = 0;
    ASSERT_TRUE(run.Swaps(swaps, seconds));
    ASSERT_GT(seconds, 2.0);
    const double rate = (swaps - 1) / seconds;
    EXPECT_LE(rate, 62.5 * 1.02) << swaps << " swaps in " << seconds << " s";
    EXPECT_GE(rate, 10.0);
    EXPECT_LT(cpuUsed / wall, 0.6) << "the idle loop should sleep, not spin";

    run.game.Signal(SIGTERM);
    int code = -1;
    ASSERT_TRUE(run.Wait(20, code));
    EXPECT_EQ(code, 0);
}

TEST(Startup, ResizeKeepsRunning)
{
    GameRun run;
    ASSERT_TRUE(run.Start());
    XWindowId window = run.WaitForWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(run.WaitForSwaps(1)) << "the loop never started";
    run.x.ResizeWindow(window, 800, 600);
    int width = 0, height = 0;
    EXPECT_TRUE(Process::WaitFor(10, [&] {
        return run.x.WindowSize(window, width, height) && width == 800 && height == 600;
    }));
    long before = 0;
    double seconds = 0;
    ASSERT_TRUE(run.Swaps(before, seconds));
    // A loaded machine may draw slowly; what matters is that the loop goes on.
    EXPECT_TRUE(run.WaitForSwaps(before + 20, 20)) << "the loop stopped after the resize";
    EXPECT_TRUE(run.game.Running());
    run.x.CloseWindow(window);
    int code = -1;
    ASSERT_TRUE(run.Wait(20, code));
    EXPECT_EQ(code, 0);
}

// The signals that end a console program end the game as a window close does: exit code 0 and
// the log closed. SIGHUP is the terminal the game was started from going away.
class QuitSignal : public testing::TestWithParam<int> {};

TEST_P(QuitSignal, EndsTheGameWithCodeZeroAndTheLogClosed)
{
    GameRun run;
    ASSERT_TRUE(run.Start());
    ASSERT_NE(run.WaitForWindow(), 0u);
    ASSERT_TRUE(run.WaitForSwaps(5)) << "the loop never started";
    run.game.Signal(GetParam());
    int code = -1;
    ASSERT_TRUE(run.Wait(20, code));
    EXPECT_EQ(code, 0) << strsignal(GetParam());
    EXPECT_TRUE(EndsWith(run.Log(), kClosingLine)) << run.Log();
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });
