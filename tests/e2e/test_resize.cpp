// The game's window resized from outside, as a window system or xdotool does it: bursts of tiny
// sizes (1 x 1, a height of 1, requests of 0 that the server refuses) while frames run, then sizes
// the scene must fill.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/Game.h"
#include "tests/support/SceneData.h"

namespace {

// glClearColor(0.5, 0.5, 0.5): what shows where the frame's viewport does not reach.
bool ClearGrey(const unsigned char* p)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(p[i] - 128) > 3)
            return false;
    return true;
}

// The four corners of the window, two pixels in, that show the clear colour instead of the scene.
int GreyCorners(const Image& image)
{
    const int right = image.width - 3, bottom = image.height - 3;
    int grey = 0;
    for (const auto& corner : {std::pair{2, 2}, std::pair{right, 2}, std::pair{2, bottom}, std::pair{right, bottom}})
        grey += ClearGrey(image.At(corner.first, corner.second)) ? 1 : 0;
    return grey;
}

bool FramesAdvance(GameRun& run, long frames, double seconds)
{
    long now = 0;
    double ignored = 0;
    return run.Swaps(now, ignored) && run.WaitForSwaps(now + frames, seconds);
}

// Asks for `width` x `height` until the window holds it over 10 frames of the game. Without a
// window manager the game's own mode set for a size the burst has left can land after the request
// (two clients, no order between them); a window manager would ask again, and so does this.
bool SettleAt(GameRun& run, XWindowId window, int width, int height)
{
    auto holds = [&] {
        int w = 0, h = 0;
        return run.x.WindowSize(window, w, h) && w == width && h == height;
    };
    for (int attempt = 0; attempt < 10; ++attempt) {
        run.x.ResizeWindow(window, width, height);
        if (Process::WaitFor(5, holds) && FramesAdvance(run, 10, 30) && holds())
            return true;
    }
    return false;
}

} // namespace

TEST(Resize, BurstsOfTinySizesLeaveTheGameRunningAndTheSceneFillsEachNewSize)
{
    GameRun run;
    ASSERT_TRUE(WriteSceneData(run.dir.Path()));
    ASSERT_TRUE(run.Start());
    const XWindowId window = run.WaitForWindow();
    ASSERT_NE(window, 0u) << run.game.Output();
    ASSERT_TRUE(run.LeaveIntro()) << run.Log();

    // Each burst used to leave the game blocked for good about every other time.
    const int burst[][2] = {{1, 1}, {1024, 768}, {1, 0}, {300, 1}, {1, 1}, {640, 480}, {0, 0},
                            {1, 1}, {2, 2}, {1024, 1}, {1, 768}, {1, 1}};
    for (int round = 0; round < 10; ++round) {
        for (int pass = 0; pass < 20; ++pass)
            for (const auto& size : burst) {
                run.x.ResizeWindow(window, size[0], size[1]);
                SleepSeconds(0.002 * (pass % 5));
            }
        run.x.ResizeWindow(window, 1, 1);   // and back at once, as xdotool does
        run.x.ResizeWindow(window, 1024, 768);
        ASSERT_TRUE(FramesAdvance(run, 20, 30)) << "the loop stopped after burst " << round;
        ASSERT_TRUE(SettleAt(run, window, 1024, 768)) << "after burst " << round;
        Image image;
        ASSERT_TRUE(run.x.Grab(window, image));
        ASSERT_EQ(image.width, 1024);
        EXPECT_EQ(GreyCorners(image), 0) << "after burst " << round;
    }

    // Smaller, then larger than the window the game opened with.
    for (const auto& size : {std::pair{640, 480}, std::pair{1200, 900}}) {
        run.x.ResizeWindow(window, size.first, size.second);
        int width = 0, height = 0;
        ASSERT_TRUE(Process::WaitFor(10, [&] {
            return run.x.WindowSize(window, width, height) && width == size.first && height == size.second;
        }));
        ASSERT_TRUE(FramesAdvance(run, 10, 30));
        Image image;
        ASSERT_TRUE(run.x.Grab(window, image));
        EXPECT_EQ(GreyCorners(image), 0) << size.first << " x " << size.second;
    }

    run.x.TapKey("Escape");
    int code = -1;
    ASSERT_TRUE(run.Wait(20, code)) << "Escape did not end the game";
    EXPECT_EQ(code, 0);
}
