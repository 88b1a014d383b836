// The face-by-face mesh compilation (tests and the frame benchmark only).
#include "tests/support/PerFaceMesh.h"

#include <GL/gl.h>

// Compiles the mesh frame first, then sends each face as a primitive of its own, setting its
// material and colour again every time.
void CompileMeshPerFace(Lib3dsFile* file, Lib3dsMesh* mesh)
{
    CompileMeshFrame(mesh);
    const std::vector<Lib3dsVector> normals = CornerNormals(mesh);
    const bool textured = Textured(mesh);
    for (Lib3dsDword f = 0; f < mesh->faces; ++f) {
        Lib3dsMaterial* material = FaceMaterial(file, mesh->faceL[f]);
        CompileMaterial(material);
        const long texture = FaceTexture(material);
        // A negative texture binds nothing, so the one bound before stays current.
        if (texture >= 0)
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glBegin(GL_TRIANGLES);
        CompileCorners(mesh, f, normals.data(), textured);
        glEnd();
    }
}
