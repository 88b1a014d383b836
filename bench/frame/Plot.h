// A small line plot written as a PNG with libpng: the frame benchmark's cost against shots in flight.
#pragma once

#include <string>
#include <vector>

// One line of the plot: its points in data units and its colour.
struct PlotSeries {
    std::string label;
    std::vector<double> x, y;
    unsigned char rgb[3];
    bool dashed = false;
};

// Draws every series on linear axes from 0 to the largest x and y (a dotted line at `targetY`
// when above 0), labels them with the TrueType font at `fontPath` (no text when it cannot be
// read) and writes a `width` x `height` PNG to `path`. False when the file cannot be written.
bool WritePlot(const std::string& path, const std::string& fontPath, const std::string& title,
               const std::string& xLabel, const std::string& yLabel, double targetY,
               const std::vector<PlotSeries>& series, int width = 640, int height = 400);
