// The real game on broken copies of its generated data, one row per fault (tests/support/BadData):
// each logs its exact messages, then either refuses to start (code 1) or plays on and quits on Escape.
#include <gtest/gtest.h>

#include "tests/support/BadData.h"
#include "tests/support/Game.h"
#include "tests/support/SideBySide.h"

namespace {

// What one run of the game on a broken copy did.
struct Outcome {
    bool applied = false;
    bool started = false;
    bool ended = false;       // the process ended by itself (fatal rows) or after Escape
    int exitCode = -1;
    bool windowUp = false;
    bool played = false;      // left the intro and ran game frames
    std::string log;
    std::string output;
};

Outcome RunRow(const BadDataRow& row)
{
    Outcome outcome;
    GameRun run;
    outcome.applied = row.Apply(run.dir.Path());
    ProcessOptions options;
    options.keepFileModes = row.unreadable;
    if (!outcome.applied || !run.Start("n\n", options))
        return outcome;
    outcome.started = true;
    if (!row.fatal) {
        outcome.windowUp = run.WaitForWindow(60) != 0;
        // Past the intro the scene, the HUD and the effects draw with whatever is missing.
        outcome.played = outcome.windowUp && run.LeaveIntro(20);
        if (outcome.windowUp)
            run.x.TapKey("Escape");
    }
    outcome.ended = run.Wait(90, outcome.exitCode);
    if (!outcome.ended)
        run.game.Kill();
    outcome.log = run.Log();
    outcome.output = run.game.Output();
    return outcome;
}

// True when every text of `messages` is in `log`, in that order.
bool HoldsInOrder(const std::string& log, const std::vector<std::string>& messages, std::string& missing)
{
    size_t from = 0;
    for (const std::string& message : messages) {
        const size_t at = log.find(message, from);
        if (at == std::string::npos) {
            missing = message;
            return false;
        }
        from = at + message.size();
    }
    return true;
}

} // namespace

TEST(BadData, EveryRowIsReportedAndEitherStopsTheGameOrLetsItPlay)
{
    const std::vector<BadDataRow> rows = BadDataRows(GeneratedDataDir());
    ASSERT_FALSE(rows.empty()) << "no generated data in " << SKYVANE_DATA_DIR;

    // The rows run side by side; each has its own X server and run folder.
    std::vector<Outcome> outcomes(rows.size());
    PlaySideBySide(rows.size(), [&](size_t row) { outcomes[row] = RunRow(rows[row]); });

    for (size_t i = 0; i < rows.size(); ++i) {
        const BadDataRow& row = rows[i];
        const Outcome& outcome = outcomes[i];
        SCOPED_TRACE(row.name + " (" + row.file + ")");
        ASSERT_TRUE(outcome.applied);
        ASSERT_TRUE(outcome.started);
        EXPECT_TRUE(outcome.ended) << "hung; log:\n" << outcome.log;
        std::string missing;
        EXPECT_TRUE(HoldsInOrder(outcome.log, row.messages, missing))
            << "missing \"" << missing << "\" in the log:\n" << outcome.log;
        for (const std::string& text : row.absent)
            EXPECT_EQ(outcome.log.find(text), std::string::npos) << "\"" << text << "\" in the log:\n" << outcome.log;
        if (row.fatal) {
            EXPECT_EQ(outcome.exitCode, 1) << outcome.log;
            EXPECT_NE(outcome.log.find("Failed to init app, exiting..."), std::string::npos);
        } else {
            EXPECT_TRUE(outcome.windowUp) << outcome.log;
            EXPECT_TRUE(outcome.played) << "no game frames; log:\n" << outcome.log;
            EXPECT_EQ(outcome.exitCode, 0) << outcome.log;
            EXPECT_EQ(outcome.log.find("Failed to init app"), std::string::npos);
        }
        // Whatever happened, the log was closed on the way out: no crash.
        EXPECT_NE(outcome.log.find("\n-- Closing Log...\n"), std::string::npos) << outcome.log;
    }
}
