// Measures of what a grab of the game's window shows.
#include "tests/support/ViewMeasures.h"

#include <algorithm>
#include <cstdlib>

Image GameArea(const Image& grab)
{
    // A grab that exceeds neither limit is already the game area and is returned whole.
    if (grab.width <= 1024 && grab.height <= 768)
        return grab;
    Image out;
    out.width = std::min(grab.width, 1024);
    out.height = std::min(grab.height, 768);
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    // Rows are copied unscaled from the bottom of the grab: with a 1280 x 1024 grab, output row 0
    // is grab row 256 and the columns right of 1023 are dropped.
    for (int y = 0; y < out.height; ++y)
        std::copy_n(grab.At(0, grab.height - out.height + y), out.width * 3, &out.rgb[static_cast<size_t>(y) * out.width * 3]);
    return out;
}

// The rectangle is clipped to the image, so one that lies partly or wholly outside counts only the
// pixels that exist, down to 0.
int Count(const Image& image, int left, int top, int right, int bottom, const std::function<bool(const unsigned char*)>& test)
{
    int n = 0;
    for (int y = std::max(0, top); y < std::min(bottom, image.height); ++y)
        for (int x = std::max(0, left); x < std::min(right, image.width); ++x)
            n += test(image.At(x, y)) ? 1 : 0;
    return n;
}

int HudTextPixels(const Image& w)
{
    // The rows are counted from the bottom edge, where the game area is anchored: at a height of
    // 768 they are rows 23 to 127.
    return Count(w, 0, w.height - 745, 320, w.height - 640,
                 [](const unsigned char* p) { return p[1] > 150 && p[0] < 90 && p[2] < 90; });
}

int TracerPixels(const Image& w)
{
    return Count(w, 0, 0, w.width, w.height,
                 [](const unsigned char* p) { return p[0] > 200 && p[1] > 90 && p[1] < 200 && p[2] < 80; });
}

int TurretShotPixels(const Image& w)
{
    return Count(w, 0, 0, w.width, w.height, [](const unsigned char* p) {
        // The limit on the red-green difference keeps orange out: 255, 180, 40 differs by 75 and
        // counts as a tracer instead.
        return p[0] > 170 && p[1] > 170 && p[2] < 50 && std::abs(p[0] - p[1]) < 40;
    });
}

int FirePixels(const Image& w)
{
    return Count(w, 0, 0, w.width, w.height,
                 [](const unsigned char* p) { return p[0] > 230 && p[1] > 150 && p[2] > 60; });
}

int HullPixels(const Image& w)
{
    return Count(w, 0, 0, w.width, w.height, [](const unsigned char* p) {
        return p[1] >= 40 && p[1] <= 200 && std::abs(p[0] - p[1]) <= 12 && std::abs(p[2] - p[1]) <= 15;
    });
}

int ChangedPixels(const Image& a, const Image& b)
{
    // -1 cannot be mistaken for a count, and At would read outside the smaller image.
    if (a.width != b.width || a.height != b.height)
        return -1;
    int count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned char* p = a.At(x, y);
            const unsigned char* q = b.At(x, y);
            // The comparison is applied to the whole sum and adds 0 or 1: a change of 20 in each
            // channel makes 60 and is not counted.
            count += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
        }
    return count;
}

Spot FindSpot(const Image& image, const std::function<bool(const unsigned char*)>& test)
{
    Spot spot;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (test(image.At(x, y))) {
                ++spot.count;
                spot.x += x;
                spot.y += y;
            }
    // Without a match nothing is divided and the centre stays 0, 0, so callers must look at
    // `count` before using it.
    if (spot.count > 0) {
        spot.x /= spot.count;
        spot.y /= spot.count;
    }
    return spot;
}

Spot GoldFoil(const Image& w)
{
    return FindSpot(w, [](const unsigned char* p) {
        return p[0] > 170 && p[1] > 110 && p[1] < 210 && p[2] < 100 && p[0] - p[2] > 90;
    });
}

int HorizonRow(const Image& w, int column)
{
    // Land, sea, cloud and the blue of the atmosphere's rim; not black space, nor the purple
    // nebula, whose green is far below its red.
    const auto earth = [&](int y) {
        const unsigned char* p = w.At(column, y);
        return p[1] >= 20 && p[1] + p[2] >= 60 && 2 * p[1] >= p[0];
    };
    const int bottom = w.height - 1;
    // The column and height are checked before earth() reads a pixel, as At has no bounds check.
    if (column < 0 || column >= w.width || bottom < 0 || !earth(bottom))
        return -1;
    int top = bottom;
    // `gap` counts the dark rows since the last Earth row. Three are crossed and the fourth ends
    // the climb; `top` moves only on Earth rows, so a gap at the upper end is not included.
    for (int y = bottom - 1, gap = 0; y >= 0 && gap <= 3; --y) {
        if (earth(y)) {
            top = y;
            gap = 0;
        } else {
            ++gap;
        }
    }
    return top;
}
