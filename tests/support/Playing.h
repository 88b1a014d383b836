// Playing the real game as a player does, for end-to-end tests and the screenshot tool: waits
// counted in the game's own loop iterations, held keys, mouse turns, and lining the view up on
// the satellite by looking at the screen.
#pragma once

#include <string>

#include "tests/support/Game.h"

// Loop iterations so far; 0 before the first.
long Frames(const GameRun& run);
// Waits for `frames` more loop iterations: game time, whatever the software renderer's pace.
// False after `seconds` without them.
bool WaitFrames(const GameRun& run, long frames, double seconds = 120);
// Holds `key` (an X keysym name) for about `frames` loop iterations. False when they did not come.
bool HoldKey(GameRun& run, const std::string& key, long frames);
// Moves the mouse by (`dx`, `dy`) pixels in moves of at most 100 pixels (20 degrees of the free
// camera, well inside the controls' 45-degree clamp), one move every two loop iterations.
void Turn(GameRun& run, int dx, int dy);
// Turns the free camera until the satellite's core sits at (`x`, `y`) of the 1024 x 768 view, the
// way a player lines up a view: look, turn by what is off, look again; it stops within 12 pixels.
// True when the satellite is in view at the last look, `view`.
bool LookAtSatellite(GameRun& run, XWindowId window, double x, double y, Image& view);
