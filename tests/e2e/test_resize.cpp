// The game's window resized from outside, as a window system or xdotool does it: bursts of tiny
// sizes (1 x 1, a height of 1, requests of 0 that the server refuses) while frames run, then sizes
// the scene must fill; and the intro picture in windows larger and smaller than the game's, pixel
// for pixel against its generated file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "render/Texture.h"
#include "tests/support/DefinitionEdit.h"
#include "tests/support/Game.h"
#include "tests/support/PictureMatch.h"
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

// Waits until the window has been resized to `width` x `height` and the loop has drawn at that size.
bool ResizedTo(GameRun& run, XWindowId window, int width, int height)
{
    run.x.ResizeWindow(window, width, height);
    int w = 0, h = 0;
    return Process::WaitFor(10, [&] { return run.x.WindowSize(window, w, h) && w == width && h == height; }) &&
           FramesAdvance(run, 10, 30);
}

// What a window shows of a full-window picture, against the rule: the picture's own 1024 x 768
// pixels from the window's lower-left corner (row 0 of the file at the bottom), whatever the
// window's size, so a smaller window shows its lower-left part and a larger one black beyond it.
struct PictureLayout {
    long inside = 0, wrongInside = 0;    // pixels the picture covers; those unlike its file's
    long edge = 0, wrongEdge = 0;        // of those, its last visible column and row
    long outside = 0, litOutside = 0;    // pixels beyond it; those not black
};

// Whether `got` could be the picture's pixel (x, up): the texture is resampled when it is built
// (its rows are not a power of two) and repeats at its edges, so each channel lies within the
// range of the pixel's 3 x 3 neighbourhood in the file, give or take a 16-bit window's rounding.
bool LooksLikePicturePixel(const unsigned char* got, const Texture& picture, int x, int up)
{
    const int channels = static_cast<int>(picture.bitsPerPixel / 8);
    const int w = static_cast<int>(picture.width), h = static_cast<int>(picture.height);
    for (int c = 0; c < 3; ++c) {
        int low = 255, high = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int s = (x + dx + w) % w, t = (up + dy + h) % h;
                const int v = picture.pixels[(static_cast<size_t>(t) * w + s) * channels + c];
                low = std::min(low, v);
                high = std::max(high, v);
            }
        if (got[c] < low - 12 || got[c] > high + 12)
            return false;
    }
    return true;
}

PictureLayout Layout(const Image& window, const Texture& picture)
{
    PictureLayout seen;
    const int right = std::min(window.width, 1024) - 1, top = std::min(window.height, 768) - 1;
    for (int row = 0; row < window.height; ++row) {
        const int up = window.height - 1 - row;   // from the bottom
        for (int x = 0; x < window.width; ++x) {
            const unsigned char* got = window.At(x, row);
            if (x >= 1024 || up >= 768) {
                ++seen.outside;
                seen.litOutside += std::max({got[0], got[1], got[2]}) > 4 ? 1 : 0;
                continue;
            }
            const bool wrong = !LooksLikePicturePixel(got, picture, x, up);
            ++seen.inside;
            seen.wrongInside += wrong ? 1 : 0;
            if (x == right || up == top) {
                ++seen.edge;
                seen.wrongEdge += wrong ? 1 : 0;
            }
        }
    }
    return seen;
}

} // namespace

TEST(Resize, BurstsOfTinySizesLeaveTheGameRunningAndTheSceneFillsEachNewSize)
{
    GameRun run;
    ASSERT_TRUE(RaiseCraftShield(run.dir.Path()));   // the scene is the subject, not the fight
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

// The intro picture keeps its 1024 x 768 pixels at the window's lower-left corner when the window
// grows (black beyond it), shrinks (its lower-left part shows) or both; after Space the scene fills
// the last size, wider and lower than the game's, where a viewport left as it was shows grey.
TEST(Resize, ThePictureKeepsItsSizeAtTheLowerLeftAndTheSceneFillsTheWindow)
{
    GameRun run;
    ASSERT_TRUE(RaiseCraftShield(run.dir.Path()));   // the scene is the subject, not the fight
    Texture intro;
    ASSERT_TRUE(LoadTGA(intro, run.dir.File("textures/intro1.tga").c_str())) << "no generated intro picture";
    const std::unique_ptr<unsigned char, decltype(&std::free)> pixels(intro.pixels, &std::free);
    ASSERT_EQ(intro.width, 1024u);
    ASSERT_EQ(intro.height, 768u);
    ASSERT_TRUE(run.Start());
    const XWindowId window = run.WaitForWindow();
    ASSERT_NE(window, 0u) << run.game.Output();
    Image shot;
    ASSERT_TRUE(Process::WaitFor(20, [&] { return run.x.Grab(window, shot) && DistanceFromPicture(shot, intro) < 6; }))
        << "the intro never showed\n" << run.Log();

    for (const auto& size : {std::pair{1200, 900}, std::pair{800, 600}, std::pair{1100, 700}}) {
        SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
        ASSERT_TRUE(ResizedTo(run, window, size.first, size.second)) << run.Log();
        ASSERT_TRUE(run.x.Grab(window, shot));
        ASSERT_EQ(shot.width, size.first);
        ASSERT_EQ(shot.height, size.second);
        const PictureLayout seen = Layout(shot, intro);
        EXPECT_LT(seen.wrongInside, seen.inside / 2000) << "of " << seen.inside << " picture pixels";
        EXPECT_LT(seen.wrongEdge, seen.edge / 50 + 1) << "of " << seen.edge << " pixels on the picture's edge";
        EXPECT_EQ(seen.litOutside, 0) << "of " << seen.outside << " pixels beyond the picture";
        std::filesystem::create_directories(std::string(SKYVANE_BUILD_DIR) + "/screenshots");
        shot.SavePng(std::string(SKYVANE_BUILD_DIR) + "/screenshots/resize-intro-" + std::to_string(size.first) + ".png");
    }

    ASSERT_TRUE(run.LeaveIntro()) << run.Log();
    ASSERT_TRUE(run.x.Grab(window, shot));
    EXPECT_EQ(GreyCorners(shot), 0) << "the scene does not reach the corners of the window";
    run.x.TapKey("Escape");
    int code = -1;
    ASSERT_TRUE(run.Wait(20, code)) << "Escape did not end the game";
    EXPECT_EQ(code, 0);
}
