// The real binary flown with real X key and mouse events: Space fires tracers, the arrow keys and
// the mouse turn the view, C frees the camera to look at the craft, Escape ends with code 0.
// Screenshots go to the build folder (flight_*.png) for a look by eye.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/Game.h"

namespace {

// Pixels of a tracer's orange (1.0, 0.6, 0.0), with some room for blending and lighting.
int OrangePixels(const Image& image)
{
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* p = image.At(x, y);
            count += p[0] > 200 && p[1] > 90 && p[1] < 200 && p[2] < 80;
        }
    }
    return count;
}

// Pixels that differ clearly between two pictures of the same size.
int Changed(const Image& a, const Image& b)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    int count = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const unsigned char* p = a.At(x, y);
            const unsigned char* q = b.At(x, y);
            count += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
        }
    }
    return count;
}

std::string Shot(const std::string& name)
{
    return std::string(SKYVANE_BUILD_DIR) + "/flight_" + name + ".png";
}

// Waits until the game has swapped `frames` more times (the software renderer may be slow on a
// loaded machine, so time alone says little). False after `seconds` without them.
bool WaitFrames(GameRun& run, long frames, double seconds = 30)
{
    long start = 0, now = 0;
    double ignored = 0;
    run.Swaps(start, ignored);
    return Process::WaitFor(seconds, [&] { return run.Swaps(now, ignored) && now >= start + frames; });
}

// Starts the game and leaves the title picture; 0 when the window or the frames never come.
XWindowId StartFlying(GameRun& run)
{
    if (!run.Start())
        return 0;
    const XWindowId window = run.WaitForWindow();
    if (window == 0)
        return 0;
    // No window manager: the pointer inside the window gives it the keyboard. The window sits at
    // the screen's corner and the pointer starts at the screen's centre: keep it there, so the
    // move itself turns nothing.
    run.x.MovePointerTo(window, 640, 512);
    if (!WaitFrames(run, 10))
        return 0;
    run.x.TapKey("space");   // past the title picture where there is one
    return WaitFrames(run, 60) ? window : 0;
}

TEST(Flight, KeysAndMouseFlyAndFireAndEscapeEnds)
{
    GameRun run;
    const XWindowId window = StartFlying(run);
    ASSERT_NE(window, 0u) << run.game.Output();

    Image still, firing, turned, moused, free;
    ASSERT_TRUE(run.x.Grab(window, still));
    EXPECT_TRUE(still.SavePng(Shot("cockpit")));

    // Held fire: a shot every seventh frame, drawn as orange tracers ahead of the cockpit.
    run.x.KeyDown("space");
    ASSERT_TRUE(WaitFrames(run, 50));
    ASSERT_TRUE(run.x.Grab(window, firing));
    run.x.KeyUp("space");
    EXPECT_TRUE(firing.SavePng(Shot("cockpit_tracers")));
    EXPECT_GT(OrangePixels(firing), 20) << "no tracers";
    EXPECT_LT(OrangePixels(still), 5);

    // The mouse pitches the craft a few degrees, so the satellite moves on the screen.
    ASSERT_TRUE(WaitFrames(run, 180));   // the shots fly off
    ASSERT_TRUE(run.x.Grab(window, still));
    for (int i = 0; i < 5; ++i) {
        run.x.MovePointerBy(0, 20);
        ASSERT_TRUE(WaitFrames(run, 1));
    }
    ASSERT_TRUE(WaitFrames(run, 60));   // the turn dies down once the mouse rests
    ASSERT_TRUE(run.x.Grab(window, moused));
    EXPECT_TRUE(moused.SavePng(Shot("moused")));
    EXPECT_GT(Changed(still, moused), 200);

    // So does a short press of an arrow key.
    run.x.KeyDown("Up");
    ASSERT_TRUE(WaitFrames(run, 8));
    run.x.KeyUp("Up");
    ASSERT_TRUE(WaitFrames(run, 60));
    ASSERT_TRUE(run.x.Grab(window, turned));
    EXPECT_TRUE(turned.SavePng(Shot("turned")));
    EXPECT_GT(Changed(moused, turned), 200);

    // The free camera steps out beside the craft and shows it.
    run.x.TapKey("c");
    ASSERT_TRUE(WaitFrames(run, 30));
    ASSERT_TRUE(run.x.Grab(window, free));
    EXPECT_TRUE(free.SavePng(Shot("free_camera")));
    EXPECT_GT(Changed(turned, free), 200);

    run.x.TapKey("Escape");
    int code = -1;
    ASSERT_TRUE(run.Wait(20, code)) << run.Log();
    EXPECT_EQ(code, 0) << run.Log();
    EXPECT_NE(run.Log().find("GameObjMgr is adding gameobjs to physics world\n"), std::string::npos) << run.Log();
}

} // namespace

// The hidden pointer is held in the window, yet the mouse must not stop turning at its edge: a
// sweep two window widths long still turns the free camera at its end, as it does at its start.
TEST(Flight, AMouseSweepLongerThanTheWindowTurnsToItsEnd)
{
    GameRun run;
    const XWindowId window = StartFlying(run);
    ASSERT_NE(window, 0u) << run.game.Output();
    run.x.TapKey("c");   // the free camera turns by the mouse alone and rests when it rests
    ASSERT_TRUE(WaitFrames(run, 30));

    auto sweep = [&](int moves) {
        for (int i = 0; i < moves; ++i) {
            run.x.MovePointerBy(40, 0);
            ASSERT_TRUE(WaitFrames(run, 1));
        }
        ASSERT_TRUE(WaitFrames(run, 10));
    };
    Image before, after, rested;
    sweep(50);
    ASSERT_TRUE(run.x.Grab(window, before));
    sweep(10);
    ASSERT_TRUE(run.x.Grab(window, after));
    ASSERT_TRUE(WaitFrames(run, 20));
    ASSERT_TRUE(run.x.Grab(window, rested));
    const int turned = Changed(before, after), still = Changed(after, rested);
    EXPECT_GT(turned, 5000) << "the mouse stopped turning at the window's edge";
    EXPECT_GT(turned, 10 * still);

    run.x.TapKey("Escape");
    int code = -1;
    ASSERT_TRUE(run.Wait(20, code)) << run.Log();
    EXPECT_EQ(code, 0);
}
