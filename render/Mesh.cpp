// 3DS meshes of a GameObj: GameObj::LoadMesh (check, lib3ds load, texture registration) and
// GameObj::DrawNode (one display list per key-frame node, compiled at its first draw).
#include "game/GameObj.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <GL/gl.h>
#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include "app/App.h"
#include "app/Log.h"
#include "render/Chunks3ds.h"
#include "render/MeshCompile.h"

namespace {

const char* const kDummyName = "$$$DUMMY";

// Material maps go into the game's registry ("textures/" + the name); a list binds whatever the
// registry holds for the name when it is compiled, 0 for a map that never loaded.
void RegisterMeshTexture(const char* name)
{
    App.textures.Load(name);
}

GLuint LookUpMeshTexture(const char* name)
{
    return App.textures.Get(name);
}

// Registers a material's map when it names one.
void RegisterMap(const Lib3dsTextureMap& map)
{
    if (map.name[0] != '\0')
        RegisterMeshTexture(map.name);
}

MeshCompiler activeCompiler = CompileMeshRuns;

} // namespace

std::vector<Lib3dsVector> CornerNormals(Lib3dsMesh* mesh)
{
    std::vector<Lib3dsVector> normals(static_cast<size_t>(mesh->faces) * 3);
    if (mesh->faces > 0)
        lib3ds_mesh_calculate_normals(mesh, normals.data());
    return normals;
}

bool Textured(const Lib3dsMesh* mesh)
{
    return mesh->texelL && mesh->texels >= mesh->points;
}

Lib3dsMaterial* FaceMaterial(Lib3dsFile* file, const Lib3dsFace& face)
{
    return face.material[0] != '\0' ? lib3ds_file_material_by_name(file, face.material) : nullptr;
}

long FaceTexture(Lib3dsMaterial* material)
{
    if (!material || material->texture1_map.name[0] == '\0')
        return -1;
    return static_cast<long>(LookUpMeshTexture(material->texture1_map.name));
}

void CompileMaterial(Lib3dsMaterial* material)
{
    if (material) {
        const float alpha = 1.0f - material->transparency;
        material->diffuse[3] = alpha;
        material->specular[3] = alpha;
        const GLfloat black[] = {0.0f, 0.0f, 0.0f, 1.0f};
        glMaterialfv(GL_FRONT, GL_AMBIENT, black);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, material->diffuse);
        glMaterialfv(GL_FRONT, GL_SPECULAR, material->specular);
        float shininess = std::pow(2.0f, 10.0f * material->shininess);
        if (shininess > 128.0f)
            shininess = 128.0f;
        glMaterialf(GL_FRONT, GL_SHININESS, shininess);
    } else {
        const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
        const GLfloat diffuse[] = {0.8f, 0.8f, 0.8f, 1.0f};
        const GLfloat specular[] = {0.0f, 0.0f, 0.0f, 1.0f};
        glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    }
}

void CompileMeshFrame(Lib3dsMesh* mesh)
{
    Lib3dsMatrix inverse;
    lib3ds_matrix_copy(inverse, mesh->matrix);
    lib3ds_matrix_inv(inverse);
    glMultMatrixf(&inverse[0][0]);
}

bool CompileCorners(Lib3dsMesh* mesh, Lib3dsDword f, const Lib3dsVector* normals, bool textured)
{
    // The check before loading guarantees every face index is below the point count.
    const Lib3dsFace& face = mesh->faceL[f];
    for (int corner = 0; corner < 3; ++corner) {
        if (face.points[corner] >= mesh->points)
            return false;
    }
    for (int corner = 0; corner < 3; ++corner) {
        const Lib3dsWord index = face.points[corner];
        glNormal3fv(normals[f * 3 + corner]);
        if (textured)
            glTexCoord2fv(mesh->texelL[index]);
        glVertex3fv(mesh->pointL[index].pos);
    }
    return true;
}

void CompileMeshRuns(Lib3dsFile* file, Lib3dsMesh* mesh)
{
    CompileMeshFrame(mesh);
    const std::vector<Lib3dsVector> normals = CornerNormals(mesh);
    const bool textured = Textured(mesh);

    // What the faces so far left in GL: the material of the open run and the texture bound (-1:
    // still the caller's, which a face without a map keeps).
    bool open = false;
    Lib3dsMaterial* runMaterial = nullptr;
    long bound = -1;
    for (Lib3dsDword f = 0; f < mesh->faces; ++f) {
        Lib3dsMaterial* material = FaceMaterial(file, mesh->faceL[f]);
        const long texture = FaceTexture(material);
        const bool rebinds = texture >= 0 && texture != bound;
        if (!open || material != runMaterial || rebinds) {
            if (open)
                glEnd();
            CompileMaterial(material);
            if (rebinds) {
                glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
                bound = texture;
            }
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            glBegin(GL_TRIANGLES);
            open = true;
            runMaterial = material;
        }
        CompileCorners(mesh, f, normals.data(), textured);   // a broken face is left out whole
    }
    if (open)
        glEnd();
}

MeshCompiler SetMeshCompiler(MeshCompiler compiler)
{
    const MeshCompiler previous = activeCompiler;
    activeCompiler = compiler ? compiler : CompileMeshRuns;
    return previous;
}

namespace {

// lib3ds reads through these from the checked bytes in memory.
struct MemoryStream {
    const std::vector<uint8_t>* bytes;
    long pos;
};

Lib3dsBool StreamError(void* /*self*/)
{
    return LIB3DS_FALSE;
}

long StreamSeek(void* self, long offset, Lib3dsIoSeek origin)
{
    MemoryStream* stream = static_cast<MemoryStream*>(self);
    const long size = static_cast<long>(stream->bytes->size());
    long target = offset;
    if (origin == LIB3DS_SEEK_CUR)
        target += stream->pos;
    else if (origin == LIB3DS_SEEK_END)
        target += size;
    if (target < 0)
        return -1;
    stream->pos = target;   // past the end is allowed, as with a file; reads there get nothing
    return 0;
}

long StreamTell(void* self)
{
    return static_cast<MemoryStream*>(self)->pos;
}

size_t StreamRead(void* self, void* buffer, size_t size)
{
    MemoryStream* stream = static_cast<MemoryStream*>(self);
    const size_t total = stream->bytes->size();
    const size_t at = static_cast<size_t>(stream->pos);
    if (at >= total)
        return 0;
    const size_t count = std::min(size, total - at);
    std::memcpy(buffer, stream->bytes->data() + at, count);
    stream->pos += static_cast<long>(count);
    return count;
}

size_t StreamWrite(void* /*self*/, const void* /*buffer*/, size_t /*size*/)
{
    return 0;
}

} // namespace

Lib3dsFile* ReadMesh3ds(const std::vector<uint8_t>& bytes)
{
    MemoryStream stream{&bytes, 0};
    Lib3dsIo* io = lib3ds_io_new(&stream, StreamError, StreamSeek, StreamTell, StreamRead, StreamWrite);
    if (!io)
        return nullptr;
    Lib3dsFile* file = lib3ds_file_new();
    if (!file) {
        lib3ds_io_free(io);
        return nullptr;
    }
    const bool read = lib3ds_file_read(file, io) == LIB3DS_TRUE;
    lib3ds_io_free(io);
    if (!read) {
        lib3ds_file_free(file);
        return nullptr;
    }
    return file;
}

bool GameObj::LoadMesh(const char* path)
{
    if (meshFile) {
        Log("LoadMesh: %s: a mesh is already loaded\n", path);
        return false;
    }
    // lib3ds trusts the file's counts and indices; the chunk check refuses what it cannot read
    // safely, and lib3ds then reads the very bytes that were checked.
    std::vector<uint8_t> bytes;
    Chunk3dsError error;
    if (!ReadFile3ds(path, bytes, error)) {
        Log("LoadMesh: %s: %s\n", path, error.reason.c_str());
        return false;
    }
    if (!CheckMesh3ds(bytes.data(), bytes.size(), error)) {
        Log("LoadMesh: %s: refused at offset %zu: %s\n", path, error.offset, error.reason.c_str());
        return false;
    }
    Lib3dsFile* file = ReadMesh3ds(bytes);
    if (!file) {
        Log("LoadMesh: %s: lib3ds could not read it\n", path);
        return false;
    }
    meshFile.reset(file);
    lib3ds_file_eval(file, 0.0f);

    for (Lib3dsMaterial* material = file->materials; material; material = material->next) {
        RegisterMap(material->texture1_map);
        RegisterMap(material->opacity_map);
    }
    return true;
}

void GameObj::DrawNode(Lib3dsNode* node, bool withoutChildren)
{
    if (!withoutChildren) {
        for (Lib3dsNode* child = node->childs; child; child = child->next)
            DrawNode(child, false);
    }
    if (node->type != LIB3DS_OBJECT_NODE || std::strcmp(node->name, kDummyName) == 0)
        return;

    if (node->user.d == 0) {
        Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(meshFile.get(), node->name);
        if (!mesh)
            return;   // looked up again at the next draw
        const GLuint list = glGenLists(1);
        if (list == 0)
            return;
        node->user.d = list;
        glNewList(list, GL_COMPILE);
        activeCompiler(meshFile.get(), mesh);
        glEndList();
    }

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(&node->matrix[0][0]);
    const Lib3dsVector& pivot = node->data.object.pivot;
    glTranslatef(-pivot[0], -pivot[1], -pivot[2]);
    glCallList(node->user.d);
    glPopMatrix();
}
