// The game's start-up and frame-loop iteration for the autopilot, on a game clock and unpaced.
#include "tools/pilot/PilotGame.h"

#include <cstdio>
#include <cstdlib>

#include <SDL/SDL.h>

#include "app/App.h"
#include "app/FrameTiming.h"
#include "app/Log.h"
#include "app/Screens.h"
#include "render/Font.h"
#include "tools/pilot/Autopilot.h"

namespace {

// The frame counter's font, as main builds it: size 12, black.
CFont counterFont;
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
    counterFont.Init("fonts/VeraMono.ttf", 12);
    counterFont.SetColor(0.0f, 0.0f, 0.0f);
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
    const uint32_t wallStamp = SDL_GetTicks();
    App.nowTicks = GameClock(iterations);
    PollEvents(quit);
    if (pilot)
        pilot->Fly();
    App.input.PollKeys();

    if (App.pictureShown) {
        DrawPictureScreen();
    } else {
        DrawFrame();
        PrintText(counterFont, 0, 0, "%d", App.fps);
        EndFrame();
    }

    SDL_GL_SwapBuffers();
    frameCounter.Count(App.nowTicks, App.fps);
    ++iterations;

    if (paced) {
        const int32_t delay = PaceDelay(wallStamp, SDL_GetTicks());
        if (delay > 0)
            SDL_Delay(static_cast<Uint32>(delay));
    }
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
