// The bad-data rows (see tests/support/BadData.h): each row's broken bytes and what it must cause.
#include "tests/support/BadData.h"


#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <tuple>

#include "game/Definitions.h"
#include "render/Chunks3ds.h"
#include "tests/support/BdfFont.h"
#include "tests/support/Mesh3ds.h"
#include "tests/support/TempDir.h"

namespace {

const char* const kGameObjFailure = "InitializeApp: failed to init game obj mgr\n";
const char* const kAppFailure = "Failed to init app, exiting...";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Join(const std::vector<std::string>& lines, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count && i < lines.size(); ++i)
        text += lines[i] + "\n";
    return text;
}

// 1-based number of the first line whose first word is `word`, 0 when none.
int FirstLineStarting(const std::vector<std::string>& lines, const std::string& word)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::string first;
        if (in >> first && first == word)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

int LastLineStarting(const std::vector<std::string>& lines, const std::string& word)
{
    int last = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::string first;
        if (in >> first && first == word)
            last = static_cast<int>(i) + 1;
    }
    return last;
}

// The chunks a rename or a corruption needs: where names and the first point count sit.
class ChunkFinder : public ChunkVisitor {
public:
    std::vector<std::pair<size_t, std::string>> names;   // file offset of a node or object name, the name
    size_t firstPointArray = 0;                          // offset of the first point list, 0 when none

    bool Visit(const Chunk3ds& chunk, ChunkData data, Chunk3dsError& /*error*/) override
    {
        if (chunk.id == chunk3ds::kNamedObject || chunk.id == chunk3ds::kNodeHeader) {
            const size_t at = data.FileOffset();
            std::string name;
            if (data.ReadString(name))
                names.emplace_back(at, name);
        }
        if (chunk.id == chunk3ds::kPointArray && firstPointArray == 0)
            firstPointArray = chunk.offset;
        return true;
    }
};

ChunkFinder FindChunks(const std::string& bytes)
{
    ChunkFinder finder;
    Chunk3dsError error;
    WalkChunks3ds(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), finder, error);
    return finder;
}

// Every object and node name `from` becomes `to` (same length), so the node and its mesh still
// match each other but neither is called `from` any more.
std::string RenameNode(std::string bytes, const std::string& from, const std::string& to)
{
    for (const auto& [offset, name] : FindChunks(bytes).names)
        if (name == from)
            bytes.replace(offset, to.size(), to);
    return bytes;
}

// The first point list claims 65535 points, far more than its chunk holds.
std::string CorruptPointCount(std::string bytes)
{
    const size_t at = FindChunks(bytes).firstPointArray;
    if (at != 0 && at + 8 <= bytes.size()) {
        bytes[at + 6] = '\xff';
        bytes[at + 7] = '\xff';
    }
    return bytes;
}

// What LoadMesh logs for a mesh of these bytes that it refuses.
std::string MeshMessage(const std::string& file, const std::string& bytes, std::string& reason)
{
    Chunk3dsError error;
    if (CheckMesh3ds(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error))
        reason = "lib3ds could not read it";
    else
        reason = "refused at offset " + std::to_string(error.offset) + ": " + error.reason;
    return "LoadMesh: " + file + ": " + reason + "\n";
}

// The end of the last whole run-length packet at or before `limit`: a file cut there ends between
// packets, which the reader reports as a missing packet header.
size_t RlePacketBoundary(const std::string& bytes, size_t limit)
{
    const size_t bytesPerPixel = static_cast<unsigned char>(bytes[16]) / 8;
    size_t pos = 18, last = 18;
    while (pos < bytes.size()) {
        const unsigned char header = static_cast<unsigned char>(bytes[pos]);
        const size_t next = pos + 1 + (header < 128 ? (header + 1u) * bytesPerPixel : bytesPerPixel);
        if (next > limit || next > bytes.size())
            break;
        last = pos = next;
    }
    return last;
}

std::string Patched(std::string bytes, size_t offset, std::initializer_list<unsigned char> values)
{
    for (unsigned char value : values)
        bytes[offset++] = static_cast<char>(value);
    return bytes;
}

std::string Box(const std::string& file, const std::string& caption, const std::string& text)
{
    return caption + ": " + text + " [" + file + "]\n";
}

} // namespace

bool BadDataRow::Apply(const std::string& runDir) const
{
    const std::string path = runDir + "/" + file;
    if (remove) {
        std::error_code error;
        return std::filesystem::remove(path, error);
    }
    if (directory) {
        std::error_code error;
        return std::filesystem::remove(path, error) && std::filesystem::create_directory(path, error);
    }
    if (unreadable) {
        std::error_code error;
        std::filesystem::permissions(path, std::filesystem::perms::none, error);
        return !error;
    }
    return WriteFile(path, bytes);
}

std::vector<BadDataRow> BadDataRows(const std::string& dataDir)
{
    std::vector<BadDataRow> rows;
    if (dataDir.empty() || !std::filesystem::exists(dataDir + "/actors"))
        return rows;
    auto original = [&](const std::string& file) { return ReadFile(dataDir + "/" + file); };
    auto add = [&](BadDataRow row) { rows.push_back(std::move(row)); };

    // --- The definition files: the reader's message with the line, then the manager's and main's.
    struct DefFile {
        const char* tag;
        const char* file;
        const char* kind;   // the word in the reader's message
    };
    for (const DefFile& def : {DefFile{"actors", "actors/actors.txt", "actor"},
                               DefFile{"projectiles", "actors/projectiles.txt", "projectile"},
                               DefFile{"turrets", "actors/turrent.txt", "turrent"}}) {
        const std::string text = original(def.file);
        const std::vector<std::string> lines = Lines(text);
        auto parseError = [&](int line) {
            return std::string("Error parsing ") + def.kind + " data at line " + std::to_string(line) + "\n";
        };
        const std::string tag = def.tag;

        BadDataRow missing;
        missing.name = tag + "_missing";
        missing.file = def.file;
        missing.remove = true;
        missing.fatal = true;
        missing.messages = {std::string(def.file) + ": cannot open: No such file or directory\n", kGameObjFailure,
                            kAppFailure};
        missing.checkReason = "cannot open";
        add(missing);

        BadDataRow empty;
        empty.name = tag + "_empty";
        empty.file = def.file;
        empty.fatal = true;
        empty.messages = {parseError(1), kGameObjFailure, kAppFailure};
        empty.checkReason = "the file is empty";
        empty.checkLine = 1;
        add(empty);

        // A keyword no block knows, right after the first BEGIN line.
        std::vector<std::string> withKeyword = lines;
        withKeyword.insert(withKeyword.begin() + 1, "    COLOUR 1 0 0");
        BadDataRow unknown;
        unknown.name = tag + "_unknown_keyword";
        unknown.file = def.file;
        unknown.bytes = Join(withKeyword, withKeyword.size());
        unknown.fatal = true;
        unknown.messages = {parseError(2), kGameObjFailure, kAppFailure};
        unknown.checkReason = "unknown keyword COLOUR";
        unknown.checkLine = 2;
        add(unknown);

        // The file ends inside its last block: everything from that block's END on is gone. The
        // last line ends with a line feed, so the reader counts one more read.
        const int lastEnd = LastLineStarting(lines, "END");
        BadDataRow unclosed;
        unclosed.name = tag + "_unclosed_block";
        unclosed.file = def.file;
        unclosed.bytes = Join(lines, static_cast<size_t>(lastEnd - 1));
        unclosed.fatal = true;
        unclosed.messages = {parseError(lastEnd), kGameObjFailure, kAppFailure};
        unclosed.checkReason = "has no END before the end of the file";
        unclosed.checkLine = lastEnd;
        add(unclosed);

        // A 300-character mesh path: longer than any token the format allows.
        const int meshLine = FirstLineStarting(lines, "MESH");
        std::vector<std::string> withLong = lines;
        withLong[meshLine - 1] = "    MESH " + std::string(300, 'x');
        BadDataRow longToken;
        longToken.name = tag + "_long_token";
        longToken.file = def.file;
        longToken.bytes = Join(withLong, withLong.size());
        longToken.fatal = true;
        longToken.messages = {parseError(meshLine), kGameObjFailure, kAppFailure};
        longToken.checkReason = "the value of MESH is longer than 63 characters";
        longToken.checkLine = meshLine;
        add(longToken);
    }

    // --- Definition files that cannot be read, and a byte-order mark, which the readers skip.
    for (const DefFile& def : {DefFile{"actors", "actors/actors.txt", "actor"},
                               DefFile{"projectiles", "actors/projectiles.txt", "projectile"},
                               DefFile{"turrets", "actors/turrent.txt", "turrent"}}) {
        const std::string tag = def.tag;
        const std::string file = def.file;
        BadDataRow unreadable;
        unreadable.name = tag + "_unreadable";
        unreadable.file = file;
        unreadable.unreadable = true;
        unreadable.fatal = true;
        unreadable.messages = {file + ": cannot open: Permission denied\n", kGameObjFailure, kAppFailure};
        unreadable.checkReason = "cannot open: Permission denied";
        add(unreadable);

        BadDataRow folder;
        folder.name = tag + "_a_folder";
        folder.file = file;
        folder.directory = true;
        folder.fatal = true;
        folder.messages = {std::string("Error parsing ") + def.kind + " data at line 1\n",
                           file + ": cannot read: Is a directory\n", kGameObjFailure, kAppFailure};
        folder.checkReason = "cannot read: Is a directory";
        folder.checkLine = 1;
        add(folder);

        BadDataRow mark;
        mark.name = tag + "_byte_order_mark";
        mark.file = file;
        mark.bytes = "\xef\xbb\xbf" + original(file);
        mark.messages = {file + ": " + defs::kByteOrderMarkNote + "\n"};
        mark.checkReason = defs::kByteOrderMarkNote;
        mark.checkLine = 1;
        add(mark);
    }

    // --- Definition values the physics cannot work with: the block fails at the value's line,
    // saying why. Values at the bounds, and a static satellite, play.
    {
        const std::vector<std::string> actorLines = Lines(original("actors/actors.txt"));
        const std::vector<std::string> turretLines = Lines(original("actors/turrent.txt"));
        struct Edit {
            const char* keyword;
            bool enemy;           // the keyword's line in the ENEMY block instead of the first block
            std::string value;
        };
        auto edited = [](std::vector<std::string> lines, const std::vector<Edit>& edits, int& firstLine) {
            firstLine = 0;
            for (const Edit& edit : edits) {
                int skipped = 0;
                if (edit.enemy)
                    while (skipped < static_cast<int>(lines.size()) && lines[skipped] != "BEGIN ENEMY")
                        ++skipped;
                const std::vector<std::string> rest(lines.begin() + skipped, lines.end());
                const int at = skipped + FirstLineStarting(rest, edit.keyword);
                lines[at - 1] = std::string("    ") + edit.keyword + " " + edit.value;
                if (firstLine == 0)
                    firstLine = at;
            }
            return Join(lines, lines.size());
        };
        struct ValueRow {
            const char* name;
            bool turrets;
            std::vector<Edit> edits;
            std::string problem;   // empty: legal, the game plays
        };
        const std::string mass = "MASS must be a finite number from 0.001 to 10000";
        const std::string acceleration = "MAX_ACCELER must be a finite number from -10000 to 10000";
        const ValueRow valueRows[] = {
            {"actors_mass_nan", false, {{"MASS", false, "nan"}}, mass},
            {"actors_mass_inf", false, {{"MASS", false, "inf"}}, mass},
            {"actors_mass_zero", false, {{"MASS", false, "0"}}, mass},
            {"actors_mass_huge", false, {{"MASS", false, "1e30"}}, mass},
            {"actors_satellite_mass_negative", false, {{"MASS", true, "-5000"}},
             "MASS must be 0 (a static body) or a finite number from 0.001 to 10000"},
            {"actors_acceleration_nan", false, {{"MAX_ACCELER", false, "nan"}}, acceleration},
            {"actors_acceleration_huge", false, {{"MAX_ACCELER", false, "1e38"}}, acceleration},
            {"actors_gun_position_huge", false, {{"GUNPOS", false, "1e30 -3 40"}},
             "GUNPOS must be three finite numbers from -1000000 to 1000000"},
            {"turrets_position_huge", true, {{"POSITION", false, "0 1e30 -158.58"}},
             "POSITION must be three finite numbers from -1000000 to 1000000"},
            {"turrets_rotation_nan", true, {{"SIDEROT", false, "nan"}}, "SIDEROT must be a finite number"},
            {"actors_static_satellite", false, {{"MASS", true, "0"}, {"KINEMATIC", true, "0"}}, ""},
            {"actors_at_the_bounds", false,
             {{"MASS", false, "10000"}, {"MAX_ACCELER", false, "-10000"}, {"GUNPOS", false, "1000000 -1000000 1000000"},
              {"CAMERAPOS", false, "-1000000 1000000 -1000000"}},
             ""},
            {"turrets_at_the_bounds", true,
             {{"POSITION", false, "1000000 -1000000 1000000"}, {"GAZE", false, "0 0 1000000"}, {"GAZEROT", false, "1e30"}},
             ""},
        };
        for (const ValueRow& value : valueRows) {
            BadDataRow row;
            row.name = value.name;
            row.file = value.turrets ? "actors/turrent.txt" : "actors/actors.txt";
            int line = 0;
            row.bytes = edited(value.turrets ? turretLines : actorLines, value.edits, line);
            if (!value.problem.empty()) {
                row.fatal = true;
                row.messages = {std::string("Error parsing ") + (value.turrets ? "turrent" : "actor") + " data at line " +
                                    std::to_string(line) + ": " + value.problem + "\n",
                                kGameObjFailure, kAppFailure};
                row.checkReason = value.problem;
                row.checkLine = line;
            }
            add(row);
        }

        // One node for the base and the gun: refused at the block's END.
        BadDataRow oneNode;
        oneNode.name = "turrets_sec_body_is_main_body";
        oneNode.file = "actors/turrent.txt";
        int ignored = 0;
        oneNode.bytes = edited(turretLines, {{"SEC_BODY", false, "TurretBase"}}, ignored);
        oneNode.fatal = true;
        const int end = FirstLineStarting(turretLines, "END");
        oneNode.checkReason = "SEC_BODY TurretBase is also the MAIN_BODY; the gun needs a node of its own";
        oneNode.messages = {"Error parsing turrent data at line " + std::to_string(end) + ": " + oneNode.checkReason + "\n",
                            kGameObjFailure, kAppFailure};
        oneNode.checkLine = end;
        add(oneNode);
    }

    // --- Meshes. The craft's, the satellite's and the turret's stop the game; the Earth's does not.
    const std::vector<std::string> turretLines = Lines(original("actors/turrent.txt"));
    const std::string firstTurretEnd =
        "Error parsing turrent data at line " + std::to_string(FirstLineStarting(turretLines, "END")) + "\n";
    struct MeshFile {
        const char* tag;
        const char* file;
        bool fatal;
    };
    for (const MeshFile& mesh : {MeshFile{"craft", "meshes/fighter.3ds", true},
                                 MeshFile{"satellite", "meshes/satellite.3ds", true},
                                 MeshFile{"turret", "meshes/turret.3ds", true},
                                 MeshFile{"earth", "meshes/earth.3ds", false}}) {
        const std::string bytes = original(mesh.file);
        const std::string tag = mesh.tag;
        const bool isTurret = tag == "turret";
        struct Fault {
            const char* what;
            std::string bytes;
        };
        for (const Fault& fault : {Fault{"truncated", bytes.substr(0, bytes.size() / 2)},
                                   Fault{"corrupted", CorruptPointCount(bytes)}}) {
            BadDataRow row;
            row.name = tag + "_mesh_" + fault.what;
            row.file = mesh.file;
            row.bytes = fault.bytes;
            row.fatal = mesh.fatal;
            std::string reason;
            row.messages = {MeshMessage(mesh.file, fault.bytes, reason)};
            row.checkReason = reason;
            if (isTurret)
                row.messages.push_back(firstTurretEnd);   // the turret cannot be made: its block fails
            if (mesh.fatal) {
                row.messages.push_back(kGameObjFailure);
                row.messages.push_back(kAppFailure);
            }
            add(row);
        }
    }
    // A mesh without the node its definition's MAIN_BODY or SEC_BODY names.
    struct MissingNode {
        const char* tag;
        const char* file;
        const char* owner;   // "Actor" or "Turret"
        const char* node;
    };
    for (const MissingNode& missing : {MissingNode{"craft_no_main_body", "meshes/fighter.3ds", "Actor", "Fighter"},
                                       MissingNode{"satellite_no_main_body", "meshes/satellite.3ds", "Actor", "SatCore"},
                                       MissingNode{"turret_no_main_body", "meshes/turret.3ds", "Turret", "TurretBase"},
                                       MissingNode{"turret_no_sec_body", "meshes/turret.3ds", "Turret", "TurretGun"}}) {
        std::string renamed = missing.node;
        renamed.back() = '_';
        BadDataRow row;
        row.name = missing.tag;
        row.file = missing.file;
        row.bytes = RenameNode(original(missing.file), missing.node, renamed);
        row.fatal = true;
        row.messages = {std::string(missing.owner) + ": " + missing.file + " has no object node named " +
                        missing.node + "\n"};
        if (std::string(missing.owner) == "Turret")
            row.messages.push_back(firstTurretEnd);
        row.messages.push_back(kGameObjFailure);
        row.messages.push_back(kAppFailure);
        row.checkReason = std::string("no object node named ") + missing.node;
        add(row);
    }
    // Valid meshes that lib3ds reads safely: the game plays with them and nothing is refused.
    {
        // A flat disc of 200 triangles around one centre point, as the Earth: 200 faces share a
        // point, all with one normal.
        TestScene scene;
        scene.meshes = {FanMesh("Earth", 200)};
        scene.meshes[0].smoothing.assign(200, 1);
        scene.nodes = {{"Earth", 0, -1}};
        TempDir scratch;
        BadDataRow row;
        row.name = "earth_mesh_flat_disc";
        row.file = "meshes/earth.3ds";
        if (WriteMesh3ds(scratch.File("disc.3ds"), scene))
            row.bytes = ReadFile(scratch.File("disc.3ds"));
        row.absent = {"LoadMesh: meshes/earth.3ds"};
        add(row);   // no checkReason: the checker reports nothing on it
    }

    // --- A mesh point the physics cannot hold: the craft's first point moved to x = 1e30, or to
    // the bound, 100000, where the craft still flies.
    {
        const std::string fighter = original("meshes/fighter.3ds");
        const size_t firstX = FindChunks(fighter).firstPointArray + 8;   // chunk header, point count
        for (const float x : {1e30f, 100000.0f}) {
            std::string bytes = fighter;
            uint32_t bits = 0;
            std::memcpy(&bits, &x, sizeof bits);
            for (int i = 0; i < 4; ++i)
                bytes[firstX + i] = static_cast<char>((bits >> (8 * i)) & 0xff);
            BadDataRow row;
            row.file = "meshes/fighter.3ds";
            row.bytes = bytes;
            if (x > 100000.0f) {
                row.name = "craft_mesh_point_huge";
                row.fatal = true;
                row.checkReason = "mesh Fighter: a point at (1e+30, ";
                row.messages = {"Actor: meshes/fighter.3ds: " + row.checkReason, kGameObjFailure, kAppFailure};
            } else {
                row.name = "craft_mesh_point_at_the_bound";
            }
            add(row);
        }
    }

    // --- Textures: the reader's notice with the path; the game goes on without the picture.
    {
        const std::string sun = original("textures/sun.tga");   // uncompressed
        BadDataRow row;
        row.name = "texture_truncated";
        row.file = "textures/sun.tga";
        row.bytes = sun.substr(0, sun.size() / 2);
        row.messages = {Box(row.file, "ERROR", "Could not read image data")};
        row.checkReason = "Could not read image data";
        add(row);
    }
    {
        const std::string turret = original("textures/turret.tga");   // run-length, a mesh material's map
        BadDataRow row;
        row.name = "texture_rle_truncated";
        row.file = "textures/turret.tga";
        row.bytes = turret.substr(0, RlePacketBoundary(turret, turret.size() / 2));
        row.messages = {Box(row.file, "ERROR", "Could not read RLE header")};
        row.checkReason = "Could not read RLE header";
        add(row);
    }
    {
        BadDataRow row;   // a colour-mapped image: the intro picture
        row.name = "texture_wrong_type";
        row.file = "textures/intro1.tga";
        row.bytes = Patched(original(row.file), 2, {1});
        row.messages = {Box(row.file, "Invalid Image", "TGA file be type 2 or type 10 ")};
        row.checkReason = "TGA file be type 2 or type 10";
        add(row);
    }
    {
        BadDataRow row;   // 16 bits per pixel: the craft's own texture, which the actor also reports
        row.name = "texture_wrong_depth";
        row.file = "textures/fighter.tga";
        row.bytes = Patched(original(row.file), 16, {16});
        row.messages = {Box(row.file, "ERROR", "Invalid texture information"),
                        "cannot load texture from textures/fighter.tga\n"};
        row.checkReason = "Invalid texture information";
        add(row);
    }
    {
        BadDataRow row;   // a sky box face, uncompressed
        row.name = "texture_huge";
        row.file = "textures/sky_spaceft.tga";
        row.bytes = Patched(original(row.file), 12, {0xff, 0xff, 0xff, 0xff});
        row.messages = {Box(row.file, "ERROR", "Could not read image data")};
        row.checkReason = "Could not read image data";
        add(row);
    }
    {
        BadDataRow row;   // a HUD sprite, run-length: the packets run out long before 4 billion pixels
        row.name = "texture_rle_huge";
        row.file = "textures/crosshair.tga";
        row.bytes = Patched(original(row.file), 12, {0xff, 0xff, 0xff, 0xff});
        row.messages = {Box(row.file, "ERROR", "Could not read RLE header")};
        row.checkReason = "Could not read RLE header";
        add(row);
    }

    // --- Sounds and music: the game goes on without them.
    {
        const std::string boom = original("sounds/kaboom.wav");
        BadDataRow row;
        row.name = "sound_truncated";
        row.file = "sounds/kaboom.wav";
        row.bytes = boom.substr(0, boom.size() / 3);
        row.messages = {"SoundMgr: cannot load sound kaboom.wav. Reason: its data chunk runs past the end of the file\n"};
        row.checkReason = "its data chunk runs past the end of the file";
        add(row);
    }
    {
        BadDataRow row;
        row.name = "sound_not_audio";
        row.file = "sounds/bigboom.wav";
        row.bytes = "This is not a sound, only some text with a .wav name.\n";
        row.messages = {"SoundMgr: cannot load sound bigboom.wav. Reason: Unrecognized sound file type\n"};
        row.checkReason = "Unrecognized sound file type";
        add(row);
    }
    {
        const std::string music = original("music/deathmarch.mp3");
        BadDataRow row;   // MPEG audio plays up to the cut; the game says so
        row.name = "music_truncated";
        row.file = "music/deathmarch.mp3";
        row.bytes = music.substr(0, music.size() / 2 + 1);
        row.messages = {"SoundMgr: music loaded: deathmarch.mp3\n",
                        "SoundMgr: ./music/deathmarch.mp3: it ends inside an MPEG audio frame at byte "};
        row.checkReason = "it ends inside an MPEG audio frame at byte";
        add(row);
    }
    {
        BadDataRow row;
        row.name = "music_not_audio";
        row.file = "music/deathmarch.mp3";
        row.bytes = "This is not music, only some text with an .mp3 name.\n";
        row.messages = {"SoundMgr: cannot load music deathmarch.mp3. Reason: no MPEG audio frame in it\n"};
        row.checkReason = "no MPEG audio frame in it";
        add(row);
    }

    // --- Sounds whose header SDL's loader or converter dies on, files the mixer cannot even read,
    // and music the decoder finds behind what comes first: the game names each and plays on.
    {
        // The generated sounds are 16-bit mono PCM with the 44-byte header: rate at 24, channels at 22.
        struct Header {
            const char* tag;
            const char* file;
            size_t offset;
            std::initializer_list<unsigned char> values;
            const char* reason;
        };
        for (const Header& header :
             {Header{"sound_rate_zero", "sounds/kaboom.wav", 24, {0, 0, 0, 0}, "its sample rate is 0 Hz"},
              Header{"sound_rate_one", "sounds/jetexplo.wav", 24, {1, 0, 0, 0},
                     "its sample rate of 1 Hz is too far from the mixer's 22050 Hz to convert"},
              Header{"sound_no_channels", "sounds/bigboom.wav", 22, {0, 0}, "it has 0 channels"}}) {
            BadDataRow row;
            row.name = header.tag;
            row.file = header.file;
            row.bytes = Patched(original(header.file), header.offset, header.values);
            const std::string name = row.file.substr(row.file.find('/') + 1);
            row.messages = {"SoundMgr: cannot load sound " + name + ". Reason: " + header.reason + "\n"};
            row.checkReason = header.reason;
            add(row);
        }
        // ADPCM whose blocks are 0 bytes long, as the gun sound: SDL divides by the block size.
        auto put = [](std::string& out, uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                out += static_cast<char>((value >> (8 * i)) & 0xff);
        };
        auto adpcm = [&](unsigned encoding, const std::string& extra) {
            std::string fmt;
            for (const auto& [value, bytes] : std::initializer_list<std::pair<uint32_t, int>>{
                     {encoding, 2}, {1, 2}, {22050, 4}, {11100, 4}, {0, 2}, {4, 2}})
                put(fmt, value, bytes);
            fmt += extra;
            std::string chunks = "fmt ";
            put(chunks, static_cast<uint32_t>(fmt.size()), 4);
            chunks += fmt + "data";
            put(chunks, 1024, 4);
            chunks += std::string(1024, '\0');
            std::string wav = "RIFF";
            put(wav, static_cast<uint32_t>(chunks.size() + 4), 4);
            return wav + "WAVE" + chunks;
        };
        std::string ima, ms;
        put(ima, 2, 2);     // cbSize
        put(ima, 505, 2);   // samples per block
        put(ms, 32, 2);
        put(ms, 500, 2);
        put(ms, 7, 2);      // the seven standard coefficient pairs
        for (int value : {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232})
            put(ms, static_cast<uint32_t>(value) & 0xffff, 2);
        for (const auto& [tag, bytes, kind] : {std::tuple<const char*, std::string, const char*>{
                                                   "sound_ima_adpcm_no_block_size", adpcm(0x11, ima), "IMA"},
                                               {"sound_ms_adpcm_no_block_size", adpcm(0x02, ms), "MS"}}) {
            BadDataRow row;
            row.name = tag;
            row.file = "sounds/muffed_mgun.wav";
            row.bytes = bytes;
            const std::string reason = std::string("its ") + kind + " ADPCM block alignment is 0";
            row.messages = {"SoundMgr: cannot load sound muffed_mgun.wav. Reason: " + reason + "\n"};
            row.checkReason = reason;
            add(row);
        }
    }
    // Files the mixer cannot even read, with what it would have said in their place.
    struct Unusable {
        const char* tag;
        const char* file;
        bool unreadable;   // else a folder
        const char* message;
    };
    for (const Unusable& unusable :
         {Unusable{"sound_unreadable", "sounds/kaboom.wav", true,   // not "Mix_LoadWAV_RW with NULL src"
                   "SoundMgr: cannot load sound kaboom.wav. Reason: Permission denied\n"},
          Unusable{"sound_directory", "sounds/jetexplo.wav", false,   // not "Unrecognized sound file type"
                   "SoundMgr: cannot load sound jetexplo.wav. Reason: is a directory\n"},
          Unusable{"music_directory", "music/deathmarch.mp3", false,   // not "the file is empty"
                   "SoundMgr: cannot load music deathmarch.mp3. Reason: is a directory\n"}}) {
        BadDataRow row;
        row.name = unusable.tag;
        row.file = unusable.file;
        row.unreadable = unusable.unreadable;
        row.directory = !unusable.unreadable;
        row.messages = {unusable.message};
        row.checkReason = unusable.unreadable ? "Permission denied" : "is a directory";
        add(row);
    }
    {
        const std::string music = original("music/deathmarch.mp3");
        auto id3 = [](const std::string& body) {
            return std::string("ID3\x03\0\0\0\0\0", 9) + static_cast<char>(body.size()) + body;
        };
        for (const auto& [tag, bytes] : {std::pair<const char*, std::string>{"music_zeros_first", std::string(100, '\0') + music},
                                         {"music_stacked_id3", id3("TIT2 first") + id3("TALB second") + music}}) {
            BadDataRow row;   // the decoder plays it, so the game does, and the checker has nothing to say
            row.name = tag;
            row.file = "music/deathmarch.mp3";
            row.bytes = bytes;
            row.messages = {"SoundMgr: music loaded: deathmarch.mp3\n"};
            add(row);
        }
    }

    // --- Sounds of the other formats the mixer takes by their first bytes, whatever the name: an
    // AIFF at 1 Hz, which SDL refuses, at 2 Hz, which its converter dies on, and a VOC of 0 channels.
    {
        auto be = [](std::string& out, uint32_t value, int bytes) {
            for (int i = bytes - 1; i >= 0; --i)
                out += static_cast<char>((value >> (8 * i)) & 0xff);
        };
        auto aiff = [&](uint16_t exponent) {   // mono 16-bit, 2205 frames; the rate 1.0 x 2^(exponent - 16383)
            std::string comm;
            be(comm, 1, 2);
            be(comm, 2205, 4);
            be(comm, 16, 2);
            be(comm, exponent, 2);
            be(comm, 0x80000000u, 4);
            be(comm, 0, 4);
            std::string chunks = "COMM";
            be(chunks, static_cast<uint32_t>(comm.size()), 4);
            chunks += comm + "SSND";
            be(chunks, 8 + 4410, 4);
            chunks += std::string(8 + 4410, '\0');
            std::string form = "FORM";
            be(form, static_cast<uint32_t>(chunks.size() + 4), 4);
            return form + "AIFF" + chunks;
        };
        std::string voc("Creative Voice File\x1a\x1a\0\x0a\x01\x29\x11", 26);
        voc += std::string("\x09\x0c\x04\0\x22\x56\0\0\x10\0\x04\0\0\0\0\0", 16);   // 22050 Hz, 16 bits, 0 channels
        voc += std::string(1024, '\0') + std::string(1, '\0');
        for (const auto& [tag, file, bytes, reason] :
             {std::tuple<const char*, const char*, std::string, const char*>{
                  "sound_aiff_one_hz", "sounds/kaboom.wav", aiff(0x3FFF), "Bad AIFF sample frequency"},
              {"sound_aiff_two_hz", "sounds/jetexplo.wav", aiff(0x4000),
               "its sample rate of 2 Hz is too far from the mixer's 22050 Hz to convert"},
              {"sound_voc_no_channels", "sounds/bigboom.wav", voc, "it has 0 channels"}}) {
            BadDataRow row;
            row.name = tag;
            row.file = file;
            row.bytes = bytes;
            const std::string name = row.file.substr(row.file.find('/') + 1);
            row.messages = {"SoundMgr: cannot load sound " + name + ". Reason: " + reason + "\n"};
            row.checkReason = reason;
            add(row);
        }
    }

    // --- The font: every text goes, the game does not.
    {
        BadDataRow row;
        row.name = "font_missing";
        row.file = "fonts/VeraMono.ttf";
        row.remove = true;
        row.messages = {"Cannot init CFont: FT_New_Face failed (there is probably a problem with your font file)\n",
                        "InitializeApp: failed to init font class\n",
                        "InitializeApp: failed to init hud font class\n"};
        row.checkReason = "cannot open";
        add(row);
    }

    // --- A bitmap font in the font's place: drawn at its own size, or refused when it cannot be.
    {
        const std::string note =
            "has no outlines, only bitmaps of fixed sizes: size 10 (13 pixels) is drawn at the nearest, 16 pixels";
        BadDataRow row;   // the HUD's and the counter's size 12 is its own 16 pixels; the App's 10 is not
        row.name = "font_bitmap";
        row.file = "fonts/VeraMono.ttf";
        row.bytes = SmallBdfFont(16).Text();
        row.messages = {"CFont: font fonts/VeraMono.ttf " + note + "\n"};
        row.absent = {"Cannot init CFont", "CFont: cannot", "failed to init font class", "failed to init hud font class"};
        row.checkReason = note;
        add(row);
    }
    {
        const std::string reason = "the glyph of character code 65 is 300 x 1 pixels, more than 256 in a side";
        const std::string refused = "CFont: cannot load font fonts/VeraMono.ttf. Reason: " + reason + "\n";
        BdfFont font = SmallBdfFont(16);
        font.glyphs[1].rows = {std::string(300, '#')};
        BadDataRow row;   // the counter's font, then the App's and the HUD's, each refused
        row.name = "font_bitmap_glyph_too_large";
        row.file = "fonts/VeraMono.ttf";
        row.bytes = font.Text();
        row.messages = {refused, refused, "InitializeApp: failed to init font class\n", refused,
                        "InitializeApp: failed to init hud font class\n"};
        row.checkReason = reason + " (the game runs without text)";
        add(row);
    }
    return rows;
}
