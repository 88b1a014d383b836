// The real game's scene in a real X server: the sky box, the stars and the Earth's curve across the
// lower part of the view, with the tests' own backdrop data and with the generated data set; the
// sun once the free camera turns towards it. Screenshots are saved in the build's screenshots/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/DefinitionEdit.h"
#include "tests/support/Game.h"
#include "tests/support/SceneData.h"
#include "tests/support/TgaFile.h"
#include "tests/support/ViewMeasures.h"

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
    if (!RaiseCraftShield(run.dir.Path()))   // its death would end the view
        return false;
    if (!run.Start())
        return false;
    const XWindowId window = run.WaitForWindow();
    if (window == 0)
        return false;
    if (!run.LeaveIntro())
        return false;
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

// Takes the cockpit overlay out of a run folder: no font for its read-outs, and crosshair and
// marker sprites that are wholly transparent (the frame's alpha test drops them).
bool WithoutHud(GameRun& run)
{
    std::error_code ignored;
    std::filesystem::remove(run.dir.File("fonts/VeraMono.ttf"), ignored);
    std::filesystem::create_directories(run.dir.File("textures"), ignored);
    TgaImage clear;
    clear.width = clear.height = 8;
    clear.depth = 32;
    clear.pixels.assign(8 * 8 * 4, 0);
    return WriteTga(run.dir.File("textures/crosshair.tga"), clear, false) &&
           WriteTga(run.dir.File("textures/marker.tga"), clear, false);
}

// Leaves the backdrop alone in the cockpit's view: no HUD (its green read-outs would pass for the
// Earth, its crosshair for a bright horizon), a shot's slug for the satellite ahead, its turrets out
// of sight.
bool ClearTheView(GameRun& run)
{
    if (!WithoutHud(run))
        return false;
    std::string actors = ReadFile(run.dir.File("actors/actors.txt"));
    for (const auto& swap : {std::make_pair("MESH meshes/satellite.3ds", "MESH meshes/bullet.3ds"),
                             std::make_pair("MAIN_BODY SatCore", "MAIN_BODY Slug")}) {
        const size_t at = actors.find(swap.first);
        if (at != std::string::npos)
            actors.replace(at, std::string(swap.first).size(), swap.second);
    }
    // The turrets far below the view (the game needs its turret file to start).
    std::istringstream turrets(ReadFile(run.dir.File("actors/turrent.txt")));
    std::string moved;
    for (std::string line; std::getline(turrets, line);) {
        const size_t key = line.find_first_not_of(" \t");
        moved += (key != std::string::npos && line.compare(key, 8, "POSITION") == 0) ? "  POSITION 0 -6000 0" : line;
        moved += "\n";
    }
    return WriteFile(run.dir.File("actors/actors.txt"), actors) && WriteFile(run.dir.File("actors/turrent.txt"), moved);
}

TEST(Scene, SkyStarsAndTheEarthsCurveWithTheTestsBackdrop)
{
    GameRun run;   // the generated data, where it exists, for everything but the backdrop
    const SceneColours colours;
    ASSERT_TRUE(WriteSceneData(run.dir.Path(), colours));
    ASSERT_TRUE(ClearTheView(run));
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
    ASSERT_TRUE(std::filesystem::exists(GeneratedDataDir() + "/meshes/earth.3ds"))
        << "the generated data set is not in " << SKYVANE_DATA_DIR;
    GameRun run;
    ASSERT_TRUE(ClearTheView(run));
    Image image;
    ASSERT_TRUE(Play(run, image)) << run.Log();
    ASSERT_TRUE(image.SavePng(ShotPath("scene_generated.png")));
    const std::string log = run.Log();
    EXPECT_EQ(log.find("LoadMesh: meshes/earth.3ds"), std::string::npos) << log;
    EXPECT_EQ(log.find("[textures/sky_space"), std::string::npos) << log;   // no face refused

    // The sky box covers everything (no 0.5 grey of the clear colour shows through).
    long bare = 0, pixels = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; x += 4) {
            const unsigned char* p = image.At(x, y);
            ++pixels;
            bare += (p[0] == 127 || p[0] == 128) && p[1] == p[0] && p[2] == p[0];
        }
    }
    EXPECT_LT(bare, pixels / 100);

    // The lit Earth below, dark space above: going up a column from the bottom row, the horizon
    // is the first row above which space begins (ten of the next twelve rows nearly black, so a
    // star on the edge does not hide it). The frame counter's corner is left out. The horizon
    // crosses the lower part of the view and bulges in the middle.
    auto horizon = [&](int x) {
        auto black = [&](int y) {
            const unsigned char* p = image.At(x, y);
            return p[0] + p[1] + p[2] < 90;
        };
        for (int y = image.height - 1; y >= 12; --y) {
            int dark = 0;
            for (int k = 1; k <= 12; ++k)
                dark += black(y - k);
            if (dark >= 10 && !black(y))
                return y;
        }
        return 0;
    };
    const int middle = horizon(image.width / 2);
    const int left = horizon(60), right = horizon(image.width - 60);
    EXPECT_GT(middle, image.height / 2);
    EXPECT_LT(middle, image.height - 20);
    EXPECT_GT((left + right) / 2, middle + 5);
}

// The sun's disc in a picture: how many pixels show it and where their centre is.
Spot FindSun(const Image& image, const SceneColours& colours)
{
    return FindSpot(image, [&](const unsigned char* p) {
        return std::abs(p[0] - colours.sun[0]) <= 40 && std::abs(p[1] - colours.sun[1]) <= 40 && p[2] < 120;
    });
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
            const Spot spot = FindSun(view, colours);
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
    const Spot spot = FindSun(image, colours);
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
}

} // namespace
