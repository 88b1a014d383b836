// The run folder's updater (packaging/skyvane-sync), which the installed command runs before every
// start and the build runs for build/run: what reaches the player's folder and what stays theirs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::string kSync = std::string(SKYVANE_SOURCE_DIR) + "/packaging/skyvane-sync";

struct SyncResult {
    int code = -1;
    std::string output, errors;
};

SyncResult Sync(const std::string& shipped, const std::string& run, bool keepFileModes = false)
{
    Process sync;
    ProcessOptions options;
    options.keepFileModes = keepFileModes;
    SyncResult result;
    if (sync.Start({"/bin/sh", kSync, shipped, run}, options) && sync.Wait(60, result.code)) {
        result.output = sync.Output();
        result.errors = sync.Errors();
    }
    return result;
}

// A shipped data set of two versions: version 1, then version 2 with "a.txt" and "sub/b.txt" changed.
void Ship(const std::string& folder, int version)
{
    fs::create_directories(folder + "/sub");
    WriteFile(folder + "/a.txt", "a, version " + std::to_string(version) + "\n");
    WriteFile(folder + "/sub/b.txt", "b, version " + std::to_string(version) + "\n");
    WriteFile(folder + "/sub/c.txt", "c, the same in both\n");
}

} // namespace

// What the player did to each file between version 1 and version 2, and what they find after.
TEST(RunFolderSync, KeepsEveryEditAndUpdatesTheRest)
{
    struct Case {
        const char* name;
        const char* file;
        void (*edit)(const std::string& path);   // what the player does to the file after version 1
        const char* after;                       // its text after version 2 is synced
        bool named;                              // named on the console as kept
    };
    const std::vector<Case> cases = {
        {"untouched", "a.txt", [](const std::string&) {}, "a, version 2\n", false},
        {"edited", "a.txt", [](const std::string& p) { WriteFile(p, "a, mine\n"); }, "a, mine\n", true},
        {"replaced by a copy of its old self", "sub/b.txt",
         [](const std::string& p) { fs::remove(p); WriteFile(p, "b, version 1\n"); }, "b, version 2\n", false},
        {"deleted", "sub/b.txt", [](const std::string& p) { fs::remove(p); }, "b, version 2\n", false},
        {"edited, unchanged upstream", "sub/c.txt", [](const std::string& p) { WriteFile(p, "c, mine\n"); },
         "c, mine\n", true},
        {"edited to the new version", "a.txt", [](const std::string& p) { WriteFile(p, "a, version 2\n"); },
         "a, version 2\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string v1 = dir.File("v1"), v2 = dir.File("v2"), run = dir.File("home/run");
        Ship(v1, 1);
        Ship(v2, 2);
        SyncResult first = Sync(v1, run);
        ASSERT_EQ(first.code, 0) << first.errors;
        EXPECT_EQ(ReadFile(run + "/sub/b.txt"), "b, version 1\n");
        ASSERT_TRUE(WriteFile(run + "/log.txt", "the game's log\n"));
        c.edit(run + "/" + c.file);

        for (int start = 0; start < 2; ++start) {   // and again: the decision holds at every start
            SyncResult second = Sync(v2, run);
            ASSERT_EQ(second.code, 0) << second.errors;
            EXPECT_EQ(ReadFile(run + "/" + c.file), c.after);
            EXPECT_EQ(second.output.find("kept " + run + "/" + c.file) != std::string::npos, c.named) << second.output;
        }
        EXPECT_EQ(ReadFile(run + "/log.txt"), "the game's log\n");
        for (const char* other : {"a.txt", "sub/b.txt", "sub/c.txt"}) {
            if (std::string(other) != c.file) {
                EXPECT_EQ(ReadFile(run + "/" + other), ReadFile(v2 + "/" + other)) << other;
            }
        }
    }
}

// What the player cannot be asked to compare is theirs: a folder where a file was, or a file they
// made unreadable, is kept; so is a file that was there before any record was made.
TEST(RunFolderSync, KeepsWhatItCannotCompare)
{
    TempDir dir;
    const std::string shipped = dir.File("shipped"), run = dir.File("run");
    Ship(shipped, 2);
    fs::create_directories(run + "/a.txt");
    fs::create_directories(run + "/sub");
    ASSERT_TRUE(WriteFile(run + "/sub/b.txt", "b, from before the record\n"));
    ASSERT_TRUE(WriteFile(run + "/sub/c.txt", "c, unreadable\n"));
    fs::permissions(run + "/sub/c.txt", fs::perms::none);
    SyncResult result = Sync(shipped, run, true);
    EXPECT_EQ(result.code, 0) << result.errors;
    EXPECT_TRUE(fs::is_directory(run + "/a.txt"));
    EXPECT_EQ(ReadFile(run + "/sub/b.txt"), "b, from before the record\n");
    fs::permissions(run + "/sub/c.txt", fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(ReadFile(run + "/sub/c.txt"), "c, unreadable\n");
    for (const char* file : {"a.txt", "sub/b.txt", "sub/c.txt"})
        EXPECT_NE(result.output.find("kept " + run + "/" + file), std::string::npos) << result.output;
}

// The copies are the player's to edit even when the shipped files are read only; the failures
// each have their code and a message naming the folder.
TEST(RunFolderSync, CopiesAreWritableAndFailuresHaveTheirCodes)
{
    TempDir dir;
    const std::string shipped = dir.File("shipped"), run = dir.File("run");
    Ship(shipped, 1);
    fs::permissions(shipped + "/a.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ASSERT_EQ(Sync(shipped, run).code, 0);
    struct stat info {};
    ASSERT_EQ(stat((run + "/a.txt").c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IWUSR);

    struct Failure {
        const char* name;
        std::string shipped, run;
        int code;
        std::string named;
    };
    ASSERT_TRUE(WriteFile(dir.File("file"), "not a folder\n"));
    const std::vector<Failure> failures = {
        {"no shipped data", dir.File("nothing"), run, 3, dir.File("nothing")},
        {"run folder under a file", shipped, dir.File("file/run"), 4, dir.File("file/run")},
        {"a relative run folder", shipped, "run", 2, "absolute"},
        {"an option for a folder", "-h", run, 2, "absolute"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        SyncResult result = Sync(f.shipped, f.run);
        EXPECT_EQ(result.code, f.code) << result.errors;
        EXPECT_NE(result.errors.find(f.named), std::string::npos) << result.errors;
    }
}
