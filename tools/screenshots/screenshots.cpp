// skyvane-screenshots: takes the README's pictures of the real game (`make screenshots`). Each scene
// starts the real binary on the generated data in a private Xvfb, plays it with real XTEST keys and
// mouse motion as a player would, and keeps a window grab only once it shows what its caption says.
//
//   skyvane-screenshots <folder> [victory] [death] [free]     (no scene names: all three)
//
// Writes <folder>/<name>.jpg (libjpeg, quality 85) or, without libjpeg, <folder>/<name>.png at
// three quarters of the size. Exit code 0 when every picture was taken, 1 otherwise.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <tuple>

#ifdef SKYVANE_HAVE_JPEG
#include <jpeglib.h>
#endif

#include "render/Texture.h"
#include "tests/support/DefinitionEdit.h"
#include "tests/support/Game.h"
#include "tests/support/PictureMatch.h"
#include "tests/support/Playing.h"
#include "tests/support/ViewMeasures.h"

namespace {

// ---- Writing the pictures ----

#ifdef SKYVANE_HAVE_JPEG
bool WriteJpeg(const Image& image, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);   // libjpeg's own handler: a fatal error ends the tool
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&image.rgb[static_cast<size_t>(info.next_scanline) * image.width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}
#else
// `image` shrunk to `scale` of its size, each output pixel the mean of the source pixels it covers.
Image Scaled(const Image& image, double scale)
{
    Image out;
    out.width = std::max(1, static_cast<int>(image.width * scale));
    out.height = std::max(1, static_cast<int>(image.height * scale));
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const int x0 = x * image.width / out.width, x1 = std::max(x0 + 1, (x + 1) * image.width / out.width);
            const int y0 = y * image.height / out.height, y1 = std::max(y0 + 1, (y + 1) * image.height / out.height);
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int sy = y0; sy < y1; ++sy)
                    for (int sx = x0; sx < x1; ++sx)
                        sum += image.At(sx, sy)[c];
                out.rgb[(static_cast<size_t>(y) * out.width + x) * 3 + c] =
                    static_cast<unsigned char>(sum / ((x1 - x0) * (y1 - y0)));
            }
        }
    return out;
}
#endif

std::string outputFolder;
int failures = 0;

void Save(const Image& grab, const std::string& name)
{
    const Image image = GameArea(grab);
#ifdef SKYVANE_HAVE_JPEG
    const std::string path = outputFolder + "/" + name + ".jpg";
    const bool written = WriteJpeg(image, path);
#else
    const std::string path = outputFolder + "/" + name + ".png";
    const bool written = Scaled(image, 0.75).SavePng(path);
#endif
    if (!written) {
        std::fprintf(stderr, "screenshots: could not write %s\n", path.c_str());
        ++failures;
        return;
    }
    std::printf("screenshots: %s (%ju bytes)\n", path.c_str(),
                static_cast<uintmax_t>(std::filesystem::file_size(path)));
}

// Reports a scene that did not get its picture; the last grab, when there is one, is left beside
// the pictures as failed-<scene>.png to show what the game showed instead.
void Fail(const std::string& scene, const std::string& what, const GameRun& run, const Image* last = nullptr)
{
    std::fprintf(stderr, "screenshots: %s: %s\n", scene.c_str(), what.c_str());
    if (last && last->width > 0) {
        const std::string path = outputFolder + "/failed-" + scene + ".png";
        if (last->SavePng(path))
            std::fprintf(stderr, "screenshots: the last grab is %s\n", path.c_str());
    }
    std::fprintf(stderr, "--- log.txt ---\n%s\n", run.Log().c_str());
    ++failures;
}

// ---- Playing ----

// Grabs until `wanted` holds (true) or `seconds` pass or the game ends (false).
bool GrabUntil(GameRun& run, XWindowId window, Image& shot, double seconds, const std::function<bool(const Image&)>& wanted)
{
    const double end = NowSeconds() + seconds;
    while (NowSeconds() < end && run.game.Running()) {
        if (run.x.Grab(window, shot) && wanted(shot))
            return true;
        SleepSeconds(0.05);
    }
    return false;
}

struct Pictures {
    Texture intro, victory, death;
    ~Pictures()
    {
        std::free(intro.pixels);
        std::free(victory.pixels);
        std::free(death.pixels);
    }
};

// A started game on the intro, its window found and the intro showing; null window on failure.
// `craftHp`, when given, is the craft's shield in this run's copy of the data.
XWindowId StartOnIntro(GameRun& run, const std::string& scene, Pictures& pictures, Image& shot,
                       const char* craftHp = nullptr)
{
    if (craftHp && !SetInBlockOfFile(run.dir.File("actors/actors.txt"), "PLAYER", "HP", craftHp)) {
        Fail(scene, "no PLAYER block with HP in actors.txt", run);
        return 0;
    }
    if (!LoadTGA(pictures.intro, run.dir.File("textures/intro1.tga").c_str()) ||
        !LoadTGA(pictures.victory, run.dir.File("textures/victory.tga").c_str()) ||
        !LoadTGA(pictures.death, run.dir.File("textures/death.tga").c_str())) {
        Fail(scene, "the pictures of the data set cannot be read", run);
        return 0;
    }
    if (!run.Start()) {
        Fail(scene, "the game did not start", run);
        return 0;
    }
    const XWindowId window = run.WaitForWindow();
    if (!window) {
        Fail(scene, "no window", run);
        return 0;
    }
    if (!GrabUntil(run, window, shot, 30, [&](const Image& s) { return DistanceFromPicture(s, pictures.intro) < 6; })) {
        Fail(scene, "the intro never showed", run, &shot);
        return 0;
    }
    return window;
}

// After the intro was left: waits for the cockpit's HUD; false (and reported) when it never shows.
bool InFlight(GameRun& run, const std::string& scene, XWindowId window, Image& shot)
{
    if (GrabUntil(run, window, shot, 30, [](const Image& s) { return HudTextPixels(s) > 50; }))
        return true;
    Fail(scene, "no HUD", run, &shot);
    return false;
}

void Finish(GameRun& run)
{
    run.x.TapKey("Escape");
    int code = 0;
    if (!run.Wait(20, code))
        run.game.Kill();
}

// Of the grabs over `seconds`, the one where `score` is highest.
Image BestGrab(GameRun& run, XWindowId window, double seconds, const std::function<int(const Image&)>& score)
{
    Image best, shot;
    int bestScore = -1;
    const double end = NowSeconds() + seconds;
    while (NowSeconds() < end && run.game.Running()) {
        if (run.x.Grab(window, shot) && score(shot) > bestScore) {
            best = shot;
            bestScore = score(shot);
        }
        SleepSeconds(0.03);
    }
    return best;
}

// The battle won from where the craft starts: fire held on the satellite until it blows up. The
// craft's shield is raised so that the turrets, which need less time against a craft that stands
// still, cannot end it first.
void Victory()
{
    const std::string scene = "victory";
    GameRun run;
    Pictures pictures;
    Image shot;
    const XWindowId window = StartOnIntro(run, scene, pictures, shot, "1500");
    if (!window)
        return;
    Save(shot, "intro");

    run.x.KeyDown("space");   // leaves the intro and, held, fires every frame
    if (!InFlight(run, scene, window, shot))
        return;
    // The shots stream in from the wing-tip gun: of two seconds of them, the grab that shows most.
    WaitFrames(run, 20);
    shot = BestGrab(run, window, 2.0, TracerPixels);
    if (TracerPixels(shot) < 60)
        return Fail(scene, "no tracers ahead of the cockpit", run, &shot);
    Save(shot, "cockpit");

    // The satellite's explosion: the grab with the most fire while it grows.
    if (!GrabUntil(run, window, shot, 240, [](const Image& s) { return FirePixels(s) > 3000; }))
        return Fail(scene, "the satellite never exploded", run, &shot);
    const Image best = BestGrab(run, window, 1.0, FirePixels);
    Save(best, "explosion");
    run.x.KeyUp("space");

    if (!GrabUntil(run, window, shot, 60, [&](const Image& s) { return DistanceFromPicture(s, pictures.victory) < 6; }))
        return Fail(scene, "no victory picture", run, &shot);
    Save(shot, "victory");
    Finish(run);
}

// The craft left idle at its start: the turrets shoot it down.
void Death()
{
    const std::string scene = "death";
    GameRun run;
    Pictures pictures;
    Image shot;
    const XWindowId window = StartOnIntro(run, scene, pictures, shot);
    if (!window)
        return;
    run.x.TapKey("space");
    if (!InFlight(run, scene, window, shot))
        return;
    // Its death takes the camera out of the cockpit, and the HUD with it.
    if (!GrabUntil(run, window, shot, 240, [](const Image& s) { return HudTextPixels(s) == 0; }))
        return Fail(scene, "the craft was never shot down", run, &shot);
    if (!GrabUntil(run, window, shot, 60, [&](const Image& s) { return DistanceFromPicture(s, pictures.death) < 6; }))
        return Fail(scene, "no death picture", run, &shot);
    Save(shot, "death");
    Finish(run);
}

// The free camera: out of the cockpit behind the craft while the turrets fire at it, then across to
// the satellite. The craft's shield is raised (the free view shows no HUD) so that it lives on
// while the camera flies.
void Free()
{
    const std::string scene = "free";
    GameRun run;
    Pictures pictures;
    Image shot;
    const XWindowId window = StartOnIntro(run, scene, pictures, shot, "100000");
    if (!window)
        return;
    run.x.TapKey("space");
    if (!InFlight(run, scene, window, shot))
        return;
    WaitFrames(run, 30);
    // C puts the camera 100 units to the craft's right and above it, looking back at it; about half
    // a turn faces the satellite past the craft.
    run.x.TapKey("c");
    WaitFrames(run, 10);
    Turn(run, 1000, -150);
    if (!LookAtSatellite(run, window, 512, 300, shot))
        return Fail(scene, "the satellite is nowhere in the free camera's view", run, &shot);
    // Back off until the craft shows in the lower part of the view, in the turrets' line of fire.
    HoldKey(run, "s", 60);
    LookAtSatellite(run, window, 512, 300, shot);
    WaitFrames(run, 240);   // the turrets have turned to the craft and their shots are on the way
    shot = BestGrab(run, window, 3, TurretShotPixels);
    if (TurretShotPixels(shot) < 30)
        return Fail(scene, "no turret fire in view", run, &shot);
    Save(shot, "turrets-firing");

    // Across to the satellite in short hops, the view held a little above it so that the camera
    // climbs, then to its right, looking again after every hop as a player would: its core and
    // turrets from above and the side.
    for (const auto& [key, frames, y] : {std::tuple<const char*, long, double>{"w", 60, 600}, {"w", 60, 600},
                                         {"w", 60, 600}, {"w", 60, 500}, {"d", 55, 450}, {"d", 55, 400}}) {
        HoldKey(run, key, frames);
        if (!LookAtSatellite(run, window, 512, y, shot))
            return Fail(scene, "lost the satellite on the way", run, &shot);
    }
    if (!run.x.Grab(window, shot))
        return Fail(scene, "no grab", run);
    Save(shot, "free-camera");
    Finish(run);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: skyvane-screenshots <folder> [victory] [death] [free]\n");
        return 2;
    }
    if (GeneratedDataDir().empty()) {
        std::fprintf(stderr, "screenshots: no generated data in %s (build the skyvane_data target)\n", SKYVANE_DATA_DIR);
        return 1;
    }
    outputFolder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(outputFolder, error);
    std::set<std::string> scenes(argv + 2, argv + argc);
    const bool all = scenes.empty();
    for (const char* scene : {"victory", "death", "free"})
        if (all || scenes.count(scene))
            std::filesystem::remove(outputFolder + "/failed-" + scene + ".png", error);   // an earlier run's
    if (all || scenes.count("victory"))
        Victory();
    if (all || scenes.count("death"))
        Death();
    if (all || scenes.count("free"))
        Free();
    return failures == 0 ? 0 : 1;
}
