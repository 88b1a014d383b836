// ChunkReader: decodes the 3DS chunks a ChunkPrinter has callbacks for, on WalkChunks3ds.
// Used by skyvane-3ds-dump and fuzz_dump3ds.
#include "debug/ChunkReader.h"

#include <string>
#include <vector>

#include "app/Log.h"
#include "debug/ChunkPrinter.h"

namespace {

// Chunk ids the printer has callbacks for, beyond the ones the walker names.
namespace id {
// Turns a 3DS image into calls on a ChunkPrinter. A walker finds the chunks and hands each body to
// a visitor, which lists the chunk if an outline is wanted, decodes the chunk's own leading data
// into a callback, and then treats the bytes left in a container as further chunks. That last step
// runs a second visitor over the leftover range, so nesting becomes recursion with a limit.
// Offsets are relative to the range being walked, and each visitor knows where its range starts in
// the file. A failure stops the walk and is passed outwards one range at a time.
constexpr uint16_t kViewDefault = 0x3000;   // DEFAULT_VIEW: one view chunk inside
constexpr uint16_t kViewTop = 0x3010;       // VIEW_TOP .. VIEW_BACK: point and width
constexpr uint16_t kViewBack = 0x3060;
constexpr uint16_t kViewUser = 0x3070;      // point, width, three angles
constexpr uint16_t kViewCamera = 0x3080;    // a camera name
constexpr uint16_t kLayout = 0x7001;        // VIEWPORT_LAYOUT: seven words, then sizes and views
constexpr uint16_t kViewData = 0x7011;      // VIEWPORT_DATA
constexpr uint16_t kViewData3 = 0x7012;     // VIEWPORT_DATA_3
constexpr uint16_t kViewSize = 0x7020;      // VIEWPORT_SIZE
constexpr uint16_t kFrameRange = 0xB008;    // KFSEG
constexpr uint16_t kPosTrack = 0xB020;
constexpr uint16_t kRotTrack = 0xB021;
constexpr uint16_t kScaleTrack = 0xB022;
}  // namespace id

// Containers whose sub-chunks follow their own data; when the walker hands their body whole, the
// reader walks the rest itself.
bool IsContainer(uint16_t chunk)
{
    // For an id accepted here, Decode must first consume all of the chunk's own data, because
    // whatever is left is parsed as chunk headers. For any other id the leftover bytes are
    // ignored.
    switch (chunk) {
    case chunk3ds::kMain:
    case chunk3ds::kEditor:
    case chunk3ds::kNamedObject:
    case chunk3ds::kTriObject:
    case chunk3ds::kFaceArray:
    case chunk3ds::kLight:
    case chunk3ds::kCamera:
    case chunk3ds::kMaterial:
    case chunk3ds::kKeyframer:
    case id::kViewDefault:
    case id::kLayout:
        return true;
    // Material maps (texture, opacity, bump, reflection and their masks) hold their name and settings.
    case 0xA200: case 0xA204: case 0xA210: case 0xA220: case 0xA230: case 0xA33A: case 0xA33C:
    case 0xA33D: case 0xA33E: case 0xA340: case 0xA342: case 0xA344: case 0xA346: case 0xA348:
    case 0xA34A: case 0xA34C:
        return true;
    default:
        // Both ends count, so 0xB008, the frame range, stays plain data and its two dwords are not
        // taken for a chunk header.
        return chunk >= 0xB001 && chunk <= 0xB007;  // key-frame node tags
    }
}

// Handles one contiguous range of the image. The image, the printer and the outline are borrowed
// and must outlive the visitor; nested ranges get their own visitor but share all three.
class PrinterVisitor : public ChunkVisitor {
public:
    PrinterVisitor(const uint8_t* file, size_t start, int depthBase, int nesting, ChunkPrinter& target, FILE* out)
        : bytes(file), base(start), depthOffset(depthBase), level(nesting), printer(target), outline(out)
    {
    }

    // Runs in three steps whose order matters: outline, own data, leftover sub-chunks. Returning
    // false ends the walk with the error filled in.
    bool Visit(const Chunk3ds& chunk, ChunkData data, Chunk3dsError& error) override
    {
        // The line is written before decoding, so a chunk that turns out to be cut short still
        // shows in the outline. The empty string padded to a width gives the indent: depth 1 in a
        // range with offset 2 prints six spaces.
        if (outline)
            std::fprintf(outline, "%*s[%04X] at %zu, %zu bytes\n", 2 * (chunk.depth + depthOffset), "", chunk.id,
                         base + chunk.offset, chunk.length);
        // Decode takes the data by reference and moves its read position, which is how the
        // container step below knows where the sub-chunks start.
        if (!Decode(chunk, data)) {
            error.offset = data.FileOffset();
            error.reason = Name(chunk.id) + " chunk ends inside its data";
            return false;
        }
        if (IsContainer(chunk.id) && data.Remaining() > 0)
            return WalkInside(chunk, data, error);
        return true;
    }

private:
    static std::string Name(uint16_t chunk)
    {
        char text[16];
        std::snprintf(text, sizeof text, "0x%04X", chunk);
        return text;
    }

    // Reads twelve bytes as x, y, z. When the data runs out, the vector is left as it was.
    static bool ReadVector(ChunkData& data, btVector3& v)
    {
        float x = 0, y = 0, z = 0;
        if (!data.ReadFloat(x) || !data.ReadFloat(y) || !data.ReadFloat(z))
            return false;
        v.setValue(x, y, z);
        return true;
    }

    static bool ReadSigned(ChunkData& data, int& value)
    {
        uint16_t word = 0;
        if (!data.ReadWord(word))
            return false;
        // The cast through a 16-bit signed type restores the sign: 0xFFFF becomes -1, not 65535.
        value = static_cast<int16_t>(word);
        return true;
    }

    // A fixed-size name field: up to `size` bytes (fewer when the chunk ends), cut at its first zero.
    static std::string ReadField(ChunkData& data, size_t size)
    {
        std::string name;
        bool ended = false;
        uint8_t c = 0;
        // Reading goes on after the terminating zero so that the whole field is consumed. With
        // size 11, the bytes "Top", a zero and seven more give "Top" and leave the position just
        // after the field. A field cut short by the chunk's end is accepted, not reported.
        for (size_t i = 0; i < size && data.Remaining() > 0 && data.ReadByte(c); ++i) {
            if (c == 0)
                ended = true;
            if (!ended)
                name += static_cast<char>(c);
        }
        return name;
    }

    // The sub-chunks after a container's own data, when the walker did not open it.
    bool WalkInside(const Chunk3ds& chunk, ChunkData& data, Chunk3dsError& error)
    {
        const size_t start = data.FileOffset();  // relative to this visitor's range
        // Each nested range adds a level of recursion, so this bounds stack use on deeply nested
        // input. The outermost visitor is level 0, so 32 ranges can be opened inside one another
        // and the next is refused.
        if (level >= kMaxChunkNesting) {
            error.offset = start;
            error.reason = "chunks nested more than " + std::to_string(kMaxChunkNesting) + " deep";
            return false;
        }
        // The walker counts depth from 0 again in the new range, hence the added offset. For a
        // container at depth 2 with offset 0, the inner offset is 3 and its first sub-chunks are
        // indented as depth 3.
        PrinterVisitor inner(bytes, base + start, depthOffset + chunk.depth + 1, level + 1, printer, outline);
        Chunk3dsError innerError;
        if (!WalkChunks3ds(bytes + base + start, data.Remaining(), inner, innerError)) {
            // The inner offset counts from the start of the inner range, so adding that start
            // makes it relative to this one. If the inner range starts at 100 and fails at 20,
            // this level reports 120; the outermost range starts at 0, so the final figure is a
            // file offset.
            error.offset = start + innerError.offset;
            error.reason = innerError.reason;
            return false;
        }
        return true;
    }

    // Keys of a track: flags, two unused dwords, a key count, then per key its frame, its spline
    // flags, one float per flag bit set (tension, continuity, bias, ease to, ease from) and the value.
    bool Track(uint16_t kind, ChunkData& data)
    {
        uint16_t flags = 0;
        uint32_t unused = 0, keys = 0;
        if (!data.ReadWord(flags) || !data.ReadDword(unused) || !data.ReadDword(unused) || !data.ReadDword(keys))
            return false;
        // The key count comes from the file and nothing is allocated from it. A count too large
        // for the data ends at the first failed read, after the complete keys were already
        // delivered.
        for (uint32_t k = 0; k < keys; ++k) {
            uint32_t frame = 0;
            uint16_t keyFlags = 0;
            if (!data.ReadDword(frame) || !data.ReadWord(keyFlags))
                return false;
            // The optional floats are read only to step past them. Flags 0x05 mean two floats,
            // bits 0 and 2, so eight bytes are skipped before the value; higher bits add no data
            // but still reach the callback.
            for (int bit = 0; bit < 5; ++bit) {
                float spline = 0;
                if ((keyFlags & (1 << bit)) && !data.ReadFloat(spline))
                    return false;
            }
            // Only rotation keys carry an angle ahead of the vector. It has to be consumed to
            // reach the axis, which is all RotationKey takes.
            float angle = 0;
            if (kind == id::kRotTrack && !data.ReadFloat(angle))
                return false;
            btVector3 v;
            if (!ReadVector(data, v))
                return false;
            const int f = static_cast<int32_t>(frame);
            if (kind == id::kPosTrack)
                printer.PositionKey(f, keyFlags, v.x(), v.y(), v.z());
            else if (kind == id::kRotTrack)
                printer.RotationKey(f, keyFlags, v.x(), v.y(), v.z());
            else
                printer.ScalingKey(f, keyFlags, v.x(), v.y(), v.z());
        }
        return true;
    }

    // Decodes the chunk's own values into its callback. False when the data ends too soon.
    bool Decode(const Chunk3ds& chunk, ChunkData& data)
    {
        // Callback results are ignored, so a collector that rejects a face does not stop the walk.
        // Array chunks deliver items as they are read, so those before a cut have already been
        // reported when this returns false.
        switch (chunk.id) {
        case chunk3ds::kMasterScale: {
            float scale = 0;
            if (!data.ReadFloat(scale))
                return false;
            printer.MasterScale(scale);
            return true;
        }
        case chunk3ds::kNamedObject: {
            std::string name;
            if (!data.ReadString(name))
                return false;
            // ObjectBegin must come first: the collector opens its object there, and the mesh
            // chunks that follow inside this container are stored in it.
            printer.ObjectBegin();
            printer.ObjectName(name.c_str());
            return true;
        }
        case chunk3ds::kPointArray: {
            uint16_t count = 0;
            if (!data.ReadWord(count))
                return false;
            for (unsigned i = 0; i < count; ++i) {
                btVector3 v;
                if (!ReadVector(data, v))
                    return false;
                printer.Vertex(v.x(), v.y(), v.z());
            }
            return true;
        }
        case chunk3ds::kFaceArray: {
            uint16_t count = 0;
            if (!data.ReadWord(count))
                return false;
            for (unsigned i = 0; i < count; ++i) {
                uint16_t a = 0, b = 0, c = 0, flags = 0;
                if (!data.ReadWord(a) || !data.ReadWord(b) || !data.ReadWord(c) || !data.ReadWord(flags))
                    return false;
                // Indices are passed on unchecked against the vertex count; ChunkMeshCollector
                // does that check itself. Bytes after the last face are walked as sub-chunks.
                printer.Face(a, b, c, flags);
            }
            return true;
        }
        case chunk3ds::kMaterialGroup: {
            std::string name;
            uint16_t count = 0;
            if (!data.ReadString(name) || !data.ReadWord(count))
                return false;
            // Only the name and the count are reported. What follows the count stays unread, and
            // since this chunk is not a container it is not walked either.
            printer.MaterialGroup(name.c_str(), count);
            return true;
        }
        case chunk3ds::kTexVerts: {
            uint16_t count = 0;
            if (!data.ReadWord(count))
                return false;
            for (unsigned i = 0; i < count; ++i) {
                float u = 0, v = 0;
                if (!data.ReadFloat(u) || !data.ReadFloat(v))
                    return false;
                printer.TexCoord(u, v);
            }
            return true;
        }
        case chunk3ds::kMeshMatrix: {
            btVector3 rows[3], translation;
            for (btVector3& row : rows)
                if (!ReadVector(data, row))
                    return false;
            if (!ReadVector(data, translation))
                return false;
            // Twelve floats are read in file order: the first nine fill the matrix row by row and
            // the last three are the translation.
            printer.MeshMatrix(btMatrix3x3(rows[0].x(), rows[0].y(), rows[0].z(), rows[1].x(), rows[1].y(),
                                           rows[1].z(), rows[2].x(), rows[2].y(), rows[2].z()),
                               translation);
            return true;
        }
        case chunk3ds::kLight: {
            btVector3 p;
            if (!ReadVector(data, p))
                return false;
            printer.Light(p.x(), p.y(), p.z());
            return true;
        }
        case chunk3ds::kSpotlight: {
            btVector3 t;
            float hotSpot = 0, fallOff = 0;
            if (!ReadVector(data, t) || !data.ReadFloat(hotSpot) || !data.ReadFloat(fallOff))
                return false;
            printer.Spotlight(t.x(), t.y(), t.z(), hotSpot, fallOff);
            return true;
        }
        case chunk3ds::kCamera: {
            btVector3 position, target;
            float bank = 0, lens = 0;
            if (!ReadVector(data, position) || !ReadVector(data, target) || !data.ReadFloat(bank) ||
                !data.ReadFloat(lens))
                return false;
            printer.Camera(position, target, bank, lens);
            return true;
        }
        case chunk3ds::kMaterialName:
        case chunk3ds::kMapName: {
            std::string name;
            if (!data.ReadString(name))
                return false;
            if (chunk.id == chunk3ds::kMaterialName)
                printer.MaterialName(name.c_str());
            else
                printer.TextureFileName(name.c_str());
            return true;
        }
        case id::kFrameRange: {
            uint32_t start = 0, end = 0;
            if (!data.ReadDword(start) || !data.ReadDword(end))
                return false;
            printer.FrameRange(static_cast<int32_t>(start), static_cast<int32_t>(end));
            return true;
        }
        case chunk3ds::kNodeHeader: {
            std::string name;
            uint16_t first = 0, second = 0, third = 0;
            if (!data.ReadString(name) || !data.ReadWord(first) || !data.ReadWord(second) || !data.ReadWord(third))
                return false;
            // The three words stay unsigned, so 0xFFFF arrives as 65535 and not as -1.
            printer.TrackObjectName(name.c_str(), first, second, third);
            return true;
        }
        case id::kPosTrack:
        case id::kRotTrack:
        case id::kScaleTrack:
            return Track(chunk.id, data);
        case chunk3ds::kNodeId: {
            uint16_t node = 0;
            if (!data.ReadWord(node))
                return false;
            printer.NodeId(node);
            return true;
        }
        case id::kLayout: {
            int values[7];
            for (int& v : values)
                if (!ReadSigned(data, v))
                    return false;
            // The loop above sign-extended all seven words. Going back through 16 bits undoes that
            // for the first: 0xFFFE was read as -2 and becomes 65534.
            values[0] = static_cast<uint16_t>(values[0]);  // the style is unsigned
            printer.ViewportLayout(values);
            return true;
        }
        case id::kViewSize: {
            int v[4];
            for (int& value : v)
                if (!ReadSigned(data, value))
                    return false;
            printer.ViewportSize(v[0], v[1], v[2], v[3]);
            return true;
        }
        case id::kViewData:
        case id::kViewData3: {
            uint16_t flags = 0, lockout = 0, view = 0;
            int x = 0, y = 0, w = 0, h = 0;
            float zoom = 0, horizontal = 0, vertical = 0;
            btVector3 origin;
            if (!data.ReadWord(flags) || !data.ReadWord(lockout) || !ReadSigned(data, x) || !ReadSigned(data, y) ||
                !ReadSigned(data, w) || !ReadSigned(data, h) || !data.ReadWord(view) || !data.ReadFloat(zoom) ||
                !ReadVector(data, origin) || !data.ReadFloat(horizontal) || !data.ReadFloat(vertical))
                return false;
            // The fixed part before this takes 38 bytes and must be complete, but the name may be
            // shorter than its 11 bytes or absent, which gives an empty string.
            const std::string camera = ReadField(data, 11);
            printer.ViewData(flags, lockout, x, y, w, h, view, zoom, origin, horizontal, vertical, camera.c_str());
            return true;
        }
        case id::kViewUser: {
            btVector3 point;
            float width = 0, horizontal = 0, vertical = 0, bank = 0;
            if (!ReadVector(data, point) || !data.ReadFloat(width) || !data.ReadFloat(horizontal) ||
                !data.ReadFloat(vertical) || !data.ReadFloat(bank))
                return false;
            printer.ViewPoint(point, width, horizontal, vertical, bank);
            return true;
        }
        case id::kViewCamera: {
            const std::string camera = ReadField(data, 64);
            printer.DefaultCameraName(camera.c_str());
            return true;
        }
        default:
            // Accepts 0x3010, 0x3020 and so on up to 0x3060; 0x3015 fails the low-digit test. Ids
            // with no callback also land here and succeed without reading anything, so unknown
            // chunks do not stop the walk.
            if (chunk.id >= id::kViewTop && chunk.id <= id::kViewBack && (chunk.id & 0xF) == 0) {
                btVector3 point;
                float width = 0;
                if (!ReadVector(data, point) || !data.ReadFloat(width))
                    return false;
                printer.ViewPoint(point, width, 0, 0, 0);
            }
            return true;
        }
    }

    const uint8_t* bytes;  // the whole image; not owned
    // Added to a chunk's offset for the outline, and to the image pointer to reach a nested range.
    size_t base;           // file offset of the range this visitor walks
    int depthOffset;       // depth of that range's chunks in the file
    int level;             // how many ranges deep the reader walks itself
    ChunkPrinter& printer;
    FILE* outline;
};

}  // namespace

bool ReadChunks3ds(const uint8_t* bytes, size_t size, ChunkPrinter& printer, Chunk3dsError& error, FILE* outline)
{
    PrinterVisitor visitor(bytes, 0, 0, 0, printer, outline);
    error = Chunk3dsError();
    if (!WalkChunks3ds(bytes, size, visitor, error))
        return false;
    // Sent only after a complete walk. ChunkMeshCollector closes its last object here, so after a
    // failure that object's normals have not been made unit length.
    printer.EndOfFile();
    return true;
}

bool ReadChunkFile3ds(const char* path, ChunkPrinter& printer, FILE* outline)
{
    std::vector<uint8_t> bytes;
    Chunk3dsError error;
    // The walk runs only if the file was read, so the one error record describes whichever step
    // failed.
    if (!ReadFile3ds(path, bytes, error) || !ReadChunks3ds(bytes.data(), bytes.size(), printer, error, outline)) {
        Log("ReadChunkFile3ds: %s: offset %zu: %s\n", path, error.offset, error.reason.c_str());
        return false;
    }
    return true;
}
