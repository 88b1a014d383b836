// skyvane-datagen: writes the game's complete data set (definitions, meshes, textures, pictures,
// font, sounds, music) into a folder, the same bytes on every run. The build runs it into run/.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "tools/datagen/DefinitionFiles.h"
#include "tools/datagen/Models.h"
#include "tools/datagen/Music.h"
#include "tools/datagen/Pictures.h"
#include "tools/datagen/PngWriter.h"
#include "tools/datagen/Sounds.h"
#include "tools/datagen/TextPainter.h"
#include "tools/datagen/Textures.h"
#include "tools/datagen/TgaWriter.h"

namespace {

// Turns the command line into Options and lets a Generator write the data set into the output
// folder. Run makes the folders and opens the font, then starts one thread for each part of the
// data. Every part records its result, time and contact-sheet entries in its own Part, which the
// main thread reads only after joining that part's thread. The optional contact sheet comes last,
// since it needs the merged entries and the font. A failure travels back as false and ends in exit
// code 1.
const char* const kDefaultFont = "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraMono.ttf";

struct Options {
    std::string out;
    std::string sheet;
    std::string icons;
    std::string font = kDefaultFont;
};

// Takes one bare argument as the output folder, in any position among the flags. A flag takes the
// next argument as its value whatever it looks like, and a repeated flag keeps the last value. A
// flag with nothing after it, an unknown flag, an empty argument or a second bare argument fails
// the parse, as does a missing output folder.
bool ParseArgs(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--sheet" || arg == "--font" || arg == "--icons") && i + 1 < argc)
            (arg == "--sheet" ? options.sheet : arg == "--font" ? options.font : options.icons) = argv[++i];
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
        // Done before any thread starts, so the parts find their folders in place. A folder that
        // already exists is no error, which lets a run go over an earlier one.
        for (const char* folder : {"actors", "meshes", "textures", "fonts", "sounds", "music"}) {
            fs::create_directories(fs::path(options.out) / folder, error);
            if (error) {
                std::fprintf(stderr, "skyvane-datagen: cannot make %s/%s: %s\n", options.out.c_str(), folder,
                             error.message().c_str());
                return false;
            }
        }
        // Has to succeed before the threads start, because the pictures and icons paint with this
        // shared painter.
        if (!text.Open(options.font))
            return false;
        // The copy keeps the same file name whichever font --font chose.
        fs::copy_file(options.font, fs::path(options.out) / "fonts/VeraMono.ttf", fs::copy_options::overwrite_existing,
                      error);
        if (error) {
            std::fprintf(stderr, "skyvane-datagen: cannot copy the font: %s\n", error.message().c_str());
            return false;
        }
        // The parts share nothing but the font, which only the pictures use, so the slow ones run
        // side by side; each keeps its own contact-sheet entries, merged in a fixed order.
        std::vector<Part> parts = {
            {"definitions", [&](Sheet&) { return WriteDefinitionFiles(options.out); }},
            {"meshes", [&](Sheet&) { return Meshes(); }},
            {"sky box", [&](Sheet& s) { return SkyBox(s); }},
            {"textures", [&](Sheet& s) { return Textures(s); }},
            // The icons paint with the font too, so they follow the pictures on the same thread.
            {"pictures", [&](Sheet& s) { return Pictures(s) && (options.icons.empty() || Icons()); }},
            {"sounds", [&](Sheet&) { return Sounds(); }},
            {"music", [&](Sheet&) { return MusicFile(); }},
        };

        std::vector<std::thread> threads;
        // Each thread holds a reference to its element of parts, so the vector must not grow or
        // shrink until all of them are joined.
        for (Part& part : parts)
            threads.emplace_back([&part] {
                const auto start = std::chrono::steady_clock::now();
                part.ok = part.work(part.sheet);
                part.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            });
        bool ok = true;
        for (size_t i = 0; i < parts.size(); ++i) {
            // Every thread is joined even after a part has failed: destroying a thread that is
            // still joinable would end the program. The join also makes the part's ok, ms and
            // sheet, which are plain fields, ready to read here.
            threads[i].join();
            std::printf("skyvane-datagen: %-13s %s (%.0f ms)\n", parts[i].name, parts[i].ok ? "done" : "FAILED",
                        parts[i].ms);
            ok = ok && parts[i].ok;
            // Merging in the order of parts, not in the order they finish, keeps the contact
            // sheet's layout the same from run to run.
            sheet.insert(sheet.end(), parts[i].sheet.begin(), parts[i].sheet.end());
        }
        // By now the pictures thread has ended, so the main thread can use the text painter alone.
        // A failed part skips the sheet.
        if (ok && !options.sheet.empty()) {
            ok = WritePng(options.sheet, PaintContactSheet(text, sheet));
            std::printf("skyvane-datagen: %-13s %s\n", "contact sheet", ok ? "done" : "FAILED");
        }
        return ok;
    }

private:
    using Sheet = std::vector<SheetEntry>;
    // One unit of work and its outcome. The constructor sets the name and the work; the part's own
    // thread fills in the rest.
    struct Part {
        Part(const char* name, std::function<bool(Sheet&)> work) : name(name), work(std::move(work)) {}
        const char* name;
        std::function<bool(Sheet&)> work;
        Sheet sheet;
        bool ok = false;
        double ms = 0;
    };

    std::string Path(const std::string& relative) const { return options.out + "/" + relative; }

    // Writes one texture and, when a contact sheet is wanted, first adds a thumbnail to the
    // caller's own list, so parts on different threads don't touch the same vector.
    bool Texture(Sheet& into, const std::string& name, const Image& image, TgaForm form)
    {
        if (!options.sheet.empty()) {
            // Fits the longer side into 188 pixels without ever enlarging: 1024 by 1024 becomes
            // 188 by 188, while 128 by 16 stays as it is. The lower bound of 1 keeps a thin image
            // from vanishing, as 1024 by 4 would scale to a height of 0.
            const float scale = std::min(1.0f, 188.0f / float(std::max(image.Width(), image.Height())));
            into.push_back({name, image.Scaled(std::max(1, int(float(image.Width()) * scale)),
                                                std::max(1, int(float(image.Height()) * scale)))});
        }
        return WriteTga(Path("textures/" + name), image, form);
    }

    bool Meshes()
    {
        // The chain stops at the first mesh that fails, leaving the later ones unwritten;
        // Textures, Pictures and Sounds work the same way.
        return WriteScene3ds(Path("meshes/fighter.3ds"), BuildFighter()) &&
               WriteScene3ds(Path("meshes/satellite.3ds"), BuildSatellite()) &&
               WriteScene3ds(Path("meshes/turret.3ds"), BuildTurret()) &&
               WriteScene3ds(Path("meshes/earth.3ds"), BuildEarth()) &&
               WriteScene3ds(Path("meshes/bullet.3ds"), BuildShot());
    }

    // One face per thread; entries in the game's face order.
    bool SkyBox(Sheet& s)
    {
        // Sized before the painters start, so each thread assigns only its own element and the
        // vector never reallocates under them.
        std::vector<Image> faces(kSkyFaces);
        std::vector<std::thread> painters;
        for (int face = 0; face < kSkyFaces; ++face)
            painters.emplace_back([&faces, face] { faces[size_t(face)] = PaintSkyFace(face, 1024); });
        for (std::thread& painter : painters)
            painter.join();
        bool ok = true;
        // Files and sheet entries are written after all the joins, on this one thread, because
        // Texture appends to a shared list.
        for (int face = 0; face < kSkyFaces && ok; ++face)
            ok = Texture(s, kSkyFaceNames[face], faces[size_t(face)], TgaForm::Raw24);
        return ok;
    }

    bool Textures(Sheet& s)
    {
        return Texture(s, "sun.tga", PaintSun(256), TgaForm::Raw32) &&
               Texture(s, "whitesmoke.tga", PaintSmoke(128), TgaForm::Raw32) &&
               Texture(s, "fire.tga", PaintFire(128), TgaForm::Raw32) &&
               Texture(s, "hitmark.tga", PaintHitMark(64), TgaForm::Rle32) &&
               Texture(s, "crosshair.tga", PaintCrosshair(512), TgaForm::Rle32) &&
               Texture(s, "marker.tga", PaintMarker(128, 16), TgaForm::Rle32) &&
               Texture(s, "fighter.tga", PaintFighterHull(512), TgaForm::Raw24) &&
               Texture(s, "canopy.tga", PaintCanopy(128), TgaForm::Raw24) &&
               Texture(s, "nozzle.tga", PaintNozzle(128), TgaForm::Raw24) &&
               Texture(s, "satfoil.tga", PaintSatelliteFoil(512), TgaForm::Raw24) &&
               Texture(s, "satmetal.tga", PaintSatelliteMetal(256), TgaForm::Rle24) &&
               Texture(s, "solarpanel.tga", PaintSolarPanel(256), TgaForm::Rle24) &&
               Texture(s, "dish.tga", PaintDish(256), TgaForm::Raw24) &&
               Texture(s, "turret.tga", PaintTurret(256), TgaForm::Rle24) &&
               Texture(s, "bullet.tga", PaintShot(32), TgaForm::Rle24) &&
               Texture(s, "earth.tga", PaintEarth(1024), TgaForm::Raw24) &&
               Texture(s, "earthhaze.tga", PaintHaze(256), TgaForm::Raw32);
    }

    bool Pictures(Sheet& s)
    {
        return Texture(s, "intro1.tga", PaintIntro(text), TgaForm::Raw24) &&
               Texture(s, "victory.tga", PaintVictory(text), TgaForm::Rle24) &&
               Texture(s, "death.tga", PaintDeath(text), TgaForm::Rle24);
    }

    bool Sounds()
    {
        return WriteWav(Path("sounds/muffed_mgun.wav"), SynthGunBurst()) &&
               WriteWav(Path("sounds/kaboom.wav"), SynthBigExplosion()) &&
               WriteWav(Path("sounds/jetexplo.wav"), SynthCraftExplosion()) &&
               WriteWav(Path("sounds/bigboom.wav"), SynthTurretExplosion());
    }

    // The desktop's icon theme folders: <size>x<size>/apps/skyvane.png under the icons folder.
    bool Icons()
    {
        namespace fs = std::filesystem;
        // Painted once and scaled down for the smaller sizes; the 256 entry writes it unscaled.
        // Size 48 goes to 48x48/apps/skyvane.png.
        const Image icon = PaintIcon(text);
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const fs::path folder = fs::path(options.icons) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
            std::error_code error;
            fs::create_directories(folder, error);
            if (error) {
                std::fprintf(stderr, "skyvane-datagen: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
                return false;
            }
            if (!WritePng((folder / "skyvane.png").string(), size == 256 ? icon : icon.Scaled(size, size)))
                return false;
        }
        return true;
    }

    bool MusicFile() { return WriteLoopMp3(Path("music/deathmarch.mp3"), ComposeDeathMarch()); }

    // A reference, not a copy: the Options object must outlive the generator, as it does in main.
    const Options& options;
    // Shared by Pictures, Icons and the contact sheet, which must not run at the same time.
    TextPainter text;
    // Touched only by the main thread; the workers fill their Part's list instead.
    Sheet sheet;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArgs(argc, argv, options)) {
        std::fprintf(stderr, "usage: skyvane-datagen <output folder> [--sheet <file.png>] [--font <file.ttf>] [--icons <folder>]\n");
        // Exit code 2 marks a bad command line, apart from 1 for a failed run.
        return 2;
    }
    Generator generator(options);
    return generator.Run() ? 0 : 1;
}
