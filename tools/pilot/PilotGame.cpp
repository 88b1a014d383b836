// The game's start-up and its frame-loop iteration (app/Frame.h) for the autopilot, on a game clock and unpaced.
#include "tools/pilot/PilotGame.h"

#include <cstdio>
#include <cstdlib>

#include <SDL/SDL.h>

#include "app/App.h"
#include "app/Frame.h"
#include "app/FrameTiming.h"
#include "app/Log.h"
#include "app/Screens.h"
#include "tools/pilot/Autopilot.h"

namespace {

FrameCounter frameCounter;
int64_t iterations = 0;
uint32_t clockBase = 0;   // App.nowTicks of the first iteration

// The game clock: 1000/60 ms an iteration, whatever the wall clock says.
uint32_t GameClock(int64_t iteration)
{
    return clockBase + static_cast<uint32_t>(iteration * 1000 / 60);
}

} // namespace

bool StartPilotGame(uint32_t seed)
{
    // The full-screen question reads one character: a window, without waiting on the terminal.
    std::ungetc('n', stdin);
    StartUp();
    std::printf("\n");
    if (!InitializeApp(0, nullptr)) {
        Log("Failed to init app, exiting...");
        return false;
    }
    std::srand(seed);
    clockBase = SDL_GetTicks();
    return true;
}

PilotScreen RunPilotIteration(Autopilot* pilot, bool& quit, bool paced)
{
    FrameHooks hooks;
    hooks.stamp = [] { return GameClock(iterations); };
    hooks.pace = paced;
    if (pilot)
        hooks.beforeHeldKeys = [pilot] { pilot->Fly(); };
    RunFrame(frameCounter, quit, hooks);
    ++iterations;
    return CurrentPilotScreen();
}

int64_t PilotIterations()
{
    return iterations;
}

uint32_t PilotClockMs()
{
    return App.nowTicks;
}

PilotScreen CurrentPilotScreen()
{
    if (!App.pictureShown)
        return PilotScreen::kPlaying;
    const char* picture = ChoosePicture(App.player, App.gameObjMgr.Satellite());
    if (picture == kDeathPicture)
        return PilotScreen::kDeath;
    if (picture == kVictoryPicture)
        return PilotScreen::kVictory;
    return PilotScreen::kIntro;
}
