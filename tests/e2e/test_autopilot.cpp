// The autopilot plays the real game on the generated data: skyvane-autopilot (the game with the
// pilot at the controls, unpaced on a game clock) in a private X server. One scenario wins: it turns
// to the satellite, closes in, weaves against the turrets and shoots the satellite down within five
// minutes of game time. The other leaves the craft idle, and the turrets kill it within two minutes.
// Each ends on its picture, checked by the window's pixels, and a real Space ends the program.
// A pilot with a person's limits (tools/pilot/HumanPilot) plays three seeds and wins some of them.
// Built with the sanitizers, a further scenario fights for two minutes of game time a battle neither
// side can win, then stops: the exit code says the run and its teardown were clean.
// Figures go to autopilot_<scenario>.txt in the build folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "render/Texture.h"
#include "tests/support/DefinitionEdit.h"
#include "tests/support/Game.h"
#include "tests/support/PictureMatch.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/XServer.h"

namespace {

struct Scenario {
    const char* name;
    const char* plan;          // skyvane-autopilot's --plan
    unsigned seed;
    const char* ending;        // the end picture: "victory" or "death"; "none" when time runs out
    const char* picture;       // its file (none when time runs out)
    double withinSeconds;      // game time by which the deciding death must come, or the run's length
    const char* hitPoints;     // "PLAYER ENEMY" hit points put into the data, or null to keep them
};

// The report line: "autopilot: plan fight ... end victory frames 2892 game_seconds 48.20 ...",
// read as name and value pairs.
std::map<std::string, std::string> ParseReport(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream words(text);
    std::string name, value;
    words >> name;   // "autopilot:"
    while (words >> name >> value)
        values[name] = value;
    return values;
}

double Number(const std::map<std::string, std::string>& values, const std::string& name)
{
    const auto found = values.find(name);
    return found == values.end() ? -1e9 : std::strtod(found->second.c_str(), nullptr);
}

// gtest names the scenario by this in test lists.
void PrintTo(const Scenario& c, std::ostream* out)
{
    *out << c.name;
}

// One skyvane-autopilot game on a copy of the generated data, in its own X server. Start and
// WaitForReport fail the test (ASSERT) with the reason when something is missing.
struct PilotRun {
    TempDir dir;
    XServer x;
    Process game;
    std::string report;   // the report line, once written

    // `hitPoints`: "PLAYER ENEMY" hit points put into the data, or null to keep them.
    void Start(const char* plan, unsigned seed, double maxSeconds, const char* hitPoints, bool quitOnEnd)
    {
        ASSERT_FALSE(GeneratedDataDir().empty()) << "the generated data set is not in " << SKYVANE_DATA_DIR;
        ASSERT_TRUE(CopyDataSet(GeneratedDataDir(), dir.Path()));
        ASSERT_TRUE(x.Start());
        if (hitPoints) {
            std::istringstream both(hitPoints);
            std::string craft, satellite;
            both >> craft >> satellite;
            ASSERT_TRUE(SetInBlockOfFile(dir.File("actors/actors.txt"), "PLAYER", "HP", craft));
            ASSERT_TRUE(SetInBlockOfFile(dir.File("actors/actors.txt"), "ENEMY", "HP", satellite));
        }
        ProcessOptions options;
        options.workingDir = dir.Path();
        options.environment = {x.DisplayEnv(), "SDL_AUDIODRIVER=dummy"};
        std::vector<std::string> argv = {SKYVANE_AUTOPILOT, "--plan", plan, "--seed", std::to_string(seed),
                                         "--max-seconds", std::to_string(maxSeconds), "--report", dir.File("autopilot.txt")};
        if (quitOnEnd)
            argv.push_back("--quit-on-end");
        ASSERT_TRUE(game.Start(argv, options));
    }

    // True once the report is complete; false while the game still plays without one.
    bool Reported()
    {
        report = ReadFile(dir.File("autopilot.txt"));
        return !report.empty() && report.back() == '\n';
    }

    // Unpaced: the run takes as long as the machine needs to draw the frames (about 40 ms each in
    // the software renderer), so the wait is generous; the game time is what the test judges.
    // Keeps the report in autopilot_<name>.txt in the build folder.
    void WaitForReport(const std::string& name)
    {
        Process::WaitFor(580, [&] { return Reported() || !game.Running(); });
        Reported();
        ASSERT_FALSE(report.empty()) << "no result\n" << game.Output() << game.Errors();
        std::printf("%s", report.c_str());
        if (FILE* record = std::fopen((std::string(SKYVANE_BUILD_DIR) + "/autopilot_" + name + ".txt").c_str(), "w")) {
            std::fputs(report.c_str(), record);
            std::fclose(record);
        }
    }
};

class Autopilot : public testing::TestWithParam<Scenario> {};

TEST_P(Autopilot, PlaysToTheEnd)
{
    const Scenario& c = GetParam();
    const bool timed = std::string(c.ending) == "none";
    PilotRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start(c.plan, c.seed, timed ? c.withinSeconds : 300, c.hitPoints, false));
    ASSERT_NO_FATAL_FAILURE(run.WaitForReport(c.name));
    const std::string& report = run.report;
    Process& game = run.game;
    XServer& x = run.x;
    TempDir& dir = run.dir;
    const auto r = ParseReport(report);

    ASSERT_EQ(r.at("end"), c.ending) << report;
    if (timed) {
        // Nobody won: the craft fought on to the end, and the program ended cleanly with the
        // code of a run that timed out (a sanitizer report would have changed it).
        EXPECT_NEAR(Number(r, "game_seconds"), c.withinSeconds, 0.1);
        EXPECT_GT(Number(r, "fired_frames"), 0);
        EXPECT_GT(Number(r, "craft_hp"), 0);
        EXPECT_GT(Number(r, "satellite_hp"), 0);
        int code = -1;
        ASSERT_TRUE(game.Wait(60, code));
        EXPECT_EQ(code, 2) << game.Errors();
        return;
    }
    const double gameSeconds = Number(r, "game_seconds");
    EXPECT_LE(gameSeconds, 300.0);
    if (std::string(c.ending) == "victory") {
        const double died = Number(r, "satellite_died");
        EXPECT_GT(died, 0);
        EXPECT_LE(died, c.withinSeconds);
        EXPECT_NEAR(gameSeconds - died, 8.0, 0.1) << "the picture follows 8 s after the explosion";
        EXPECT_GT(Number(r, "craft_hp"), 0) << "the craft survives";
        EXPECT_EQ(Number(r, "satellite_hp"), -1);
        EXPECT_EQ(Number(r, "turrets_alive"), 0) << "the turrets die with the satellite";
        // It closed in from the start's 2000 units and weaved across the line of fire.
        EXPECT_GT(Number(r, "fired_frames"), 0);
        EXPECT_GT(Number(r, "thrust_frames"), 0);
        EXPECT_GT(Number(r, "strafe_frames"), 0);
        EXPECT_LT(Number(r, "closest_range"), 1900);
    } else {
        const double died = Number(r, "craft_died");
        EXPECT_GT(died, 0);
        EXPECT_LE(died, c.withinSeconds);
        EXPECT_NEAR(gameSeconds - died, 8.0, 0.1) << "the picture follows 8 s after the explosion";
        EXPECT_EQ(Number(r, "craft_hp"), -1);
        // Only the Space that left the intro fired: one shot, as the game's keys do.
        EXPECT_GE(Number(r, "satellite_hp"), Number(r, "satellite_start_hp") - 1);
        EXPECT_EQ(Number(r, "fired_frames"), 0);
    }

    // The window shows the picture, and a real Space on it ends the program as the game does.
    const XWindowId window = x.WaitForWindow("Skyvane", 20);
    ASSERT_NE(window, 0u);
    Texture picture;
    ASSERT_TRUE(LoadTGA(picture, dir.File(std::string("textures/") + c.picture).c_str()));
    Image shot;
    double distance = 255;
    Process::WaitFor(20, [&] { return x.Grab(window, shot) && (distance = DistanceFromPicture(shot, picture)) < 6; });
    std::free(picture.pixels);
    EXPECT_LT(distance, 6) << "the window does not show " << c.picture;
    x.TapKey("space");
    int code = -1;
    ASSERT_TRUE(game.Wait(30, code)) << "Space on the end picture did not end the program";
    EXPECT_EQ(code, 0) << game.Output();
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Autopilot,
                         testing::Values(Scenario{"FightsAndWins", "fight", 1, "victory", "victory.tga", 292.0, nullptr},
                                         Scenario{"IdleCraftDies", "idle", 1, "death", "death.tga", 120.0, nullptr}),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// A person's play on the default data: the human pilot on three seeds of the table in
// tools/datagen/README.md, the three games at once. It wins at least once and loses no more often
// than the table says it does on these seeds; every game ends, won or lost, within five minutes.
TEST(HumanAutopilot, WinsAtLeastOnceAndLosesNoMoreThanItsTable)
{
    const unsigned seeds[] = {1, 7, 10};   // in the table: won, won, lost
    const int tableLosses = 1;
    PilotRun runs[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(runs[i].Start("human", seeds[i], 300, nullptr, true));
    int wins = 0, losses = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NO_FATAL_FAILURE(runs[i].WaitForReport("HumanSeed" + std::to_string(seeds[i])));
        const auto r = ParseReport(runs[i].report);
        const std::string end = r.at("end");
        ASSERT_TRUE(end == "victory" || end == "death") << runs[i].report;
        // A game played: it fired and weaved, and the deciding death came 8 s before the picture.
        EXPECT_GT(Number(r, "fired_frames"), 0) << runs[i].report;
        EXPECT_GT(Number(r, "strafe_frames"), 0) << runs[i].report;
        const double died = Number(r, end == "victory" ? "satellite_died" : "craft_died");
        EXPECT_NEAR(Number(r, "game_seconds") - died, 8.0, 0.1) << runs[i].report;
        wins += end == "victory" ? 1 : 0;
        losses += end == "death" ? 1 : 0;
    }
    EXPECT_GE(wins, 1);
    EXPECT_LE(losses, tableLosses);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define SKYVANE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SKYVANE_SANITIZED 1
#endif
#ifdef SKYVANE_SANITIZED
// Two minutes of game time of fire, hits, sparks, smoke and turning turrets, with nobody able to win.
INSTANTIATE_TEST_SUITE_P(Sanitized, Autopilot,
                         testing::Values(Scenario{"TwoMinuteBattle", "fight", 1, "none", nullptr, 120.0,
                                                  "100000000 100000000"}),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });
#endif

} // namespace
