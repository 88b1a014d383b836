// DebugDrawer: the physics library's debug drawer (lines, contact points, warnings), drawn with OpenGL.
// PhysicsMgr derives from it and registers itself as its world's debug drawer.
#pragma once

#include <LinearMath/btIDebugDraw.h>

// Draws the physics library's debugging aids and prints its warnings on standard output.
// Owns nothing. Main thread only; the drawing calls need the OpenGL context current.
// The debug mode starts at 0, with which the library draws nothing and no GL state is touched.
class DebugDrawer : public btIDebugDraw {
public:
    DebugDrawer();
    ~DebugDrawer() override;

    using btIDebugDraw::drawLine;

    // One line in world coordinates, colour components 0..1. Only with a positive debug mode.
    // Leaves the model-view matrix current and at the identity (the view lives in the projection),
    // with lighting and 2D texturing enabled afterwards.
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override;

    // A contact point on the second body with its normal scaled by `distance` (world units) and its
    // `age` in frames printed beside it in the bitmap font. Only with DBG_DrawContactPoints (8) set.
    void drawContactPoint(const btVector3& point, const btVector3& normal, btScalar distance, int age,
                          const btVector3& color) override;

    // Writes `text` to standard output exactly as given, no line break added.
    void reportErrorWarning(const char* text) override;

    // Text at a world position in the bitmap font. Only with a positive debug mode.
    void draw3dText(const btVector3& location, const char* text) override;

    // The library's debug-mode bits (DBG_DrawAabb 2, DBG_DrawContactPoints 8, DBG_NoDeactivation 16).
    void setDebugMode(int mode) override;
    int getDebugMode() const override;

protected:
    int debugMode;  // 0: draw nothing
};
