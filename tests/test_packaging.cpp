// The installed files and the Debian package as Debian's own validators judge them: the desktop
// entry, the AppStream file, the manual page, and lintian on the .deb that `make package` builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Runs `argv`; the exit code, with everything it printed in `output` (-1 when it did not run).
int RunTool(const std::vector<std::string>& argv, std::string& output, const std::vector<std::string>& environment = {},
        double seconds = 300)
{
    Process tool;
    ProcessOptions options;
    options.environment = environment;
    int code = -1;
    if (!tool.Start(argv, options) || !tool.Wait(seconds, code))
        return output = argv[0] + " did not run", -1;
    output = tool.Output() + tool.Errors();
    return code;
}

class Packaging : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        stage = new TempDir;
        std::string output;
        if (RunTool({SKYVANE_CMAKE, "--install", SKYVANE_BUILD_DIR, "--prefix", "/usr"}, output,
                {"DESTDIR=" + stage->Path()}) != 0)
            installError = "cmake --install failed: " + output;
    }
    static void TearDownTestSuite()
    {
        delete stage;
        stage = nullptr;
    }
    void SetUp() override { ASSERT_EQ(installError, ""); }
    static std::string Installed(const std::string& path) { return stage->Path() + "/usr/" + path; }
    // The one file of the installed folder `folder` whose name ends in `suffix`.
    static std::string Find(const std::string& folder, const std::string& suffix)
    {
        std::string found;
        for (const auto& entry : fs::directory_iterator(Installed(folder)))
            if (entry.path().string().size() > suffix.size() &&
                entry.path().string().compare(entry.path().string().size() - suffix.size(), suffix.size(), suffix) == 0)
                found = entry.path().string();
        return found;
    }

    static TempDir* stage;
    static std::string installError;
};
TempDir* Packaging::stage = nullptr;
std::string Packaging::installError;

} // namespace

// Each validator passes on its file with nothing to say on its error stream beyond success.
TEST_F(Packaging, ValidatorsPassOnTheInstalledFiles)
{
    struct Case {
        const char* what;
        std::vector<std::string> argv;
        std::vector<std::string> environment;
        bool silent;   // a clean run prints nothing at all
    };
    const std::string desktop = Find("share/applications", ".desktop");
    const std::string metainfo = Find("share/metainfo", ".metainfo.xml");
    ASSERT_FALSE(desktop.empty());
    ASSERT_FALSE(metainfo.empty());
    const std::vector<Case> cases = {
        {"desktop entry", {"/usr/bin/desktop-file-validate", desktop}, {}, true},
        {"AppStream", {"/usr/bin/appstreamcli", "validate", "--no-net", "--pedantic", metainfo}, {}, false},
        {"manual page",
         {"/usr/bin/man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", Installed("share/man/man6/skyvane.6.gz")},
         {"LC_ALL=C.UTF-8", "MANROFFSEQ=", "MANWIDTH=80"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Process tool;
        ProcessOptions options;
        options.environment = c.environment;
        int code = -1;
        ASSERT_TRUE(tool.Start(c.argv, options) && tool.Wait(120, code)) << c.argv[0] << " did not run";
        EXPECT_EQ(code, 0) << tool.Output() << tool.Errors();
        EXPECT_EQ(tool.Errors(), "");
        if (c.silent) {
            EXPECT_EQ(tool.Output(), "");
        }
    }
}

// The icons the desktop entry names are there in the usual theme sizes, and the launcher, the
// program and the data where the launcher looks for them.
TEST_F(Packaging, InstallsTheDebianGamesLayout)
{
    for (const char* size : {"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"})
        EXPECT_TRUE(fs::is_regular_file(Installed("share/icons/hicolor/") + size + "/apps/skyvane.png")) << size;
    for (const char* file : {"games/skyvane", "lib/games/skyvane/skyvane", "lib/games/skyvane/skyvane-sync",
                             "lib/games/skyvane/skyvane-check", "share/games/skyvane/actors/actors.txt",
                             "share/doc/skyvane/copyright", "share/doc/skyvane/changelog.gz"})
        EXPECT_TRUE(fs::is_regular_file(Installed(file))) << file;
    // The font is the system's, through a link that resolves once the package is installed.
    const std::string font = Installed("share/games/skyvane/fonts/VeraMono.ttf");
    ASSERT_TRUE(fs::is_symlink(font));
    EXPECT_EQ((fs::path("/usr/share/games/skyvane/fonts") / fs::read_symlink(font)).lexically_normal(),
              fs::path(SKYVANE_FONT));
}

// lintian finds no error and no warning in the package.
TEST_F(Packaging, LintianFindsNoErrorOrWarning)
{
    TempDir out;
    std::string output;
    ASSERT_EQ(RunTool({SKYVANE_CPACK, "-G", "DEB", "--config", std::string(SKYVANE_BUILD_DIR) + "/CPackConfig.cmake", "-B",
                   out.Path()},
                  output),
              0)
        << output;
    std::string deb;
    for (const auto& entry : fs::directory_iterator(out.Path()))
        if (entry.path().extension() == ".deb")
            deb = entry.path().string();
    ASSERT_FALSE(deb.empty()) << output;
    EXPECT_EQ(RunTool({"/usr/bin/lintian", "--fail-on", "error,warning", deb}, output), 0) << output;
    for (const char* level : {"E: ", "W: "})
        EXPECT_EQ(output.find(level), std::string::npos) << output;
}
