// The physics debug drawer: silent by default, lines in world coordinates, contact points with their
// age label, warnings passed through byte for byte, a real Bullet world drawing through it, and the
// physics manager's contact markers.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>

#include "debug/BitmapFont.h"
#include "debug/DebugDrawer.h"
#include "physics/PhysicsMgr.h"
#include "tests/support/BulletFixture.h"
#include "tests/support/GlContext.h"

namespace {

// The GL state the drawer may touch, to compare before and after.
struct GlSnapshot {
    std::array<GLfloat, 16> modelview{}, projection{};
    std::array<GLfloat, 4> color{}, raster{};
    GLint matrixMode = 0;
    GLboolean lighting = 0, texture = 0;

    static GlSnapshot Take()
    {
        GlSnapshot s;
        glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview.data());
        glGetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
        glGetFloatv(GL_CURRENT_COLOR, s.color.data());
        glGetFloatv(GL_CURRENT_RASTER_POSITION, s.raster.data());
        glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
        s.lighting = glIsEnabled(GL_LIGHTING);
        s.texture = glIsEnabled(GL_TEXTURE_2D);
        return s;
    }
    bool operator==(const GlSnapshot& o) const
    {
        return modelview == o.modelview && projection == o.projection && color == o.color && raster == o.raster &&
               matrixMode == o.matrixMode && lighting == o.lighting && texture == o.texture;
    }
};

// Counts lit pixels of the colour buffer (any channel above half).
int LitPixels()
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::vector<unsigned char> rgb(static_cast<size_t>(viewport[2]) * viewport[3] * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, viewport[2], viewport[3], GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    int lit = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
        lit += rgb[i] > 128 || rgb[i + 1] > 128 || rgb[i + 2] > 128;
    return lit;
}

// Pixels of the colour buffer in exactly this colour (0 or 255 per channel).
int PixelsOf(unsigned char red, unsigned char green, unsigned char blue)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::vector<unsigned char> rgb(static_cast<size_t>(viewport[2]) * viewport[3] * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, viewport[2], viewport[3], GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    int count = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
        count += rgb[i] == red && rgb[i + 1] == green && rgb[i + 2] == blue;
    return count;
}

// A drawer whose mode can be set from a test, counting what the library hands it.
class CountingDrawer : public DebugDrawer {
public:
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override
    {
        ++lines;
        DebugDrawer::drawLine(from, to, color);
    }
    void drawContactPoint(const btVector3& point, const btVector3& normal, btScalar distance, int age,
                          const btVector3& color) override
    {
        ++contacts;
        DebugDrawer::drawContactPoint(point, normal, distance, age, color);
    }
    int lines = 0, contacts = 0;
};

}  // namespace

class DebugDrawerGl : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGlContext());
        // The view lives in the projection (as the game's camera does it): here a plain box of -10..10.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-10, 10, -10, 10, -10, 10);
        // A model-view the drawer must not inherit: anything it draws would land off screen.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(100, 100, 0);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        glColor4f(0.25f, 0.5f, 0.75f, 1);
        glRasterPos2i(0, 0);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

TEST_F(DebugDrawerGl, ModeZeroDrawsNothingAndLeavesTheStateAlone)
{
    DebugDrawer drawer;
    EXPECT_EQ(drawer.getDebugMode(), 0);
    const GlSnapshot before = GlSnapshot::Take();
    drawer.drawLine(btVector3(-5, -5, 0), btVector3(5, 5, 0), btVector3(1, 1, 1));
    drawer.drawContactPoint(btVector3(0, 0, 0), btVector3(1, 0, 0), 3, 12, btVector3(1, 1, 1));
    drawer.draw3dText(btVector3(0, 0, 0), "text");
    EXPECT_TRUE(GlSnapshot::Take() == before);
    EXPECT_EQ(LitPixels(), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DebugDrawerGl, LinesDrawInWorldCoordinatesAndLeaveTheIdentity)
{
    DebugDrawer drawer;
    drawer.setDebugMode(1);
    EXPECT_EQ(drawer.getDebugMode(), 1);
    drawer.drawLine(btVector3(-5, 0, 0), btVector3(5, 0, 0), btVector3(1, 0, 0));
    // Half the 1024-pixel-wide view: the line was drawn under the identity, not the translation.
    EXPECT_GT(LitPixels(), 400);

    const GlSnapshot after = GlSnapshot::Take();
    const std::array<GLfloat, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(after.modelview, identity);
    EXPECT_EQ(after.matrixMode, GL_MODELVIEW);
    EXPECT_TRUE(after.lighting);
    EXPECT_TRUE(after.texture);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DebugDrawerGl, ContactPointsNeedTheirOwnBit)
{
    DebugDrawer drawer;
    for (int mode : {1, 2, 16, 1 | 2 | 16}) {
        SCOPED_TRACE(mode);
        drawer.setDebugMode(mode);
        const GlSnapshot before = GlSnapshot::Take();
        drawer.drawContactPoint(btVector3(0, 0, 0), btVector3(1, 0, 0), 5, 12, btVector3(1, 1, 1));
        EXPECT_TRUE(GlSnapshot::Take() == before);
        EXPECT_EQ(LitPixels(), 0);
    }
}

TEST_F(DebugDrawerGl, ContactPointDrawsItsNormalAndAgeLabel)
{
    DebugDrawer drawer;
    drawer.setDebugMode(btIDebugDraw::DBG_DrawContactPoints);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // The point sits in the middle of the window (512, 384); the label " 12" starts there.
    drawer.drawContactPoint(btVector3(0, 0, 0), btVector3(0, -1, 0), 5, 12, btVector3(1, 1, 1));
    GLfloat raster[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    EXPECT_FLOAT_EQ(raster[0], 512 + 3 + 6 + 6);
    EXPECT_FLOAT_EQ(raster[1], 384);
    // The normal runs 5 units (192 pixels) down from the point; the label adds the digits' pixels.
    unsigned char below[4 * 3], label[3 * 15 * 11];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(510, 384 - 100, 4, 1, GL_RGB, GL_UNSIGNED_BYTE, below);
    EXPECT_TRUE(below[0] > 128 || below[3] > 128 || below[6] > 128 || below[9] > 128);
    glReadPixels(512 + 3, 384, 12, 9, GL_RGB, GL_UNSIGNED_BYTE, label);
    int lit = 0;
    for (int i = 0; i < 12 * 9 * 3; i += 3)
        lit += label[i] > 128;
    EXPECT_GE(lit, 8 + 8);  // at least the stem of "1" and some of "2"
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(DebugDrawer, WarningsPassThroughUnchanged)
{
    DebugDrawer drawer;
    const char* const texts[] = {"Thanks.\n", "no line break", "", "100% of %d\n"};
    for (const char* text : texts) {
        testing::internal::CaptureStdout();
        drawer.reportErrorWarning(text);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), text);
    }
}

// A real world hands its bounding boxes and contact points to the registered drawer according to the
// mode, and draws nothing at all in mode 0.
TEST_F(DebugDrawerGl, ABulletWorldDrawsThroughIt)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btSimpleBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, 0, 0));
    CountingDrawer drawer;
    world.setDebugDrawer(&drawer);

    btBoxShape box(btVector3(1, 1, 1));
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (float x : {-0.5f, 0.5f}) {
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &box, btVector3(1, 1, 1));
        info.m_startWorldTransform.setOrigin(btVector3(x, 0, 0));
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
    world.stepSimulation(1.0f / 60, 0);

    world.debugDrawWorld();
    EXPECT_EQ(LitPixels(), 0);

    drawer.setDebugMode(btIDebugDraw::DBG_DrawAabb);
    world.debugDrawWorld();
    EXPECT_GE(drawer.lines, 2 * 12);  // twelve edges per box
    EXPECT_EQ(drawer.contacts, 0);
    EXPECT_GT(LitPixels(), 0);

    drawer.setDebugMode(btIDebugDraw::DBG_DrawContactPoints);
    world.stepSimulation(1.0f / 60, 0);
    world.debugDrawWorld();
    EXPECT_GT(drawer.contacts, 0);

    for (auto& body : bodies)
        world.removeRigidBody(body.get());
}

// The walk marks both points of every handled contact only when showContacts is on: the first
// body's point green, the second's red, in world coordinates whatever the model-view holds, and
// the point size, lighting, texturing and colour are as before afterwards.
TEST_F(DebugDrawerGl, ContactMarkersShowOnlyWithTheirSwitch)
{
    for (bool show : {false, true}) {
        SCOPED_TRACE(show);
        glClear(GL_COLOR_BUFFER_BIT);
        PhysicsMgr physics;
        ASSERT_TRUE(physics.Init());
        physics.SetContactHandler([](CollisionRecord*, CollisionRecord*) {});
        physics.showContacts = show;
        // Two boxes overlapping by one unit: the first body's points lie at x = 0.5, the second's
        // at x = -0.5, about 50 pixels apart on this 20-unit-wide view.
        BoxObject first(1, &physics), second(2, &physics);
        first.AddBox(0, btVector3(-1.5f, 0, 0), btVector3(2, 2, 2));
        second.AddBox(0, btVector3(1.5f, 0, 0), btVector3(2, 2, 2));
        physics.AddObject(&first);
        physics.AddObject(&second);

        glPointSize(3.0f);
        const GlSnapshot before = GlSnapshot::Take();
        physics.Step(1.0 / 60.0);
        GLfloat pointSize = 0;
        glGetFloatv(GL_POINT_SIZE, &pointSize);
        EXPECT_EQ(pointSize, 3.0f);
        EXPECT_TRUE(GlSnapshot::Take() == before);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        const int green = PixelsOf(0, 255, 0), red = PixelsOf(255, 0, 0);
        if (!show) {
            EXPECT_EQ(LitPixels(), 0);
            continue;
        }
        EXPECT_GE(green, 10 * 10);   // at least one whole 10-pixel point of each
        EXPECT_GE(red, 10 * 10);
        // Where they are: green right of the window's middle column, red left of it.
        std::vector<unsigned char> row(1024 * 3);
        int greenRight = 0, redLeft = 0;
        for (int y = 0; y < 768; y += 2) {
            glReadPixels(0, y, 1024, 1, GL_RGB, GL_UNSIGNED_BYTE, row.data());
            for (int x = 0; x < 1024; ++x) {
                const unsigned char* p = &row[x * 3];
                greenRight += p[0] == 0 && p[1] == 255 && p[2] == 0 && x > 512;
                redLeft += p[0] == 255 && p[1] == 0 && p[2] == 0 && x < 512;
            }
        }
        EXPECT_GT(greenRight, 0);
        EXPECT_GT(redLeft, 0);
    }
}
