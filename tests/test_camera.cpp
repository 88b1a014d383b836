// Camera: the chase and free views as the projection matrix a real GL context holds, read back and
// used to project world points; Detach, moves and targets. Bodies are real Bullet box bodies.
#include <cmath>
#include <memory>
#include <string>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include "render/Camera.h"
#include "tests/support/BulletFixture.h"
#include "tests/support/GlContext.h"

namespace {

const double kPi = 3.14159265358979323846;

// A world point through the current projection matrix: normalised device x and y, and w (positive
// in front of the eye).
struct Projected {
    double x, y, w;
};

Projected Project(const btVector3& p)
{
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    double clip[4];
    for (int row = 0; row < 4; ++row)
        clip[row] = m[row] * p.x() + m[4 + row] * p.y() + m[8 + row] * p.z() + m[12 + row];
    return {clip[0] / clip[3], clip[1] / clip[3], clip[3]};
}

// A craft stand-in: one box body placed at `origin`, turned by `angle` degrees about `axis`.
std::unique_ptr<BoxObject> Craft(const btVector3& origin, const btVector3& axis, double angle)
{
    auto craft = std::make_unique<BoxObject>(1, nullptr);
    btRigidBody* body = craft->AddBox(0, btVector3(0, 0, 0), btVector3(1, 1, 1));
    btTransform pose(btQuaternion(axis, static_cast<btScalar>(angle * kPi / 180)), origin);
    body->setWorldTransform(pose);
    return craft;
}

void ExpectNear(const btVector3& actual, const btVector3& expected, double tolerance = 1e-4)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.z(), expected.z(), tolerance);
}

// What a view looks like from `eye` along `forward` with `up`: a far point straight ahead projects
// to the centre, points above and to the right (forward x up) to the matching side, and one behind
// has w < 0.
void ExpectView(const btVector3& eye, const btVector3& forward, const btVector3& up)
{
    const btVector3 right = forward.cross(up);
    const btVector3 ahead = eye + 1000 * forward;
    const Projected centre = Project(ahead);
    EXPECT_GT(centre.w, 0);
    EXPECT_NEAR(centre.x, 0, 1e-3);
    EXPECT_NEAR(centre.y, 0, 1e-3);
    const Projected above = Project(ahead + 100 * up);
    EXPECT_NEAR(above.x, 0, 1e-3);
    EXPECT_GT(above.y, 0.1);
    const Projected beside = Project(ahead + 100 * right);
    EXPECT_GT(beside.x, 0.1);
    EXPECT_NEAR(beside.y, 0, 1e-3);
    EXPECT_LT(Project(eye - 1000 * forward).w, 0);
}

class CameraTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(EnsureGlContext()); }
};

TEST_F(CameraTest, ChaseViewRidesOnTheTargetsAxes)
{
    struct Case {
        const char* label;
        btVector3 origin, axis;
        double angle;
        btVector3 gaze, up, side;
    };
    const Case table[] = {
        {"unrotated at the origin", {0, 0, 0}, {0, 1, 0}, 0, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
        {"turned 90 about y", {10, -5, 3}, {0, 1, 0}, 90, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {"pitched 90 about x", {0, 0, -50}, {1, 0, 0}, 90, {0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"rolled 180 about z", {2, 2, 2}, {0, 0, 1}, 180, {0, 0, 1}, {0, -1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.label);
        auto craft = Craft(c.origin, c.axis, c.angle);
        Camera camera;
        camera.SetTarget(craft.get());
        EXPECT_EQ(camera.GetTarget(), craft.get());
        EXPECT_FALSE(craft->visible);   // the player sits inside it
        camera.Apply();
        const btVector3 eye = c.origin + 14 * c.gaze + 0.7 * c.up;
        ExpectNear(camera.GetPosition(), eye);
        ExpectNear(camera.GetViewDir(), c.gaze);
        ExpectNear(camera.GetSide(), c.side);
        ExpectNear(camera.up, c.up);
        ExpectView(eye, c.gaze, c.up);
    }
}

TEST_F(CameraTest, ChaseEyeAtTheCockpitOffsetAndMovesDoNotLast)
{
    auto craft = Craft({0, 0, 0}, {0, 1, 0}, 0);
    Camera camera;
    camera.SetTarget(craft.get());
    camera.Apply();
    ExpectNear(camera.GetPosition(), {0, 0.7, 14});
    camera.MoveForward();
    camera.MoveRight();
    camera.MoveRight();
    EXPECT_NEAR(camera.GetPosition().z(), 19, 1e-4);   // the move shows until the next Apply...
    camera.Apply();
    ExpectNear(camera.GetPosition(), {0, 0.7, 14});    // ...which puts the eye back on the craft
    // The chase follows the body when it moves.
    btTransform moved = craft->mainBody->getWorldTransform();
    moved.setOrigin(btVector3(0, 0, 100));
    craft->mainBody->setWorldTransform(moved);
    camera.Apply();
    ExpectNear(camera.GetPosition(), {0, 0.7, 114});
}

// The free view's forward and right, worked by hand: from -z, a positive yaw turns the view right
// (towards +x) and a positive pitch tilts it down; right stays level.
void FreeAxes(double pitch, double yaw, btVector3& forward, btVector3& right)
{
    const double p = pitch * kPi / 180, y = yaw * kPi / 180;
    forward = btVector3(static_cast<btScalar>(std::cos(p) * std::sin(y)), static_cast<btScalar>(-std::sin(p)),
                        static_cast<btScalar>(-std::cos(p) * std::cos(y)));
    right = btVector3(static_cast<btScalar>(std::cos(y)), 0, static_cast<btScalar>(std::sin(y)));
}

TEST_F(CameraTest, FreeViewFromAnglesAndPositionWithMovesOfFiveUnits)
{
    struct Case {
        const char* label;
        float pitch, yaw;
        btVector3 position;
        btVector3 forward;   // zero: only the independent computation
    };
    const Case table[] = {
        {"default", 0, 0, {0, 0, 0}, {0, 0, -1}},
        {"moved away", 0, 0, {30, -20, 500}, {0, 0, -1}},
        {"yaw 90 looks along +x", 0, 90, {0, 0, 0}, {1, 0, 0}},
        {"pitch 90 looks down", 90, 0, {0, 100, 0}, {0, -1, 0}},
        {"pitch -30, yaw 200", -30, 200, {-7, 8, 9}, {0, 0, 0}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.label);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        Camera camera;
        camera.position = c.position;
        camera.AddPitch(c.pitch);
        camera.AddYaw(c.yaw);
        camera.Apply();   // the axes come from the matrix of the Apply before: one frame late
        camera.Apply();
        btVector3 forward, right;
        FreeAxes(c.pitch, c.yaw, forward, right);
        if (!c.forward.isZero())
            ExpectNear(forward, c.forward);
        ExpectNear(camera.GetViewDir(), forward);
        ExpectNear(camera.GetSide(), right);
        const btVector3 up = right.cross(forward);
        ExpectNear(camera.up, up);
        ExpectView(c.position, forward, up);

        // Each move is five units along the axes of the last update.
        struct Move {
            void (Camera::*step)();
            btVector3 delta;
        };
        const Move moves[] = {{&Camera::MoveForward, 5 * forward},
                              {&Camera::MoveBackward, -5 * forward},
                              {&Camera::MoveLeft, -5 * right},
                              {&Camera::MoveRight, 5 * right}};
        for (const Move& move : moves) {
            const btVector3 before = camera.GetPosition();
            (camera.*move.step)();
            ExpectNear(camera.GetPosition() - before, move.delta);
        }
        camera.MoveForward();
        camera.Apply();   // in free mode the moves last: the view is now from the new place
        ExpectNear(camera.GetPosition(), c.position + 5 * forward);
        ExpectView(c.position + 5 * forward, forward, up);
    }
}

TEST_F(CameraTest, DetachLeavesTheChaseNearTheObject)
{
    auto craft = Craft({0, 0, 0}, {0, 1, 0}, 0);
    Camera camera;
    camera.SetTarget(craft.get());
    camera.Apply();
    camera.Detach();
    EXPECT_EQ(camera.GetTarget(), nullptr);
    EXPECT_TRUE(craft->visible);
    ExpectNear(camera.GetPosition(), {100, 100, 0});
    EXPECT_NEAR(camera.pitch, 40.5, 0.05);   // (1/sqrt 2) rad taken as degrees
    EXPECT_NEAR(camera.yaw, -40.5, 0.05);
    EXPECT_NEAR(camera.pitch, -camera.yaw, 1e-4);

    // Detach leaves a pure rotation, so the next update reads its third row, pointing backward.
    btVector3 forward, right;
    FreeAxes(camera.pitch, camera.yaw, forward, right);
    camera.UpdateAxes();
    ExpectNear(camera.GetViewDir(), -forward);
    ExpectNear(camera.GetSide(), right);
    camera.Apply();
    camera.Apply();
    ExpectNear(camera.GetViewDir(), forward);
    ExpectView({100, 100, 0}, forward, right.cross(forward));

    // Detaching again, in free mode, changes nothing.
    GLfloat before[16], after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, before);
    camera.Detach();
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    ExpectNear(camera.GetPosition(), {100, 100, 0});
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(before[i], after[i]) << i;
}

TEST_F(CameraTest, NullTargetChangesNothing)
{
    // In free mode it stays free; in chase mode it keeps its target. No flag moves.
    Camera free;
    free.SetTarget(nullptr);
    EXPECT_EQ(free.GetTarget(), nullptr);

    auto craft = Craft({0, 0, 0}, {0, 1, 0}, 0);
    auto other = Craft({5, 0, 0}, {0, 1, 0}, 0);
    Camera chase;
    chase.SetTarget(craft.get());
    chase.SetTarget(nullptr);
    EXPECT_EQ(chase.GetTarget(), craft.get());
    EXPECT_FALSE(craft->visible);
    EXPECT_TRUE(other->visible);
    chase.Apply();
    ExpectNear(chase.GetPosition(), {0, 0.7, 14});
}

TEST_F(CameraTest, TargetWithoutABodyKeepsTheLastView)
{
    // An object whose mesh had no main body gives the chase nothing to read.
    auto craft = Craft({0, 0, 0}, {0, 1, 0}, 0);
    Camera camera;
    camera.SetTarget(craft.get());
    camera.Apply();
    GameObj bodiless;
    camera.SetTarget(&bodiless);
    camera.Apply();
    ExpectNear(camera.GetPosition(), {0, 0.7, 14});
    ExpectView({0, 0.7, 14}, {0, 0, 1}, {0, 1, 0});
    camera.Detach();
    EXPECT_EQ(camera.GetTarget(), nullptr);
    EXPECT_TRUE(bodiless.visible);
    ExpectNear(camera.GetPosition(), {0, 0.7, 14});
}

} // namespace
