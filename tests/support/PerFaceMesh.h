// The face-by-face mesh compilation of earlier builds, for the pixel comparisons of the mesh tests
// and the frame benchmark's old path; the game itself compiles runs of faces (render/MeshCompile.h).
#pragma once

#include "render/MeshCompile.h"

// Every face its own material, colour, texture bind and GL_TRIANGLES primitive. A MeshCompiler.
void CompileMeshPerFace(Lib3dsFile* file, Lib3dsMesh* mesh);
