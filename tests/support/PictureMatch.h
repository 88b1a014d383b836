// Compares a grabbed window with one of the game's full-window pictures; used by the end-to-end
// tests and the screenshot tool.
#pragma once

#include "render/Texture.h"
#include "tests/support/XServer.h"

// How far the window's pixels are from `picture` stretched over the game's 1024 x 768 at the
// lower-left corner, as the mean absolute channel difference over a grid of sample points
// (0 identical, 255 opposite; 255 also for a window smaller than 1024 x 768 or an empty picture).
// Keeps no pointer.
double DistanceFromPicture(const Image& window, const Texture& picture);
