// One iteration of the frame loop (RunFrame) and its game frame (DrawFrame), for main, the autopilot
// game and the frame benchmark.
#include "app/Frame.h"

#include <GL/gl.h>
#include <SDL/SDL.h>

#include "app/App.h"
#include "app/Screens.h"

namespace {

void Probe(const FrameProbe& probe, FrameStep step)
{
    if (probe)
        probe(step);
}

} // namespace

void RunFrame(FrameCounter& counter, bool& quit, const FrameHooks& hooks)
{
    // The frame's time stamp, read once: the end check, the death times and the frame counter go
    // by it. Pacing goes by the wall clock's reading here.
    const uint32_t top = hooks.wallClock ? hooks.wallClock() : SDL_GetTicks();
    App.nowTicks = hooks.stamp ? hooks.stamp() : top;

    // Window close and resize here, the rest to the input (picture keys, camera, mouse steering).
    PollEvents(quit);
    Probe(hooks.probe, FrameStep::kEvents);

    // The autopilot holds its keys here, where a player's would already be down.
    if (hooks.beforeHeldKeys)
        hooks.beforeHeldKeys();

    // The held keys: fire, turns, strafe, thrust, brake; nothing while a picture shows.
    App.input.PollKeys();
    Probe(hooks.probe, FrameStep::kHeldKeys);

    if (App.pictureShown) {
        // Intro, victory or death; the world stays frozen, no frame counter.
        DrawPictureScreen();
        Probe(hooks.probe, FrameStep::kPicture);
    } else {
        // Backdrop, objects, physics sub-step, HUD.
        DrawFrame(hooks.probe);
        // The frame counter, lower-left corner, drawn over the HUD.
        PrintText(fpsFont, 0, 0, "%d", App.fps);
        Probe(hooks.probe, FrameStep::kHud);
        // Updates, next frame's camera (projection), end check; the end shows from the next iteration.
        EndFrame();
        Probe(hooks.probe, FrameStep::kUpdate);
    }

    SDL_GL_SwapBuffers();
    // Picture iterations count too.
    counter.Count(App.nowTicks, App.fps);
    Probe(hooks.probe, FrameStep::kSwap);

    // At most 62.5 iterations a second: sleep out the rest of 16 ms; a late frame is not made up.
    if (hooks.pace) {
        const int32_t delay = PaceDelay(top, hooks.wallClock ? hooks.wallClock() : SDL_GetTicks());
        if (delay > 0) {
            if (hooks.sleep)
                hooks.sleep(static_cast<uint32_t>(delay));
            else
                SDL_Delay(static_cast<Uint32>(delay));
        }
    }
    Probe(hooks.probe, FrameStep::kPaced);
}

void DrawFrame(const FrameProbe& probe)
{
    PrepareFrame();
    DrawBackdrop();   // ends with the model-view matrix at identity
    Probe(probe, FrameStep::kBackdrop);
    App.gameObjMgr.Draw();
    Probe(probe, FrameStep::kObjects);
    StepPhysics();
    Probe(probe, FrameStep::kPhysics);
    App.hud.Draw();
    glFlush();
}
