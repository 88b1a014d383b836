// The lib3ds writer of the generator's scenes.
#include "tools/datagen/Scene3ds.h"

#include <cstdio>
#include <cstring>

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>

namespace {

// Translates the generator's scene into lib3ds structures and saves them as a 3DS file.
// WriteScene3ds inserts materials, then meshes, then nodes into one file object, which owns what
// it is given, so a single free releases everything on both the failing and the normal path. Parts
// refer to one another by name or index: faces name their material, nodes name their mesh and
// point to their parent's index. CopyName fits strings into the library's fixed arrays, cutting
// long ones and always ending them with a zero.
void CopyName(char* to, size_t size, const std::string& from)
{
    std::strncpy(to, from.c_str(), size - 1);
    to[size - 1] = '\0';
}

} // namespace

bool WriteScene3ds(const std::string& path, const Scene3ds& scene)
{
    Lib3dsFile* file = lib3ds_file_new();
    if (!file)
        return false;
    file->frames = 100;
    for (const Material3ds& m : scene.materials) {
        Lib3dsMaterial* material = lib3ds_material_new();
        CopyName(material->name, sizeof material->name, m.name);
        for (int i = 0; i < 3; ++i) {
            // Ambient light reuses the diffuse colour at a fifth of its strength, so unlit sides
            // keep their hue.
            material->ambient[i] = m.diffuse[i] * 0.2f;
            material->diffuse[i] = m.diffuse[i];
            material->specular[i] = m.specular[i];
        }
        material->ambient[3] = material->diffuse[3] = material->specular[3] = 1.0f;
        material->shininess = m.shininess;
        material->shin_strength = 0.5f;
        material->transparency = m.transparency;
        material->shading = 3;   // Phong
        CopyName(material->texture1_map.name, sizeof material->texture1_map.name, m.texture);
        material->texture1_map.percent = 1.0f;
        material->texture1_map.scale[0] = material->texture1_map.scale[1] = 1.0f;
        lib3ds_file_insert_material(file, material);
    }
    for (const MeshBuilder& m : scene.meshes) {
        // The format stores counts and point indices in 16 bits. Checking before the mesh is
        // created also keeps the narrowing casts below from wrapping.
        if (m.Points().size() > 65535 || m.Faces().size() > 65535) {
            std::fprintf(stderr, "skyvane-datagen: mesh %s is too big for a 3DS file\n", m.Name().c_str());
            lib3ds_file_free(file);
            return false;
        }
        Lib3dsMesh* mesh = lib3ds_mesh_new(m.Name().c_str());
        lib3ds_matrix_identity(mesh->matrix);
        lib3ds_mesh_new_point_list(mesh, Lib3dsDword(m.Points().size()));
        // Texture coordinates are stored per point, so this list must be as long as the point list
        // and share its order.
        lib3ds_mesh_new_texel_list(mesh, Lib3dsDword(m.Points().size()));
        for (size_t i = 0; i < m.Points().size(); ++i) {
            const auto& p = m.Points()[i];
            mesh->pointL[i].pos[0] = p.p.x;
            mesh->pointL[i].pos[1] = p.p.y;
            mesh->pointL[i].pos[2] = p.p.z;
            mesh->texelL[i][0] = p.u;
            mesh->texelL[i][1] = p.v;
        }
        lib3ds_mesh_new_face_list(mesh, Lib3dsDword(m.Faces().size()));
        for (size_t i = 0; i < m.Faces().size(); ++i) {
            const auto& f = m.Faces()[i];
            Lib3dsFace& face = mesh->faceL[i];
            // The indices refer to this mesh's own points and fit in 16 bits because of the size
            // check above.
            face.points[0] = Lib3dsWord(f.a);
            face.points[1] = Lib3dsWord(f.b);
            face.points[2] = Lib3dsWord(f.c);
            face.flags = LIB3DS_FACE_FLAG_VIS_AB | LIB3DS_FACE_FLAG_VIS_BC | LIB3DS_FACE_FLAG_VIS_AC;
            face.smoothing = f.smoothing;
            // The link to a material is its name, so this must match the name of a material in the
            // scene.
            CopyName(face.material, sizeof face.material, f.material);
        }
        lib3ds_file_insert_mesh(file, mesh);
    }
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        const Node3ds& n = scene.nodes[i];
        Lib3dsNode* node = lib3ds_node_new_object();
        CopyName(node->name, sizeof node->name, n.name);
        // The id is the node's position in the list, which is what lets `parent` be written as an
        // index without a lookup.
        node->node_id = Lib3dsWord(i);
        // Any negative parent becomes the library's marker for a top-level node.
        node->parent_id = n.parent < 0 ? LIB3DS_NO_PARENT : Lib3dsWord(n.parent);
        // One key at frame 0 each: no offset, no rotation, unit scale.
        Lib3dsLin3Key* pos = lib3ds_lin3_key_new();
        lib3ds_lin3_track_insert(&node->data.object.pos_track, pos);
        Lib3dsQuatKey* rot = lib3ds_quat_key_new();
        // The angle stays zero, so the axis turns nothing; it merely gives the key a proper unit
        // direction.
        rot->axis[2] = 1.0f;
        lib3ds_quat_track_insert(&node->data.object.rot_track, rot);
        Lib3dsLin3Key* scale = lib3ds_lin3_key_new();
        // A new key holds zeros, and a zero scale would shrink the mesh to a point.
        scale->value[0] = scale->value[1] = scale->value[2] = 1.0f;
        lib3ds_lin3_track_insert(&node->data.object.scl_track, scale);
        lib3ds_file_insert_node(file, node);
    }
    // The result is kept before the file object is freed, so the message and the return value can
    // still use it.
    const bool saved = lib3ds_file_save(file, path.c_str()) == LIB3DS_TRUE;
    lib3ds_file_free(file);
    if (!saved)
        std::fprintf(stderr, "skyvane-datagen: lib3ds cannot write %s\n", path.c_str());
    return saved;
}
