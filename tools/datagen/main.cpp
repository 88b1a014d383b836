// skyvane-datagen: writes the game's complete data set (definitions, meshes, textures, pictures,
// font, sounds, music) into a folder, the same bytes on every run. The build runs it into run/.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/datagen/DefinitionFiles.h"
#include "tools/datagen/Models.h"
#include "tools/datagen/Music.h"
#include "tools/datagen/Pictures.h"
#include "tools/datagen/Sounds.h"
#include "tools/datagen/TextPainter.h"
#include "tools/datagen/Textures.h"
#include "tools/datagen/TgaWriter.h"

namespace {

const char* const kDefaultFont = "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraMono.ttf";

struct Options {
    std::string out;
    std::string sheet;
    std::string font = kDefaultFont;
};

bool ParseArgs(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--sheet" || arg == "--font") && i + 1 < argc)
            (arg == "--sheet" ? options.sheet : options.font) = argv[++i];
        else if (!arg.empty() && arg[0] != '-' && options.out.empty())
            options.out = arg;
        else
            return false;
    }
    return !options.out.empty();
}

class Generator {
public:
    explicit Generator(const Options& options) : options(options) {}

    bool Run()
    {
        namespace fs = std::filesystem;
        std::error_code error;
        for (const char* folder : {"actors", "meshes", "textures", "fonts", "sounds", "music"}) {
            fs::create_directories(fs::path(options.out) / folder, error);
            if (error) {
                std::fprintf(stderr, "skyvane-datagen: cannot make %s/%s: %s\n", options.out.c_str(), folder,
                             error.message().c_str());
                return false;
            }
        }
        if (!text.Open(options.font))
            return false;
        fs::copy_file(options.font, fs::path(options.out) / "fonts/VeraMono.ttf", fs::copy_options::overwrite_existing,
                      error);
        if (error) {
            std::fprintf(stderr, "skyvane-datagen: cannot copy the font: %s\n", error.message().c_str());
            return false;
        }
        return Step("definitions", [&] { return WriteDefinitionFiles(options.out); }) &&
               Step("meshes", [&] { return Meshes(); }) && Step("textures", [&] { return Textures(); }) &&
               Step("pictures", [&] { return Pictures(); }) && Step("sounds", [&] { return Sounds(); }) &&
               Step("music", [&] { return MusicFile(); }) &&
               (options.sheet.empty() ||
                Step("contact sheet", [&] { return WritePngSheet(); }));
    }

private:
    bool Step(const char* what, const std::function<bool()>& work)
    {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = work();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("skyvane-datagen: %-13s %s (%.0f ms)\n", what, ok ? "done" : "FAILED", ms);
        return ok;
    }

    std::string Path(const std::string& relative) const { return options.out + "/" + relative; }

    bool Texture(const std::string& name, const Image& image, TgaForm form)
    {
        if (!options.sheet.empty()) {
            const float scale = std::min(1.0f, 188.0f / float(std::max(image.Width(), image.Height())));
            sheet.push_back({name, image.Scaled(std::max(1, int(float(image.Width()) * scale)),
                                                std::max(1, int(float(image.Height()) * scale)))});
        }
        return WriteTga(Path("textures/" + name), image, form);
    }

    bool Meshes()
    {
        return WriteScene3ds(Path("meshes/fighter.3ds"), BuildFighter()) &&
               WriteScene3ds(Path("meshes/satellite.3ds"), BuildSatellite()) &&
               WriteScene3ds(Path("meshes/turret.3ds"), BuildTurret()) &&
               WriteScene3ds(Path("meshes/earth.3ds"), BuildEarth()) &&
               WriteScene3ds(Path("meshes/bullet.3ds"), BuildShot());
    }

    bool Textures()
    {
        bool ok = true;
        for (int face = 0; face < kSkyFaces && ok; ++face)
            ok = Texture(kSkyFaceNames[face], PaintSkyFace(face, 512), TgaForm::Raw24);
        return ok && Texture("sun.tga", PaintSun(256), TgaForm::Raw32) &&
               Texture("whitesmoke.tga", PaintSmoke(128), TgaForm::Raw32) &&
               Texture("fire.tga", PaintFire(128), TgaForm::Raw32) &&
               Texture("hitmark.tga", PaintHitMark(64), TgaForm::Rle32) &&
               Texture("crosshair.tga", PaintCrosshair(512), TgaForm::Rle32) &&
               Texture("marker.tga", PaintMarker(128, 16), TgaForm::Rle32) &&
               Texture("fighter.tga", PaintFighterHull(512), TgaForm::Raw24) &&
               Texture("canopy.tga", PaintCanopy(128), TgaForm::Raw24) &&
               Texture("nozzle.tga", PaintNozzle(128), TgaForm::Raw24) &&
               Texture("satfoil.tga", PaintSatelliteFoil(512), TgaForm::Raw24) &&
               Texture("satmetal.tga", PaintSatelliteMetal(256), TgaForm::Rle24) &&
               Texture("solarpanel.tga", PaintSolarPanel(256), TgaForm::Rle24) &&
               Texture("dish.tga", PaintDish(256), TgaForm::Raw24) &&
               Texture("turret.tga", PaintTurret(256), TgaForm::Rle24) &&
               Texture("bullet.tga", PaintShot(32), TgaForm::Rle24) &&
               Texture("earth.tga", PaintEarth(1024), TgaForm::Raw24) &&
               Texture("earthhaze.tga", PaintHaze(256), TgaForm::Raw32);
    }

    bool Pictures()
    {
        return Texture("intro1.tga", PaintIntro(text), TgaForm::Raw24) &&
               Texture("victory.tga", PaintVictory(text), TgaForm::Rle24) &&
               Texture("death.tga", PaintDeath(text), TgaForm::Rle24);
    }

    bool Sounds()
    {
        return WriteWav(Path("sounds/muffed_mgun.wav"), SynthGunBurst()) &&
               WriteWav(Path("sounds/kaboom.wav"), SynthBigExplosion()) &&
               WriteWav(Path("sounds/jetexplo.wav"), SynthCraftExplosion()) &&
               WriteWav(Path("sounds/bigboom.wav"), SynthTurretExplosion());
    }

    bool MusicFile() { return WriteLoopMp3(Path("music/deathmarch.mp3"), ComposeDeathMarch()); }

    bool WritePngSheet();

    const Options& options;
    TextPainter text;
    std::vector<SheetEntry> sheet;
};

} // namespace

#include "tools/datagen/PngWriter.h"

bool Generator::WritePngSheet()
{
    return WritePng(options.sheet, PaintContactSheet(text, sheet));
}

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArgs(argc, argv, options)) {
        std::fprintf(stderr, "usage: skyvane-datagen <output folder> [--sheet <file.png>] [--font <file.ttf>]\n");
        return 2;
    }
    Generator generator(options);
    return generator.Run() ? 0 : 1;
}
