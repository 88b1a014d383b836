// ChunkPrinter: a listener for the chunks of a 3DS file that prints each chunk's values with fixed
// labels; ChunkMeshCollector keeps the mesh chunks as objects instead. Debugging aids: the game holds
// them (one global, one per GameObj) but never drives them; ReadChunks3ds and skyvane-3ds-dump do.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btVector3.h>

// One callback per kind of chunk, in this order. Each receives the chunk's decoded values and prints
// them, one item per line, on the printer's output (standard output unless told otherwise). Every
// callback returns true when it handled the values. Main thread only; strings are zero-terminated
// and only read during the call.
class ChunkPrinter {
public:
    // `out` receives the printed lines; not owned, and must stay open while the printer is used.
    explicit ChunkPrinter(FILE* out = stdout);
    virtual ~ChunkPrinter();
    ChunkPrinter(const ChunkPrinter&) = delete;
    ChunkPrinter& operator=(const ChunkPrinter&) = delete;

    virtual bool Vertex(float x, float y, float z);                                     // 0
    virtual bool Face(int a, int b, int c, int flags);                                  // 1: point indices
    virtual bool Camera(const btVector3& position, const btVector3& target, float bank,
                        float lens);                                                    // 2: degrees, mm
    virtual bool MaterialGroup(const char* name, int faceCount);                        // 3
    virtual bool TexCoord(float u, float v);                                            // 4
    // 5: the mesh's axes as three rows and its translation (world units).
    virtual bool MeshMatrix(const btMatrix3x3& matrix, const btVector3& translation);
    virtual bool Light(float x, float y, float z);                                      // 6
    virtual bool Spotlight(float x, float y, float z, float hotSpot, float fallOff);     // 7: degrees
    virtual bool MaterialName(const char* name);                                        // 8
    virtual bool TextureFileName(const char* name);                                     // 9
    virtual bool FrameRange(int start, int end);                                        // 10: frames
    virtual bool TrackObjectName(const char* name, int key1, int key2, int key3);       // 11
    virtual bool PositionKey(int frame, int flags, float x, float y, float z);          // 12
    virtual bool RotationKey(int frame, int flags, float x, float y, float z);          // 13: axis
    virtual bool ScalingKey(int frame, int flags, float x, float y, float z);           // 14
    virtual bool NodeId(int id);                                                        // 15
    virtual bool ObjectName(const char* name);                                          // 16
    virtual bool ObjectBegin();                                                         // 17: prints nothing
    virtual bool MasterScale(float scale);                                              // 18
    // 19: style, active, unknown, swap, unknown, swap prior, swap view.
    virtual bool ViewportLayout(const int values[7]);
    virtual bool ViewportSize(int x, int y, int width, int height);                     // 20: pixels
    // 21: one view of the layout; `origin` in world units, angles in degrees.
    virtual bool ViewData(int flags, int axisLockout, int windowX, int windowY, int windowWidth,
                          int windowHeight, int windowView, float zoom, const btVector3& origin,
                          float horizontalAngle, float verticalAngle, const char* cameraName);
    // 22: a default view's point, width and angles (degrees; 0 for the axis-aligned views).
    virtual bool ViewPoint(const btVector3& point, float width, float horizontalAngle, float verticalAngle,
                           float bankAngle);
    virtual bool DefaultCameraName(const char* name);                                   // 23
    virtual bool EndOfFile();                                                           // 24

    FILE* Output() const { return out; }

protected:
    std::ifstream file;  // the printer's own stream, never opened: readers hand it decoded values
    FILE* out;           // not owned
};

struct ChunkFace {
    int a, b, c;  // indices into the object's vertices
};

struct ChunkTexCoord {
    float u, v;
};

// One mesh object gathered from the chunks.
struct ChunkObject {
    std::vector<btVector3> vertices;
    std::vector<btVector3> normals;  // one per vertex: summed face normals, unit length once closed
    std::vector<ChunkFace> faces;
    std::vector<ChunkTexCoord> texCoords;
    btMatrix3x3 matrix = btMatrix3x3::getIdentity();
    btVector3 translation = btVector3(0, 0, 0);
    btVector3 boxMax = btVector3(0, 0, 0);  // the box starts as the point (0, 0, 0)
    btVector3 boxMin = btVector3(0, 0, 0);
};

struct ChunkCamera {
    btVector3 position = btVector3(0, 0, 0);
    btVector3 target = btVector3(0, 0, 0);
    float bank = 0;  // degrees
    float lens = 0;  // mm
};

// Stores vertices, faces, texture coordinates, mesh matrices and the camera instead of printing them
// (the other chunks print as ChunkPrinter does). An object opens at ObjectBegin and closes at the
// next one or at EndOfFile, when its vertex normals are made unit length. Storing callbacks return
// false, storing nothing, while no object is open. The collector owns its objects until destroyed.
class ChunkMeshCollector : public ChunkPrinter {
public:
    explicit ChunkMeshCollector(FILE* out = stdout);
    ~ChunkMeshCollector() override;

    bool Vertex(float x, float y, float z) override;
    // False (after one Log message) for an index outside the object's vertices: nothing is stored.
    bool Face(int a, int b, int c, int flags) override;
    bool Camera(const btVector3& position, const btVector3& target, float bank, float lens) override;
    bool TexCoord(float u, float v) override;
    bool MeshMatrix(const btMatrix3x3& matrix, const btVector3& translation) override;
    bool ObjectBegin() override;
    bool EndOfFile() override;

    const std::vector<ChunkObject>& Objects() const { return objects; }
    int CurrentIndex() const { return current; }
    bool ObjectOpen() const { return objectOpen; }
    const ChunkCamera& CameraRecord() const { return camera; }

private:
    void CloseObject();

    std::vector<ChunkObject> objects;
    int current;      // index of the current object; -1 before the first
    bool objectOpen;
    ChunkCamera camera;
};

// The game's one global collector, built before the App and destroyed after it. Never driven.
extern ChunkMeshCollector chunkCollector;
