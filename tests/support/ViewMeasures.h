// What a player sees in a grab of the game's window, measured: the HUD's text, tracers, fire, the
// satellite's gold foil, the Earth's horizon. Used by the end-to-end control table and the
// screenshot tool. Coordinates are the grab's pixels, row 0 at the top.
#pragma once

#include <functional>

#include "tests/support/XServer.h"

// The game's 1024 x 768 area of a grab: the window's lower-left corner, as the game lays it out.
Image GameArea(const Image& grab);

// Counts the pixels of a rectangle (top-left origin, right and bottom excluded) that `test` accepts.
int Count(const Image& image, int left, int top, int right, int bottom,
          const std::function<bool(const unsigned char*)>& test);

int HudTextPixels(const Image& window);     // the HUD's green read-outs in the top-left corner
int TracerPixels(const Image& window);      // the craft's orange tracers anywhere in the view
int TurretShotPixels(const Image& window);  // the turrets' yellow shots and the sparks of their hits
int FirePixels(const Image& window);        // white-hot to orange: an explosion's billboards
int HullPixels(const Image& window);        // the neutral grey of the craft's hull (the Earth's clouds are bluer)

// Pixels that differ clearly (by more than 60 over the three channels) between two grabs of one
// size; -1 for grabs of different sizes.
int ChangedPixels(const Image& a, const Image& b);

// How many pixels of a grab show something, and their centre.
struct Spot {
    int count = 0;
    double x = 0, y = 0;
};
Spot FindSpot(const Image& image, const std::function<bool(const unsigned char*)>& test);
Spot GoldFoil(const Image& window);   // the satellite's gold foil

// The row of the Earth's upper edge in `column`: the top of the unbroken stretch of Earth that the
// column ends in at the bottom of the game area (gaps of up to three dark rows are bridged). -1 when
// the column's bottom is not Earth.
int HorizonRow(const Image& window, int column);
