// The 3DS chunk walker: a bounds-checked reader of a file's chunk tree. LoadMesh checks every file
// with it before lib3ds reads it; the debug chunk printer drives its callbacks from the same walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Chunk ids the walker knows (the ones lib3ds descends into or whose records it reads by count).
namespace chunk3ds {
constexpr uint16_t kMain = 0x4D4D;           // M3DMAGIC: the whole file
constexpr uint16_t kVersion = 0x0002;        // M3D_VERSION
constexpr uint16_t kColorF = 0x0010;         // three floats
constexpr uint16_t kLinColorF = 0x0013;      // three floats
constexpr uint16_t kEditor = 0x3D3D;         // MDATA: materials and objects
constexpr uint16_t kMeshVersion = 0x3D3E;
constexpr uint16_t kMasterScale = 0x0100;
constexpr uint16_t kNamedObject = 0x4000;    // name, then the object's chunks
constexpr uint16_t kTriObject = 0x4100;      // a mesh
constexpr uint16_t kPointArray = 0x4110;     // word count, 3 floats per point
constexpr uint16_t kPointFlags = 0x4111;     // word count, word per point
constexpr uint16_t kFaceArray = 0x4120;      // word count, 4 words per face, then sub-chunks
constexpr uint16_t kMaterialGroup = 0x4130;  // name, word count, word face index each
constexpr uint16_t kTexVerts = 0x4140;       // word count, 2 floats per point
constexpr uint16_t kSmoothGroup = 0x4150;    // dword per face
constexpr uint16_t kMeshMatrix = 0x4160;     // 12 floats
constexpr uint16_t kMeshColor = 0x4165;
constexpr uint16_t kMeshTextureInfo = 0x4170;
constexpr uint16_t kBoxMap = 0x4190;         // six names
constexpr uint16_t kLight = 0x4600;
constexpr uint16_t kSpotlight = 0x4610;
constexpr uint16_t kCamera = 0x4700;
constexpr uint16_t kMaterial = 0xAFFF;       // MAT_ENTRY
constexpr uint16_t kMaterialName = 0xA000;
constexpr uint16_t kTextureMap = 0xA200;     // MAT_TEXMAP
constexpr uint16_t kOpacityMap = 0xA210;     // MAT_OPACMAP
constexpr uint16_t kMapName = 0xA300;        // MAT_MAPNAME
constexpr uint16_t kKeyframer = 0xB000;      // KFDATA
constexpr uint16_t kObjectNode = 0xB002;     // OBJECT_NODE_TAG
constexpr uint16_t kNodeHeader = 0xB010;     // NODE_HDR: name, flags, parent id
constexpr uint16_t kNodeId = 0xB030;
} // namespace chunk3ds

// One chunk as the walk meets it. Offsets and lengths are in bytes from the start of the file.
struct Chunk3ds {
    uint16_t id = 0;
    size_t offset = 0;      // where its 6-byte header starts
    size_t length = 0;      // the whole chunk, header included (fits its parent: the walk checked)
    int depth = 0;          // 0 for a top-level chunk
    uint16_t parentId = 0;  // id of the enclosing chunk; 0 at the top
};

// A bounded little-endian cursor over bytes of the file. Every read fails (false, value untouched,
// `Failed()` true) rather than step past the end. Holds a pointer to bytes it does not own; valid
// while the walk that handed it out runs.
class ChunkData {
public:
    ChunkData() = default;
    ChunkData(const uint8_t* bytes, size_t size, size_t fileOffset);

    bool ReadByte(uint8_t& value);
    bool ReadWord(uint16_t& value);
    bool ReadDword(uint32_t& value);
    bool ReadFloat(float& value);
    // A zero-terminated name of at most `maxLength` bytes before its zero; false when no zero
    // comes within the data or within that length.
    bool ReadString(std::string& value, size_t maxLength = 64);
    bool Skip(size_t count);

    size_t Remaining() const { return size - pos; }
    size_t FileOffset() const { return base + pos; }   // file offset of the next byte
    bool Failed() const { return failed; }

private:
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t pos = 0;
    size_t base = 0;
    bool failed = false;
};

// Why a walk or check stopped: the file offset it stopped at and what was wrong there.
struct Chunk3dsError {
    size_t offset = 0;
    std::string reason;
};

// Receives each chunk of a walk in file order, parents before their children.
class ChunkVisitor {
public:
    virtual ~ChunkVisitor() = default;
    // `data` holds the chunk's own bytes: from just after the header to its first sub-chunk for a
    // container the walker knows (so a named object's `data` is its name), to its end otherwise.
    // Return false to stop the walk; fill `error` to say why (its offset defaults to the chunk's).
    virtual bool Visit(const Chunk3ds& chunk, ChunkData data, Chunk3dsError& error) = 0;
    // Called after a container's last sub-chunk. Default: nothing.
    virtual void Leave(const Chunk3ds& chunk) { (void)chunk; }
    // True to walk a container as lib3ds reads it: a chunk id of 0 ends the container there
    // (lib3ds takes it for the end and reads nothing after it, whatever its length says), and is
    // not visited. The default, false, walks on, for tools that show the whole file.
    virtual bool ZeroIdEndsParent() const { return false; }
};

// Walks the chunk tree of a 3DS image held in memory (`bytes`, `size` bytes; not kept). Checks
// every chunk header: at least 6 bytes, inside its parent and the file. Descends into the
// containers lib3ds descends into and hands every chunk to `visitor`. True when the whole image
// was walked; false with `error` set at the first fault or when the visitor stopped.
bool WalkChunks3ds(const uint8_t* bytes, size_t size, ChunkVisitor& visitor, Chunk3dsError& error);

// The check a mesh file passes before lib3ds may read it: the walk above, of the first top-level
// chunk only (lib3ds reads nothing after it) and as lib3ds reads (ZeroIdEndsParent), plus, for
// what lib3ds reads by count or index, that counts times record sizes fit their chunk, face
// indices are below the point count, material-group faces below the face count, names are
// terminated, and no point of a mesh has more distinct face normals of one smoothing group around
// it than lib3ds's normal computation holds (`kMaxNormalsPerPoint`).
bool CheckMesh3ds(const uint8_t* bytes, size_t size, Chunk3dsError& error);

// lib3ds_mesh_calculate_normals gathers, for each face corner, the distinct normals of the faces
// around its point that share a smoothing group with the face, into a fixed array of this size.
constexpr int kMaxNormalsPerPoint = 128;

// Reads the file at `path` whole into `bytes`. False (nothing logged) when it cannot be opened or
// read; `error.reason` then says so, with offset 0.
bool ReadFile3ds(const char* path, std::vector<uint8_t>& bytes, Chunk3dsError& error);

struct Lib3dsFile;
// Has lib3ds read a 3DS image already held in memory (and checked with CheckMesh3ds: lib3ds is
// not safe on anything else). The caller owns the result (lib3ds_file_free); null when lib3ds
// fails. Defined with the mesh loading in render/Mesh.cpp.
Lib3dsFile* ReadMesh3ds(const std::vector<uint8_t>& bytes);
