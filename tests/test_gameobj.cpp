// GameObj, the base of every game object: its defaults, hit points and death, the one-time body
// build from a real 3DS file with real Bullet bodies, and the world axes of a turned main body.
#include <cmath>
#include <filesystem>
#include <string>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include "app/Log.h"
#include "game/GameObj.h"
#include "tests/support/BulletFixture.h"
#include "tests/support/GlContext.h"
#include "tests/support/Mesh3ds.h"
#include "tests/support/TempDir.h"

namespace {

// Counts the virtual calls the base makes on itself.
class CountingObj : public GameObj {
public:
    void Die() override { ++deaths; }
    void BuildNodeBody(Lib3dsNode* node, Lib3dsMesh* mesh) override
    {
        ++builds;
        GameObj::BuildNodeBody(node, mesh);
    }
    int deaths = 0;
    int builds = 0;
};

TEST(GameObj, NewObjectDefaults)
{
    GameObj obj;
    EXPECT_TRUE(obj.visible);
    EXPECT_EQ(obj.HitPoints(), 100);
    EXPECT_FLOAT_EQ(obj.mass, 1.0f);
    EXPECT_EQ(obj.gazeAxis, btVector3(0, 0, 1));
    EXPECT_EQ(obj.sideAxis, btVector3(1, 0, 0));
    EXPECT_EQ(obj.upAxis, btVector3(0, 1, 0));
    EXPECT_EQ(obj.startPosition, btVector3(0, 0, 0));
    EXPECT_EQ(obj.drawOffset, btVector3(0, 0, 0));
    EXPECT_EQ(obj.category, 0);
    EXPECT_EQ(obj.userTag, 0);
    EXPECT_EQ(obj.animFrame, 0);
    EXPECT_FALSE(obj.IsLoaded());
    EXPECT_FALSE(obj.kinematic);
    EXPECT_EQ(obj.parent, nullptr);
    EXPECT_TRUE(obj.children.empty());
    EXPECT_EQ(obj.ownerParticle, nullptr);
    EXPECT_EQ(obj.meshFile, nullptr);
    EXPECT_EQ(obj.BodyCount(), 0);
    EXPECT_EQ(obj.BodyForNode(0), nullptr);
    EXPECT_EQ(obj.Body(), nullptr);   // no mesh: nothing to build
    obj.SetUserTag(7);
    EXPECT_EQ(obj.UserTag(), 7);
}

TEST(GameObj, HitTakesOnePointAndDiesAtZero)
{
    struct Case {
        int start;
        int left;
        int deaths;
    };
    const Case table[] = {
        {100, 99, 0},
        {1, 0, 1},     // the blow that empties it kills
        {0, 0, 1},     // at zero every further blow calls Die again
        {-1, -1, 0},   // a dead actor or turret is left alone
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.start);
        CountingObj obj;
        obj.hitPoints = c.start;
        EXPECT_EQ(obj.Hit(), c.left);
        EXPECT_EQ(obj.HitPoints(), c.left);
        EXPECT_EQ(obj.deaths, c.deaths);
    }
}

class GameObjMeshTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.Path().empty());
        LogInit(dir.File("log.txt").c_str(), "T", "1");
        TestScene scene;
        scene.meshes = {TriangleMesh("Hull"), TriangleMesh("Fin")};
        scene.meshes[1].points[2][2] = 1.0f;   // a hull needs some depth
        scene.meshes[0].points[2][2] = 1.0f;
        scene.nodes = {{"Hull", 0, -1, {0, 0, 0}}, {"Fin", 1, 0, {0, 0, 0}}};
        path = dir.File("craft.3ds");
        ASSERT_TRUE(WriteMesh3ds(path, scene));
    }
    void TearDown() override { LogClose(); }

    TempDir dir;
    std::string path;
};

TEST_F(GameObjMeshTest, BodiesAreBuiltOnceWhetherOrNotTheMainNodeExists)
{
    for (const char* name : {"Hull", "Missing"}) {
        SCOPED_TRACE(name);
        CountingObj obj;
        obj.mainBodyName = name;
        ASSERT_TRUE(obj.LoadMesh(path.c_str()));
        btRigidBody* first = obj.Body();
        btRigidBody* second = obj.Body();
        EXPECT_EQ(first, second);
        EXPECT_EQ(obj.builds, 2);   // the one walk: the top-level node and its child
        EXPECT_EQ(obj.BodyCount(), 2);
        if (std::string(name) == "Hull") {
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(obj.BodyForNode(0), first);
            EXPECT_NE(obj.BodyForNode(1), nullptr);
        } else {
            EXPECT_EQ(first, nullptr);
        }
    }
}

TEST(GameObj, WorldAxesFollowTheMainBody)
{
    BoxObject obj(1, nullptr);
    btRigidBody* body = obj.AddBox(0, btVector3(0, 0, 0), btVector3(1, 1, 1));
    const double quarter = 3.14159265358979 / 2;
    body->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), btScalar(quarter)),
                                        btVector3(5, 6, 7)));
    auto near = [](const btVector3& a, const btVector3& b) { return (a - b).length() < 1e-5; };
    EXPECT_TRUE(near(obj.Position(), btVector3(5, 6, 7)));
    EXPECT_TRUE(near(obj.WorldGaze(), btVector3(1, 0, 0)));    // 90 degrees about y
    EXPECT_TRUE(near(obj.WorldSide(), btVector3(0, 0, -1)));
    EXPECT_TRUE(near(obj.WorldUp(), btVector3(0, 1, 0)));
    // The transpose takes world directions back into the body's frame.
    EXPECT_TRUE(near(obj.WorldToLocalBasis() * btVector3(1, 0, 0), btVector3(0, 0, 1)));
}

// The matrix every draw at a body loads: points of the body's own frame land where the body's world
// transform puts them, whatever matrix was current before.
TEST(GameObj, LoadBodyMatrixPutsTheBodysFrameInTheCurrentMatrix)
{
    ASSERT_TRUE(EnsureGlContext());
    BoxObject obj(1, nullptr);
    btRigidBody* body = obj.AddBox(0, btVector3(0, 0, 0), btVector3(1, 1, 1));
    const double quarter = 3.14159265358979 / 2;
    body->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), btScalar(quarter)),
                                        btVector3(5, 6, 7)));
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(100, 0, 0);
    LoadBodyMatrix(*body);
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glPopMatrix();
    const struct {
        btVector3 local, world;
    } points[] = {
        {btVector3(0, 0, 0), btVector3(5, 6, 7)},
        {btVector3(1, 0, 0), btVector3(5, 6, 6)},   // 90 degrees about y: x goes to -z
        {btVector3(0, 0, 1), btVector3(6, 6, 7)},
        {btVector3(0, 2, 0), btVector3(5, 8, 7)},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(p.local.x() + 10 * p.local.y() + 100 * p.local.z());
        for (int row = 0; row < 3; ++row) {
            const double v = m[row] * p.local.x() + m[4 + row] * p.local.y() + m[8 + row] * p.local.z() + m[12 + row];
            EXPECT_NEAR(v, p.world[row], 1e-5);
        }
        EXPECT_NEAR(m[3] * p.local.x() + m[7] * p.local.y() + m[11] * p.local.z() + m[15], 1.0, 1e-6);
    }
}

TEST(GameObj, AxesAreDrawnOnlyWithABody)
{
    ASSERT_TRUE(EnsureGlContext());
    auto lines = [](GameObj& obj, btRigidBody* body) {
        std::vector<GLfloat> buffer(4096);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-20, 20, -20, 20, -20, 20);
        obj.DrawAxes(body);
        int count = 0;
        const GLint used = glRenderMode(GL_RENDER);
        for (GLint i = 0; i < used; i += 7)
            count += buffer[i] == GL_LINE_TOKEN || buffer[i] == GL_LINE_RESET_TOKEN;
        return count;
    };
    GameObj bare;
    EXPECT_EQ(lines(bare, nullptr), 0);
    BoxObject boxed(1, nullptr);
    boxed.AddBox(0, btVector3(0, 0, 0), btVector3(1, 1, 1));
    EXPECT_EQ(lines(boxed, nullptr), 3);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

} // namespace
