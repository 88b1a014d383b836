// DebugDrawer: OpenGL drawing of the physics library's debug lines and contact points, and its warnings.
// Used by PhysicsMgr, which is a DebugDrawer.
#include "debug/DebugDrawer.h"

#include <cstdio>

#include <GL/gl.h>

#include "debug/BitmapFont.h"

// Draws physics debug output in OpenGL immediate mode and passes warnings to standard output. The
// stored mode gates each drawing call: lines and text need a positive value, contact points need
// their own bit.
DebugDrawer::DebugDrawer() : debugMode(0) {}

DebugDrawer::~DebugDrawer() = default;

void DebugDrawer::drawLine(const btVector3& from, const btVector3& to, const btVector3& color)
{
    if (debugMode <= 0)
        return;
    // The library hands world coordinates; the camera's view is already in the projection.
    glMatrixMode(GL_MODELVIEW);
    // Without this reset, a matrix left by earlier drawing would move the line away from its world
    // position.
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_LINES);
    glColor3f(color.x(), color.y(), color.z());
    glVertex3f(from.x(), from.y(), from.z());
    glVertex3f(to.x(), to.y(), to.z());
    glEnd();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
}

void DebugDrawer::drawContactPoint(const btVector3& point, const btVector3& normal, btScalar distance, int age,
                                   const btVector3& color)
{
    if (!(debugMode & DBG_DrawContactPoints))
        return;
    // For point (1, 0, 0), normal (0, 1, 0) and distance 0.5 the line ends at (1, 0.5, 0); a
    // negative distance points it the other way.
    const btVector3 tip = point + normal * distance;
    glBegin(GL_LINES);
    glColor3f(color.x(), color.y(), color.z());
    glVertex3f(point.x(), point.y(), point.z());
    glVertex3f(tip.x(), tip.y(), tip.z());
    glEnd();

    char label[16];
    std::snprintf(label, sizeof label, " %d", age);
    // OpenGL transforms this position like a vertex, and a position outside the view makes the
    // label disappear entirely.
    glRasterPos3f(point.x(), point.y(), point.z());
    DrawBitmapString(GetBitmapFont(0), label);
}

void DebugDrawer::reportErrorWarning(const char* text)
{
    std::fputs(text, stdout);
}

void DebugDrawer::draw3dText(const btVector3& location, const char* text)
{
    if (debugMode <= 0)
        return;
    glRasterPos3f(location.x(), location.y(), location.z());
    DrawBitmapString(GetBitmapFont(0), text);
}

void DebugDrawer::setDebugMode(int mode)
{
    debugMode = mode;
}

int DebugDrawer::getDebugMode() const
{
    return debugMode;
}
