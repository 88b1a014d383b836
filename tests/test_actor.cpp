// Actor tests in a real Bullet world: the gun's cadence and shots, the turning, thrust, strafe and
// brake commands, the per-frame damping and muzzle, set-up from a definition, and death.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <SDL/SDL_mixer.h>

#include "app/App.h"
#include "game/Actor.h"
#include "game/Emitter.h"
#include "tests/support/GameData.h"

namespace {

const double kPi = 3.14159265358979;

// Kind 1 gets the satellite's mesh and main node, any other kind the craft's. The gun sits 6 ahead
// on local z, which is where the muzzle positions in the tests below come from: a craft starting
// at z = -2000 fires from z = -1994.
ActorDesc Desc(int kind, float mass = 1.0f)
{
    ActorDesc desc;
    desc.hp = 100;
    desc.maxAcceleration = 10.0f;
    desc.mass = mass;
    desc.kind = kind;
    desc.gunPosition = btVector3(0, 0, 6);
    std::strcpy(desc.meshPath, kind == 1 ? "meshes/satellite.3ds" : "meshes/craft.3ds");
    std::strcpy(desc.mainBodyName, kind == 1 ? "core" : "craft");
    std::strcpy(desc.texturePath, "textures/none.tga");
    return desc;
}

// Walks the emitter's linked list; the cadence test recognises a shot by this number rising across
// one call of Fire.
int ParticleCount(const Emitter& emitter)
{
    int count = 0;
    for (const Particle* p = emitter.firstParticle.get(); p; p = p->nextParticle.get())
        ++count;
    return count;
}

int EffectCount()
{
    int count = 0;
    for (Emitter* e = App.gameObjMgr.FirstEffect(); e; e = e->nextEffect.get())
        ++count;
    return count;
}

// Takes the head until the list is empty, so it relies on RemoveEffectEmitter unlinking the
// emitter it is given. The list lives in the global App and would otherwise carry explosions from
// one test to the next.
void ClearEffects()
{
    while (Emitter* e = App.gameObjMgr.FirstEffect())
        App.gameObjMgr.RemoveEffectEmitter(e);
}

// A child that counts its deaths, as a turret would take them.
class Child : public GameObj {
public:
    // Does not call the base class, so a death changes nothing but the counter and can be counted
    // repeatedly.
    void Die() override { ++deaths; }
    int deaths = 0;
};

// The tests share the global App, so the fixture silences the mixer and empties the effect list
// before each one. It owns the actors it makes and takes them out of the physics world afterwards.
class ActorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnterTestGameFolder());
        Mix_HaltChannel(-1);
        ClearEffects();
    }

    void TearDown() override
    {
        // Runs before `actors` is destroyed, so the physics manager lets go of each actor while it
        // still exists.
        for (auto& actor : actors)
            App.physicsMgr.RemoveObject(actor.get());
        ClearEffects();
    }

    // A craft (or satellite) in the world, at rest with an identity inertia when `unitInertia`.
    Actor* Make(int kind = 0, float mass = 1.0f, bool unitInertia = true)
    {
        auto actor = std::make_unique<Actor>();
        EXPECT_TRUE(actor->Init(Desc(kind, mass)));
        App.physicsMgr.AddObject(actor.get());
        if (unitInertia && actor->mainBody) {
            // setMassProps changes the local inertia only; updateInertiaTensor carries it into the
            // world tensor that torque impulses use. With 1, 1, 1 an impulse of 6000 gives a spin
            // of 6000, which lets the tests read torques straight off the angular velocity.
            actor->mainBody->setMassProps(mass, btVector3(1, 1, 1));
            actor->mainBody->updateInertiaTensor();
        }
        // The vector owns the actor through a pointer, so the address returned stays valid when
        // later calls make the vector grow.
        actors.push_back(std::move(actor));
        return actors.back().get();
    }

    // Sets the orientation outright, replacing any earlier turn, and keeps the position. The world
    // inertia tensor depends on the orientation and is recomputed with it.
    static void Turn(Actor* actor, const btVector3& axis, double degrees)
    {
        btTransform transform = actor->mainBody->getWorldTransform();
        transform.setRotation(btQuaternion(axis, btScalar(degrees * kPi / 180)));
        actor->mainBody->setWorldTransform(transform);
        actor->mainBody->updateInertiaTensor();
    }

    std::vector<std::unique_ptr<Actor>> actors;
};

TEST_F(ActorTest, InitPlacesEachKindAndLoadsItsMesh)
{
    struct Case {
        int kind;
        int category;
        btVector3 start;
    } cases[] = {{0, 1, btVector3(0, 0, -2000)}, {1, 2, btVector3(0, 0, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Actor* actor = Make(c.kind);
        EXPECT_TRUE(actor->IsLoaded());
        EXPECT_TRUE(actor->visible);
        EXPECT_EQ(actor->category, c.category);
        EXPECT_EQ(actor->kind, c.kind);
        EXPECT_EQ(actor->HitPoints(), 100);
        ASSERT_NE(actor->mainBody, nullptr);
        EXPECT_EQ(actor->Position(), c.start);
        EXPECT_TRUE(App.physicsMgr.InWorld(actor->mainBody));
        EXPECT_EQ(actor->deathTime, -1);
        EXPECT_FALSE(actor->dead);
    }
}

TEST_F(ActorTest, InitRefusesAMissingMeshOrMainNode)
{
    ActorDesc missing = Desc(0);
    std::strcpy(missing.meshPath, "meshes/nothing.3ds");
    ActorDesc unnamed = Desc(0);
    // Here the mesh file is the craft's usual one and only the node name is wrong, so the two
    // cases fail for different reasons.
    std::strcpy(unnamed.mainBodyName, "fuselage");
    for (const ActorDesc& desc : {missing, unnamed}) {
        Actor actor;
        EXPECT_FALSE(actor.Init(desc));
        EXPECT_FALSE(actor.IsLoaded());
        EXPECT_FALSE(actor.visible);
    }
}

TEST_F(ActorTest, HeldFireLetsShotsOutOnFramesOneEightAndFifteenAndTheCountCarriesOver)
{
    Actor* craft = Make();
    craft->Update();   // the gun at the muzzle
    // Three presses of 15, 3 and 5 frames: the counter keeps going between them.
    const std::vector<int> presses = {15, 3, 5};
    std::vector<int> shotFrames;
    int frame = 0;
    for (int length : presses) {
        for (int i = 0; i < length; ++i) {
            // Runs on across the presses, so the shot frames are numbered over all 23 frames.
            ++frame;
            const int before = ParticleCount(craft->weapon);
            craft->Fire();
            if (ParticleCount(craft->weapon) > before)
                shotFrames.push_back(frame);
            EXPECT_EQ(Mix_Playing(SoundMgr::kGunChannel), 1) << "frame " << frame;
        }
    }
    // One shot every seven frames: 22 is the fourth frame of the third press. A counter that
    // restarted with each press would also fire on frames 16 and 19.
    EXPECT_EQ(shotFrames, (std::vector<int>{1, 8, 15, 22}));

    // Every shot: 1000 units/s within a degree of the gaze, from within the unit cube at the muzzle.
    for (const Particle* p = craft->weapon.firstParticle.get(); p; p = p->nextParticle.get()) {
        const btRigidBody* body = p->projectile.mainBody;
        ASSERT_NE(body, nullptr);
        EXPECT_NEAR(body->getLinearVelocity().length(), 1000.0, 1e-2);
        EXPECT_LE(body->getLinearVelocity().normalized().angle(btVector3(0, 0, 1)), 1.0 * kPi / 180 + 1e-6);
        // -1994 is the start at -2000 plus the gun's 6. Taking the largest of the three absolute
        // offsets tests for a cube of side 1, not a sphere.
        const btVector3 offset = (p->position - btVector3(0, 0, -1994)).absolute();
        EXPECT_LE(offset[offset.maxAxis()], 0.5 + 1e-4);
        EXPECT_GE(p->life, 147);
        EXPECT_LE(p->life, 152);
    }
}

TEST_F(ActorTest, TurningCommandsGiveTorqueAboutTheWorldAxes)
{
    // With an identity inertia the angular velocity equals the torque impulse.
    struct Case {
        const char* name;
        void (Actor::*command)(float);
        float amount;
        double yawDegrees;     // the craft turned about y first
        // The figures come to 600 per unit of yaw, 200 per unit of pitch and -200 per unit of
        // roll: a yaw of -450 gives -270000.
        btVector3 expected;
    } cases[] = {
        {"yaw", &Actor::Yaw, 10, 0, btVector3(0, 6000, 0)},
        {"pitch", &Actor::Pitch, 10, 0, btVector3(2000, 0, 0)},
        {"roll", &Actor::Roll, 10, 0, btVector3(0, 0, -2000)},
        {"roll back", &Actor::Roll, -10, 0, btVector3(0, 0, 2000)},
        {"mouse yaw", &Actor::Yaw, -450, 0, btVector3(0, -270000, 0)},
        // Turned a quarter about y: gaze is world +x, side world -z.
        {"turned roll", &Actor::Roll, 10, 90, btVector3(-2000, 0, 0)},
        {"turned pitch", &Actor::Pitch, 10, 90, btVector3(0, 0, -2000)},
        {"turned yaw", &Actor::Yaw, 10, 90, btVector3(0, 6000, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new craft for each case, so the spin starts from zero and shows this command alone.
        Actor* craft = Make();
        Turn(craft, btVector3(0, 1, 0), c.yawDegrees);
        (craft->*c.command)(c.amount);
        const btVector3 spin = craft->mainBody->getAngularVelocity();
        // The tolerance grows with the expected value, since a float is coarser at that size: 0.01
        // up to 10000, 0.27 at 270000.
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(spin[axis], c.expected[axis], 1e-2 * std::max(1.0, std::fabs(c.expected[axis]) * 1e-4));
    }
    Actor* craft = Make();
    craft->Roll(10);
    craft->Pitch(4);
    craft->Yaw(-3);
    // Roll stores its amount negated, matching the sign of its torque; the other two are stored as
    // given.
    EXPECT_FLOAT_EQ(craft->rollInput, -10);
    EXPECT_FLOAT_EQ(craft->pitchInput, 4);
    EXPECT_FLOAT_EQ(craft->yawInput, -3);
    craft->Update();
    // Before the update the three add up to -9, so a zero sum shows that Update cleared them.
    EXPECT_EQ(craft->rollInput + craft->pitchInput + craft->yawInput, 0.0f);
}

TEST_F(ActorTest, ThrustAndStrafeChangeTheVelocityInTheCraftsFrame)
{
    // Mass 2 tells the mass factors apart; the craft faces world +x.
    Actor* craft = Make(0, 2.0f);
    Turn(craft, btVector3(0, 1, 0), 90);
    craft->Thrust();
    // The mass does not appear in the product: the speed gained is the same for a craft of mass 2
    // as for one of mass 1.
    EXPECT_NEAR(craft->mainBody->getLinearVelocity().x(), 0.65, 1e-5);   // 0.1 x 10 x 0.65

    craft->mainBody->setLinearVelocity(btVector3(0, 0, 0));
    btVector3 direction(3, 0, 0);   // any length: local +x is world -z after the turn
    // Strafe overwrites its argument. 3, 0, 0 is cut to unit length and turned to world 0, 0, -1,
    // then scaled by 2 x 0.25 to -0.5; the velocity is 2 x 0.125 = 0.25 along the same direction.
    craft->Strafe(direction);
    EXPECT_NEAR(direction.z(), -0.5, 1e-5);   // world direction x mass x 0.25
    EXPECT_NEAR(direction.x(), 0, 1e-5);
    EXPECT_NEAR(craft->mainBody->getLinearVelocity().z(), -0.25, 1e-5);   // x mass x 0.125
    EXPECT_NEAR(craft->mainBody->getLinearVelocity().length(), 0.25, 1e-5);

    btVector3 zero(0, 0, 0);
    // A zero vector has no direction, and dividing by its length would put NaN into the body's
    // velocity; the speed must stay as the last strafe left it.
    craft->Strafe(zero);
    EXPECT_NEAR(craft->mainBody->getLinearVelocity().length(), 0.25, 1e-5);
    EXPECT_FALSE(std::isnan(craft->mainBody->getLinearVelocity().x()));
}

TEST_F(ActorTest, BrakeSlowsTenPercentAFrameUntilBelowOne)
{
    Actor* craft = Make();
    craft->mainBody->setLinearVelocity(btVector3(0, 0, 10));
    craft->Brake();
    int frames = 0;
    double expected = 10;
    // The frame limit keeps a brake that never lets go from hanging the test.
    while (craft->braking && frames < 100) {
        craft->Update();
        // Counts the updates that slow the craft, whether braking ends in the update that takes
        // the speed below 1 or in the one after. The speed is 1.094 after 21 frames and 0.985
        // after 22, so a further update that only clears the flag is left out.
        if (craft->braking || expected >= 1.0) {
            expected *= 0.9;
            ++frames;
        }
        EXPECT_NEAR(craft->mainBody->getLinearVelocity().length(), expected, 1e-4);
    }
    EXPECT_EQ(frames, 22);   // 10 x 0.9^22 is the first speed below 1
    EXPECT_FALSE(craft->braking);
    // With the brake off, a further update must leave the speed alone.
    craft->Update();
    EXPECT_NEAR(craft->mainBody->getLinearVelocity().length(), expected, 1e-4);

    // Thrust and strafe cancel braking at once.
    struct Case {
        const char* name;
        void (*cancel)(Actor*);
    } cases[] = {{"thrust", [](Actor* a) { a->Thrust(); }},
                 {"strafe", [](Actor* a) { btVector3 d(0, 1, 0); a->Strafe(d); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        craft->mainBody->setLinearVelocity(btVector3(0, 0, 10));
        craft->Brake();
        c.cancel(craft);
        EXPECT_FALSE(craft->braking);
        // Read after the cancelling command, which changes the velocity itself; only the update
        // that follows must not slow the craft.
        const btScalar speed = craft->mainBody->getLinearVelocity().length();
        craft->Update();
        EXPECT_NEAR(craft->mainBody->getLinearVelocity().length(), speed, 1e-4);
    }
}

TEST_F(ActorTest, SpinIsDampedOnlyWhileNoTurningKeyIsHeld)
{
    Actor* craft = Make();
    for (int steering : {0, 1}) {
        SCOPED_TRACE(steering);
        craft->mainBody->setAngularVelocity(btVector3(1, -2, 3));
        craft->steering = steering;
        craft->Update();
        craft->Update();
        // Two updates at 0.8 each make 0.64; with a turning key held the spin is untouched.
        const double factor = steering ? 1.0 : 0.64;
        EXPECT_NEAR(craft->mainBody->getAngularVelocity().distance(btVector3(1, -2, 3) * factor), 0, 1e-5);
    }
}

TEST_F(ActorTest, UpdateKeepsTheGunAtTheMuzzleAlongTheGaze)
{
    Actor* craft = Make();
    Turn(craft, btVector3(0, 1, 0), 90);
    craft->Update();
    // After the quarter turn the gun's 6 lie along world +x, measured from the start at z = -2000.
    EXPECT_NEAR(craft->weapon.origin.distance(btVector3(6, 0, -2000)), 0, 1e-3);
    EXPECT_NEAR(craft->weapon.direction.distance(btVector3(1, 0, 0)), 0, 1e-5);

    // A shot fired now leaves from there, along the new gaze.
    craft->Fire();
    const Particle* shot = craft->weapon.firstParticle.get();
    ASSERT_NE(shot, nullptr);
    // Half the diagonal of a unit cube is 0.866, the furthest a shot can start from the muzzle.
    EXPECT_LE(shot->position.distance(btVector3(6, 0, -2000)), 0.87);
    // One degree off the gaze still leaves 1000 x cos 1° = 999.85 along x.
    EXPECT_GT(shot->projectile.mainBody->getLinearVelocity().x(), 999.0);
}

TEST_F(ActorTest, DeathByKind)
{
    struct Case {
        int kind;
        int effects;          // emitters an explosion adds: two, or none
        int lifetime;         // 50 x the explosion's size
        double soundSeconds;  // the effect on the first free channel; 0 for none
    } cases[] = {{0, 2, 100, 0.9}, {1, 2, 250, 0.7}, {2, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ClearEffects();
        Mix_HaltChannel(-1);
        // Desc has no mesh of its own for kind 2, so a craft is built and relabelled; only the way
        // it dies is under test.
        Actor* actor = Make(c.kind == 2 ? 0 : c.kind);
        actor->kind = c.kind;
        // Kept from before the death, to check the body's place and that it has left the world.
        btRigidBody* body = actor->mainBody;
        App.camera.SetTarget(actor);
        // A fixed clock makes the death time exact: 123456 + 8000 = 131456.
        App.nowTicks = 123456;
        actor->Die();

        // Only the craft's death takes the camera out, to watch from beside the wreck.
        EXPECT_EQ(App.camera.GetTarget(), c.kind == 0 ? nullptr : actor);
        // The camera is shared and outlives this test's actors, so it must not keep pointing at
        // one.
        App.camera.target = nullptr;

        EXPECT_EQ(EffectCount(), c.effects);
        if (c.effects) {
            EXPECT_EQ(App.gameObjMgr.LastEffect()->lifetime, c.lifetime);
            EXPECT_EQ(App.gameObjMgr.LastEffect()->origin, body->getWorldTransform().getOrigin());
        }
        EXPECT_EQ(Mix_Playing(SoundMgr::kGunChannel), 0);
        if (c.soundSeconds > 0) {
            ASSERT_EQ(Mix_Playing(0), 1);
            // `alen` is in bytes and is divided by 88200 bytes a second: 0.9 seconds is 79380
            // bytes.
            EXPECT_NEAR(Mix_GetChunk(0)->alen / (22050.0 * 4), c.soundSeconds, 0.01);
        } else {
            // Channel -1 asks for the number of channels playing, so this means complete silence.
            EXPECT_EQ(Mix_Playing(-1), 0);
        }
        EXPECT_FALSE(App.physicsMgr.InWorld(body));
        EXPECT_FALSE(actor->visible);
        EXPECT_TRUE(actor->dead);
        EXPECT_EQ(actor->HitPoints(), -1);
        EXPECT_EQ(actor->deathTime, 123456 + 8000);
        // The time has passed only when the clock is beyond it; the exact tick does not count.
        EXPECT_FALSE(actor->DeathTimePassed(123456 + 8000));
        EXPECT_TRUE(actor->DeathTimePassed(123456 + 8001));
        // A later hit cannot kill it again.
        EXPECT_EQ(actor->Hit(), -1);
        EXPECT_EQ(EffectCount(), c.effects);
    }
}

TEST_F(ActorTest, TheSatellitesDeathKillsEveryChildTheDeadOnesToo)
{
    Actor* satellite = Make(1);
    // One hit point left, so a single Hit is the fatal one.
    satellite->hitPoints = 1;
    Child alive, alreadyDead, another;
    alreadyDead.hitPoints = -1;
    // Starts at 1, so the 2 expected below shows that Die was called again on a child already
    // dead.
    alreadyDead.deaths = 1;
    for (Child* child : {&alive, &alreadyDead, &another})
        satellite->children.push_back(child);
    EXPECT_EQ(satellite->Hit(), -1);   // the last hit point
    EXPECT_TRUE(satellite->dead);
    EXPECT_EQ(alive.deaths, 1);
    EXPECT_EQ(alreadyDead.deaths, 2);
    EXPECT_EQ(another.deaths, 1);
    // The children are locals that end with this test body, while the satellite lives until the
    // fixture is destroyed; emptying the list leaves it no pointers to them.
    satellite->children.clear();
}

TEST_F(ActorTest, AliveActorsNeverPassTheirDeathTime)
{
    Actor* craft = Make();
    // The largest 32-bit tick count. A living actor's deathTime is -1, which must mean that no
    // time is set, however late it gets.
    EXPECT_FALSE(craft->DeathTimePassed(0xFFFFFFFFu));
}

} // namespace
