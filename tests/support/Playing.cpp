// Playing the real game through its window.
#include "tests/support/Playing.h"

#include <algorithm>
#include <cmath>

#include "tests/support/ViewMeasures.h"

long Frames(const GameRun& run)
{
    long count = 0;
    double ignored = 0;
    return run.Swaps(count, ignored) ? count : 0;
}

bool WaitFrames(const GameRun& run, long frames, double seconds)
{
    return run.WaitForSwaps(Frames(run) + frames, seconds);
}

bool HoldKey(GameRun& run, const std::string& key, long frames)
{
    run.x.KeyDown(key);
    const bool ok = WaitFrames(run, frames);
    run.x.KeyUp(key);
    return ok;
}

void Turn(GameRun& run, int dx, int dy)
{
    while (dx != 0 || dy != 0) {
        const int stepX = std::clamp(dx, -100, 100), stepY = std::clamp(dy, -100, 100);
        run.x.MovePointerBy(stepX, stepY);
        dx -= stepX;
        dy -= stepY;
        WaitFrames(run, 2);
    }
}

bool LookAtSatellite(GameRun& run, XWindowId window, double x, double y, Image& view)
{
    // About 16.5 pixels a degree near the middle of the 45-degree view; the mouse turns a degree
    // for every five pixels.
    const double mousePerPixel = 5.0 / 16.5;
    for (int step = 0; step < 12; ++step) {
        WaitFrames(run, 6);   // the free axes follow the turn a frame late
        if (!run.x.Grab(window, view))
            return false;
        const Spot spot = GoldFoil(GameArea(view));
        if (spot.count < 30) {
            Turn(run, 150, 0);   // not in view: look further round
            continue;
        }
        const double dx = spot.x - x, dy = spot.y - y;
        if (std::abs(dx) < 12 && std::abs(dy) < 12)
            return true;
        Turn(run, static_cast<int>(std::lround(dx * mousePerPixel)), static_cast<int>(std::lround(dy * mousePerPixel)));
    }
    return GoldFoil(GameArea(view)).count >= 30;
}
