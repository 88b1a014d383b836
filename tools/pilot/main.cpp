// skyvane-autopilot: a test-only build of the game with the autopilot at the controls. Run by the
// autopilot scenarios (tests/e2e/test_autopilot.cpp) in a private X server.
//
// The game runs in this process exactly as the game binary runs it (StartUp, InitializeApp, the
// game's own loop iteration RunFrame, a real 1024 x 768 window) with the pilot flying between the
// events and the held keys. Two things differ: the loop does not sleep, and App.nowTicks is a game clock of
// 1000/60 ms a frame, so game time is frames / 60 however fast the machine draws. Once an end
// picture shows, the result goes to standard output and to the report file, the pilot lets go of
// the keys and the loop is paced again, as the game's: a real key on the window (Space or Escape)
// ends the program, or --quit-on-end ends it right away.
//
//   skyvane-autopilot --plan fight|idle|straight|human [--seed N] [--max-seconds S] [--report FILE] [--quit-on-end]
//
// Run in the game's run folder. Exit code 0 once the game ended, 2 when --max-seconds of game
// time (default 300) passed without an end picture, 1 when the game could not start.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL/SDL.h>

#include "app/App.h"
#include "app/Log.h"
#include "game/Actor.h"
#include "game/GameObj.h"
#include "tools/pilot/Autopilot.h"
#include "tools/pilot/PilotGame.h"

namespace {

struct Options {
    PilotPlan plan = PilotPlan::kFight;
    uint32_t seed = 1;
    double maxSeconds = 300;
    std::string report;
    bool quitOnEnd = false;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--plan" && hasValue) {
            if (!ParsePlan(argv[++i], options.plan))
                return false;
        } else if (arg == "--seed" && hasValue) {
            options.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--max-seconds" && hasValue) {
            options.maxSeconds = std::strtod(argv[++i], nullptr);
        } else if (arg == "--report" && hasValue) {
            options.report = argv[++i];
        } else if (arg == "--quit-on-end") {
            options.quitOnEnd = true;
        } else {
            return false;
        }
    }
    return options.maxSeconds > 0;
}

int LiveTurrets()
{
    int live = 0;
    for (const auto& turret : App.gameObjMgr.Turrets())
        live += turret->HitPoints() >= 0 ? 1 : 0;
    return live;
}

const char* ScreenName(PilotScreen screen)
{
    switch (screen) {
    case PilotScreen::kDeath:
        return "death";
    case PilotScreen::kVictory:
        return "victory";
    case PilotScreen::kIntro:
        return "intro";
    case PilotScreen::kPlaying:
        break;
    }
    return "none";
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: skyvane-autopilot --plan fight|idle|straight|human [--seed N] [--max-seconds S] [--report FILE] "
                     "[--quit-on-end]\n");
        return 1;
    }
    if (!StartPilotGame(options.seed))
        QuitApp(1);

    Autopilot pilot(options.plan, options.seed);
    Actor* craft = App.player;
    Actor* satellite = App.gameObjMgr.Satellite();
    const int64_t maxFrames = static_cast<int64_t>(options.maxSeconds * 60);
    int64_t craftDied = -1, satelliteDied = -1;
    const uint32_t wallStart = SDL_GetTicks();
    bool quit = false, reported = false;
    PilotScreen screen = PilotScreen::kIntro;
    while (!quit) {
        screen = RunPilotIteration(&pilot, quit, reported);
        if (craftDied < 0 && craft && craft->dead)
            craftDied = pilot.Frames();
        if (satelliteDied < 0 && satellite && satellite->dead)
            satelliteDied = pilot.Frames();
        const bool ended = screen == PilotScreen::kDeath || screen == PilotScreen::kVictory;
        const bool timedOut = !ended && pilot.Frames() >= maxFrames;
        if ((ended || timedOut) && !reported) {
            reported = true;
            const double wall = (SDL_GetTicks() - wallStart) / 1000.0;
            char line[512];
            std::snprintf(line, sizeof line,
                          "autopilot: plan %s seed %u end %s frames %lld game_seconds %.2f craft_died %.2f "
                          "satellite_died %.2f craft_hp %d craft_start_hp %d satellite_hp %d satellite_start_hp %d turrets_alive %d fired_frames %lld "
                          "thrust_frames %lld brake_frames %lld strafe_frames %lld closest_range %.0f "
                          "wall_seconds %.1f ms_per_frame %.2f\n",
                          PlanName(options.plan), options.seed, ScreenName(screen),
                          static_cast<long long>(pilot.Frames()), pilot.Frames() / 60.0,
                          craftDied < 0 ? -1.0 : craftDied / 60.0, satelliteDied < 0 ? -1.0 : satelliteDied / 60.0,
                          craft ? craft->HitPoints() : 0, App.gameObjMgr.GetActorDesc(0).hp,
                          satellite ? satellite->HitPoints() : 0,
                          App.gameObjMgr.GetActorDesc(1).hp, LiveTurrets(),
                          static_cast<long long>(pilot.shotsTriggered), static_cast<long long>(pilot.thrustFrames),
                          static_cast<long long>(pilot.brakeFrames), static_cast<long long>(pilot.strafeFrames),
                          pilot.closestRange < 1e29 ? pilot.closestRange : -1.0, wall,
                          PilotIterations() > 0 ? 1000.0 * wall / PilotIterations() : 0.0);
            Log("%s", line);   // the log echoes it to standard output
            std::fflush(stdout);
            if (!options.report.empty()) {
                if (FILE* file = std::fopen(options.report.c_str(), "w")) {
                    std::fputs(line, file);
                    std::fclose(file);
                }
            }
            if (timedOut) {
                LogClose();
                SDL_Quit();
                std::exit(2);
            }
            if (options.quitOnEnd)
                QuitApp(0);
        }
    }
    QuitApp(0);
}
