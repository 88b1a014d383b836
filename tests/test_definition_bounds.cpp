// The bounds on definition values and mesh points played in a real Bullet world: a craft read from
// a PLAYER block at the bounds flies a minute of every flight key held at once and stays simulated
// with finite numbers; a mesh point just past its bound is refused with the reason.
#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "app/App.h"
#include "app/Log.h"
#include "game/Actor.h"
#include "game/BodyRecipe.h"
#include "tests/support/GameData.h"
#include "tests/support/Mesh3ds.h"
#include "tests/support/TempDir.h"
#include "tests/support/TurretRecorder.h"

namespace {

bool Finite(const btVector3& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// Writes a cube of half edge `half` as meshes/bounds.3ds (node and mesh "hull") and a PLAYER block
// using it, reads the block with the game's reader and makes the craft from it.
bool MakeCraft(Actor& craft, float half, const std::string& values)
{
    TestScene scene;
    scene.meshes.push_back(BoxMesh("hull", {-half, -half, -half}, {half, half, half}));
    TestNode node;
    node.name = "hull";
    scene.nodes.push_back(node);
    if (!WriteMesh3ds("meshes/bounds.3ds", scene) ||
        !WriteFile("bounds.txt", "BEGIN PLAYER\nMESH meshes/bounds.3ds\nMAIN_BODY hull\n" + values + "END\n"))
        return false;
    TurretRecorder mgr;
    return mgr.ReadActors("bounds.txt") && craft.Init(mgr.GetActorDesc(0));
}

struct FlightCase {
    const char* what;
    float half;           // the hull's half edge
    const char* values;   // the block's bounded lines
};

// The bounds at their extremes, and the biggest hull a body may have (kMaxBodyCoordinate).
const FlightCase kFlights[] = {
    {"heaviest, fastest, biggest", 100000.0f, "MASS 10000\nMAX_ACCELER 10000\nGUNPOS 1000000 -1000000 1000000\n"},
    {"heaviest, backwards, smallest", 0.05f, "MASS 10000\nMAX_ACCELER -10000\n"},
    {"lightest, fastest, biggest", 100000.0f, "MASS 0.001\nMAX_ACCELER 10000\n"},
    {"lightest, smallest", 0.05f, "MASS 0.001\nMAX_ACCELER -10000\n"},
};

TEST(DefinitionBounds, ACraftAtTheBoundsFliesAMinuteOfEveryKeyHeldWithFiniteResults)
{
    ASSERT_TRUE(EnterTestGameFolder());
    for (const FlightCase& c : kFlights) {
        SCOPED_TRACE(c.what);
        Actor craft;
        ASSERT_TRUE(MakeCraft(craft, c.half, c.values));
        App.physicsMgr.AddObject(&craft);
        const btVector3 start = craft.Position();
        // One game frame per physics step: the keys, the step, the update.
        for (int frame = 0; frame < 60 * 60; ++frame) {
            craft.steering = 1;
            craft.Thrust();
            btVector3 right(1, 0, 0), up(0, 1, 0);
            craft.Strafe(right);
            craft.Strafe(up);
            craft.Yaw(10);
            craft.Pitch(10);
            craft.Roll(-10);
            App.physicsMgr.Step(1.0 / 60.0);
            craft.Update();
        }
        const btRigidBody* body = craft.mainBody;
        EXPECT_TRUE(Finite(body->getWorldTransform().getOrigin()));
        EXPECT_TRUE(Finite(body->getLinearVelocity()));
        EXPECT_TRUE(Finite(body->getAngularVelocity()));
        EXPECT_TRUE(Finite(craft.weapon.origin));
        // A body Bullet took out of the simulation (its bounding box overflowing) would stop there.
        EXPECT_NE(body->getActivationState(), DISABLE_SIMULATION);
        EXPECT_GT((craft.Position() - start).length(), 1000.0f);
        App.physicsMgr.RemoveObject(&craft);
    }
}

TEST(DefinitionBounds, AMeshPointJustPastItsBoundIsRefusedWithTheReason)
{
    ASSERT_TRUE(EnterTestGameFolder());
    const TempDir logDir;
    // The cube's first point, as the log names it.
    const struct {
        float half;
        const char* point;
    } cases[] = {{100001.0f, "(-100001, -100001, -100001)"}, {INFINITY, "(-inf, -inf, -inf)"},
                 {NAN, "(-nan, -nan, -nan)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.half);
        LogInit(logDir.File("log.txt").c_str(), "T", "1");
        Actor craft;
        EXPECT_FALSE(MakeCraft(craft, c.half, "MASS 16\n"));
        EXPECT_FALSE(craft.IsLoaded());
        EXPECT_EQ(craft.mainBody, nullptr);
        LogClose();
        EXPECT_NE(ReadFile(logDir.File("log.txt"))
                      .find(std::string("Actor: meshes/bounds.3ds: mesh hull: a point at ") + c.point +
                            "; a body's points must be finite and within 100000 units of its origin on every axis\n"),
                  std::string::npos)
            << ReadFile(logDir.File("log.txt"));
    }
}

} // namespace
