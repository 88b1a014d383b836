// Skyvane's entry point and frame loop. Read the loop top to bottom as one frame.
#include <SDL/SDL.h>

#include "app/App.h"
#include "app/FrameTiming.h"
#include "app/Log.h"
#include "app/Screens.h"
#include "render/Font.h"

// The frame counter's font: size 12, black, built right after start-up; the game goes on without it.
CFont fpsFont;

int main(int argc, char** argv)
{
    StartUp();
    fpsFont.Init("fonts/VeraMono.ttf", 12);
    fpsFont.SetColor(0.0f, 0.0f, 0.0f);
    if (!InitializeApp(argc, argv)) {
        Log("Failed to init app, exiting...");
        QuitApp(1);
    }

    FrameCounter frameCounter;
    bool quit = false;
    while (!quit) {
        App.nowTicks = SDL_GetTicks();   // the frame's time stamp
        PollEvents(quit);                // window close and resize here, the rest to the input
        App.input.PollKeys();            // the held keys: fire, turns, strafe, thrust, brake

        if (App.pictureShown) {
            DrawPictureScreen();         // intro, victory or death; the world stays frozen
        } else {
            DrawFrame();                 // backdrop, objects, physics sub-step, HUD
            PrintText(fpsFont, 0, 0, "%d", App.fps);   // the frame counter, lower-left corner
            EndFrame();                  // updates, next frame's camera, end check
        }

        SDL_GL_SwapBuffers();
        frameCounter.Count(App.nowTicks, App.fps);

        // At most 62.5 iterations a second: sleep out the rest of 16 ms; a late frame is not made up.
        const int32_t delay = PaceDelay(App.nowTicks, SDL_GetTicks());
        if (delay > 0)
            SDL_Delay(static_cast<Uint32>(delay));
    }
    QuitApp(0);
}
