// Writes small 3DS files with lib3ds for tests: meshes, materials and a key-frame node tree.
// Used by the mesh, body, turret and chunk-printer tests and the test game data; fixtures are written, never committed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Lib3dsMesh;

struct TestMaterial {
    std::string name;
    std::array<float, 3> diffuse{0.5f, 0.5f, 0.5f};
    std::array<float, 3> specular{0.2f, 0.2f, 0.2f};
    float shininess = 0.1f;       // 0..1 (stored as a whole percentage)
    float transparency = 0.0f;    // 0..1 (stored as a whole percentage)
    std::string textureMap;       // MAT_TEXMAP file name; empty for none
    std::string opacityMap;       // MAT_OPACMAP file name; empty for none
};

struct TestMesh {
    std::string name;
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<float, 2>> texels;          // empty: no texture coordinates
    std::vector<std::array<uint16_t, 3>> faces;        // indices are written as given, even bad ones
    std::vector<std::string> faceMaterials;            // per face; empty or "" for none
    std::vector<uint32_t> smoothing;                   // per face, group bits; empty: none
    std::array<float, 3> translation{0, 0, 0};         // mesh matrix: identity rotation plus this
};

struct TestNode {
    std::string name;            // the mesh it shows, or "$$$DUMMY"
    int id = 0;
    int parent = -1;             // id of the parent node; -1 for a top-level node
    std::array<float, 3> position{0, 0, 0};   // key-frame position at frame 0
    std::array<float, 3> pivot{0, 0, 0};
    bool camera = false;         // a camera node instead, with no keys (position and pivot unused)
};

struct TestScene {
    std::vector<TestMaterial> materials;
    std::vector<TestMesh> meshes;
    std::vector<TestNode> nodes;
};

// A unit right triangle in the z = 0 plane, named `name`, optionally with texture coordinates.
TestMesh TriangleMesh(const std::string& name, bool withTexels = true);

// A closed box from `lo` to `hi` (8 corners, 12 faces) named `name`, in the mesh's own coordinates.
TestMesh BoxMesh(const std::string& name, const std::array<float, 3>& lo, const std::array<float, 3>& hi);

// `faces` triangles around one centre point (point 0) at the origin: the rim on the unit circle in
// the z = 0 plane, the centre raised to z = `apex` (0: a flat disc; else every face's normal
// differs). No smoothing groups.
TestMesh FanMesh(const std::string& name, int faces, float apex = 0.0f);

// `mesh` as a lib3ds mesh of its own, owned by the caller (lib3ds_mesh_free) until it is inserted in
// a file.
Lib3dsMesh* NewMesh3ds(const TestMesh& mesh);

// Writes `scene` to `path` with lib3ds_file_save. False when lib3ds cannot write it.
bool WriteMesh3ds(const std::string& path, const TestScene& scene);

// File offset of the first chunk with `id` in the 3DS image `bytes`, or -1 (found with the game's
// chunk walker, so only chunks it descends to count).
long FindChunk3ds(const std::string& bytes, uint16_t id);
