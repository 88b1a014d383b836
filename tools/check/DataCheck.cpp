// DataCheck (see tools/check/DataCheck.h): the game's own readers run over a data folder, every
// problem collected instead of the first one stopping the start.
#include "tools/check/DataCheck.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <lib3ds/file.h>
#include <lib3ds/material.h>

#include "app/Screens.h"
#include "audio/SoundMgr.h"
#include "game/BodyRecipe.h"
#include "game/Definitions.h"
#include "game/GameObj.h"
#include "game/GameObjMgr.h"
#include "game/Turret.h"
#include "render/Chunks3ds.h"
#include "render/FontFace.h"
#include "render/MessageBox.h"
#include "render/Texture.h"

namespace {

enum class DefKind { Actors, Projectiles, Turrets };

struct DefFile {
    DefKind kind;
    const char* path;
    const char* types;   // the block types it holds, for messages
};
const DefFile kDefFiles[] = {
    {DefKind::Actors, "actors/actors.txt", "PLAYER or ENEMY"},
    {DefKind::Projectiles, "actors/projectiles.txt", "BULLET"},
    {DefKind::Turrets, "actors/turrent.txt", "TURRENT"},
};

// The game's block parsers, with turrets recorded instead of made.
class DefinitionReader : public GameObjMgr {
public:
    std::vector<std::pair<TurretDesc, int>> turrets;   // each closed block's record and BEGIN line
    bool recording = true;                             // false while a block has a bad line
    int blockLine = 0;

    // Why the last parser run failed on a value or at END, or empty.
    const std::string& Problem() const { return parseProblem; }

    // Runs the parser of `type` from the line after its BEGIN line; false when `type` is not a
    // block of `kind`'s file. `parsed` is the parser's result.
    bool Parse(DefKind kind, const std::string& type, FILE* file, int& line, bool& parsed)
    {
        if (kind == DefKind::Actors && (type == "PLAYER" || type == "ENEMY"))
            parsed = ParseActorBlock(type == "PLAYER" ? 0 : 1, file, line);
        else if (kind == DefKind::Projectiles && type == "BULLET")
            parsed = ParseProjectileBlock(0, file, line);
        else if (kind == DefKind::Turrets && type == "TURRENT")
            parsed = ParseTurretBlock(file, line);
        else
            return false;
        return true;
    }

protected:
    bool MakeTurret(const TurretDesc& desc) override
    {
        if (recording)
            turrets.emplace_back(desc, blockLine);
        return true;
    }
};

// Whether the game's parser takes `keyword` in a `type` block: a line of it with values that every
// value type reads ("0 0 0" is a number, a name and a vector) must pass.
bool IsKeyword(DefKind kind, const std::string& type, const std::string& keyword)
{
    std::string block = keyword + " 0 0 0\nEND\n";
    FILE* file = fmemopen(block.data(), block.size(), "r");
    if (!file)
        return true;
    DefinitionReader reader;
    reader.recording = false;
    int line = 0;
    bool parsed = false;
    reader.Parse(kind, type, file, line, parsed);
    std::fclose(file);
    return parsed;
}

std::string TokenText(const defs::Token& token)
{
    return std::string(token.start, token.length);
}

// Why the game's parser refused `text`, a line of a `type` block begun at `beginLine`.
std::string Diagnose(DefKind kind, const std::string& type, int beginLine, const char* text)
{
    const char* rest = nullptr;
    const defs::Token first = defs::NextToken(text, &rest);
    if (first.length > kDefTokenMax)
        return "a keyword longer than " + std::to_string(kDefTokenMax) + " characters in a " + type + " block";
    const std::string keyword = TokenText(first);
    if (keyword == "BEGIN")
        return "BEGIN inside the " + type + " block begun at line " + std::to_string(beginLine) + " (its END is missing)";
    if (!IsKeyword(kind, type, keyword))
        return "unknown keyword " + keyword + " in a " + type + " block";
    const defs::Token value = defs::NextToken(rest, nullptr);
    if (value.length > kDefTokenMax)
        return "the value of " + keyword + " is longer than " + std::to_string(kDefTokenMax) + " characters";
    if (value.length == 0)
        return keyword + " has no value";
    return keyword + " has a malformed value: " + TokenText(value);
}

// The piece of the line numbered `count` reads after `offset`, read as a block parser reads it;
// false when that read gets nothing (the file ended). Leaves the stream where it found it.
bool PieceAfter(FILE* file, long offset, int count, std::string& text)
{
    const long here = std::ftell(file);
    std::clearerr(file);
    if (std::fseek(file, offset, SEEK_SET) != 0)
        return false;
    char buffer[defs::kInsideBlockRead];
    bool read = true;
    for (int i = 0; i < count && read; ++i)
        read = std::fgets(buffer, sizeof buffer, file) != nullptr;
    if (read)
        text = buffer;
    std::fseek(file, here, SEEK_SET);
    return read;
}

std::string NameOf(const char (&field)[kDefNameSize])
{
    return std::string(field, strnlen(field, sizeof field));
}

std::string WithoutDotSlash(std::string path)
{
    while (path.rfind("./", 0) == 0)
        path.erase(0, 2);
    return path;
}

bool Readable(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

} // namespace

// A mesh as a definition (or the game itself) uses it.
struct DataCheck::MeshUse {
    enum Kind { Actor, Turret, Plain, Unused } kind = Plain;
    std::string path;
    std::string mainBody, secBody;
    std::string namedBy;   // "the PLAYER block of actors/actors.txt", for messages
    bool fatal = true;
};

void DataCheck::Add(const std::string& file, int line, bool fatal, const std::string& reason)
{
    problems.push_back({file, line, fatal, reason});
}

bool DataCheck::GameCanStart() const
{
    for (const DataProblem& problem : problems)
        if (problem.fatal)
            return false;
    return true;
}

void DataCheck::AddTexture(const std::string& path)
{
    if (texturesNamed.insert(path).second)
        textures.push_back(path);
}

void DataCheck::Run()
{
    CheckDefinitions();
    CheckTextures();
    CheckSounds();
    CheckFont();
}

void DataCheck::CheckDefinitions()
{
    DefinitionReader reader;   // the records of all three files, as the game's manager keeps them
    bool readable[3] = {false, false, false};
    for (const DefFile& def : kDefFiles) {
        FILE* file = OpenDefinitionFile(def.path);
        if (!file)
            continue;
        readable[static_cast<int>(def.kind)] = true;
        // The game's outer loop, going on after a fault: the rest of a block with a bad line is
        // still read as that block, and its turret is not made.
        char buffer[defs::kOutsideBlockRead];
        int line = 0;
        bool opened = false, reportedStart = false;
        while (!std::feof(file)) {
            errno = 0;
            const bool read = std::fgets(buffer, sizeof buffer, file) != nullptr;
            ++line;
            if (!read) {
                if (std::ferror(file)) {   // a folder, say
                    Add(def.path, line, true, std::string("cannot read: ") + std::strerror(errno ? errno : EIO));
                    reportedStart = true;
                }
                break;
            }
            std::string type;
            const bool begin = defs::BeginLineType(buffer, type);
            bool parsed = false;
            const int beginLine = line;
            reader.recording = true;
            reader.blockLine = beginLine;
            long before = std::ftell(file);
            int lineBefore = line;
            if (begin && reader.Parse(def.kind, type, file, line, parsed)) {
                opened = true;
                while (!parsed) {
                    std::string text;
                    if (!PieceAfter(file, before, line - lineBefore, text)) {
                        Add(def.path, line, true, "the " + type + " block begun at line " + std::to_string(beginLine) +
                                                      " has no END before the end of the file");
                        break;
                    }
                    // A value out of its bounds comes with the parser's own reason.
                    const std::string problem = reader.Problem();
                    Add(def.path, line, true,
                        problem.empty() ? Diagnose(def.kind, type, beginLine, text.c_str()) : problem);
                    if (defs::NextToken(text.c_str(), nullptr).Is("END"))
                        break;   // refused at its END (a turret naming one node twice): the block is over
                    reader.recording = false;
                    // The rest of an over-long line comes in further pieces, each counted as a line
                    // by the game: they belong to the fault already reported.
                    char rest[defs::kInsideBlockRead];
                    while (!text.empty() && text.back() != '\n' && std::fgets(rest, sizeof rest, file)) {
                        ++line;
                        text = rest;
                    }
                    before = std::ftell(file);
                    lineBefore = line;
                    reader.Parse(def.kind, type, file, line, parsed);
                }
            } else if (!opened && !reportedStart) {
                reportedStart = true;
                Add(def.path, line, true,
                    std::string("the file must begin with a BEGIN ") + def.types + " line");
            }
        }
        if (!opened && !reportedStart)
            Add(def.path, 1, true, std::string("the file is empty; it must begin with a BEGIN ") + def.types + " line");
        std::fclose(file);
    }

    // The meshes, in the order the game loads them: the craft, the satellite, the turrets, the Earth.
    std::vector<MeshUse> uses;
    if (readable[static_cast<int>(DefKind::Actors)]) {
        for (int index = 0; index < 2; ++index) {
            const ActorDesc& desc = reader.GetActorDesc(index);
            const char* type = index == 0 ? "PLAYER" : "ENEMY";
            MeshUse use;
            use.kind = MeshUse::Actor;
            use.path = NameOf(desc.meshPath);
            use.mainBody = NameOf(desc.mainBodyName);
            use.namedBy = std::string("the ") + type + " block of actors/actors.txt";
            if (use.path.empty())
                Add("actors/actors.txt", 0, true, std::string("no ") + type + " block names a MESH");
            else
                uses.push_back(use);
            if (desc.texturePath[0] == '\0')
                Add("actors/actors.txt", 0, false, std::string("no ") + type + " block names a TEXTURE");
            else
                AddTexture(NameOf(desc.texturePath));   // used as the path, unchanged
        }
    }
    for (const auto& [desc, line] : reader.turrets) {
        MeshUse use;
        use.kind = MeshUse::Turret;
        use.path = desc.meshPath;
        use.mainBody = desc.mainBodyName;
        use.secBody = desc.secBodyName;
        use.namedBy = "the TURRENT block of actors/turrent.txt line " + std::to_string(line);
        if (use.path.empty())
            Add("actors/turrent.txt", line, true, "the TURRENT block names no MESH");
        else
            uses.push_back(use);
    }
    {
        MeshUse earth;
        earth.path = "meshes/earth.3ds";
        earth.namedBy = "the game (the Earth)";
        earth.fatal = false;
        uses.push_back(earth);
    }
    const ProjectileDesc& bullet = reader.GetProjectileDesc();
    if (bullet.meshPath[0] != '\0') {
        MeshUse use;
        use.kind = MeshUse::Unused;
        use.path = NameOf(bullet.meshPath);
        use.mainBody = bullet.mainBodyName;
        use.namedBy = "the BULLET block of actors/projectiles.txt (the game does not load it)";
        use.fatal = false;
        uses.push_back(use);
    }

    // Six turrets of one file with the same nodes are one check.
    std::set<std::string> done;
    for (const MeshUse& use : uses) {
        if (done.insert(std::to_string(use.kind) + "|" + use.path + "|" + use.mainBody + "|" + use.secBody).second)
            CheckMesh(use);
    }
}

// Opens a definition file as the readers do, naming why it cannot be and a byte-order mark they skip.
FILE* DataCheck::OpenDefinitionFile(const char* path)
{
    FILE* file = std::fopen(path, "r");
    if (!file) {
        Add(path, 0, true, std::string("cannot open: ") + std::strerror(errno));
        return nullptr;
    }
    if (defs::SkipByteOrderMark(file))
        Add(path, 1, false, defs::kByteOrderMarkNote);
    return file;
}

// The points of the meshes that become the bodies of a craft, a satellite or a turret.
void DataCheck::CheckBodyPoints(const MeshUse& use, Lib3dsFile* file)
{
    if (use.kind != MeshUse::Actor && use.kind != MeshUse::Turret)
        return;
    const std::string problem = BodyMeshProblem(file);
    if (!problem.empty())
        Add(use.path, 0, use.fatal, problem + " (named by " + use.namedBy + ")");
}

void DataCheck::CheckMesh(const MeshUse& use)
{
    std::vector<uint8_t> bytes;
    Chunk3dsError error;
    if (!ReadFile3ds(use.path.c_str(), bytes, error)) {
        Add(use.path, 0, use.fatal, error.reason + " (named by " + use.namedBy + ")");
        return;
    }
    if (!CheckMesh3ds(bytes.data(), bytes.size(), error)) {
        Add(use.path, 0, use.fatal, "refused at offset " + std::to_string(error.offset) + ": " + error.reason);
        return;
    }
    Lib3dsFile* file = ReadMesh3ds(bytes);
    if (!file) {
        Add(use.path, 0, use.fatal, "lib3ds could not read it");
        return;
    }
    lib3ds_file_eval(file, 0.0f);
    for (Lib3dsMaterial* material = file->materials; material; material = material->next) {
        for (const Lib3dsTextureMap* map : {&material->texture1_map, &material->opacity_map})
            if (map->name[0] != '\0')
                AddTexture(std::string("textures/") + map->name);
    }

    CheckBodyPoints(use, file);
    // The nodes get their bodies from the game's own body recipe, on an object that never enters
    // a world.
    auto noNode = [&](const std::string& name, const char* keyword) {
        Add(use.path, 0, use.fatal, "no object node named " + name + " (the " + keyword + " of " + use.namedBy + ")");
    };
    if (use.kind == MeshUse::Turret) {
        ::Turret probe;
        probe.meshFile.reset(file);
        probe.mainBodyName = use.mainBody;
        probe.barrelBodyName = use.secBody;
        probe.Body();
        if (!probe.mainBody)
            noNode(use.mainBody, "MAIN_BODY");
        if (!probe.BarrelBody())
            noNode(use.secBody, "SEC_BODY");
    } else if (use.kind == MeshUse::Actor || use.kind == MeshUse::Unused) {
        GameObj probe;
        probe.meshFile.reset(file);
        probe.mainBodyName = use.mainBody;
        if (!probe.Body())
            noNode(use.mainBody, "MAIN_BODY");
    } else {
        lib3ds_file_free(file);
    }
}

void DataCheck::CheckTextures()
{
    // What InitializeApp and the HUD load, then the actors' and the materials' textures.
    std::vector<std::string> paths;
    for (const char* name : {kDeathPicture, kVictoryPicture, kIntroPicture})
        paths.push_back(std::string("textures/") + name);
    for (const char* face : {"ft", "bk", "lf", "rt", "up", "dn"})
        paths.push_back(std::string("textures/sky_space") + face + ".tga");
    for (const char* name : {"sun.tga", "whitesmoke.tga", "fire.tga", "hitmark.tga", "crosshair.tga", "marker.tga"})
        paths.push_back(std::string("textures/") + name);
    paths.insert(paths.end(), textures.begin(), textures.end());

    std::set<std::string> done;
    for (const std::string& path : paths) {
        if (!done.insert(path).second)
            continue;
        Texture texture;
        if (LoadTGA(texture, path.c_str())) {
            std::free(texture.pixels);
            continue;
        }
        std::string reason = LastMessageBoxText();
        while (!reason.empty() && reason.back() == ' ')
            reason.pop_back();
        Add(path, 0, false, reason);
    }
}

void DataCheck::CheckSounds()
{
    if (!std::getenv("SDL_AUDIODRIVER"))
        setenv("SDL_AUDIODRIVER", "dummy", 1);   // the sounds are decoded, never played
    if (SDL_Init(SDL_INIT_AUDIO) < 0 || Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 2048) < 0) {
        Add("sounds", 0, false, std::string("no audio device to try the sounds with: ") + SDL_GetError());
        return;
    }
    // Each searched, checked and loaded as the game's SoundMgr does it, with its reasons.
    const SoundMgr sounds;
    for (const char* name : {"muffed_mgun.wav", "kaboom.wav", "jetexplo.wav", "bigboom.wav"}) {
        SoundSearch search;
        if (Mix_Chunk* chunk = sounds.FindSound(name, search)) {
            Mix_FreeChunk(chunk);
            continue;
        }
        Add(search.path.empty() ? std::string("sounds/") + name : WithoutDotSlash(search.path), 0, false,
            search.reason);
    }
    const char* const music = "deathmarch.mp3";
    SoundSearch search;
    if (Mix_Music* loaded = sounds.FindMusic(music, search)) {
        Mix_FreeMusic(loaded);
        if (!search.note.empty())
            Add(WithoutDotSlash(search.path), 0, false, search.note + "; it plays up to there");
    } else {
        Add(search.path.empty() ? std::string("music/") + music : WithoutDotSlash(search.path), 0, false,
            search.reason);
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void DataCheck::CheckFont()
{
    // As the game's three fonts build it: every glyph of codes 0 to 127, at the App's size 10 and
    // the HUD's and frame counter's 12. A problem both sizes share is listed once.
    const char* const path = "fonts/VeraMono.ttf";
    const std::string noText = " (the game runs without text)";
    if (!Readable(path)) {
        Add(path, 0, false, std::string("cannot open: ") + std::strerror(errno) + noText);
        return;
    }
    std::set<std::string> listed;
    for (int size : {10, 12}) {
        FontFace face;
        std::vector<GlyphImage> glyphs;
        std::string problem;
        switch (face.Open(path, size)) {
        case FontFace::Opened::NoLibrary: problem = "FreeType does not start"; break;
        case FontFace::Opened::NoFace: problem = "FreeType cannot read it as a font" + noText; break;
        case FontFace::Opened::Refused: problem = face.Reason() + noText; break;
        case FontFace::Opened::Ok:
            if (!face.RenderGlyphs(glyphs))
                problem = face.Reason() + noText;
            else if (!face.SizeNote().empty())
                problem = face.SizeNote();
            break;
        }
        if (!problem.empty() && listed.insert(problem).second)
            Add(path, 0, false, problem);
    }
}
