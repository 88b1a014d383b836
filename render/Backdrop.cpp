// The space backdrop: DrawSkyBox, DrawBillboard and DrawStars, all in world coordinates.
#include "render/Backdrop.h"

#include <cstdlib>

#include "render/Camera.h"

namespace {

// One corner of a sky-box face: texture coordinate, then the cube corner it sits on.
struct Corner {
    GLfloat s, t;
    GLfloat x, y, z;
};

// The faces in drawing order, with the index of their texture in the loaded order (front, back,
// left, right, up, down).
struct Face {
    int texture;
    Corner corners[4];
};

const Face kSkyFaces[6] = {
    {4, {{1, 0, -1, 1, -1}, {1, 1, -1, 1, 1}, {0, 1, 1, 1, 1}, {0, 0, 1, 1, -1}}},        // up, y = 1
    {5, {{1, 0, -1, -1, -1}, {1, 1, -1, -1, 1}, {0, 1, 1, -1, 1}, {0, 0, 1, -1, -1}}},    // down, y = -1
    {3, {{1, 1, -1, -1, 1}, {0, 1, -1, 1, 1}, {0, 0, -1, 1, -1}, {1, 0, -1, -1, -1}}},    // right, x = -1
    {2, {{1, 1, 1, -1, 1}, {0, 1, 1, 1, 1}, {0, 0, 1, 1, -1}, {1, 0, 1, -1, -1}}},        // left, x = 1
    {0, {{0, 0, 1, -1, 1}, {1, 0, 1, 1, 1}, {1, 1, -1, 1, 1}, {0, 1, -1, -1, 1}}},        // front, z = 1
    {1, {{0, 0, 1, -1, -1}, {1, 0, 1, 1, -1}, {1, 1, -1, 1, -1}, {0, 1, -1, -1, -1}}},    // back, z = -1
};

struct Star {
    GLfloat x, y, z;
    GLfloat brightness;   // 0 to 1
};

const int kStarCount = 300;
const GLfloat kStarSpread = 0.30517578125f;   // 10000 / 32768: a draw to world units

// The star table lives for the program; it is filled on the first DrawStars.
Star stars[kStarCount];
bool starsMade = false;

// 15 bits of rand(), 0 to 32767, so the stars keep their range where rand() reaches further.
int Draw15()
{
    return std::rand() & 0x7fff;
}

// A coordinate within +-10000: one draw picks the sign (even +, odd -), a second the size.
GLfloat SignedCoordinate()
{
    const bool negative = (Draw15() & 1) != 0;
    const GLfloat size = static_cast<GLfloat>(Draw15()) * kStarSpread;
    return negative ? -size : size;
}

void MakeStars()
{
    for (Star& star : stars) {
        star.x = SignedCoordinate();
        star.y = static_cast<GLfloat>(Draw15()) * kStarSpread;
        star.z = SignedCoordinate();
        star.brightness = static_cast<GLfloat>(Draw15()) / 32768.0f;
    }
    starsMade = true;
}

void Enable(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

void Vertex(const btVector3& v)
{
    glVertex3f(v.x(), v.y(), v.z());
}

} // namespace

bool skyFacesReplace = true;

void DrawSkyBox(const btVector3& center, float size, const Texture faces[6])
{
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glPushMatrix();
    glTranslatef(center.x(), center.y(), center.z());
    glScalef(size, size, size);
    // The box is drawn in white, and white times a texel is the texel: the texture replaces the
    // colour instead of scaling it. An opaque face in white also gives alpha 1 at every pixel: the
    // blend then keeps only the face's colour and the alpha test passes it, so both can go and the
    // renderer need not read the window under the face. The caller's settings come back for the
    // next face and after the box.
    const GLboolean blend = glIsEnabled(GL_BLEND), alphaTest = glIsEnabled(GL_ALPHA_TEST);
    GLint callerMode = GL_MODULATE;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &callerMode);
    if (skyFacesReplace)
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    for (const Face& face : kSkyFaces) {
        const Texture& texture = faces[face.texture];
        const bool opaque = skyFacesReplace && texture.textureId != 0 && texture.format == GL_RGB;
        Enable(GL_BLEND, blend && !opaque);
        Enable(GL_ALPHA_TEST, alphaTest && !opaque);
        glBindTexture(GL_TEXTURE_2D, texture.textureId);
        glBegin(GL_QUADS);
        for (const Corner& c : face.corners) {
            glTexCoord2f(c.s, c.t);
            glVertex3f(c.x, c.y, c.z);
        }
        glEnd();
    }
    Enable(GL_BLEND, blend);
    Enable(GL_ALPHA_TEST, alphaTest);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, callerMode);
    glPopMatrix();
    glEnable(GL_LIGHTING);
}

void BeginBillboards(btVector3& right, btVector3& up)
{
    glPushAttrib(GL_TEXTURE_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    right = ProjectionAxis(m, 0);
    up = ProjectionAxis(m, 1);
}

void EndBillboards()
{
    glEnable(GL_LIGHTING);
    glPopAttrib();
}

void BillboardCorners(const btVector3& center, float size, const btVector3& right, const btVector3& up)
{
    glTexCoord2f(0.0f, 0.0f);
    Vertex(center - size * (right + up));
    glTexCoord2f(1.0f, 0.0f);
    Vertex(center + size * (right - up));
    glTexCoord2f(1.0f, 1.0f);
    Vertex(center + size * (right + up));
    glTexCoord2f(0.0f, 1.0f);
    Vertex(center - size * (right - up));
}

void DrawBillboard(const btVector3& center, float size, GLuint texture)
{
    btVector3 right, up;
    BeginBillboards(right, up);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    BillboardCorners(center, size, right, up);
    glEnd();
    EndBillboards();
}

void DrawStars()
{
    if (!starsMade)
        MakeStars();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_POINTS);
    for (const Star& star : stars) {
        glColor3f(star.brightness, star.brightness, star.brightness);
        glVertex3f(star.x, star.y, star.z);
    }
    glEnd();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
}
