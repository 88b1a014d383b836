// A 3DS scene for the generator: materials, meshes and key-frame object nodes, written through
// lib3ds. Used by the model routines (Models.cpp) and the generator's main routine.
#pragma once

#include <string>
#include <vector>

#include "tools/datagen/MeshBuilder.h"

struct Material3ds {
    std::string name;
    float diffuse[3] = {1, 1, 1};
    float specular[3] = {0.5f, 0.5f, 0.5f};
    float shininess = 0.3f;       // 0..1; the game uses 2^(10 x shininess), capped at 128
    float transparency = 0.0f;    // 0..1
    std::string texture;          // file name under textures/
};

// A key-frame object node showing the mesh of the same name. `parent` is the index of another
// node of the scene, or -1 for a top-level node. Every node sits at the origin without rotation,
// so the meshes are drawn where their points are and the game's bodies match the drawing.
struct Node3ds {
    std::string name;
    int parent = -1;
};

struct Scene3ds {
    std::vector<Material3ds> materials;
    std::vector<MeshBuilder> meshes;
    std::vector<Node3ds> nodes;   // node ids are the indices
};

// Writes `scene` to `path` with lib3ds. False (with a message on stderr) when lib3ds cannot, or a
// mesh exceeds what a 3DS file holds (65535 points or faces).
bool WriteScene3ds(const std::string& path, const Scene3ds& scene);
