// Every control of the real game, seen: one row per control, each a game of its own in a private X
// server, driven by real XTEST keys and mouse motion and judged by what the window shows (the
// Earth's horizon, the satellite's place and size, the VELOCITY read-out, tracers, the HUD, fire),
// in the direction and by about the amount that the control's numbers give. Every game ends on
// Escape with code 0. The pictures of each row go to <build>/controls/ for a look by eye.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>

#include "tests/support/DefinitionEdit.h"
#include "tests/support/Game.h"
#include "tests/support/HudReadout.h"
#include "tests/support/Playing.h"
#include "tests/support/SideBySide.h"
#include "tests/support/ViewMeasures.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// Where a row's input starts from. Every row first leaves the intro and lets the cockpit view
// settle (the Start picture).
enum class From {
    Cockpit,    // at rest in the cockpit
    Moving,     // after a second of thrust, coasting towards the satellite
    Free,       // C pressed: the free camera beside the craft
    Satellite,  // the free camera turned by the mouse until the satellite sits in the middle
};

// The pictures of a row: Start (the settled cockpit), Before (just before the input), Held (at
// the end of the input, the key still down) and After (once the input has settled).
enum class Shot { Zero, Start, Before, Held, After };

enum class Measure {
    HorizonRow,     // the Earth's upper edge, mean of the rows at the two side columns
    HorizonTilt,    // that edge's row at the right side column minus the row at the left one
    SatelliteX,     // the satellite's gold foil: its centre's column,
    SatelliteY,     //   its centre's row,
    SatelliteSize,  //   the square root of its pixel count (grows as the view comes closer)
    Velocity,       // the HUD's VELOCITY read-out (units per second, whatever its unit says)
    HudText,        // the HUD's green pixels in the top-left corner
    Tracers,        // the craft's orange tracer pixels
    Fire,           // explosion pixels
    Hull,           // the craft's grey hull pixels
    Changed,        // pixels that differ clearly between `of` and `from`
};

// A row passes a check when m(of) - m(from) lies in [low, high]; a `from` of Zero counts as 0.
struct Check {
    Measure measure;
    Shot of, from;
    double low, high;
};

// What the player does after the start: holds a key for `frames` loop iterations, or moves the
// mouse by (dx, dy) in `frames` moves, one a loop iteration. `settle` iterations follow. A row with
// `smallSatellite` plays with the satellite made of the shot's 0.2-unit box (meshes/bullet.3ds), so
// that nothing hides what happens around the satellite's centre.
struct Row {
    std::string name;
    From from;
    std::string key;
    int dx, dy;
    long frames, settle;
    std::vector<Check> checks;
    bool smallSatellite = false;
};

// What a turn about another axis leaves alone.
const Check kLevel{Measure::HorizonTilt, Shot::After, Shot::Before, -8, 8};     // no roll
const Check kAcross{Measure::SatelliteX, Shot::After, Shot::Before, -8, 8};     // no yaw
const Check kUpright{Measure::SatelliteY, Shot::After, Shot::Before, -8, 8};    // no pitch

// Directions: from the cockpit the view looks along +z with +y up, so the screen's right is the
// world's -x. Up gives Pitch(+10), which turns the nose down; Left gives Yaw(+10), to the left;
// comma gives Roll(+10), the top of the view to the left. The mouse moved down pitches like Up, moved
// right it yaws like Right.
// Amounts: a held turning key spins the craft by some 20 to 90 degrees a second and it stops
// within half a second of the release (about 16 pixels a degree in the middle of the view);
// thrust adds 0.78 units a second to the speed per frame, a strafe key 2, braking takes 10 % off
// per frame; the free camera moves 5 units per frame, some 2000 units from the satellite.
std::vector<Row> Rows()
{
    using M = Measure;
    using S = Shot;
    return {
        {"Up dips the nose: the horizon and the satellite rise", From::Cockpit, "Up", 0, 0, 8, 30,
         {{M::HorizonRow, S::After, S::Before, -200, -20}, {M::SatelliteY, S::After, S::Before, -200, -20}, kLevel,
          kAcross}},
        {"Down lifts the nose: the horizon and the satellite sink", From::Cockpit, "Down", 0, 0, 8, 30,
         {{M::HorizonRow, S::After, S::Before, 20, 200}, {M::SatelliteY, S::After, S::Before, 20, 200}, kLevel,
          kAcross}},
        {"Left yaws left: the satellite slides right, the horizon stays level", From::Cockpit, "Left", 0, 0, 4, 30,
         {{M::SatelliteX, S::After, S::Before, 15, 150}, kLevel, kUpright}},
        {"Right yaws right: the satellite slides left, the horizon stays level", From::Cockpit, "Right", 0, 0, 4, 30,
         {{M::SatelliteX, S::After, S::Before, -150, -15}, kLevel, kUpright}},
        {"Comma rolls left: the horizon tilts up on the left", From::Cockpit, "comma", 0, 0, 6, 30,
         {{M::HorizonTilt, S::After, S::Before, 20, 200}, kAcross, kUpright}},
        {"Period rolls right: the horizon tilts up on the right", From::Cockpit, "period", 0, 0, 6, 30,
         {{M::HorizonTilt, S::After, S::Before, -200, -20}, kAcross, kUpright}},
        {"The mouse moved down dips the nose: the horizon and the satellite rise", From::Cockpit, "", 0, 100, 5, 30,
         {{M::HorizonRow, S::After, S::Before, -165, -16}, {M::SatelliteY, S::After, S::Before, -165, -16}, kLevel,
          kAcross}},
        {"The mouse moved right yaws right: the satellite slides left", From::Cockpit, "", 100, 0, 5, 30,
         {{M::SatelliteX, S::After, S::Before, -400, -30}, kLevel, kUpright}},
        {"Equals thrusts: VELOCITY rises from 0 by the thrust's amount, the satellite grows ahead", From::Cockpit,
         "equal", 0, 0, 60, 30,
         {{M::Velocity, S::Before, S::Zero, 0, 0.01}, {M::Velocity, S::After, S::Before, 40, 55},
          {M::SatelliteSize, S::After, S::Before, 1, 15}, kAcross, kUpright}},
        // Braking goes on after the key is let go, until the speed is below 1.
        {"Backspace brakes: VELOCITY falls to a standstill", From::Moving, "BackSpace", 0, 0, 4, 60,
         {{M::Velocity, S::Before, S::Zero, 40, 55}, {M::Velocity, S::After, S::Zero, 0, 1}}},
        {"Keypad 4 strafes left: the satellite slides right, VELOCITY rises", From::Cockpit, "KP_4", 0, 0, 30, 30,
         {{M::SatelliteX, S::After, S::Before, 8, 60}, kUpright,
          {M::Velocity, S::After, S::Zero, 50, 75}}},
        {"Keypad 6 strafes right: the satellite slides left, VELOCITY rises", From::Cockpit, "KP_6", 0, 0, 30, 30,
         {{M::SatelliteX, S::After, S::Before, -60, -8}, kUpright,
          {M::Velocity, S::After, S::Zero, 50, 75}}},
        {"Keypad 8 strafes up: the satellite sinks, VELOCITY rises", From::Cockpit, "KP_8", 0, 0, 30, 30,
         {{M::SatelliteY, S::After, S::Before, 8, 60}, kAcross,
          {M::Velocity, S::After, S::Zero, 50, 75}}},
        {"Keypad 2 strafes down: the satellite rises, VELOCITY rises", From::Cockpit, "KP_2", 0, 0, 30, 30,
         {{M::SatelliteY, S::After, S::Before, -60, -8}, kAcross,
          {M::Velocity, S::After, S::Zero, 50, 75}}},
        {"Space held fires tracers; they are gone once it is let go", From::Cockpit, "space", 0, 0, 50, 160,
         {{M::Tracers, S::Held, S::Before, 20, kInf}, {M::Tracers, S::After, S::Zero, 0, 5}}},
        {"C leaves the cockpit: the HUD goes, the view moves out to show the craft", From::Cockpit, "c", 0, 0, 1, 20,
         {{M::HudText, S::Before, S::Zero, 50, kInf}, {M::HudText, S::After, S::Zero, 0, 0},
          {M::Changed, S::After, S::Before, 300000, kInf}, {M::Hull, S::After, S::Zero, 120000, kInf}}},
        {"C again returns to the cockpit as it was, the craft hidden", From::Free, "c", 0, 0, 1, 20,
         {{M::HudText, S::Before, S::Zero, 0, 0}, {M::HudText, S::After, S::Zero, 50, kInf},
          {M::Changed, S::After, S::Start, 0, 3000}, {M::Hull, S::After, S::Zero, 0, 100000}}},
        {"The mouse moved right turns the free camera right: the satellite slides left", From::Satellite, "", 60, 0, 3, 10,
         {{M::SatelliteX, S::After, S::Before, -230, -170}, kUpright}},
        {"The mouse moved down turns the free camera down: the satellite rises", From::Satellite, "", 0, 60, 3, 10,
         {{M::SatelliteY, S::After, S::Before, -230, -170}, kAcross}},
        {"W moves the free camera forward: the satellite grows", From::Satellite, "w", 0, 0, 40, 5,
         {{M::SatelliteSize, S::After, S::Before, 3, 40}, kAcross, kUpright}},
        {"S moves the free camera back: the satellite shrinks", From::Satellite, "s", 0, 0, 40, 5,
         {{M::SatelliteSize, S::After, S::Before, -40, -3}, kAcross, kUpright}},
        {"A moves the free camera left: the satellite slides right", From::Satellite, "a", 0, 0, 40, 5,
         {{M::SatelliteX, S::After, S::Before, 60, 130}, kUpright}},
        {"D moves the free camera right: the satellite slides left", From::Satellite, "d", 0, 0, 40, 5,
         {{M::SatelliteX, S::After, S::Before, -130, -60}, kUpright}},
        // The blast is at a random point within 100 units of the satellite's centre, where the
        // satellite itself would often hide it.
        {"F sets off an explosion by the satellite", From::Cockpit, "f", 0, 0, 1, 20,
         {{M::Fire, S::After, S::Before, 2000, kInf}}, true},
    };
}

// A measure of one picture; NaN when it does not show what the measure looks for.
double Value(Measure measure, const Image& shot, const HudReadout& hud)
{
    const double nan = std::nan("");
    const auto horizon = [&](int column) { return HorizonRow(shot, column); };
    const int left = 20, right = shot.width - 21;   // the side columns, clear of the satellite
    switch (measure) {
    case Measure::HorizonRow:
        return horizon(left) < 0 || horizon(right) < 0 ? nan : (horizon(left) + horizon(right)) / 2.0;
    case Measure::HorizonTilt:
        return horizon(left) < 0 || horizon(right) < 0 ? nan : horizon(right) - horizon(left);
    case Measure::SatelliteX:
    case Measure::SatelliteY:
    case Measure::SatelliteSize: {
        const Spot foil = GoldFoil(shot);
        if (foil.count < 30)
            return nan;
        return measure == Measure::SatelliteX ? foil.x : measure == Measure::SatelliteY ? foil.y : std::sqrt(foil.count);
    }
    case Measure::Velocity:
        return hud.Number(shot, 824, 708);   // where the HUD prints it, 1024 x 768 from the lower left
    case Measure::HudText:
        return HudTextPixels(shot);
    case Measure::Tracers:
        return TracerPixels(shot);
    case Measure::Fire:
        return FirePixels(shot);
    case Measure::Hull:
        return HullPixels(shot);
    case Measure::Changed:
        break;
    }
    return nan;
}

// What one row's game did.
struct Outcome {
    std::string failure;              // the first thing that went wrong on the way, empty when none
    std::map<Shot, Image> shots;
    int exitCode = -1;
    std::string log;
};

// The row's game, played; `failure` says where it stopped when it could not finish.
Outcome Play(const Row& row)
{
    Outcome outcome;
    GameRun run;
    // The turrets stand 58000 units behind the craft, far out of range: no shots, hits or sparks
    // but the row's own.
    if (!SetInBlockOfFile(run.dir.File("actors/turrent.txt"), "TURRENT", "POSITION", "0 0 -60000") ||
        (row.smallSatellite &&
         (!SetInBlockOfFile(run.dir.File("actors/actors.txt"), "ENEMY", "MESH", "meshes/bullet.3ds") ||
          !SetInBlockOfFile(run.dir.File("actors/actors.txt"), "ENEMY", "MAIN_BODY", "Slug")))) {
        outcome.failure = "the definitions in actors/ have no TURRENT POSITION or ENEMY MESH and MAIN_BODY lines";
        return outcome;
    }
    const auto fail = [&](const std::string& what) {
        outcome.failure = what;
        outcome.log = run.Log();
        return outcome;
    };
    if (!run.Start())
        return fail("the game did not start");
    const XWindowId windowId = run.WaitForWindow(60);
    if (!windowId)
        return fail("no window: " + run.game.Output());
    // No window manager: the pointer inside the window gives it the keyboard. The pointer starts at
    // the screen's centre and the window at its corner: it stays where it is, so the move turns
    // nothing.
    run.x.MovePointerTo(windowId, 640, 512);
    // Every picture is the game's 1024 x 768 area of the window.
    const auto keep = [&](Shot shot) {
        Image window;
        if (!run.x.Grab(windowId, window))
            return false;
        outcome.shots[shot] = GameArea(window);
        return true;
    };
    if (!run.LeaveIntro(30) || !keep(Shot::Start))
        return fail("no game frames after the intro");

    switch (row.from) {
    case From::Cockpit:
        break;
    case From::Moving:
        if (!HoldKey(run, "equal", 60))
            return fail("thrust: no frames");
        break;
    case From::Free:
    case From::Satellite:
        run.x.TapKey("c");
        if (!WaitFrames(run, 10))
            return fail("free camera: no frames");
        if (row.from == From::Satellite) {
            // The free camera starts looking back at the craft; the satellite is about half a turn away.
            Turn(run, 1000, -150);
            Image view;
            LookAtSatellite(run, windowId, 512, 384, view);
            const Spot spot = GoldFoil(GameArea(view));
            if (spot.count < 30 || std::abs(spot.x - 512) > 12 || std::abs(spot.y - 384) > 12)
                return fail("the mouse never brought the satellite to the middle of the free camera's view");
        }
        break;
    }
    if (!WaitFrames(run, 10) || !keep(Shot::Before))
        return fail("no frames before the input");

    if (!row.key.empty()) {
        run.x.KeyDown(row.key);
        const bool held = WaitFrames(run, row.frames) && keep(Shot::Held);
        run.x.KeyUp(row.key);
        if (!held)
            return fail("no frames while " + row.key + " was held");
    } else {
        for (long move = 0; move < row.frames; ++move) {
            run.x.MovePointerBy(row.dx / static_cast<int>(row.frames), row.dy / static_cast<int>(row.frames));
            if (!WaitFrames(run, 1))
                return fail("no frames while the mouse moved");
        }
        if (!keep(Shot::Held))
            return fail("no grab after the mouse moved");
    }
    if (!WaitFrames(run, row.settle) || !keep(Shot::After))
        return fail("no frames after the input");

    run.x.TapKey("Escape");
    if (!run.Wait(30, outcome.exitCode)) {
        run.game.Kill();
        return fail("Escape did not end the game");
    }
    outcome.log = run.Log();
    return outcome;
}

const char* Name(Measure measure)
{
    static const char* const names[] = {"the horizon's row", "the horizon's tilt", "the satellite's column",
                                        "the satellite's row", "the satellite's size", "VELOCITY",
                                        "the HUD's text", "the tracers", "the fire", "the hull",
                                        "the changed pixels"};
    return names[static_cast<int>(measure)];
}

const char* Name(Shot shot)
{
    switch (shot) {
    case Shot::Start:
        return "start";
    case Shot::Before:
        return "before";
    case Shot::Held:
        return "held";
    case Shot::After:
        return "after";
    case Shot::Zero:
        break;
    }
    return "none";
}

} // namespace

TEST(Controls, EachControlChangesTheViewAsAPlayerExpects)
{
    ASSERT_FALSE(GeneratedDataDir().empty()) << "no generated data in " << SKYVANE_DATA_DIR;
    XInitThreads();   // before the in-process GL context talks to X
    HudReadout hud;
    ASSERT_TRUE(hud.Init(GeneratedDataDir() + "/fonts/VeraMono.ttf", 12)) << "the HUD's font cannot be drawn here";

    // The rows run side by side; each has its own X server and run folder.
    const std::vector<Row> rows = Rows();
    std::vector<Outcome> outcomes(rows.size());
    PlaySideBySide(rows.size(), [&](size_t row) { outcomes[row] = Play(rows[row]); });

    const std::string folder = std::string(SKYVANE_BUILD_DIR) + "/controls";
    std::filesystem::create_directories(folder);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        Outcome& outcome = outcomes[i];
        SCOPED_TRACE(row.name);
        for (const auto& [shot, image] : outcome.shots)
            image.SavePng(folder + "/" + std::to_string(i) + "_" + Name(shot) + ".png");
        if (!outcome.failure.empty()) {
            ADD_FAILURE() << outcome.failure << "\nlog:\n" << outcome.log;
            continue;
        }
        EXPECT_EQ(outcome.exitCode, 0) << outcome.log;
        EXPECT_NE(outcome.log.find("GameObjMgr is adding gameobjs to physics world\n"), std::string::npos) << outcome.log;
        EXPECT_NE(outcome.log.find("\n-- Closing Log...\n"), std::string::npos) << outcome.log;
        for (const Check& check : row.checks) {
            const Image& of = outcome.shots[check.of];
            double value = 0;
            if (check.measure == Measure::Changed)
                value = ChangedPixels(of, outcome.shots[check.from]);
            else
                value = Value(check.measure, of, hud) -
                        (check.from == Shot::Zero ? 0.0 : Value(check.measure, outcome.shots[check.from], hud));
            EXPECT_TRUE(value >= check.low && value <= check.high)
                << Name(check.measure) << " of the " << Name(check.of) << " picture"
                << (check.from == Shot::Zero ? "" : std::string(" less the ") + Name(check.from) + " picture's")
                << " is " << value << ", outside [" << check.low << ", " << check.high << "]; pictures in " << folder
                << "/" << i << "_*.png";
        }
    }
}

// The hidden pointer is held in the window, yet the mouse must not stop turning at its edge: a
// sweep two window widths long still turns the free camera at its end, as it does at its start.
TEST(Controls, AMouseSweepLongerThanTheWindowTurnsToItsEnd)
{
    GameRun run;
    ASSERT_TRUE(run.Start());
    const XWindowId window = run.WaitForWindow();
    ASSERT_NE(window, 0u) << run.game.Output();
    run.x.MovePointerTo(window, 640, 512);   // the screen's centre, where the pointer starts
    ASSERT_TRUE(WaitFrames(run, 10));
    run.x.TapKey("space");
    ASSERT_TRUE(WaitFrames(run, 60));
    run.x.TapKey("c");   // the free camera turns by the mouse alone and rests when it rests
    ASSERT_TRUE(WaitFrames(run, 30));

    auto sweep = [&](int moves) {
        for (int i = 0; i < moves; ++i) {
            run.x.MovePointerBy(40, 0);
            ASSERT_TRUE(WaitFrames(run, 1));
        }
        ASSERT_TRUE(WaitFrames(run, 10));
    };
    Image before, after, rested;
    sweep(50);
    ASSERT_TRUE(run.x.Grab(window, before));
    sweep(10);
    ASSERT_TRUE(run.x.Grab(window, after));
    ASSERT_TRUE(WaitFrames(run, 20));
    ASSERT_TRUE(run.x.Grab(window, rested));
    const int turned = ChangedPixels(before, after), still = ChangedPixels(after, rested);
    EXPECT_GT(turned, 5000) << "the mouse stopped turning at the window's edge";
    EXPECT_GT(turned, 10 * still);

    run.x.TapKey("Escape");
    int code = -1;
    ASSERT_TRUE(run.Wait(20, code)) << run.Log();
    EXPECT_EQ(code, 0);
}
