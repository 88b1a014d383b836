// libFuzzer target for mesh loading: any bytes through LoadMesh's chunk check and, for what it
// accepts, lib3ds's reader, key-frame evaluation, vertex normals and the display-list build
// (in a surfaceless EGL context when one can be made). With SKYVANE_FUZZ_MAKE_SEEDS=DIR it first
// writes a few valid 3DS files, made with lib3ds, into DIR.
#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>

#include "fuzz/FuzzSeeds.h"
#include "game/GameObj.h"
#include "render/Chunks3ds.h"

namespace {

bool haveGl = false;

// A GL context without a window or X server: Mesa's surfaceless EGL platform, loaded at run
// time so the target needs nothing beyond the game's own libraries to build.
bool MakeSurfacelessContext()
{
    void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    if (!egl)
        return false;
    auto getProc = reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(egl, "eglGetProcAddress"));
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        getProc ? getProc("eglGetPlatformDisplayEXT") : nullptr);
    auto initialize = reinterpret_cast<EGLBoolean (*)(EGLDisplay, EGLint*, EGLint*)>(dlsym(egl, "eglInitialize"));
    auto bindApi = reinterpret_cast<EGLBoolean (*)(EGLenum)>(dlsym(egl, "eglBindAPI"));
    auto chooseConfig = reinterpret_cast<EGLBoolean (*)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*)>(
        dlsym(egl, "eglChooseConfig"));
    auto createContext = reinterpret_cast<EGLContext (*)(EGLDisplay, EGLConfig, EGLContext, const EGLint*)>(
        dlsym(egl, "eglCreateContext"));
    auto makeCurrent = reinterpret_cast<EGLBoolean (*)(EGLDisplay, EGLSurface, EGLSurface, EGLContext)>(
        dlsym(egl, "eglMakeCurrent"));
    if (!getDisplay || !initialize || !bindApi || !chooseConfig || !createContext || !makeCurrent)
        return false;
    EGLDisplay display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !initialize(display, &major, &minor) || !bindApi(EGL_OPENGL_API))
        return false;
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!chooseConfig(display, attributes, &config, 1, &configs) || configs < 1)
        config = nullptr;   // surfaceless contexts may do without a config
    EGLContext context = createContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT)
        return false;
    return makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE;
}

void CopyName(char* to, size_t size, const char* from)
{
    std::strncpy(to, from, size - 1);
    to[size - 1] = '\0';
}

Lib3dsMesh* Mesh(const char* name, float dx, bool texels, const char* material)
{
    Lib3dsMesh* mesh = lib3ds_mesh_new(name);
    lib3ds_mesh_new_point_list(mesh, 4);
    const float p[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            mesh->pointL[i].pos[k] = p[i][k] + (k == 0 ? dx : 0.0f);
    if (texels) {
        lib3ds_mesh_new_texel_list(mesh, 4);
        for (int i = 0; i < 4; ++i) {
            mesh->texelL[i][0] = p[i][0];
            mesh->texelL[i][1] = p[i][1];
        }
    }
    lib3ds_mesh_new_face_list(mesh, 3);
    const int f[3][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k)
            mesh->faceL[i].points[k] = static_cast<Lib3dsWord>(f[i][k]);
        mesh->faceL[i].smoothing = 1;
        if (material && i != 1)
            CopyName(mesh->faceL[i].material, sizeof mesh->faceL[i].material, material);
    }
    return mesh;
}

Lib3dsNode* Node(const char* name, int id, int parent, float x)
{
    Lib3dsNode* node = lib3ds_node_new_object();
    CopyName(node->name, sizeof node->name, name);
    node->node_id = static_cast<Lib3dsWord>(id);
    node->parent_id = parent < 0 ? LIB3DS_NO_PARENT : static_cast<Lib3dsWord>(parent);
    Lib3dsLin3Key* pos = lib3ds_lin3_key_new();
    pos->value[0] = x;
    lib3ds_lin3_track_insert(&node->data.object.pos_track, pos);
    Lib3dsQuatKey* rot = lib3ds_quat_key_new();
    rot->axis[1] = 1.0f;
    rot->angle = 0.5f;
    lib3ds_quat_track_insert(&node->data.object.rot_track, rot);
    Lib3dsLin3Key* scale = lib3ds_lin3_key_new();
    scale->value[0] = scale->value[1] = scale->value[2] = 1.0f;
    lib3ds_lin3_track_insert(&node->data.object.scl_track, scale);
    return node;
}

void MakeSeeds(const std::string& dir)
{
    for (int variant = 0; variant < 3; ++variant) {
        Lib3dsFile* file = lib3ds_file_new();
        Lib3dsMaterial* material = lib3ds_material_new();
        CopyName(material->name, sizeof material->name, "Hull");
        material->shininess = 0.5f;
        material->transparency = 0.25f;
        CopyName(material->texture1_map.name, sizeof material->texture1_map.name, "hull.tga");
        if (variant == 2)
            CopyName(material->opacity_map.name, sizeof material->opacity_map.name, "mask.tga");
        lib3ds_file_insert_material(file, material);
        lib3ds_file_insert_mesh(file, Mesh("Body", 0.0f, variant != 1, "Hull"));
        if (variant > 0) {
            lib3ds_file_insert_mesh(file, Mesh("Gun", 2.0f, false, nullptr));
            lib3ds_file_insert_node(file, Node("Body", 0, -1, 0.0f));
            lib3ds_file_insert_node(file, Node("Gun", 1, 0, 2.0f));
            if (variant == 2)
                lib3ds_file_insert_node(file, Node("$$$DUMMY", 2, 0, 1.0f));
        }
        const std::string path = dir + "/seed" + std::to_string(variant) + ".3ds";
        lib3ds_file_save(file, path.c_str());
        lib3ds_file_free(file);
    }
    // Many faces round one point, one smoothing group: a cone of 128 (as many distinct normals as
    // lib3ds's normal computation holds) and a flat disc of 200 (one normal).
    for (int variant = 0; variant < 2; ++variant) {
        const int faces = variant == 0 ? 128 : 200;
        Lib3dsFile* file = lib3ds_file_new();
        Lib3dsMesh* mesh = lib3ds_mesh_new("Fan");
        lib3ds_mesh_new_point_list(mesh, static_cast<Lib3dsDword>(faces + 2));
        mesh->pointL[0].pos[2] = variant == 0 ? 1.0f : 0.0f;
        for (int i = 0; i <= faces; ++i) {
            mesh->pointL[i + 1].pos[0] = std::cos(6.2831853f * static_cast<float>(i) / static_cast<float>(faces));
            mesh->pointL[i + 1].pos[1] = std::sin(6.2831853f * static_cast<float>(i) / static_cast<float>(faces));
        }
        lib3ds_mesh_new_face_list(mesh, static_cast<Lib3dsDword>(faces));
        for (int i = 0; i < faces; ++i) {
            mesh->faceL[i].points[1] = static_cast<Lib3dsWord>(i + 1);
            mesh->faceL[i].points[2] = static_cast<Lib3dsWord>(i + 2);
            mesh->faceL[i].smoothing = 1;
        }
        lib3ds_file_insert_mesh(file, mesh);
        lib3ds_file_insert_node(file, Node("Fan", 0, -1, 0.0f));
        const std::string path = dir + "/fan" + std::to_string(faces) + ".3ds";
        lib3ds_file_save(file, path.c_str());
        lib3ds_file_free(file);
    }
}

// Display lists are kept for a program's life in the game; here every input gets fresh ones.
void DeleteLists(Lib3dsNode* node)
{
    for (; node; node = node->next) {
        DeleteLists(node->childs);
        if (node->user.d)
            glDeleteLists(node->user.d, 1);
        node->user.d = 0;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    MakeSeedsWhenAsked(MakeSeeds);
    haveGl = MakeSurfacelessContext();
    if (!haveGl)
        std::fprintf(stderr, "fuzz_mesh: no GL context; display lists are not built\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Chunk3dsError error;
    if (!CheckMesh3ds(data, size, error))
        return 0;
    const std::vector<uint8_t> bytes(data, data + size);
    Lib3dsFile* file = ReadMesh3ds(bytes);
    // lib3ds failing on a file the check passed is a gap in the check: its failure paths leave
    // its chunk-nesting buffer unbalanced, which overflows after enough failures.
    if (!file)
        std::abort();

    // The normal computation with its fixed gathering array runs for every mesh, GL or not.
    for (Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next) {
        std::vector<Lib3dsVector> normals(static_cast<size_t>(mesh->faces) * 3);
        if (mesh->faces > 0)
            lib3ds_mesh_calculate_normals(mesh, normals.data());
    }
    GameObj object;
    object.meshFile.reset(file);
    lib3ds_file_eval(file, 0.0f);
    if (haveGl) {
        object.Draw();
        object.Draw();   // the second draw calls the lists the first one built
        DeleteLists(file->nodes);
    }
    return 0;
}
