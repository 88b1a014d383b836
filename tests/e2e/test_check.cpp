// skyvane-check on the generated data and on every bad-data row (tests/support/BadData): each
// problem named with its file and reason, the exit code saying whether the game can start.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/support/BadData.h"
#include "tests/support/Game.h"

namespace {

struct CheckRun {
    int exitCode = -1;
    std::string output;
};

// A copy of the generated data with `rows` applied, checked.
CheckRun CheckCopy(const std::vector<const BadDataRow*>& rows)
{
    CheckRun result;
    TempDir dir;
    CopyDataSet(GeneratedDataDir(), dir.Path());
    ProcessOptions options;
    for (const BadDataRow* row : rows) {
        if (!row->Apply(dir.Path()))
            return result;
        options.keepFileModes = options.keepFileModes || row->unreadable;
    }
    Process check;
    if (!check.Start({SKYVANE_CHECK, dir.Path()}, options) || !check.Wait(60, result.exitCode))
        return result;
    result.output = check.Output();
    return result;
}

// The output line naming `file` (at its start) that holds `reason`, or empty.
std::string LineFor(const std::string& output, const std::string& file, const std::string& reason)
{
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(file + ":", 0) == 0 && line.find(reason) != std::string::npos)
            return line;
    return "";
}

} // namespace

TEST(Check, GeneratedDataHasNoProblem)
{
    ASSERT_FALSE(GeneratedDataDir().empty()) << "no generated data in " << SKYVANE_DATA_DIR;
    const CheckRun run = CheckCopy({});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(": 0 problems; the game can start\n"), std::string::npos) << run.output;
}

TEST(Check, EveryBadDataRowIsReportedWithItsFileAndReason)
{
    const std::vector<BadDataRow> rows = BadDataRows(GeneratedDataDir());
    ASSERT_FALSE(rows.empty()) << "no generated data in " << SKYVANE_DATA_DIR;
    for (const BadDataRow& row : rows) {
        SCOPED_TRACE(row.name);
        const CheckRun run = CheckCopy({&row});
        EXPECT_EQ(run.exitCode, row.fatal ? 1 : 0) << run.output;
        if (row.checkReason.empty()) {   // legal: nothing to say about the file
            EXPECT_TRUE(LineFor(run.output, row.file, "").empty()) << run.output;
            continue;
        }
        const std::string file = row.checkLine ? row.file + ":" + std::to_string(row.checkLine) : row.file;
        const std::string line = LineFor(run.output, file, row.checkReason);
        EXPECT_FALSE(line.empty()) << "no line for " << file << " with \"" << row.checkReason << "\" in:\n"
                                   << run.output;
        EXPECT_NE(line.find(row.fatal ? ": error: " : ": warning: "), std::string::npos) << line;
    }
}

// Faults in several files and two in one: all of them listed, not just the first.
TEST(Check, ListsEveryProblemNotJustTheFirst)
{
    const std::vector<BadDataRow> rows = BadDataRows(GeneratedDataDir());
    ASSERT_FALSE(rows.empty()) << "no generated data in " << SKYVANE_DATA_DIR;
    auto find = [&](const std::string& name) -> const BadDataRow* {
        for (const BadDataRow& row : rows)
            if (row.name == name)
                return &row;
        return nullptr;
    };
    // The turret file gets an unknown keyword in its first block and an over-long value later on.
    BadDataRow twoInOne = *find("turrets_unknown_keyword");
    std::string& text = twoInOne.bytes;
    const size_t secondBlock = text.find("BEGIN TURRENT", 1);
    ASSERT_NE(secondBlock, std::string::npos);
    const size_t mesh = text.find("MESH", secondBlock);
    text.replace(mesh, text.find('\n', mesh) - mesh, "MESH " + std::string(100, 'y'));
    const int meshLine = static_cast<int>(std::count(text.begin(), text.begin() + mesh, '\n')) + 1;

    std::vector<const BadDataRow*> applied = {find("actors_long_token"), &twoInOne, find("satellite_no_main_body"),
                                              find("texture_wrong_type"), find("sound_not_audio"),
                                              find("music_truncated"), find("font_missing")};
    for (const BadDataRow* row : applied)
        ASSERT_NE(row, nullptr);
    const CheckRun run = CheckCopy(applied);
    EXPECT_EQ(run.exitCode, 1);
    for (const BadDataRow* row : applied)
        EXPECT_FALSE(LineFor(run.output, row->file, row->checkReason).empty()) << row->name << ":\n" << run.output;
    EXPECT_FALSE(LineFor(run.output, "actors/turrent.txt:" + std::to_string(meshLine), "longer than 63").empty())
        << run.output;
    // Nine in all: the seven rows, the second turret fault, and the craft left without a mesh by its
    // over-long MESH. The four good turrets share one mesh check, which passes.
    EXPECT_FALSE(LineFor(run.output, "actors/actors.txt", "no PLAYER block names a MESH").empty()) << run.output;
    EXPECT_NE(run.output.find(": 9 problems; the game cannot start\n"), std::string::npos) << run.output;
}
