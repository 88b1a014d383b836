// The real game's scene in a real X server: the sky box, the stars and the Earth's curve across the
// lower part of the view, with the tests' own backdrop data and with the generated data set; the
// sun once the free camera turns towards it. Screenshots are saved in the build's screenshots/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/Game.h"
#include "tests/support/SceneData.h"

namespace {

std::string ShotPath(const std::string& name)
{
    const std::string folder = std::string(SKYVANE_BUILD_DIR) + "/screenshots";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder + "/" + name;
}

// Runs the game in `run`, leaves the intro picture where there is one, lets `act` drive it, and
// grabs the window after a second and a half of play. The game must then close with code 0.
bool Play(GameRun& run, Image& image, const std::function<void(GameRun&, XWindowId)>& act = {})
{
    if (!run.Start())
        return false;
    const XWindowId window = run.WaitForWindow();
    if (window == 0)
        return false;
    SleepSeconds(0.5);
    run.x.TapKey("space");
    SleepSeconds(0.5);
    if (act)
        act(run, window);
    SleepSeconds(1.5);
    const bool grabbed = run.x.Grab(window, image);
    run.x.CloseWindow(window);
    int code = -1;
    return run.Wait(20, code) && grabbed && code == 0;
}

bool EarthColoured(const unsigned char* p)
{
    return p[1] > p[0] + 30 && p[1] > p[2] + 20;
}

bool SkyColoured(const unsigned char* p, const SceneColours& colours)
{
    for (const auto& c : colours.sky) {
        bool near = true;
        for (int i = 0; i < 3; ++i)
            near = near && std::abs(p[i] - c[i]) <= 8;
        if (near)
            return true;
    }
    return false;
}

bool StarLike(const unsigned char* p)
{
    return p[0] >= 90 && std::abs(p[0] - p[1]) <= 3 && std::abs(p[1] - p[2]) <= 3;
}

// Counts over a band of rows [from, to) of the picture.
struct Band {
    long pixels = 0, sky = 0, earth = 0, stars = 0;
};

Band Count(const Image& image, int from, int to, const SceneColours& colours)
{
    Band band;
    for (int y = from; y < to; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* p = image.At(x, y);
            ++band.pixels;
            band.sky += SkyColoured(p, colours);
            band.earth += EarthColoured(p);
            band.stars += StarLike(p);
        }
    }
    return band;
}

// The first Earth-coloured row from the top in column x (the picture's height when none).
int Horizon(const Image& image, int x)
{
    for (int y = 0; y < image.height; ++y)
        if (EarthColoured(image.At(x, y)))
            return y;
    return image.height;
}

TEST(Scene, SkyStarsAndTheEarthsCurveWithTheTestsBackdrop)
{
    GameRun run;   // the generated data, where it exists, for everything but the backdrop
    const SceneColours colours;
    ASSERT_TRUE(WriteSceneData(run.dir.Path(), colours));
    Image image;
    ASSERT_TRUE(Play(run, image)) << run.Log();
    ASSERT_TRUE(image.SavePng(ShotPath("scene_backdrop.png")));
    ASSERT_EQ(image.width, 1024);
    ASSERT_EQ(image.height, 768);
    const std::string log = run.Log();
    EXPECT_EQ(log.find("LoadMesh: meshes/earth.3ds"), std::string::npos) << log;

    // Sky above, the Earth across the bottom; its horizon is highest in the middle.
    const Band top = Count(image, 0, image.height / 3, colours);
    const Band bottom = Count(image, image.height * 9 / 10, image.height, colours);
    EXPECT_GT(top.sky, top.pixels * 9 / 10);
    EXPECT_LT(top.earth, top.pixels / 100);
    EXPECT_GT(bottom.earth, bottom.pixels * 8 / 10);
    // The horizon bulges: its middle lies well above the line between its two ends, however the
    // craft the camera rides in happens to lie.
    const int middle = Horizon(image, image.width / 2);
    const int left = Horizon(image, 4), right = Horizon(image, image.width - 5);
    EXPECT_GT(middle, image.height / 2);
    EXPECT_GT((left + right) / 2, middle + 10);
    // A few of the 300 stars lie in any view above the horizon.
    const Band above = Count(image, 0, std::min({middle, left, right}), colours);
    EXPECT_GE(above.stars, 1);
}

TEST(Scene, TheGeneratedDataShowsSkyAndEarth)
{
    if (GeneratedDataDir().empty() ||
        !std::filesystem::exists(GeneratedDataDir() + "/meshes/earth.3ds"))
        GTEST_SKIP() << "the data set has not been generated in this build";
    GameRun run;
    Image image;
    ASSERT_TRUE(Play(run, image)) << run.Log();
    ASSERT_TRUE(image.SavePng(ShotPath("scene_generated.png")));
    const std::string log = run.Log();
    EXPECT_EQ(log.find("LoadMesh: meshes/earth.3ds"), std::string::npos) << log;
    EXPECT_EQ(log.find("[textures/sky_space"), std::string::npos) << log;   // no face refused

    // The top shows the sky box (not the grey clear colour); the bottom rows differ from the top
    // ones where the Earth crosses them.
    // The clear colour, 0.5 grey, where nothing was drawn.
    auto cleared = [](const unsigned char* p) {
        return (p[0] == 127 || p[0] == 128) && p[1] == p[0] && p[2] == p[0];
    };
    long bare = 0, differing = 0, pixels = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; x += 4) {
            ++pixels;
            bare += cleared(image.At(x, y));
            if (y >= image.height * 9 / 10) {
                const unsigned char* a = image.At(x, y);
                const unsigned char* b = image.At(x, image.height - 1 - y);
                differing += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30;
            }
        }
    }
    EXPECT_LT(bare, pixels / 100);
    EXPECT_GT(differing, pixels / 10 / 2);
}

// The sun's disc in a picture: how many pixels show it and where their centre is.
struct SunSpot {
    long count = 0;
    double x = 0, y = 0;
};

[[maybe_unused]] SunSpot FindSun(const Image& image, const SceneColours& colours)
{
    SunSpot spot;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* p = image.At(x, y);
            if (std::abs(p[0] - colours.sun[0]) <= 40 && std::abs(p[1] - colours.sun[1]) <= 40 &&
                p[2] < 120) {
                ++spot.count;
                spot.x += x;
                spot.y += y;
            }
        }
    }
    if (spot.count > 0) {
        spot.x /= spot.count;
        spot.y /= spot.count;
    }
    return spot;
}

// Turns the free camera by mouse motion the way a player does, in moves small enough that none
// reaches the controls' 45-degree clamp.
[[maybe_unused]] void Turn(GameRun& game, int dx, int dy)
{
    while (dx != 0 || dy != 0) {
        const int stepX = std::clamp(dx, -100, 100), stepY = std::clamp(dy, -100, 100);
        game.x.MovePointerBy(stepX, stepY);
        dx -= stepX;
        dy -= stepY;
        SleepSeconds(0.04);
    }
}

TEST(Scene, TheFreeCameraTurnedTowardsTheSunShowsIt)
{
#if !__has_include("app/InputDispatcher.h")
    GTEST_SKIP() << "the controls that switch and turn the free camera are not built yet";
#else
    GameRun run;
    const SceneColours colours;
    ASSERT_TRUE(WriteSceneData(run.dir.Path(), colours));
    Image image;
    bool centred = false;
    // C leaves the chase; the free camera then looks roughly back at the craft, so where the sun
    // is depends on how the craft lies. Look around for it the way a player would (turns of 40
    // degrees, climbing 30 after each round), then bring it to the middle of the view.
    ASSERT_TRUE(Play(run, image, [&](GameRun& game, XWindowId window) {
        game.x.TapKey("c");
        Image view;
        for (int step = 0; step < 40 && !centred; ++step) {
            SleepSeconds(0.2);
            if (!game.x.Grab(window, view))
                return;
            const SunSpot spot = FindSun(view, colours);
            if (spot.count > 2000) {
                // About 0.06 degrees a pixel of the view, 5 mouse pixels a degree.
                const int dx = static_cast<int>((spot.x - view.width / 2.0) * 0.29);
                const int dy = static_cast<int>((spot.y - view.height / 2.0) * 0.29);
                centred = std::abs(dx) <= 4 && std::abs(dy) <= 4;
                Turn(game, dx, dy);
            } else if (step % 9 == 8) {
                Turn(game, 0, -150);
            } else {
                Turn(game, 200, 0);
            }
        }
    })) << run.Log();
    ASSERT_TRUE(image.SavePng(ShotPath("scene_sun.png")));
    EXPECT_TRUE(centred);
    // Centred, the 10000-unit disc 15000 units away spans 80 % of the view's height.
    const SunSpot spot = FindSun(image, colours);
    EXPECT_NEAR(spot.x, image.width / 2.0, 30);
    EXPECT_NEAR(spot.y, image.height / 2.0, 30);
    int top = image.height, bottom = -1;
    for (int y = 0; y < image.height; ++y) {
        const unsigned char* p = image.At(image.width / 2, y);
        if (std::abs(p[0] - colours.sun[0]) <= 40 && std::abs(p[1] - colours.sun[1]) <= 40 && p[2] < 120) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    EXPECT_NEAR(bottom - top + 1, 0.805 * image.height, 0.05 * image.height);
#endif
}

} // namespace
