// ChunkPrinter and ChunkMeshCollector: the 3DS chunk listener that prints labelled values, and the
// one that gathers mesh objects. Driven by ReadChunks3ds (the dump tool); held unused by the game.
#include "debug/ChunkPrinter.h"

#include "app/Log.h"

// Receives the values of a 3DS file one callback at a time and either prints them or builds meshes
// from them. ChunkPrinter writes labelled text to its stream and returns true from its callbacks.
// ChunkMeshCollector overrides some of these to fill `objects` instead, and the callbacks it
// leaves alone still print. Its mesh data must follow an ObjectBegin, with points ahead of the
// faces that use them. Normals are summed while faces arrive and get unit length only when the
// next ObjectBegin or EndOfFile closes the object.
ChunkPrinter::ChunkPrinter(FILE* output) : out(output) {}

// The stream passed to the constructor is not closed here; that stays with whoever opened it.
ChunkPrinter::~ChunkPrinter() = default;

// Floats print as a stream prints them by default: six significant digits, shortest form.
bool ChunkPrinter::Vertex(float x, float y, float z)
{
    // With %g, 0.5 prints as 0.5 and 1234567 as 1.23457e+06, so large coordinates lose digits in
    // the dump.
    std::fprintf(out, "X: %g Y: %g Z:%g\n", x, y, z);
    return true;
}

// Flags print in decimal, so a bit mask of 0x10 appears as 16.
bool ChunkPrinter::Face(int a, int b, int c, int flags)
{
    std::fprintf(out, "A: %d B: %d C:%d Flags: %d\n", a, b, c, flags);
    return true;
}

bool ChunkPrinter::Camera(const btVector3& position, const btVector3& target, float bank, float lens)
{
    std::fprintf(out, "Position: X:%gY: %gZ: %g\n", position.x(), position.y(), position.z());
    std::fprintf(out, "Target: X:%gY: %gZ: %g\n", target.x(), target.y(), target.z());
    std::fprintf(out, "Bank: %g\nLens: %g\n", bank, lens);
    return true;
}

// The name goes straight to %s, so it must be a non-null, zero-terminated string; the other name
// callbacks need the same.
bool ChunkPrinter::MaterialGroup(const char* name, int faceCount)
{
    std::fprintf(out, "Name: %s\nFace Number: %d\n", name, faceCount);
    return true;
}

bool ChunkPrinter::TexCoord(float u, float v)
{
    std::fprintf(out, "U: %g V: %g\n", u, v);
    return true;
}

bool ChunkPrinter::MeshMatrix(const btMatrix3x3& matrix, const btVector3& translation)
{
    std::fprintf(out, "Transformation Matrix:\n");
    // Indexing a btMatrix3x3 yields a row, so each printed line is one matrix row.
    for (int row = 0; row < 3; ++row)
        std::fprintf(out, "%g %g %g \n", matrix[row].x(), matrix[row].y(), matrix[row].z());
    std::fprintf(out, "Translation Matrix:\n%g %g %g \n", translation.x(), translation.y(), translation.z());
    return true;
}

bool ChunkPrinter::Light(float x, float y, float z)
{
    std::fprintf(out, "X: %g Y: %g Z: %g\n", x, y, z);
    return true;
}

bool ChunkPrinter::Spotlight(float x, float y, float z, float hotSpot, float fallOff)
{
    std::fprintf(out, "X: %g Y: %g Z: <%g\nHotSpot: %g\nFallOff: %g\n", x, y, z, hotSpot, fallOff);
    return true;
}

bool ChunkPrinter::MaterialName(const char* name)
{
    std::fprintf(out, "Material Name: %s\n", name);
    return true;
}

bool ChunkPrinter::TextureFileName(const char* name)
{
    std::fprintf(out, "Texture FileName: %s\n", name);
    return true;
}

bool ChunkPrinter::FrameRange(int start, int end)
{
    std::fprintf(out, "Start: %d End: %d\n", start, end);
    return true;
}

bool ChunkPrinter::TrackObjectName(const char* name, int key1, int key2, int key3)
{
    std::fprintf(out, "Track Object Name: %s\nFirst Key: %d\nSecond Key: %d\nThird Key: %d\n", name, key1, key2,
                 key3);
    return true;
}

namespace {
// Shared by the three key callbacks, which differ only in `kind`. A position key at frame 10 with
// flags 0 and values 1, 2, 3 ends in "Position - X: 1 Y: 2 Z: 3".
void PrintKey(FILE* out, const char* kind, int frame, int flags, float x, float y, float z)
{
    std::fprintf(out, "Frame Number: %d\nFlags: %d\n%s - X: %g Y: %g Z: %g\n", frame, flags, kind, x, y, z);
}
}  // namespace

bool ChunkPrinter::PositionKey(int frame, int flags, float x, float y, float z)
{
    PrintKey(out, "Position", frame, flags, x, y, z);
    return true;
}

bool ChunkPrinter::RotationKey(int frame, int flags, float x, float y, float z)
{
    PrintKey(out, "Rotation", frame, flags, x, y, z);
    return true;
}

bool ChunkPrinter::ScalingKey(int frame, int flags, float x, float y, float z)
{
    PrintKey(out, "Scaling", frame, flags, x, y, z);
    return true;
}

bool ChunkPrinter::NodeId(int id)
{
    std::fprintf(out, "Object Number: %d\n", id);
    return true;
}

bool ChunkPrinter::ObjectName(const char* name)
{
    std::fprintf(out, "Object Name: %s\n", name);
    return true;
}

// Prints nothing, but gives ChunkMeshCollector a place to open a new object.
bool ChunkPrinter::ObjectBegin()
{
    return true;
}

bool ChunkPrinter::MasterScale(float scale)
{
    std::fprintf(out, "One Unit is: %g\n", scale);
    return true;
}

// The 7 in the parameter is not enforced by the language, since the array arrives as a pointer;
// the caller must supply seven readable ints.
bool ChunkPrinter::ViewportLayout(const int values[7])
{
    // Labels pair with `values` by index, so both must keep the same order.
    static const char* const labels[7] = {"Style: ",   "Active: ",     "Unknow1: ",  "Swap: ",
                                          "Unknow2: ", "Swap Prior: ", "Swap View: "};
    for (int i = 0; i < 7; ++i)
        std::fprintf(out, "%s%d\n", labels[i], values[i]);
    return true;
}

bool ChunkPrinter::ViewportSize(int x, int y, int width, int height)
{
    std::fprintf(out, "Position X: %d\nPosition Y: %d\nWidth: %d\nHeight: %d\n", x, y, width, height);
    return true;
}

bool ChunkPrinter::ViewData(int flags, int axisLockout, int windowX, int windowY, int windowWidth, int windowHeight,
                            int windowView, float zoom, const btVector3& origin, float horizontalAngle,
                            float verticalAngle, const char* cameraName)
{
    std::fprintf(out, "Flags: %d\nAxis Lockout: %d\n", flags, axisLockout);
    std::fprintf(out, "Window Position - X: %d Y: %d\n", windowX, windowY);
    std::fprintf(out, "Window Size - Width: %d Height: %d\n", windowWidth, windowHeight);
    std::fprintf(out, "Window View: %d\nZoom factor: %g\n", windowView, zoom);
    std::fprintf(out, "World Origin - X: %g Y: %g Z: %g\n", origin.x(), origin.y(), origin.z());
    std::fprintf(out, "Horizontal Angle: %g\nVertical Angle: %g\n", horizontalAngle, verticalAngle);
    std::fprintf(out, "Camera Name: %s\n", cameraName);
    return true;
}

bool ChunkPrinter::ViewPoint(const btVector3& point, float width, float horizontalAngle, float verticalAngle,
                             float bankAngle)
{
    std::fprintf(out, "Point - X: %g Y: %g Z: %g\nWidth: %g\n", point.x(), point.y(), point.z(), width);
    std::fprintf(out, "Horizontal view Angle from OXY Plane: %g\n", horizontalAngle);
    std::fprintf(out, "Vertical view Angle from OYZ Plane: %g\n", verticalAngle);
    std::fprintf(out, "BankAngle of View Rotation: %g\n", bankAngle);
    return true;
}

bool ChunkPrinter::DefaultCameraName(const char* name)
{
    std::fprintf(out, "Default Camera Name: %s\n", name);
    return true;
}

bool ChunkPrinter::EndOfFile()
{
    std::fprintf(out, "EndOfFile\n");
    return true;
}

// A `current` of -1 means no object has begun; with `objectOpen` false, mesh data is refused until
// ObjectBegin.
ChunkMeshCollector::ChunkMeshCollector(FILE* output) : ChunkPrinter(output), current(-1), objectOpen(false) {}

ChunkMeshCollector::~ChunkMeshCollector() = default;

bool ChunkMeshCollector::Vertex(float x, float y, float z)
{
    if (!objectOpen)
        return false;
    // `current` is an index rather than a pointer, so it stays valid when `objects` grows.
    ChunkObject& object = objects[current];
    const btVector3 v(x, y, z);
    object.vertices.push_back(v);
    // One zero normal is added per point, keeping both lists the same length so that a face index
    // fits either.
    object.normals.push_back(btVector3(0, 0, 0));
    // setMax and setMin work per component, so the box corners need not be actual points: (1, 5,
    // 0) and (3, 2, 0) have a maximum of (3, 5, 0).
    object.boxMax.setMax(v);
    object.boxMin.setMin(v);
    return true;
}

bool ChunkMeshCollector::Face(int a, int b, int c, int flags)
{
    (void)flags;
    if (!objectOpen)
        return false;
    ChunkObject& object = objects[current];
    // Counts only the points received so far: after three points, the valid indices are 0 to 2.
    const int count = static_cast<int>(object.vertices.size());
    // Faces come from the file: an index past the points read so far would read outside the list.
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) {
        Log("ChunkMeshCollector: face (%d, %d, %d) names a point outside the object's %d points\n", a, b, c,
            count);
        return false;
    }
    object.faces.push_back(ChunkFace{a, b, c});
    // The cross product is left unnormalised, so its length is twice the triangle's area and
    // larger faces weigh more in the sum. Points (0,0,0), (2,0,0) and (0,2,0) give (0,0,4) for an
    // area of 2. Swapping two indices flips the direction.
    const btVector3 normal = (object.vertices[b] - object.vertices[a]).cross(object.vertices[c] - object.vertices[a]);
    object.normals[a] += normal;
    object.normals[b] += normal;
    object.normals[c] += normal;
    return true;
}

bool ChunkMeshCollector::Camera(const btVector3& position, const btVector3& target, float bank, float lens)
{
    if (!objectOpen)
        return false;
    // There is one camera for the whole collector, not one per object, so a later camera replaces
    // an earlier one.
    camera.position = position;
    camera.target = target;
    camera.bank = bank;
    camera.lens = lens;
    return true;
}

bool ChunkMeshCollector::TexCoord(float u, float v)
{
    if (!objectOpen)
        return false;
    // Appended in arrival order without comparing against the number of points, so code pairing
    // the two lists must check both sizes.
    objects[current].texCoords.push_back(ChunkTexCoord{u, v});
    return true;
}

bool ChunkMeshCollector::MeshMatrix(const btMatrix3x3& matrix, const btVector3& translation)
{
    if (!objectOpen)
        return false;
    // The transform is only stored; the points already collected are not changed by it.
    objects[current].matrix = matrix;
    objects[current].translation = translation;
    return true;
}

bool ChunkMeshCollector::ObjectBegin()
{
    // The previous object must be closed before `current` moves on, because CloseObject normalises
    // the normals of objects[current].
    CloseObject();
    // Goes from -1 to 0, then 1, 2 and so on, matching the element appended on the next line.
    current = current == -1 ? 0 : current + 1;
    objects.emplace_back();
    objectOpen = true;
    return true;
}

bool ChunkMeshCollector::EndOfFile()
{
    // The last object has no following ObjectBegin to close it; without this call its normals
    // would stay raw sums.
    CloseObject();
    return true;
}

void ChunkMeshCollector::CloseObject()
{
    // Makes repeated calls harmless, and keeps the first ObjectBegin, or a file without objects,
    // from indexing with -1.
    if (!objectOpen)
        return;
    objectOpen = false;
    // A point on no face (or only on degenerate ones) keeps a zero normal rather than a NaN.
    for (btVector3& normal : objects[current].normals)
        if (normal.length2() > 0)
            normal.normalize();
}
