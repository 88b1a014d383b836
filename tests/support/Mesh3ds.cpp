// Writes small 3DS test files with lib3ds (see Mesh3ds.h); used by tests that need real meshes.
#include "tests/support/Mesh3ds.h"

#include <cmath>
#include <cstring>

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>

#include "render/Chunks3ds.h"

namespace {

// Turns plain descriptions of meshes, materials and nodes into lib3ds objects and saves them as a
// 3DS file. The shape builders fill a TestMesh, NewMesh3ds converts it, and WriteMesh3ds gathers
// the converted parts in one file object that owns them until it is freed. Names are cut to fit
// lib3ds's fixed-size fields and always end in a zero byte. FindChunk3ds works the other way,
// locating a chunk in finished file bytes.
void CopyName(char* to, size_t size, const std::string& from)
{
    std::strncpy(to, from.c_str(), size - 1);
    to[size - 1] = '\0';
}

// Frame-0 keys so the node matrix is a plain translation (no keys would scale by zero).
void AddKeys(Lib3dsNode* node, const std::array<float, 3>& position)
{
    // Each key is handed over to its track when inserted and is freed along with the node, so
    // nothing is released here.
    Lib3dsLin3Key* pos = lib3ds_lin3_key_new();
    for (int i = 0; i < 3; ++i)
        pos->value[i] = position[i];
    lib3ds_lin3_track_insert(&node->data.object.pos_track, pos);
    Lib3dsQuatKey* rot = lib3ds_quat_key_new();
    rot->axis[2] = 1.0f;
    rot->angle = 0.0f;
    lib3ds_quat_track_insert(&node->data.object.rot_track, rot);
    Lib3dsLin3Key* scale = lib3ds_lin3_key_new();
    scale->value[0] = scale->value[1] = scale->value[2] = 1.0f;
    lib3ds_lin3_track_insert(&node->data.object.scl_track, scale);
}

// Keeps the offset of the first matching chunk. Visit returns true whether or not it matched, so
// the test for a negative `found` is what stops a later match from replacing the first.
class Finder : public ChunkVisitor {
public:
    explicit Finder(uint16_t wanted) : wanted(wanted) {}
    bool Visit(const Chunk3ds& chunk, ChunkData, Chunk3dsError&) override
    {
        if (chunk.id == wanted && found < 0)
            found = static_cast<long>(chunk.offset);
        return true;
    }
    uint16_t wanted;
    long found = -1;
};

} // namespace

TestMesh TriangleMesh(const std::string& name, bool withTexels)
{
    TestMesh mesh;
    mesh.name = name;
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    if (withTexels)
        mesh.texels = {{0, 0}, {1, 0}, {0, 1}};
    // Counter-clockwise seen from positive z, so the right-hand normal is +z.
    mesh.faces = {{0, 1, 2}};
    return mesh;
}

TestMesh BoxMesh(const std::string& name, const std::array<float, 3>& lo, const std::array<float, 3>& hi)
{
    TestMesh mesh;
    mesh.name = name;
    // The bits of i choose low or high per axis: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5,
    // binary 101, is high x, low y, high z.
    for (int i = 0; i < 8; ++i)
        mesh.points.push_back({i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]});
    // Two triangles per side, in the order low z, high z, low y, high y, low x, high x. The
    // indices rely on the corner numbering above.
    mesh.faces = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                  {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    return mesh;
}

TestMesh FanMesh(const std::string& name, int faces, float apex)
{
    TestMesh mesh;
    mesh.name = name;
    mesh.points.push_back({0, 0, apex});
    const float step = 6.2831853f / static_cast<float>(faces);
    // The rim gets one point more than there are faces, the last falling on the first after a full
    // turn, so no index has to wrap. With 4 faces there are 6 points, and the last face is {0, 4,
    // 5}, where point 5 lies on point 1. `faces` must be at least 1, and its point indices must
    // fit 16 bits.
    for (int i = 0; i <= faces; ++i)
        mesh.points.push_back({std::cos(i * step), std::sin(i * step), 0});
    for (int i = 0; i < faces; ++i)
        mesh.faces.push_back({0, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)});
    return mesh;
}

Lib3dsMesh* NewMesh3ds(const TestMesh& m)
{
    Lib3dsMesh* mesh = lib3ds_mesh_new(m.name.c_str());
    lib3ds_matrix_identity(mesh->matrix);
    // lib3ds keeps the translation in row 3 of the matrix. The points are stored as given; they
    // are not moved by it.
    for (int i = 0; i < 3; ++i)
        mesh->matrix[3][i] = m.translation[i];
    if (!m.points.empty()) {
        lib3ds_mesh_new_point_list(mesh, static_cast<Lib3dsDword>(m.points.size()));
        for (size_t i = 0; i < m.points.size(); ++i)
            for (int k = 0; k < 3; ++k)
                mesh->pointL[i].pos[k] = m.points[i][k];
    }
    if (!m.texels.empty()) {
        lib3ds_mesh_new_texel_list(mesh, static_cast<Lib3dsDword>(m.texels.size()));
        for (size_t i = 0; i < m.texels.size(); ++i) {
            mesh->texelL[i][0] = m.texels[i][0];
            mesh->texelL[i][1] = m.texels[i][1];
        }
    }
    if (!m.faces.empty()) {
        lib3ds_mesh_new_face_list(mesh, static_cast<Lib3dsDword>(m.faces.size()));
        for (size_t i = 0; i < m.faces.size(); ++i) {
            for (int k = 0; k < 3; ++k)
                mesh->faceL[i].points[k] = m.faces[i][k];
            // The per-face lists may be shorter than the face list; faces beyond their end keep
            // the values lib3ds gave them.
            if (i < m.smoothing.size())
                mesh->faceL[i].smoothing = m.smoothing[i];
            if (i < m.faceMaterials.size())
                CopyName(mesh->faceL[i].material, sizeof mesh->faceL[i].material,
                         m.faceMaterials[i]);
        }
    }
    return mesh;
}

bool WriteMesh3ds(const std::string& path, const TestScene& scene)
{
    Lib3dsFile* file = lib3ds_file_new();
    for (const TestMaterial& m : scene.materials) {
        Lib3dsMaterial* material = lib3ds_material_new();
        CopyName(material->name, sizeof material->name, m.name);
        for (int i = 0; i < 3; ++i) {
            material->diffuse[i] = m.diffuse[i];
            material->specular[i] = m.specular[i];
        }
        material->shininess = m.shininess;
        material->transparency = m.transparency;
        CopyName(material->texture1_map.name, sizeof material->texture1_map.name, m.textureMap);
        CopyName(material->opacity_map.name, sizeof material->opacity_map.name, m.opacityMap);
        lib3ds_file_insert_material(file, material);
    }
    for (const TestMesh& m : scene.meshes)
        lib3ds_file_insert_mesh(file, NewMesh3ds(m));
    for (const TestNode& n : scene.nodes) {
        Lib3dsNode* node = n.camera ? lib3ds_node_new_camera() : lib3ds_node_new_object();
        CopyName(node->name, sizeof node->name, n.name);
        node->node_id = static_cast<Lib3dsWord>(n.id);
        // Any negative parent becomes lib3ds's own marker for a top-level node.
        node->parent_id = n.parent < 0 ? LIB3DS_NO_PARENT : static_cast<Lib3dsWord>(n.parent);
        // Node data is a union, so the object fields and tracks may be filled only for an object
        // node; in a camera node they would overwrite camera data.
        if (!n.camera) {
            for (int i = 0; i < 3; ++i)
                node->data.object.pivot[i] = n.pivot[i];
            AddKeys(node, n.position);
        }
        lib3ds_file_insert_node(file, node);
    }
    const bool saved = lib3ds_file_save(file, path.c_str()) == LIB3DS_TRUE;
    // Frees the inserted materials, meshes and nodes too, so they need no release of their own.
    lib3ds_file_free(file);
    return saved;
}

long FindChunk3ds(const std::string& bytes, uint16_t id)
{
    Finder finder(id);
    Chunk3dsError error;
    // The walk's outcome is not passed on: an absent chunk and a walk that ended before reaching
    // it both give -1.
    WalkChunks3ds(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), finder, error);
    return finder.found;
}
