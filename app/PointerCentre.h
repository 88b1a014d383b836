// Keeps the hidden, grabbed mouse pointer near the middle of the window so that mouse steering
// never stops at a window edge. The frame loop's event poll (PollEvents) owns the one instance.
#pragma once

#include <SDL/SDL.h>

// SDL's own way of doing this (its relative mouse mode) warps the pointer and then blocks until
// the warp's motion arrives; in a window a few pixels wide, or one the window system has just
// shrunk, the warp cannot move the pointer and that wait never ends. So StartUp turns SDL's mode
// off (SDL_MOUSE_RELATIVE=0, unless the user chose a value) and this class warps instead, never
// waiting: the warp's own motion event is recognised by its position and dropped.
// Positions are window pixels, SDL's convention (row 0 at the top). Main thread only, with a
// video mode set.
class PointerCentre {
public:
    // `enabled` false (SDL's relative mode left on by the user) makes both calls do nothing.
    explicit PointerCentre(bool enabled) : enabled(enabled) {}

    // True for the motion event that the last warp caused: it is no movement of the player's.
    bool IsOwnWarp(const SDL_MouseMotionEvent& motion);
    // Once per poll, after the events: when the pointer has strayed more than a quarter of the
    // window from its middle, warps it back there.
    void Recentre();
    // The window changed size: a warp still on its way may land anywhere, so expect none.
    void Forget() { pending = false; }

private:
    bool enabled;
    bool pending = false;   // a warp was sent and its motion event has not come yet
    int targetX = 0, targetY = 0;
};
