// The backdrop's billboard: a camera-facing square built from the projection matrix's axes.
// Used by the particle emitters, the explosion's fire and the sun.
#include "render/Backdrop.h"

void DrawBillboard(const btVector3& center, float size, GLuint texture)
{
    glPushAttrib(GL_TEXTURE_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    glPushMatrix();

    // The view rotation sits in the projection; its first two rows are the viewer's right and up.
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    btVector3 right(m[0], m[4], m[8]);
    btVector3 up(m[1], m[5], m[9]);
    if (right.length2() > 0)
        right.normalize();
    if (up.length2() > 0)
        up.normalize();

    const btVector3 a = center - size * (right + up);
    const btVector3 b = center + size * (right - up);
    const btVector3 c = center + size * (right + up);
    const btVector3 d = center - size * (right - up);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex3f(a.x(), a.y(), a.z());
    glTexCoord2f(1, 0); glVertex3f(b.x(), b.y(), b.z());
    glTexCoord2f(1, 1); glVertex3f(c.x(), c.y(), c.z());
    glTexCoord2f(0, 1); glVertex3f(d.x(), d.y(), d.z());
    glEnd();

    glPopMatrix();
    glEnable(GL_LIGHTING);
    glPopAttrib();
}
