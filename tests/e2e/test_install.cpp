// The installed game: `cmake --install` into a staging folder, and the staged `skyvane` command run
// as a player runs it, from an unrelated folder with a home of its own, in a real X server.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/XServer.h"

namespace fs = std::filesystem;

namespace {

const char* const kPrefix = "/opt/skyvane";   // not /usr: the tree must not care where it lives
const char* const kQuestion = "Do you want to run in fullscreen? (y/n):  ";

// Installs the build into `stage` (DESTDIR) under kPrefix; the messages on failure.
std::string Install(const std::string& stage)
{
    Process install;
    ProcessOptions options;
    options.environment = {"DESTDIR=" + stage};
    int code = -1;
    if (!install.Start({SKYVANE_CMAKE, "--install", SKYVANE_BUILD_DIR, "--prefix", kPrefix}, options) ||
        !install.Wait(120, code))
        return "cmake --install did not run";
    return code == 0 ? "" : install.Output() + install.Errors();
}

// A copy of a staged tree, links kept as links: a second install to change.
void CopyStage(const std::string& from, const std::string& to)
{
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

std::string Data(const std::string& stage) { return stage + kPrefix + "/share/games/skyvane"; }

// One start of the staged command.
struct Launch {
    std::string stage;                      // the staging folder whose command runs
    std::string home;                       // HOME
    std::vector<std::string> environment;   // added after HOME (XDG_DATA_HOME, say)
    bool keepInputOpen = false;             // standard input an open, empty pipe
    bool keepFileModes = false;             // as root, a file of mode 000 stays unreadable
};

class InstalledGame : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        stage = new TempDir;
        installError = Install(stage->Path());
    }
    static void TearDownTestSuite()
    {
        delete stage;
        stage = nullptr;
    }
    void SetUp() override { ASSERT_EQ(installError, "") << "the build does not install"; }

    bool Start(Process& game, const Launch& launch, const std::string& display)
    {
        ProcessOptions options;
        options.workingDir = elsewhere.Path();
        options.unset = {"XDG_DATA_HOME", "DISPLAY"};
        options.environment = {"HOME=" + launch.home, "SDL_AUDIODRIVER=dummy", "LIBGL_ALWAYS_SOFTWARE=1"};
        if (!display.empty())
            options.environment.push_back("DISPLAY=" + display);
        options.environment.insert(options.environment.end(), launch.environment.begin(), launch.environment.end());
        options.closeInput = !launch.keepInputOpen;
        options.keepFileModes = launch.keepFileModes;
        return game.Start({launch.stage + kPrefix + "/games/skyvane"}, options);
    }

    // Starts the game, waits for its window, presses Escape: the exit code, -1 when any step fails
    // (the reason in `failure`).
    int PlayAndQuit(const Launch& launch, Process& game, std::string& failure)
    {
        XServer x;
        if (!x.Start())
            return failure = "no X server", -1;
        if (!Start(game, launch, x.DisplayName()))
            return failure = "the command did not start", -1;
        const XWindowId window = x.WaitForWindow("Skyvane", 30);
        if (window == 0)
            return failure = "no window: " + game.Output() + game.Errors(), -1;
        x.TapKey("Escape");
        int code = -1;
        if (!game.Wait(20, code))
            return failure = "Escape did not end the game", -1;
        return code;
    }

    static TempDir* stage;
    static std::string installError;
    TempDir elsewhere;   // the working folder the command is started from
    TempDir home;
};
TempDir* InstalledGame::stage = nullptr;
std::string InstalledGame::installError;

} // namespace

// The first start makes the run folder under ~/.local/share, copies the data there and plays; the
// second start uses the same folder and leaves the player's own files in it alone.
TEST_F(InstalledGame, MakesTheRunFolderOnceAndReusesIt)
{
    const std::string run = home.File(".local/share/skyvane");
    // Standard input is an open pipe, not a terminal: the game must not wait for an answer on it.
    // A relative XDG_DATA_HOME is ignored.
    Launch launch{stage->Path(), home.Path(), {"XDG_DATA_HOME=relative/data"}, true};
    Process first;
    std::string failure;
    ASSERT_EQ(PlayAndQuit(launch, first, failure), 0) << failure;
    EXPECT_NE(first.Output().find(kQuestion), std::string::npos) << first.Output();
    EXPECT_NE(ReadFile(run + "/log.txt").find("Using: "), std::string::npos) << "no log.txt in " << run;
    EXPECT_FALSE(fs::exists(elsewhere.File("log.txt")));
    EXPECT_EQ(ReadFile(run + "/actors/actors.txt"), ReadFile(Data(stage->Path()) + "/actors/actors.txt"));
    EXPECT_EQ(ReadFile(run + "/fonts/VeraMono.ttf").size(), fs::file_size(SKYVANE_FONT));

    ASSERT_TRUE(WriteFile(run + "/notes.txt", "my notes\n"));
    ASSERT_TRUE(fs::remove(run + "/log.txt"));
    Process second;
    ASSERT_EQ(PlayAndQuit(launch, second, failure), 0) << failure;
    EXPECT_TRUE(fs::exists(run + "/log.txt"));
    EXPECT_EQ(ReadFile(run + "/notes.txt"), "my notes\n");
    EXPECT_EQ(second.Output().find("kept"), std::string::npos) << second.Output();
}

// From a terminal the question is asked as always: the game waits for the answer, so no window opens
// while the terminal stays silent (the same start on a plain pipe opens one, above).
TEST_F(InstalledGame, FromATerminalTheQuestionWaitsForAnAnswer)
{
    XServer x;
    ASSERT_TRUE(x.Start());
    Process terminal;
    ProcessOptions options;
    options.workingDir = elsewhere.Path();
    options.unset = {"XDG_DATA_HOME"};
    options.environment = {"HOME=" + home.Path(), "SDL_AUDIODRIVER=dummy", "LIBGL_ALWAYS_SOFTWARE=1",
                           x.DisplayEnv()};
    options.closeInput = false;
    const std::string command = "'" + stage->Path() + kPrefix + "/games/skyvane'";
    ASSERT_TRUE(terminal.Start({"/usr/bin/script", "-q", "-f", "-e", "-c", command, "/dev/null"}, options));
    ASSERT_TRUE(Process::WaitFor(30, [&] { return terminal.Output().find(kQuestion) != std::string::npos; }))
        << terminal.Output();
    EXPECT_EQ(x.WaitForWindow("Skyvane", 3), 0u) << "the game did not wait for the terminal's answer";
    terminal.Kill();
}

// An absolute XDG_DATA_HOME is where the run folder goes.
TEST_F(InstalledGame, RunFolderFollowsXdgDataHome)
{
    TempDir xdg;
    Launch launch{stage->Path(), home.Path(), {"XDG_DATA_HOME=" + xdg.Path()}};
    Process game;
    std::string failure;
    ASSERT_EQ(PlayAndQuit(launch, game, failure), 0) << failure;
    EXPECT_TRUE(fs::exists(xdg.File("skyvane/log.txt")));
    EXPECT_FALSE(fs::exists(home.File(".local/share/skyvane")));
}

// A newer build's data reach the files the player left alone; the file they edited stays theirs,
// and the console says so. Deleting it brings the shipped one back.
TEST_F(InstalledGame, EditSurvivesANewerInstall)
{
    const std::string run = home.File(".local/share/skyvane");
    Process first;
    std::string failure;
    ASSERT_EQ(PlayAndQuit({stage->Path(), home.Path(), {}}, first, failure), 0) << failure;
    ASSERT_TRUE(WriteFile(run + "/actors/projectiles.txt", ReadFile(run + "/actors/projectiles.txt") + "\n"));

    TempDir newer;
    CopyStage(stage->Path(), newer.File("stage"));
    const std::string newData = Data(newer.File("stage"));
    for (const char* file : {"/actors/turrent.txt", "/actors/projectiles.txt"})
        ASSERT_TRUE(WriteFile(newData + file, ReadFile(newData + file) + "\n\nA newer build's note.\n"));
    Process second;
    ASSERT_EQ(PlayAndQuit({newer.File("stage"), home.Path(), {}}, second, failure), 0) << failure;
    EXPECT_EQ(ReadFile(run + "/actors/turrent.txt"), ReadFile(newData + "/actors/turrent.txt"));
    EXPECT_EQ(ReadFile(run + "/actors/projectiles.txt"),
              ReadFile(Data(stage->Path()) + "/actors/projectiles.txt") + "\n");
    EXPECT_NE(second.Output().find("kept " + run + "/actors/projectiles.txt"), std::string::npos)
        << second.Output();

    ASSERT_TRUE(fs::remove(run + "/actors/projectiles.txt"));
    Process third;
    ASSERT_EQ(PlayAndQuit({newer.File("stage"), home.Path(), {}}, third, failure), 0) << failure;
    EXPECT_EQ(ReadFile(run + "/actors/projectiles.txt"), ReadFile(newData + "/actors/projectiles.txt"));
}

// Installed data that nobody may write (as a package installs them) still give a run folder the
// player can edit.
TEST_F(InstalledGame, ReadOnlyInstalledDataAreFine)
{
    TempDir copy;
    CopyStage(stage->Path(), copy.File("stage"));
    const std::string data = Data(copy.File("stage"));
    for (const auto& entry : fs::recursive_directory_iterator(data))
        if (!entry.is_symlink())
            fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
    fs::permissions(data, fs::perms::owner_write, fs::perm_options::remove);
    Process game;
    std::string failure;
    EXPECT_EQ(PlayAndQuit({copy.File("stage"), home.Path(), {}}, game, failure), 0) << failure;
    struct stat info {};
    ASSERT_EQ(stat(home.File(".local/share/skyvane/actors/actors.txt").c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IWUSR) << "the player cannot edit the copy";
    fs::permissions(data, fs::perms::owner_write, fs::perm_options::add);
}

// Every way the command can fail says what is wrong and ends with its own code.
TEST_F(InstalledGame, ErrorsSayWhatIsWrong)
{
    struct Case {
        const char* name;
        int code;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"home is a file", 4, "cannot be made or written"},
        {"no home", 4, "HOME is not set to an absolute folder"},
        {"data missing", 3, "is missing or cannot be read"},
        {"data unreadable", 3, "cannot be read"},
        {"program missing", 3, "program"},
        {"broken definitions", 5, "the data checker's report is"},
    };
    XServer x;
    ASSERT_TRUE(x.Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        TempDir scratch;
        Launch launch{stage->Path(), home.Path(), {}};
        if (name == "home is a file") {
            ASSERT_TRUE(WriteFile(scratch.File("home"), "not a folder\n"));
            launch.home = scratch.File("home");
        } else if (name == "no home") {
            launch.home = "relative/home";
        } else if (name != "broken definitions") {
            CopyStage(stage->Path(), scratch.File("stage"));
            launch.stage = scratch.File("stage");
            const std::string data = Data(launch.stage);
            if (name == "data missing")
                fs::remove_all(data);
            else if (name == "data unreadable")
                fs::permissions(data + "/actors/actors.txt", fs::perms::none), launch.keepFileModes = true;
            else
                fs::remove(launch.stage + kPrefix + "/lib/games/skyvane/skyvane");
        } else {
            const std::string run = launch.home + "/.local/share/skyvane";
            fs::create_directories(run + "/actors");
            ASSERT_TRUE(WriteFile(run + "/actors/actors.txt", "BEGIN PLAYER\nMASS heavy\n"));
        }
        Process game;
        ASSERT_TRUE(Start(game, launch, x.DisplayName()));
        int code = -1;
        ASSERT_TRUE(game.Wait(60, code));
        EXPECT_EQ(code, c.code) << game.Output() << game.Errors();
        EXPECT_NE(game.Errors().find(c.message), std::string::npos) << game.Errors();
        if (name != "broken definitions") {
            // Only the command's own words: each line names who speaks, nothing a tool let slip.
            const std::string errors = "\n" + game.Errors();
            for (size_t at = errors.find('\n'); at + 1 < errors.size(); at = errors.find('\n', at + 1))
                EXPECT_EQ(errors.compare(at + 1, 7, "skyvane"), 0) << errors;
        } else {
            EXPECT_NE(ReadFile(home.File(".local/share/skyvane/check.txt")).find("the game cannot start"),
                      std::string::npos);
        }
    }
}
