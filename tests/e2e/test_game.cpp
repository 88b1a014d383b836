// The whole game, out of process: the real binary in a real X server, driven by real XTEST keys,
// from the intro through play to the victory and death pictures, checked by the window's pixels
// against the pictures' TGA files. Screenshots land in <build>/screenshots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/Texture.h"
#include "tests/support/DefinitionEdit.h"
#include "tests/support/Game.h"
#include "tests/support/PictureMatch.h"
#include "tests/support/TgaFile.h"

namespace {

// A picture the run folder holds: the generated one, or, when the data set has not been generated,
// one the test writes (a pattern of its own for each picture). Decoded with the game's own reader.
bool LoadPicture(GameRun& run, const std::string& name, int pattern, Texture& picture)
{
    const std::string path = run.dir.File("textures/" + name);
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(run.dir.File("textures"));
        TgaImage image;
        image.width = 256;
        image.height = 192;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const bool check = (x / 32 + y / 32 + pattern) % 2 != 0;
                image.pixels.insert(image.pixels.end(),
                                    {static_cast<unsigned char>(pattern == 1 ? 250 : x),
                                     static_cast<unsigned char>(pattern == 2 ? 250 : y),
                                     static_cast<unsigned char>(check ? 200 : 40)});
            }
        if (!WriteTga(path, image, false))
            return false;
    }
    return LoadTGA(picture, path.c_str());
}

// Green read-out pixels in the HUD's top-left corner (the view and side directions).
int HudTextPixels(const Image& window)
{
    int n = 0;
    for (int y = 768 - 745; y < 768 - 640; ++y)
        for (int x = 0; x < 320 && x < window.width; ++x) {
            const unsigned char* p = window.At(x, y);
            n += (p[1] > 150 && p[0] < 90 && p[2] < 90) ? 1 : 0;
        }
    return n;
}

// Orange marker pixels on the marker's ring, 200 to 270 pixels from the centre of the layout.
int MarkerPixels(const Image& window)
{
    int n = 0;
    for (int y = 384 - 270; y <= 384 + 270; ++y)
        for (int x = 512 - 270; x <= 512 + 270; ++x) {
            const int dx = x - 512, dy = y - 384, r2 = dx * dx + dy * dy;
            if (r2 < 200 * 200 || r2 > 270 * 270)
                continue;
            const unsigned char* p = window.At(x, y);
            n += (p[0] > 200 && p[1] > 70 && p[1] < 190 && p[2] < 100) ? 1 : 0;
        }
    return n;
}

// How much the middle of the view (where the satellite sits, under the crosshair) differs from
// `before`: the mean absolute channel difference over a grid of points, 0 to 255.
double MiddleChange(const Image& now, const Image& before)
{
    double total = 0;
    int samples = 0;
    for (int y = 250; y < 520; y += 6)
        for (int x = 100; x < 924; x += 6) {
            const unsigned char* a = now.At(x, y);
            const unsigned char* b = before.At(x, y);
            for (int c = 0; c < 3; ++c)
                total += std::abs(a[c] - b[c]);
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

// Keeps only the first turret block of the turret file and mounts it at `position` with the world
// axes, turned `upRot` degrees about its up axis.
bool OneTurretAt(const std::string& path, const std::string& position, const std::string& upRot)
{
    std::ifstream in(path);
    std::ostringstream out;
    std::string line;
    bool done = false, inside = false;
    while (std::getline(in, line) && !done) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "BEGIN")
            inside = true;
        if (!inside)
            continue;
        if (first == "POSITION")
            line = "  POSITION " + position;
        else if (first == "GAZE")
            line = "  GAZE 0 0 1";
        else if (first == "SIDE")
            line = "  SIDE 1 0 0";
        else if (first == "UP")
            line = "  UP 0 1 0";
        else if (first == "GAZEROT" || first == "SIDEROT")
            line = "  " + first + " 0";
        else if (first == "UPROT")
            line = "  UPROT " + upRot;
        out << line << "\n";
        done = first == "END";
    }
    in.close();
    std::ofstream(path) << out.str();
    return done;
}

enum class Ending {
    kEscapeOnIntro,    // Escape on the intro ends the game
    kOtherKeys,        // keys other than Space and Escape leave the intro showing
    kPlayThenEscape,   // Space starts the game; Escape in play ends it
    kVictory,          // a weak satellite shot down from the start; the victory picture, then Space
    kDeath,            // a weak craft left idle before a turret; the death picture, then Space
};

struct Scenario {
    const char* name;
    Ending ending;
};

class Game : public testing::TestWithParam<Scenario> {
protected:
    // Grabs the window until `picture` shows or `seconds` pass; the time it first showed, or -1.
    double WaitForPicture(GameRun& run, XWindowId window, const Texture& picture, double seconds, Image& shot)
    {
        const double end = NowSeconds() + seconds;
        while (NowSeconds() < end && run.game.Running()) {
            if (run.x.Grab(window, shot) && DistanceFromPicture(shot, picture) < 6)
                return NowSeconds();
            SleepSeconds(0.1);
        }
        return -1;
    }
};

TEST_P(Game, Scenario)
{
    const Scenario& c = GetParam();
    GameRun run;
    Texture intro, victory, death;
    ASSERT_TRUE(LoadPicture(run, "intro1.tga", 0, intro));
    ASSERT_TRUE(LoadPicture(run, "victory.tga", 1, victory));
    ASSERT_TRUE(LoadPicture(run, "death.tga", 2, death));
    // The HUD's font, when the data set has not been generated: the system's copy of it.
    if (!std::filesystem::exists(run.dir.File("fonts/VeraMono.ttf"))) {
        std::filesystem::create_directories(run.dir.File("fonts"));
        std::filesystem::copy_file("/usr/share/fonts/truetype/ttf-bitstream-vera/VeraMono.ttf",
                                   run.dir.File("fonts/VeraMono.ttf"));
    }
    const std::string actors = run.dir.File("actors/actors.txt");
    if (c.ending == Ending::kVictory) {
        ASSERT_TRUE(SetInBlockOfFile(actors, "ENEMY", "HP", "2"));
        ASSERT_TRUE(SetInBlockOfFile(actors, "PLAYER", "HP", "100000"));   // the turrets must not win
    }
    if (c.ending == Ending::kDeath) {
        // One hit ends it; heavy, so the hit does not knock it out of the turret's reach.
        ASSERT_TRUE(SetInBlockOfFile(actors, "PLAYER", "HP", "1"));
        ASSERT_TRUE(SetInBlockOfFile(actors, "PLAYER", "MASS", "1000"));
        // 200 ahead of the craft (which starts at z = -2000), its pivot level with it, facing it. Shots
        // cross a craft only a few units deep in one frame's move, so they must come along its length.
        ASSERT_TRUE(OneTurretAt(run.dir.File("actors/turrent.txt"), "0 -35 -1800", "180"));
    }

    ASSERT_TRUE(run.Start());
    const XWindowId window = run.WaitForWindow();
    ASSERT_NE(window, 0u) << run.game.Output();

    // The intro shows from the first frames on.
    Image shot;
    ASSERT_GT(WaitForPicture(run, window, intro, 20, shot), 0) << DistanceFromPicture(shot, intro) << "\n" << run.Log();
    SaveShot(shot, std::string("intro-") + c.name);

    int code = -1;
    switch (c.ending) {
    case Ending::kEscapeOnIntro:
        run.x.TapKey("Escape");
        break;

    case Ending::kOtherKeys:
        for (const char* key : {"Return", "a", "Up", "c", "f", "equal"})
            run.x.TapKey(key);
        SleepSeconds(1.0);
        ASSERT_TRUE(run.x.Grab(window, shot));
        EXPECT_LT(DistanceFromPicture(shot, intro), 6) << "the intro stays";
        run.x.CloseWindow(window);
        break;

    case Ending::kPlayThenEscape: {
        run.x.TapKey("space");
        // The cockpit: the game's frames with the HUD's green read-outs.
        ASSERT_TRUE(Process::WaitFor(20, [&] { return run.x.Grab(window, shot) && HudTextPixels(shot) > 50; }))
            << "no HUD text; distance from the intro " << DistanceFromPicture(shot, intro) << "\n" << run.Log();
        EXPECT_GT(DistanceFromPicture(shot, intro), 20);
        SleepSeconds(0.5);   // past the first frame, which still has the start-up projection
        ASSERT_TRUE(run.x.Grab(window, shot));
        SaveShot(shot, "cockpit");
        SleepSeconds(3.0);   // the turrets have turned towards the craft and fire
        ASSERT_TRUE(run.x.Grab(window, shot));
        EXPECT_GT(HudTextPixels(shot), 50);
        SaveShot(shot, "turrets-firing");
        // Turning away until the satellite is well off the view brings up the marker on its ring.
        run.x.KeyDown("Left");
        const bool marker = Process::WaitFor(30, [&] { return run.x.Grab(window, shot) && MarkerPixels(shot) > 40; });
        run.x.KeyUp("Left");
        EXPECT_TRUE(marker) << "no marker while the craft turned away";
        SaveShot(shot, "cockpit-marker");
        ASSERT_TRUE(run.game.Running()) << run.Log();
        run.x.TapKey("Escape");
        break;
    }

    case Ending::kVictory: {
        run.x.KeyDown("space");   // leaves the intro and, held, fires every frame
        const double start = NowSeconds();
        Image cockpit;
        ASSERT_TRUE(Process::WaitFor(20, [&] { return run.x.Grab(window, cockpit) && HudTextPixels(cockpit) > 50; }));
        SleepSeconds(0.5);   // past the first frame, which still has the start-up projection
        ASSERT_TRUE(run.x.Grab(window, cockpit));
        // The satellite fills the middle of the view until it explodes, once the first shots have
        // crossed the 2000 units (two seconds of game time, longer when frames are slow).
        double exploded = -1, shown = -1;
        const double end = NowSeconds() + 90;
        while (NowSeconds() < end && run.game.Running() && shown < 0) {
            if (!run.x.Grab(window, shot))
                continue;
            if (DistanceFromPicture(shot, victory) < 6) {
                shown = NowSeconds();
            } else if (exploded < 0 && MiddleChange(shot, cockpit) > 12) {
                exploded = NowSeconds();
                SleepSeconds(0.3);
                if (run.x.Grab(window, shot))
                    SaveShot(shot, "explosion");
            }
            SleepSeconds(0.1);
        }
        run.x.KeyUp("space");
        ASSERT_GT(shown, 0) << "no victory picture\n" << run.Log();
        SaveShot(shot, "victory");
        EXPECT_GT(DistanceFromPicture(shot, death), 20);
        EXPECT_GE(shown - start, 8.0);
        ASSERT_GT(exploded, 0) << "the satellite never left the view";
        EXPECT_GE(shown - exploded, 7.0) << "the end picture waits 8 s after the explosion";
        EXPECT_LE(shown - exploded, 12.0);
        SleepSeconds(0.5);
        ASSERT_TRUE(run.game.Running());
        ASSERT_TRUE(run.x.Grab(window, shot));
        EXPECT_LT(DistanceFromPicture(shot, victory), 6) << "the picture stays until a key";
        run.x.TapKey("space");
        break;
    }

    case Ending::kDeath: {
        run.x.TapKey("space");
        ASSERT_TRUE(Process::WaitFor(20, [&] { return run.x.Grab(window, shot) && HudTextPixels(shot) > 50; }));
        // The craft's death detaches the camera: the HUD goes with the cockpit view.
        double died = -1;
        const double end = NowSeconds() + 40;
        while (NowSeconds() < end && run.game.Running()) {
            if (run.x.Grab(window, shot) && HudTextPixels(shot) == 0) {
                died = NowSeconds();
                break;
            }
            SleepSeconds(0.1);
        }
        ASSERT_GT(died, 0) << "the craft was never shot down\n" << run.Log();
        SleepSeconds(0.3);
        if (run.x.Grab(window, shot))
            SaveShot(shot, "craft-explosion");
        const double shown = WaitForPicture(run, window, death, 30, shot);
        ASSERT_GT(shown, 0) << "no death picture\n" << run.Log();
        EXPECT_GE(shown - died, 7.0);
        EXPECT_LE(shown - died, 12.0);
        SaveShot(shot, "death");
        run.x.TapKey("space");
        break;
    }
    }

    ASSERT_TRUE(run.Wait(20, code)) << c.name;
    EXPECT_EQ(code, 0) << c.name << "\n" << run.Log();
    std::free(intro.pixels);
    std::free(victory.pixels);
    std::free(death.pixels);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Game,
                         testing::Values(Scenario{"IntroThenEscape", Ending::kEscapeOnIntro},
                                         Scenario{"OtherKeysKeepTheIntro", Ending::kOtherKeys},
                                         Scenario{"IntroSpacePlayEscape", Ending::kPlayThenEscape},
                                         Scenario{"Victory", Ending::kVictory},
                                         Scenario{"Death", Ending::kDeath}),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

} // namespace
