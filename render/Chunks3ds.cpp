// The 3DS chunk walker and the mesh check LoadMesh runs before lib3ds reads a file; the debug
// chunk printer drives its callbacks from the same walk. No OpenGL, no lib3ds: plain bytes.
#include "render/Chunks3ds.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

// A container's own data before its first sub-chunk, in bytes, or -1 for a leaf. Mirrors where
// lib3ds descends: only these chunks have their sub-chunks read by it, so only these are walked.
// `data` is the chunk's payload, needed where the prefix has a name or a count in it.
long ContainerPrefix(uint16_t id, uint16_t parentId, int depth, const uint8_t* data, size_t size)
{
    if (depth == 0)
        return (id == chunk3ds::kMain || id == 0x3DAA || id == 0xC23D || id == chunk3ds::kEditor)
                   ? 0 : -1;
    switch (parentId) {
    case chunk3ds::kMain:
    case 0x3DAA:
    case 0xC23D:
        return (id == chunk3ds::kEditor || id == chunk3ds::kKeyframer) ? 0 : -1;
    case chunk3ds::kEditor:
        switch (id) {
        case chunk3ds::kNamedObject: {
            const void* zero = std::memchr(data, 0, size);
            return zero ? static_cast<const uint8_t*>(zero) - data + 1 : -2;   // -2: unterminated
        }
        case chunk3ds::kMaterial:
        case 0x3000:    // DEFAULT_VIEW
        case 0x2100:    // AMBIENT_LIGHT
        case 0x1200:    // SOLID_BGND
            return 0;
        case 0x7001:    // VIEWPORT_LAYOUT: seven words
            return 14;
        case 0x1300:    // V_GRADIENT: a float
            return 4;
        case 0x2200:    // FOG, LAYER_FOG, DISTANCE_CUE: four values
        case 0x2302:
        case 0x2300:
            return 16;
        default:
            return -1;
        }
    case chunk3ds::kNamedObject:
        if (id == chunk3ds::kTriObject)
            return 0;
        if (id == chunk3ds::kLight)
            return 12;
        if (id == chunk3ds::kCamera)
            return 32;
        return -1;
    case chunk3ds::kTriObject:
        if (id == chunk3ds::kFaceArray) {
            if (size < 2)
                return -3;   // no count
            const size_t faces = data[0] | (data[1] << 8);
            return faces == 0 ? -1 : static_cast<long>(2 + faces * 8);   // lib3ds reads no sub-chunks then
        }
        return -1;
    case chunk3ds::kLight:
        return id == chunk3ds::kSpotlight ? 20 : -1;
    case chunk3ds::kMaterial:
        switch (id) {
        case 0xA010: case 0xA020: case 0xA030:                          // colours
        case 0xA040: case 0xA041: case 0xA050: case 0xA052: case 0xA053: case 0xA084:   // percentages
        case 0xA200: case 0xA33E: case 0xA33A: case 0xA340: case 0xA210: case 0xA342:   // maps
        case 0xA230: case 0xA344: case 0xA204: case 0xA348: case 0xA33C: case 0xA346:
        case 0xA33D: case 0xA34A: case 0xA220: case 0xA34C:
            return 0;
        default:
            return -1;
        }
    case chunk3ds::kKeyframer:
        if (id == 0x7001)
            return 14;
        if (id == 0x3000 || (id >= 0xB001 && id <= 0xB007))
            return 0;
        return -1;
    default:
        return -1;
    }
}

struct WalkState {
    const uint8_t* bytes;
    size_t size;
    ChunkVisitor& visitor;
    Chunk3dsError& error;
};

bool Fail(Chunk3dsError& error, size_t offset, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

bool Fail(Chunk3dsError& error, size_t offset, const char* format, ...)
{
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    error.offset = offset;
    error.reason = text;
    return false;
}

// Walks the chunks in [begin, end) of the parent `parentId`.
bool WalkRange(WalkState& state, size_t begin, size_t end, uint16_t parentId, int depth)
{
    size_t at = begin;
    while (at < end) {
        if (depth > 0 && end - at >= 2 && state.visitor.ZeroIdEndsParent() &&
            (state.bytes[at] | state.bytes[at + 1]) == 0)
            return true;
        if (end - at < 6)
            return Fail(state.error, at, "%zu bytes left where a 6-byte chunk header belongs",
                        end - at);
        const uint8_t* head = state.bytes + at;
        Chunk3ds chunk;
        chunk.id = static_cast<uint16_t>(head[0] | (head[1] << 8));
        const uint32_t length = static_cast<uint32_t>(head[2]) | (static_cast<uint32_t>(head[3]) << 8) |
                                (static_cast<uint32_t>(head[4]) << 16) |
                                (static_cast<uint32_t>(head[5]) << 24);
        chunk.offset = at;
        chunk.length = length;
        chunk.depth = depth;
        chunk.parentId = parentId;
        if (length < 6)
            return Fail(state.error, at, "chunk 0x%04X has length %u, shorter than its header",
                        chunk.id, length);
        if (length > end - at)
            return Fail(state.error, at, "chunk 0x%04X of %u bytes runs past its %s (%zu bytes left)",
                        chunk.id, length, depth == 0 ? "file" : "parent", end - at);

        const uint8_t* payload = head + 6;
        const size_t payloadSize = length - 6;
        const long prefix = ContainerPrefix(chunk.id, parentId, depth, payload, payloadSize);
        if (prefix == -2)
            return Fail(state.error, at + 6, "chunk 0x%04X: name not terminated", chunk.id);
        if (prefix == -3)
            return Fail(state.error, at + 6, "chunk 0x%04X: count missing", chunk.id);
        if (prefix >= 0 && static_cast<size_t>(prefix) > payloadSize)
            return Fail(state.error, at + 6,
                        "chunk 0x%04X: %ld bytes of records do not fit its %zu bytes", chunk.id,
                        prefix, payloadSize);
        const size_t ownSize = prefix >= 0 ? static_cast<size_t>(prefix) : payloadSize;

        Chunk3dsError visitError;
        if (!state.visitor.Visit(chunk, ChunkData(payload, ownSize, at + 6), visitError)) {
            state.error = visitError;
            if (state.error.reason.empty())
                state.error.reason = "stopped";
            if (state.error.offset == 0)
                state.error.offset = at;
            return false;
        }
        if (prefix >= 0) {
            if (!WalkRange(state, at + 6 + ownSize, at + length, chunk.id, depth + 1))
                return false;
            state.visitor.Leave(chunk);
        }
        at += length;
    }
    return true;
}

// Reads one string lib3ds copies into a buffer of `buffer` bytes (so at most buffer - 1 before
// the zero), naming the chunk on failure.
bool CheckName(ChunkData& data, const Chunk3ds& chunk, size_t buffer, Chunk3dsError& error)
{
    std::string name;
    const size_t at = data.FileOffset();
    if (!data.ReadString(name, buffer - 1))
        return Fail(error, at, "chunk 0x%04X: name not terminated within %zu bytes", chunk.id,
                    buffer - 1);
    return true;
}

// A key-frame track: flags, two dwords, a key count, then the keys; each key a frame, flags,
// one float per flag bit in the low five, then `valueBytes` (or a name for morph keys).
bool CheckTrack(ChunkData data, const Chunk3ds& chunk, size_t valueBytes, bool morph,
                Chunk3dsError& error, std::vector<int32_t>& frames, uint16_t& trackFlags)
{
    uint16_t flags = 0;
    uint32_t skip = 0, keys = 0;
    if (!data.ReadWord(flags) || !data.ReadDword(skip) || !data.ReadDword(skip) ||
        !data.ReadDword(keys))
        return Fail(error, chunk.offset, "track 0x%04X: header does not fit its %zu bytes",
                    chunk.id, chunk.length);
    trackFlags = flags;
    // lib3ds takes the count as signed: a negative one reads no keys.
    if (static_cast<int32_t>(keys) <= 0)
        return true;
    if (keys > data.Remaining() / 6)
        return Fail(error, chunk.offset, "track 0x%04X: %u keys do not fit its %zu bytes",
                    chunk.id, keys, chunk.length);
    for (uint32_t k = 0; k < keys; ++k) {
        uint32_t frame = 0;
        uint16_t keyFlags = 0;
        const size_t at = data.FileOffset();
        if (!data.ReadDword(frame) || !data.ReadWord(keyFlags))
            return Fail(error, at, "track 0x%04X: key %u of %u runs past the chunk", chunk.id, k,
                        keys);
        frames.push_back(static_cast<int32_t>(frame));
        size_t extra = 0;
        for (int bit = 0; bit < 5; ++bit)
            if (keyFlags & (1u << bit))
                extra += 4;
        if (morph) {
            if (!data.Skip(extra) || !CheckName(data, chunk, 11, error))
                return error.reason.empty()
                           ? Fail(error, at, "track 0x%04X: key %u runs past the chunk", chunk.id, k)
                           : false;
        } else if (!data.Skip(extra + valueBytes)) {
            return Fail(error, at, "track 0x%04X: key %u of %u runs past the chunk", chunk.id, k,
                        keys);
        }
    }
    return true;
}

// The checks on what lib3ds reads by count, index or name, chunk by chunk, and per mesh.
class MeshChecker : public ChunkVisitor {
public:
    bool Visit(const Chunk3ds& chunk, ChunkData data, Chunk3dsError& error) override
    {
        switch (chunk.id) {
        case chunk3ds::kNamedObject:
            return chunk.parentId != chunk3ds::kEditor || CheckName(data, chunk, 64, error);
        case chunk3ds::kTriObject:
            if (chunk.parentId == chunk3ds::kNamedObject) {
                inMesh = true;
                points = 0;
                positions.clear();
                faces.clear();
                smoothing.clear();
            }
            return true;
        case chunk3ds::kPointArray:
        case chunk3ds::kPointFlags:
        case chunk3ds::kTexVerts:
            if (chunk.parentId != chunk3ds::kTriObject)
                return true;
            return CheckCountedPoints(chunk, data, error);
        case chunk3ds::kFaceArray:
            if (chunk.parentId != chunk3ds::kTriObject)
                return true;
            return ReadFaces(chunk, data, error);
        case chunk3ds::kMaterialGroup:
            if (chunk.parentId != chunk3ds::kFaceArray)
                return true;
            return CheckMaterialGroup(chunk, data, error);
        case chunk3ds::kSmoothGroup:
            if (chunk.parentId != chunk3ds::kFaceArray)
                return true;
            if (data.Remaining() / 4 < faceArrayCount)
                return Fail(error, chunk.offset,
                            "smoothing groups: %u faces of 4 bytes do not fit %zu bytes",
                            faceArrayCount, data.Remaining());
            for (uint32_t& group : smoothing)   // a later chunk of them replaces the earlier
                data.ReadDword(group);
            return true;
        case chunk3ds::kBoxMap:
            if (chunk.parentId != chunk3ds::kFaceArray)
                return true;
            for (int i = 0; i < 6; ++i)
                if (!CheckName(data, chunk, 64, error))
                    return false;
            return true;
        case chunk3ds::kMaterialName:
        case chunk3ds::kMapName:
        case 0x1100:    // BIT_MAP
        case 0x4653:    // DL_SPOT_PROJECTOR
        case 0xB011:    // INSTANCE_NAME
            return CheckName(data, chunk, 64, error);
        case chunk3ds::kNodeHeader:
            if (!CheckName(data, chunk, 64, error))
                return false;
            if (data.Remaining() < 6)
                return Fail(error, chunk.offset, "node header: flags and parent missing");
            if (node) {
                uint16_t skip = 0;
                data.ReadWord(skip);
                data.ReadWord(skip);
                data.ReadWord(node->parent);
            }
            return true;
        case chunk3ds::kNodeId:
            if (node) {
                if (!data.ReadWord(node->id))
                    return Fail(error, chunk.offset, "node id missing");
            }
            return true;
        case 0xB00A:    // KFHDR: revision, a name of at most 12, the frame count
            if (!data.Skip(2))
                return Fail(error, chunk.offset, "key-frame header too short");
            return CheckName(data, chunk, 13, error);
        case 0xB020: case 0xB022: case 0xB025:          // position, scale, colour
            return Track(data, chunk, 12, false, error);
        case 0xB021:                                      // rotation: angle and axis
            return Track(data, chunk, 16, false, error);
        case 0xB023: case 0xB024: case 0xB027: case 0xB028:   // fov, roll, hot spot, fall-off
            return Track(data, chunk, 4, false, error);
        case 0xB029:                                      // hide: frames only
            return Track(data, chunk, 0, false, error);
        case 0xB026:                                      // morph: object names
            return Track(data, chunk, 0, true, error);
        case chunk3ds::kColorF:
        case chunk3ds::kLinColorF:
            if (chunk.parentId == 0x1300) {
                // lib3ds keeps a gradient's colours in fixed arrays of three.
                int& seen = chunk.id == chunk3ds::kColorF ? gradientColors : gradientLinColors;
                if (++seen > 3)
                    return Fail(error, chunk.offset, "gradient with more than three colours");
            }
            return true;
        default:
            if (chunk.id >= 0xB001 && chunk.id <= 0xB007 && chunk.parentId == chunk3ds::kKeyframer) {
                // As lib3ds makes them: numbered by their place in the list until a NODE_ID
                // says otherwise, and parented to id 0 until a NODE_HDR says otherwise.
                nodes.push_back(Node{static_cast<uint16_t>(nodeNumber++), 0, chunk.offset});
                node = &nodes.back();
            } else if (chunk.id == 0x1300) {
                gradientColors = gradientLinColors = 0;
            }
            return true;
        }
    }

    bool ZeroIdEndsParent() const override { return true; }

    void Leave(const Chunk3ds& chunk) override
    {
        if (chunk.id == chunk3ds::kTriObject && inMesh && !meshFault.reason.size()) {
            inMesh = false;
            CheckMesh(chunk);
        }
        if (chunk.id >= 0xB001 && chunk.id <= 0xB007) {
            if (meshFault.reason.empty())
                CheckRepeatingTracks();
            node = nullptr;
            tracks.clear();
        }
    }

    // Per-file checks once the walk is done. The first fault found anywhere wins.
    bool Finish(Chunk3dsError& error)
    {
        if (!meshFault.reason.empty()) {
            error = meshFault;
            return false;
        }
        return CheckNodes(error);
    }

private:
    struct Node {
        uint16_t id;
        uint16_t parent;
        size_t offset;
    };

    // A track's keys pile up over every chunk of its kind in the node; the flags are the last's.
    struct TrackKeys {
        std::vector<int32_t> frames;
        uint16_t flags = 0;
    };

    bool Track(ChunkData data, const Chunk3ds& chunk, size_t valueBytes, bool morph,
               Chunk3dsError& error)
    {
        TrackKeys& keys = tracks[chunk.id];
        const size_t before = keys.frames.size();
        if (!CheckTrack(data, chunk, valueBytes, morph, error, keys.frames, keys.flags))
            return false;
        // lib3ds appends morph keys through a pointer it sets only while reading a node's first
        // morph keys: a later morph track with keys in the same node writes through garbage.
        if (morph && before > 0 && keys.frames.size() > before)
            return Fail(error, chunk.offset, "a second morph track with keys in one node");
        return true;
    }

    // lib3ds evaluates a repeating track by wrapping the time into the span of its keys, in
    // floats; two keys on one frame (its insertion keeps both) or frames too large for a float's
    // integers leave the time in no span and it follows a null key. Morph and hide tracks do not
    // wrap.
    void CheckRepeatingTracks()
    {
        for (const auto& [id, keys] : tracks) {
            if (!(keys.flags & 0x0001) || id == 0xB026 || id == 0xB029 || keys.frames.size() < 2)
                continue;
            std::vector<int32_t> frames = keys.frames;
            std::sort(frames.begin(), frames.end());
            const bool repeated = std::adjacent_find(frames.begin(), frames.end()) != frames.end();
            const bool exact = frames.front() > -(1 << 24) && frames.back() < (1 << 24);
            if (repeated || !exact) {
                Fail(meshFault, node ? node->offset : 0,
                     "repeating track 0x%04X with keys on one frame or out of range", id);
                return;
            }
        }
    }

    bool CheckCountedPoints(const Chunk3ds& chunk, ChunkData& data, Chunk3dsError& error)
    {
        uint16_t count = 0;
        if (!data.ReadWord(count))
            return Fail(error, chunk.offset, "chunk 0x%04X: count missing", chunk.id);
        const size_t record = chunk.id == chunk3ds::kPointArray ? 12 : chunk.id == chunk3ds::kTexVerts ? 8 : 2;
        if (data.Remaining() / record < count)
            return Fail(error, chunk.offset,
                        "chunk 0x%04X: %u records of %zu bytes do not fit its %zu bytes", chunk.id,
                        count, record, data.Remaining());
        if (chunk.id == chunk3ds::kPointArray) {
            points = count;
            positions.resize(count);
            for (auto& position : positions)
                for (float& coordinate : position)
                    data.ReadFloat(coordinate);
        }
        return true;
    }

    bool ReadFaces(const Chunk3ds& chunk, ChunkData& data, Chunk3dsError& error)
    {
        uint16_t count = 0;
        if (!data.ReadWord(count))
            return Fail(error, chunk.offset, "face list: count missing");
        if (data.Remaining() / 8 < count)
            return Fail(error, chunk.offset, "face list: %u faces of 8 bytes do not fit %zu bytes",
                        count, data.Remaining());
        faces.assign(static_cast<size_t>(count) * 3, 0);
        smoothing.assign(count, 0);
        facesOffset = data.FileOffset();
        for (size_t f = 0; f < count; ++f) {
            uint16_t flags = 0;
            data.ReadWord(faces[f * 3]);
            data.ReadWord(faces[f * 3 + 1]);
            data.ReadWord(faces[f * 3 + 2]);
            data.ReadWord(flags);
        }
        faceArrayCount = count;
        return true;
    }

    bool CheckMaterialGroup(const Chunk3ds& chunk, ChunkData& data, Chunk3dsError& error)
    {
        if (!CheckName(data, chunk, 64, error))
            return false;
        uint16_t count = 0;
        if (!data.ReadWord(count))
            return Fail(error, chunk.offset, "material group: count missing");
        if (data.Remaining() / 2 < count)
            return Fail(error, chunk.offset,
                        "material group: %u face indices do not fit %zu bytes", count,
                        data.Remaining());
        for (uint16_t i = 0; i < count; ++i) {
            const size_t at = data.FileOffset();
            uint16_t face = 0;
            data.ReadWord(face);
            if (face >= faceArrayCount)
                return Fail(error, at, "material group names face %u of %u", face, faceArrayCount);
        }
        return true;
    }

    // Every face corner names an existing point, and the normal computation can hold what meets
    // at every point.
    void CheckMesh(const Chunk3ds& chunk)
    {
        std::vector<uint32_t> corners(points, 0);
        for (size_t i = 0; i < faces.size(); ++i) {
            const uint16_t point = faces[i];
            const size_t at = facesOffset + (i / 3) * 8 + (i % 3) * 2;
            if (point >= points) {
                Fail(meshFault, at, "face %zu names point %u of %u", i / 3, point, points);
                return;
            }
            ++corners[point];
        }
        CheckNormals(chunk, corners);
    }

    using Vector3 = std::array<float, 3>;

    // lib3ds's own arithmetic, step by step in floats as it does it, so that the normals it
    // compares are the ones compared here.
    static float Dot(const Vector3& a, const Vector3& b)
    {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    }

    static bool SameNormal(const Vector3& a, const Vector3& b)
    {
        return std::fabs(static_cast<double>(Dot(a, b)) - 1.0) < 1e-5;
    }

    // A face's normal as lib3ds computes it when it reads the mesh: (c - b) x (a - b), made unit
    // length, or an axis when it is shorter than 1e-8.
    static Vector3 FaceNormal(const Vector3& a, const Vector3& b, const Vector3& c)
    {
        const Vector3 p{c[0] - b[0], c[1] - b[1], c[2] - b[2]};
        const Vector3 q{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
        Vector3 n{p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
        const float length = static_cast<float>(std::sqrt(static_cast<double>(Dot(n, n))));
        if (std::fabs(length) < 1e-8) {
            if (n[0] >= n[1] && n[0] >= n[2])
                return {1.0f, 0.0f, 0.0f};
            if (n[1] >= n[2])
                return {0.0f, 1.0f, 0.0f};
            return {0.0f, 0.0f, 1.0f};
        }
        const float scale = 1.0f / length;
        return {n[0] * scale, n[1] * scale, n[2] * scale};
    }

    // For each face corner, lib3ds walks the faces around the corner's point (in the reverse of
    // file order) and keeps, in an array of kMaxNormalsPerPoint, each normal of a face sharing a
    // smoothing group with the corner's face that matches none kept so far (a dot product within
    // 1e-5 of 1). A corner of a face in no group keeps nothing. One more normal than the array
    // holds is written past it, so such a mesh is refused; any other is left to lib3ds.
    void CheckNormals(const Chunk3ds& chunk, const std::vector<uint32_t>& corners)
    {
        // A point with no more corners than the array holds cannot fill it.
        if (std::none_of(corners.begin(), corners.end(),
                         [](uint32_t count) { return count > kMaxNormalsPerPoint; }))
            return;
        std::vector<std::vector<uint32_t>> around(points);   // faces at each crowded point
        const size_t faceCount = faces.size() / 3;
        std::vector<Vector3> normals(faceCount);
        for (size_t f = 0; f < faceCount; ++f) {
            normals[f] = FaceNormal(positions[faces[f * 3]], positions[faces[f * 3 + 1]],
                                    positions[faces[f * 3 + 2]]);
            for (int j = 0; j < 3; ++j)
                if (corners[faces[f * 3 + j]] > kMaxNormalsPerPoint)
                    around[faces[f * 3 + j]].push_back(static_cast<uint32_t>(f));
        }
        for (uint32_t point = 0; point < points; ++point) {
            std::vector<uint32_t>& list = around[point];
            if (list.empty())
                continue;
            std::reverse(list.begin(), list.end());   // lib3ds prepends each face as it goes
            if (KeptAtMost(list, normals) <= kMaxNormalsPerPoint)
                continue;
            std::vector<uint32_t> groups;
            for (uint32_t f : list)
                if (smoothing[f] != 0)
                    groups.push_back(smoothing[f]);
            std::sort(groups.begin(), groups.end());
            groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
            for (uint32_t group : groups) {
                if (Overflows(list, normals, group)) {
                    Fail(meshFault, chunk.offset,
                         "point %u: more than %d distinct normals of one smoothing group meet there",
                         point, kMaxNormalsPerPoint);
                    return;
                }
            }
        }
    }

    // A bound on what lib3ds keeps for any corner at the point: a normal it keeps twice would
    // have matched itself, unless it matches nothing (not a number), so the distinct normals
    // that match themselves plus every one that does not, of the faces in some group.
    int KeptAtMost(const std::vector<uint32_t>& list, const std::vector<Vector3>& normals) const
    {
        std::vector<Vector3> distinct;
        int unmatched = 0;
        for (uint32_t f : list) {
            if (smoothing[f] == 0)
                continue;
            if (SameNormal(normals[f], normals[f]))
                distinct.push_back(normals[f]);
            else
                ++unmatched;
        }
        const auto bits = [](const Vector3& v) {
            std::array<uint32_t, 3> raw;
            std::memcpy(raw.data(), v.data(), sizeof raw);
            return raw;
        };
        std::sort(distinct.begin(), distinct.end(),
                  [&bits](const Vector3& a, const Vector3& b) { return bits(a) < bits(b); });
        const auto last = std::unique(distinct.begin(), distinct.end(),
                                      [&bits](const Vector3& a, const Vector3& b) { return bits(a) == bits(b); });
        const size_t count = static_cast<size_t>(last - distinct.begin()) + static_cast<size_t>(unmatched);
        return static_cast<int>(std::min<size_t>(count, kMaxNormalsPerPoint + 1));
    }

    // lib3ds's walk for a corner of a face in `group`: true when it would keep one normal more
    // than its array holds.
    bool Overflows(const std::vector<uint32_t>& list, const std::vector<Vector3>& normals,
                   uint32_t group) const
    {
        std::array<Vector3, kMaxNormalsPerPoint> kept;
        int count = 0;
        for (uint32_t f : list) {
            bool found = false;
            for (int l = 0; l < count && !found; ++l)
                found = SameNormal(kept[l], normals[f]);
            if (found || (group & smoothing[f]) == 0)
                continue;
            if (count == kMaxNormalsPerPoint)
                return true;
            kept[count++] = normals[f];
        }
        return false;
    }

    // No node may be its own ancestor through the ids its parent links name: lib3ds's insertion
    // moves a node under every node holding its parent's id and recurses without end on a loop.
    // Ids may repeat (files that never number their nodes give them all one id).
    bool CheckNodes(Chunk3dsError& error)
    {
        std::map<uint16_t, std::vector<uint16_t>> parentsOf;
        for (const Node& n : nodes)
            if (n.parent != 0xFFFF)
                parentsOf[n.id].push_back(n.parent);
        std::map<uint16_t, int> state;   // 1 on the current path, 2 done
        for (const Node& n : nodes) {
            if (!Acyclic(n.id, parentsOf, state))
                return Fail(error, n.offset, "node %u is its own ancestor", n.id);
        }
        return true;
    }

    static bool Acyclic(uint16_t id, const std::map<uint16_t, std::vector<uint16_t>>& parentsOf,
                        std::map<uint16_t, int>& state)
    {
        // Iterative depth-first search: a long parent chain must not exhaust the stack.
        std::vector<std::pair<uint16_t, size_t>> path;
        if (state[id] == 2)
            return true;
        state[id] = 1;
        path.emplace_back(id, 0);
        while (!path.empty()) {
            auto& [current, next] = path.back();
            const auto found = parentsOf.find(current);
            if (found == parentsOf.end() || next >= found->second.size()) {
                state[current] = 2;
                path.pop_back();
                continue;
            }
            const uint16_t parent = found->second[next++];
            int& mark = state[parent];
            if (mark == 1)
                return false;
            if (mark == 0) {
                mark = 1;
                path.emplace_back(parent, 0);
            }
        }
        return true;
    }

    bool inMesh = false;
    uint16_t points = 0;
    std::vector<Vector3> positions;     // the last point list of the mesh
    std::vector<uint16_t> faces;        // the last face list of the mesh, three points a face
    std::vector<uint32_t> smoothing;    // its faces' smoothing groups; 0 without a chunk of them
    size_t facesOffset = 0;
    uint16_t faceArrayCount = 0;        // faces of the list whose sub-chunks are being walked
    int gradientColors = 0;
    int gradientLinColors = 0;
    std::vector<Node> nodes;
    Node* node = nullptr;               // the node whose chunks are being walked
    int nodeNumber = 0;
    std::map<uint16_t, TrackKeys> tracks;   // the node's tracks so far
    Chunk3dsError meshFault;
};

} // namespace

ChunkData::ChunkData(const uint8_t* bytes_, size_t size_, size_t fileOffset)
    : bytes(bytes_), size(size_), pos(0), base(fileOffset), failed(false)
{
}

bool ChunkData::ReadByte(uint8_t& value)
{
    if (size - pos < 1)
        return failed = true, false;
    value = bytes[pos++];
    return true;
}

bool ChunkData::ReadWord(uint16_t& value)
{
    if (size - pos < 2)
        return failed = true, false;
    value = static_cast<uint16_t>(bytes[pos] | (bytes[pos + 1] << 8));
    pos += 2;
    return true;
}

bool ChunkData::ReadDword(uint32_t& value)
{
    if (size - pos < 4)
        return failed = true, false;
    value = static_cast<uint32_t>(bytes[pos]) | (static_cast<uint32_t>(bytes[pos + 1]) << 8) |
            (static_cast<uint32_t>(bytes[pos + 2]) << 16) | (static_cast<uint32_t>(bytes[pos + 3]) << 24);
    pos += 4;
    return true;
}

bool ChunkData::ReadFloat(float& value)
{
    uint32_t raw = 0;
    if (!ReadDword(raw))
        return false;
    std::memcpy(&value, &raw, sizeof value);
    return true;
}

bool ChunkData::ReadString(std::string& value, size_t maxLength)
{
    const size_t limit = std::min(size - pos, maxLength + 1);
    const void* zero = std::memchr(bytes + pos, 0, limit);
    if (!zero)
        return failed = true, false;
    const size_t length = static_cast<const uint8_t*>(zero) - (bytes + pos);
    value.assign(reinterpret_cast<const char*>(bytes + pos), length);
    pos += length + 1;
    return true;
}

bool ChunkData::Skip(size_t count)
{
    if (size - pos < count)
        return failed = true, false;
    pos += count;
    return true;
}

bool WalkChunks3ds(const uint8_t* bytes, size_t size, ChunkVisitor& visitor, Chunk3dsError& error)
{
    if (size == 0)
        return Fail(error, 0, "empty file");
    if (size >= 2) {
        // lib3ds reads the first chunk only and refuses anything but these.
        const uint16_t first = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
        if (first != chunk3ds::kMain && first != 0x3DAA && first != 0xC23D && first != chunk3ds::kEditor)
            return Fail(error, 0, "first chunk 0x%04X is not a 3DS file's", first);
    }
    WalkState state{bytes, size, visitor, error};
    return WalkRange(state, 0, size, 0, 0);
}

bool CheckMesh3ds(const uint8_t* bytes, size_t size, Chunk3dsError& error)
{
    // lib3ds reads the first top-level chunk and stops: what follows it is never read.
    if (size >= 6) {
        const uint32_t first = static_cast<uint32_t>(bytes[2]) | (static_cast<uint32_t>(bytes[3]) << 8) |
                               (static_cast<uint32_t>(bytes[4]) << 16) | (static_cast<uint32_t>(bytes[5]) << 24);
        if (first >= 6 && first < size)
            size = first;
    }
    MeshChecker checker;
    if (!WalkChunks3ds(bytes, size, checker, error))
        return false;
    return checker.Finish(error);
}

bool ReadFile3ds(const char* path, std::vector<uint8_t>& bytes, Chunk3dsError& error)
{
    bytes.clear();
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return Fail(error, 0, "cannot be opened");
    uint8_t buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return Fail(error, bytes.size(), "read error");
    return true;
}
