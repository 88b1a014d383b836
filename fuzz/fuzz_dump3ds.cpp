// Fuzz target for the 3DS chunk dump: the chunk reader driving the printer (with the chunk outline)
// and the mesh collector over arbitrary bytes. With SKYVANE_FUZZ_MAKE_SEEDS=DIR it first writes
// real lib3ds files into DIR: a textured mesh, lights, a camera, key frames and viewports.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>
#include <lib3ds/viewport.h>

#include "fuzz/FuzzSeeds.h"
#include "debug/ChunkPrinter.h"
#include "debug/ChunkReader.h"

namespace {

// strncpy leaves the field unterminated when the source fills it, so the last byte is set by hand.
// A longer name is cut to size - 1 characters, and size must be at least 1 or the subtraction
// wraps.
void Name(char* to, size_t size, const char* from)
{
    std::strncpy(to, from, size - 1);
    to[size - 1] = 0;
}

// Expects at least 3 points to give a face. The caller owns the mesh until it is inserted into a
// file.
Lib3dsMesh* Box(const char* name, int points, bool texels)
{
    Lib3dsMesh* mesh = lib3ds_mesh_new(name);
    lib3ds_mesh_new_point_list(mesh, points);
    if (texels)
        lib3ds_mesh_new_texel_list(mesh, points);
    for (int i = 0; i < points; ++i) {
        // The low three bits of the index pick the corner: point 5 (binary 101) lands at 1, -1, 1.
        // Up to 8 points are therefore distinct.
        for (int axis = 0; axis < 3; ++axis)
            mesh->pointL[i].pos[axis] = (i >> axis) & 1 ? 1.0f : -1.0f;
        if (texels) {
            mesh->texelL[i][0] = i & 1;
            mesh->texelL[i][1] = (i >> 1) & 1;
        }
    }
    // The faces fan out from point 0, so 5 points give 0-1-2, 0-2-3 and 0-3-4. The highest index
    // used is points - 1, which stays inside the list.
    lib3ds_mesh_new_face_list(mesh, points - 2);
    for (int f = 0; f < points - 2; ++f) {
        mesh->faceL[f].points[0] = 0;
        mesh->faceL[f].points[1] = f + 1;
        mesh->faceL[f].points[2] = f + 2;
        // The scene seed inserts no material, so there its faces name one that the file does not
        // define.
        Name(mesh->faceL[f].material, sizeof mesh->faceL[f].material, "hull");
    }
    mesh->matrix[3][0] = 2;
    return mesh;
}

// Frees the file and all that was inserted into it, even when saving fails, so callers must not
// touch the pointer afterwards. A failed save is only reported, and the remaining seeds are still
// tried.
void Save(Lib3dsFile* file, const std::string& path)
{
    if (!lib3ds_file_save(file, path.c_str()))
        std::fprintf(stderr, "fuzz_dump3ds: could not write the seed %s\n", path.c_str());
    lib3ds_file_free(file);
}

void MakeSeeds(const std::string& dir)
{
    // A mesh with a textured material and an animated node.
    Lib3dsFile* file = lib3ds_file_new();
    Lib3dsMaterial* material = lib3ds_material_new();
    Name(material->name, sizeof material->name, "hull");
    Name(material->texture1_map.name, sizeof material->texture1_map.name, "hull.tga");
    Name(material->opacity_map.name, sizeof material->opacity_map.name, "mask.tga");
    lib3ds_file_insert_material(file, material);
    lib3ds_file_insert_mesh(file, Box("Body", 8, true));
    Lib3dsNode* node = lib3ds_node_new_object();
    Name(node->name, sizeof node->name, "Body");
    // 65535 is lib3ds's marker for a node without a parent.
    node->parent_id = 65535;
    Lib3dsLin3Key* pos = lib3ds_lin3_key_new();
    // All five flag bits are set, so the key is written with each of its optional spline values:
    // tension, continuity, bias and both eases.
    pos->tcb.flags = 0x1f;
    lib3ds_lin3_track_insert(&node->data.object.pos_track, pos);
    Lib3dsQuatKey* rot = lib3ds_quat_key_new();
    rot->axis[2] = 1;
    lib3ds_quat_track_insert(&node->data.object.rot_track, rot);
    Lib3dsLin3Key* scale = lib3ds_lin3_key_new();
    // A new key starts at zero, which would flatten the object.
    scale->value[0] = scale->value[1] = scale->value[2] = 1;
    lib3ds_lin3_track_insert(&node->data.object.scl_track, scale);
    lib3ds_file_insert_node(file, node);
    file->segment_to = 50;
    Save(file, dir + "/mesh.3ds");

    // Two meshes, one without texture coordinates, a spotlight, a camera and the viewports.
    file = lib3ds_file_new();
    lib3ds_file_insert_mesh(file, Box("A", 5, false));
    lib3ds_file_insert_mesh(file, Box("B", 4, true));
    Lib3dsLight* spot = lib3ds_light_new("Spot");
    // Without this flag lib3ds writes a plain light and drops the hot spot and fall-off, which is
    // the form the second light covers.
    spot->spot_light = LIB3DS_TRUE;
    spot->hot_spot = 10;
    spot->fall_off = 30;
    lib3ds_file_insert_light(file, spot);
    lib3ds_file_insert_light(file, lib3ds_light_new("Omni"));
    Lib3dsCamera* camera = lib3ds_camera_new("Cam");
    camera->fov = 45;
    lib3ds_file_insert_camera(file, camera);
    // Allocates the view array, so it must come before the entries are filled in.
    lib3ds_viewport_set_views(&file->viewport, 2);
    file->viewport.layout.viewL[0].type = LIB3DS_VIEW_TYPE_USER;
    file->viewport.layout.viewL[1].type = LIB3DS_VIEW_TYPE_CAMERA;
    Name(file->viewport.layout.viewL[1].camera, sizeof file->viewport.layout.viewL[1].camera, "Cam");
    file->viewport.default_view.type = LIB3DS_VIEW_TYPE_CAMERA;
    Name(file->viewport.default_view.camera, sizeof file->viewport.default_view.camera, "Cam");
    Save(file, dir + "/scene.3ds");

    // A default top view (point and width only) and an empty mesh.
    file = lib3ds_file_new();
    lib3ds_file_insert_mesh(file, lib3ds_mesh_new("Empty"));
    file->viewport.default_view.type = LIB3DS_VIEW_TYPE_TOP;
    file->viewport.default_view.width = 100;
    Save(file, dir + "/views.3ds");
}

// Opened on the first call and shared by all later inputs, so the formatting code runs without
// output or a new handle each time.
FILE* Sink()
{
    static FILE* sink = std::fopen("/dev/null", "w");
    return sink;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    MakeSeedsWhenAsked(MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Chunk3dsError error;
    {
        ChunkPrinter printer(Sink());
        // The error is looked at only after a failure. An offset equal to size is accepted, since
        // a cut file can fail right at its end.
        if (!ReadChunks3ds(data, size, printer, error, Sink()) && (error.reason.empty() || error.offset > size))
            __builtin_trap();  // a failure names its reason and a place inside the file
    }
    // The result of this second pass is ignored on purpose: objects gathered before a failure must
    // hold to the same rules as those of a complete read.
    ChunkMeshCollector collector(Sink());
    ReadChunks3ds(data, size, collector, error);
    for (const ChunkObject& object : collector.Objects()) {
        // One normal per vertex means an index valid for one array is valid for both.
        if (object.normals.size() != object.vertices.size())
            __builtin_trap();
        for (const ChunkFace& face : object.faces)
            if (face.a < 0 || face.b < 0 || face.c < 0 || static_cast<size_t>(face.a) >= object.vertices.size() ||
                static_cast<size_t>(face.b) >= object.vertices.size() ||
                static_cast<size_t>(face.c) >= object.vertices.size())
                __builtin_trap();
    }
    return 0;
}
