// The real binary's pictures: it opens on the intro picture, which the picture keys leave or end,
// driven by real X key events and checked by the window's pixels against the picture's TGA file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "render/Texture.h"
#include "tests/support/Game.h"
#include "tests/support/TgaFile.h"

namespace {

// The intro picture the run folder holds: the generated one, or one the test writes when the data
// set has not been generated. Decoded with the game's own reader.
bool LoadIntro(GameRun& run, Texture& picture)
{
    const std::string path = run.dir.File("textures/intro1.tga");
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(run.dir.File("textures"));
        TgaImage image;
        image.width = 256;
        image.height = 192;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                image.pixels.insert(image.pixels.end(), {static_cast<unsigned char>(x), static_cast<unsigned char>(y),
                                                         static_cast<unsigned char>((x / 32 + y / 32) % 2 ? 200 : 40)});
        if (!WriteTga(path, image, false))
            return false;
    }
    return LoadTGA(picture, path.c_str());
}

// How far the window's pixels are from the picture stretched over it, as the mean of the absolute
// channel differences over a grid of sample points (0 is identical, 255 opposite).
double DistanceFromPicture(const Image& window, const Texture& picture)
{
    const int channels = picture.bitsPerPixel / 8;
    double total = 0;
    int samples = 0;
    for (int gy = 0; gy < 48; ++gy)
        for (int gx = 0; gx < 64; ++gx) {
            const int x = 8 + gx * 16, yTop = 8 + gy * 16;
            const int yUp = window.height - 1 - yTop;   // texture row 0 is at the bottom
            const int s = static_cast<int>((x + 0.5) * picture.width / window.width);
            const int t = static_cast<int>((yUp + 0.5) * picture.height / window.height);
            const unsigned char* want = picture.pixels + (static_cast<size_t>(t) * picture.width + s) * channels;
            const unsigned char* got = window.At(x, yTop);
            for (int c = 0; c < 3; ++c)
                total += std::abs(static_cast<int>(got[c]) - static_cast<int>(want[c]));
            samples += 3;
        }
    return total / samples;
}

void SaveShot(const Image& image, const std::string& name)
{
    const std::string folder = std::string(SKYVANE_BUILD_DIR) + "/screenshots";
    std::filesystem::create_directories(folder);
    image.SavePng(folder + "/" + name + ".png");
}

struct Scenario {
    const char* name;
    std::vector<std::string> keys;   // tapped in order once the intro shows
    bool introStays;                 // the intro still shows after the keys
    bool endsByItself;               // the keys end the game (code 0); else the window is closed
};

class PictureKeys : public testing::TestWithParam<Scenario> {};

TEST_P(PictureKeys, OnTheIntro)
{
    const Scenario& c = GetParam();
    GameRun run;
    Texture intro;
    ASSERT_TRUE(LoadIntro(run, intro));
    ASSERT_TRUE(run.Start());
    const XWindowId window = run.WaitForWindow();
    ASSERT_NE(window, 0u) << run.game.Output();

    // The intro shows from the first frames on.
    Image shot;
    const bool introShown = Process::WaitFor(15, [&] {
        return run.x.Grab(window, shot) && DistanceFromPicture(shot, intro) < 6;
    });
    ASSERT_TRUE(introShown) << "distance " << DistanceFromPicture(shot, intro) << "\n" << run.Log();
    SaveShot(shot, std::string("intro-") + c.name);

    for (const std::string& key : c.keys)
        run.x.TapKey(key);

    int code = -1;
    if (c.endsByItself) {
        ASSERT_TRUE(run.Wait(20, code)) << c.name;
        EXPECT_EQ(code, 0) << c.name;
    } else {
        // A second of frames after the keys: still the intro, or the game's frames instead.
        SleepSeconds(1.0);
        ASSERT_TRUE(run.game.Running()) << c.name;
        ASSERT_TRUE(run.x.Grab(window, shot));
        const double distance = DistanceFromPicture(shot, intro);
        if (c.introStays)
            EXPECT_LT(distance, 6) << c.name;
        else
            EXPECT_GT(distance, 20) << c.name << ": the intro is gone";
        SaveShot(shot, std::string("after-") + c.name);
        run.x.CloseWindow(window);
        ASSERT_TRUE(run.Wait(20, code)) << c.name;
        EXPECT_EQ(code, 0) << c.name;
    }
    std::free(intro.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, PictureKeys,
    testing::Values(Scenario{"EscapeEnds", {"Escape"}, true, true},
                    Scenario{"SpaceStartsThePlay", {"space"}, false, false},
                    Scenario{"OtherKeysKeepTheIntro", {"Return", "a", "Up", "c", "f"}, true, false}),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

} // namespace
