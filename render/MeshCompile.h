// How GameObj::DrawNode turns one 3DS mesh into the display list it calls; the game compiles runs of
// faces (CompileMeshRuns). Tests and the frame benchmark may put another compiler in place to compare
// the pictures and the time of another compilation; the game never does.
#pragma once

#include <vector>

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>

// Compiles `mesh` of `file` into the list being built (between glNewList and glEndList). Both stay
// owned by the caller. GL context current.
using MeshCompiler = void (*)(Lib3dsFile* file, Lib3dsMesh* mesh);

// The game's compiler: every face drawn with its material, the white colour and the texture binding
// in effect, as a face-by-face compilation would leave them, but each run of consecutive faces that
// share all of that is one GL_TRIANGLES primitive with its state set once, and a texture already
// bound is not bound again.
void CompileMeshRuns(Lib3dsFile* file, Lib3dsMesh* mesh);

// The compiler used by lists compiled from now on (lists compiled already stay as they are); null
// puts CompileMeshRuns back. Returns the one it replaces. Main thread.
MeshCompiler SetMeshCompiler(MeshCompiler compiler);

// Pieces every compiler shares, in the list being built:
// the inverse of the mesh matrix (points are stored in world coordinates) into the model-view matrix;
void CompileMeshFrame(Lib3dsMesh* mesh);
// the material of a face (null: the default material), without its texture;
void CompileMaterial(Lib3dsMaterial* material);
// the normals of every face corner, three per face;
std::vector<Lib3dsVector> CornerNormals(Lib3dsMesh* mesh);
// whether the mesh has texture coordinates (one per point);
bool Textured(const Lib3dsMesh* mesh);
// the GL texture a face's material binds, or -1 when it binds none (no material, or no map);
long FaceTexture(Lib3dsMaterial* material);
// the material a face names, or null when it names none or an unknown one;
Lib3dsMaterial* FaceMaterial(Lib3dsFile* file, const Lib3dsFace& face);
// one face's three corners (normals from `normals`, three per face; texture coordinates when
// `textured`), inside glBegin(GL_TRIANGLES). False, drawing nothing, when a corner is out of range.
bool CompileCorners(Lib3dsMesh* mesh, Lib3dsDword f, const Lib3dsVector* normals, bool textured);
