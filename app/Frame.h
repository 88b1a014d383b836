// One iteration of the frame loop, the order of the game's calls written once. main (app/main.cpp)
// loops over it; the autopilot game (tools/pilot) and the frame benchmark (bench/frame) run the same
// iteration with their own clock and hooks, so their scenarios and figures are the game's own loop.
#pragma once

#include <cstdint>
#include <functional>

#include "app/FrameTiming.h"

// The points of an iteration a probe is called at, each right after its step, in this order. A
// picture iteration has kPicture and no game steps; a game iteration has kBackdrop to kUpdate.
enum class FrameStep {
    kEvents,     // the time stamp taken and SDL's events drained
    kHeldKeys,   // the held keys polled (after the beforeHeldKeys hook)
    kPicture,    // the intro, victory or death picture drawn
    kBackdrop,   // the window cleared and the backdrop drawn (the first of DrawFrame's steps)
    kObjects,    // the objects and their particles drawn and advanced
    kPhysics,    // the physics sub-step and its contacts
    kHud,        // the HUD drawn and flushed (DrawFrame's end), then the frame counter text
    kUpdate,     // EndFrame: the objects' updates, next frame's camera, the end check
    kSwap,       // the buffers swapped and the iteration counted
    kPaced,      // the pacing sleep, or none: the iteration is over
};

using FrameProbe = std::function<void(FrameStep)>;

// What a user of the loop changes in it; each member left empty is the game's own. All milliseconds.
struct FrameHooks {
    std::function<uint32_t()> wallClock;   // the wall clock; empty: SDL_GetTicks
    std::function<uint32_t()> stamp;       // the frame's time stamp into App.nowTicks; empty: the
                                           // wall clock's reading at the top of the iteration
    std::function<void(uint32_t)> sleep;   // sleeps for that long; empty: SDL_Delay
    bool pace = true;                      // sleeps out 16 ms of wall time from the top; a late
                                           // iteration is not made up
    std::function<void()> beforeHeldKeys;  // between the events and the held keys (the autopilot flies here)
    FrameProbe probe;                      // after each step
};

// One iteration of the game's loop: the time stamp, the events, the held keys, a picture or a game
// frame with the frame counter's text, the swap, the count, the pacing; Frame.cpp comments each
// step where it is called. A quit request sets `quit`; the iteration still runs to its end.
// `counter` counts the iteration into App.fps. Main thread, after StartUp and a successful
// InitializeApp (or a test's equivalent set-up of App).
void RunFrame(FrameCounter& counter, bool& quit, const FrameHooks& hooks = FrameHooks());

// One game frame: PrepareFrame and DrawBackdrop, the objects and particles (GameObjMgr::Draw),
// StepPhysics, the HUD, glFlush. `probe`, when set, is called after the backdrop, the objects and
// the physics (kBackdrop, kObjects, kPhysics).
void DrawFrame(const FrameProbe& probe = nullptr);
