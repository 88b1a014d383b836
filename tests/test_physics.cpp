// Tests of the physics world: creation, zero gravity, one sub-step per call, the pair order the
// contact handler relies on, adding and removing objects, and body lifetimes against the world.
#include <malloc.h>

#include <memory>

#include <gtest/gtest.h>

#include "game/BodyRecipe.h"
#include "game/ContactRule.h"
#include "physics/CollisionRecord.h"
#include "physics/PhysicsMgr.h"
#include "tests/support/BulletFixture.h"
#include "tests/support/Sanitizers.h"

namespace {

const btScalar kSubStep = btScalar(1.0) / btScalar(60.0);
const btVector3 kHalf5(5, 5, 5);

class PhysicsWorld : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(physics.Init()); }
    PhysicsMgr physics;
};

TEST(PhysicsMgrBeforeInit, StepAddAndRemoveDoNothing)
{
    PhysicsMgr physics;
    EXPECT_EQ(physics.World(), nullptr);
    EXPECT_FALSE(physics.showContacts);
    EXPECT_EQ(physics.getDebugMode(), 0);
    physics.Step(1.0 / 60.0);
    physics.Step(100.0);

    Shot shot(btVector3(0, 0, 0));
    physics.AddObject(&shot);      // logged, not added: there is no world
    physics.RemoveObject(&shot);
    EXPECT_FALSE(physics.InWorld(shot.Body()));
    EXPECT_EQ(physics.World(), nullptr);
}

TEST_F(PhysicsWorld, InitBuildsAZeroGravityWorldThatReportsThroughThisDrawer)
{
    btDiscreteDynamicsWorld* world = physics.World();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->getGravity(), btVector3(0, 0, 0));
    EXPECT_EQ(world->getDebugDrawer(), &physics);
    EXPECT_NE(dynamic_cast<btSimpleBroadphase*>(world->getBroadphase()), nullptr);
    EXPECT_NE(dynamic_cast<btSequentialImpulseConstraintSolver*>(world->getConstraintSolver()), nullptr);
}

TEST_F(PhysicsWorld, AVelocityIsKeptUnchangedStepAfterStep)
{
    Shot shot(btVector3(1, 2, 3));
    const btVector3 velocity(0, 0, 1000);
    Fire(physics, &shot, velocity);
    btVector3 position = shot.Body()->getWorldTransform().getOrigin();
    for (int step = 0; step < 120; ++step) {
        physics.Step(kSubStep);
        EXPECT_EQ(shot.Body()->getLinearVelocity(), velocity) << "step " << step;
        const btVector3 now = shot.Body()->getWorldTransform().getOrigin();
        EXPECT_NEAR(now.z() - position.z(), 1000.0 / 60.0, 1e-2) << "step " << step;
        EXPECT_FLOAT_EQ(now.x(), 1.0f);
        EXPECT_FLOAT_EQ(now.y(), 2.0f);
        position = now;
    }
    EXPECT_EQ(shot.Body()->getAngularVelocity(), btVector3(0, 0, 0));
}

TEST_F(PhysicsWorld, EveryCallRunsAtMostOneFixedSubStep)
{
    Shot shot(btVector3(0, 0, 0));
    Fire(physics, &shot, btVector3(60, 0, 0));  // one unit per sub-step
    auto x = [&shot] { return shot.Body()->getWorldTransform().getOrigin().x(); };

    // The first frame's step covers all of start-up: still one sub-step.
    physics.Step(100.0);
    EXPECT_NEAR(x(), 1.0, 1e-4);
    // The frame routine's time step keeps running one sub-step per call.
    for (int i = 2; i <= 5; ++i) {
        physics.Step(100.0);
        EXPECT_NEAR(x(), i, 1e-4);
    }
}

TEST_F(PhysicsWorld, ShortStepsGatherUntilTheyMakeUpASubStep)
{
    Shot shot(btVector3(0, 0, 0));
    Fire(physics, &shot, btVector3(60, 0, 0));
    auto x = [&shot] { return shot.Body()->getWorldTransform().getOrigin().x(); };
    // 4 ms a call: the account reaches 1/60 s on call 5 (20 ms), and again on call 9 (3.3 + 16 ms).
    const double expected[] = {0, 0, 0, 0, 1, 1, 1, 1, 2};
    for (int call = 0; call < 9; ++call) {
        physics.Step(0.004);
        EXPECT_NEAR(x(), expected[call], 1e-4) << "call " << call + 1;
    }
}

// The handler acts only on a projectile reported second; the simple broadphase reports the body
// that entered the world first as the first body of the pair.
TEST_F(PhysicsWorld, ABodyAddedLaterIsTheSecondBodyOfItsPair)
{
    struct Order {
        const char* name;
        bool targetFirst;
    };
    for (const Order order : {Order{"target added first", true}, Order{"shot added first", false}}) {
        SCOPED_TRACE(order.name);
        PhysicsMgr local;
        ASSERT_TRUE(local.Init());
        ContactRecorder recorder(local);
        BoxObject target(2, &local);
        target.AddBox(0, btVector3(0, 0, 0), kHalf5);
        auto shot = std::make_unique<Shot>(btVector3(0, 5, 0));
        shot->category = 0;   // not a projectile, so nothing is removed and every point shows
        if (order.targetFirst) {
            local.AddObject(&target);
            local.AddObject(shot.get());
        } else {
            local.AddObject(shot.get());
            local.AddObject(&target);
        }
        local.Step(kSubStep);
        ASSERT_FALSE(recorder.seen.empty());
        for (const SeenContact& c : recorder.seen) {
            EXPECT_EQ(c.first, order.targetFirst ? static_cast<GameObj*>(&target) : shot.get());
            EXPECT_EQ(c.second, order.targetFirst ? shot.get() : static_cast<GameObj*>(&target));
        }
        btDispatcher* dispatcher = local.World()->getDispatcher();
        ASSERT_EQ(dispatcher->getNumManifolds(), 1);
        EXPECT_EQ(dispatcher->getManifoldByIndexInternal(0)->getBody0(),
                  order.targetFirst ? target.Body() : shot->Body());
        local.RemoveObject(shot.get());
    }
}

// The broadphase keeps a pair exactly while the two boxes overlap: pairs that stop overlapping are
// dropped in the same step, with their manifolds, and come back when the boxes meet again.
TEST_F(PhysicsWorld, APairLastsAsLongAsItsBoxesOverlap)
{
    BoxObject a(1, &physics);
    a.AddBox(0, btVector3(0, 0, 0), kHalf5);
    BoxObject b(2, &physics);
    b.AddBox(0, btVector3(8, 0, 0), kHalf5);
    physics.AddObject(&a);
    physics.AddObject(&b);
    btOverlappingPairCache* pairs = physics.World()->getBroadphase()->getOverlappingPairCache();
    btDispatcher* dispatcher = physics.World()->getDispatcher();
    const struct {
        const char* name;
        btVector3 bAt;
        int pairs;
    } steps[] = {{"overlapping", btVector3(8, 0, 0), 1},
                 {"moved apart", btVector3(500, 0, 0), 0},
                 {"still apart", btVector3(600, 0, 0), 0},
                 {"together again", btVector3(0, 8, 0), 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        b.Body()->setWorldTransform(btTransform(btQuaternion::getIdentity(), step.bAt));
        b.Body()->setLinearVelocity(btVector3(0, 0, 0));
        a.Body()->setWorldTransform(btTransform::getIdentity());
        a.Body()->setLinearVelocity(btVector3(0, 0, 0));
        physics.Step(kSubStep);
        EXPECT_EQ(pairs->getNumOverlappingPairs(), step.pairs);
        EXPECT_EQ(dispatcher->getNumManifolds(), step.pairs);
    }
}

// The world finds contacts; what they do is the handler's. A world given none changes nothing: the
// shot stays in flight and the box it sits in keeps its hit points.
TEST_F(PhysicsWorld, WithoutAContactHandlerAContactChangesNothing)
{
    BoxObject satellite(2, &physics);
    satellite.AddBox(0, btVector3(0, 0, 0), kHalf5);
    Shot shot(btVector3(0, 5, 0));
    physics.AddObject(&satellite);
    physics.AddObject(&shot);
    physics.Step(kSubStep);
    ASSERT_EQ(physics.World()->getDispatcher()->getNumManifolds(), 1);
    EXPECT_TRUE(physics.InWorld(shot.Body()));
    EXPECT_EQ(satellite.HitPoints(), 100);
    physics.RemoveObject(&shot);
}

TEST_F(PhysicsWorld, KinematicBodiesGoToTheStaticGroupAndDoNotMeetEachOther)
{
    BoxObject turret(2, &physics, true);
    turret.AddBox(0, btVector3(0, 0, 0), kHalf5);
    BoxObject other(2, &physics, true);
    other.AddBox(0, btVector3(8, 0, 0), kHalf5);   // overlaps the turret
    BoxObject craft(1, &physics);
    craft.AddBox(0, btVector3(0, 30, 0), kHalf5);
    physics.AddObject(&turret);
    physics.AddObject(&other);
    physics.AddObject(&craft);

    const btBroadphaseProxy* kinematicProxy = turret.Body()->getBroadphaseHandle();
    EXPECT_EQ(kinematicProxy->m_collisionFilterGroup, int(btBroadphaseProxy::StaticFilter));
    EXPECT_EQ(kinematicProxy->m_collisionFilterMask,
              int(btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter));
    const btBroadphaseProxy* dynamicProxy = craft.Body()->getBroadphaseHandle();
    EXPECT_EQ(dynamicProxy->m_collisionFilterGroup, int(btBroadphaseProxy::DefaultFilter));
    EXPECT_EQ(dynamicProxy->m_collisionFilterMask, int(btBroadphaseProxy::AllFilter));

    ContactRecorder recorder(physics);
    physics.Step(kSubStep);
    EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(PhysicsWorld, AddObjectBuildsOnceAddsEachBodyOnceAndRefusesBodiesWithoutRecord)
{
    BoxObject satellite(2, &physics);
    satellite.AddBox(0, btVector3(0, 0, 0), kHalf5);
    satellite.AddBox(1, btVector3(0, 20, 0), kHalf5);
    physics.AddObject(&satellite);
    physics.AddObject(&satellite);   // twice: nothing is added a second time
    EXPECT_EQ(physics.World()->getNumCollisionObjects(), 2);
    EXPECT_TRUE(physics.InWorld(satellite.BodyForNode(0)));
    EXPECT_TRUE(physics.InWorld(satellite.BodyForNode(1)));

    // Node ids that leave a gap: every body enters all the same.
    BoxObject gappy(2, &physics);
    gappy.AddBox(1, btVector3(50, 0, 0), kHalf5);
    gappy.AddBox(3, btVector3(70, 0, 0), kHalf5);
    physics.AddObject(&gappy);
    EXPECT_TRUE(physics.InWorld(gappy.BodyForNode(1)));
    EXPECT_TRUE(physics.InWorld(gappy.BodyForNode(3)));

    // The walk reads the record of every body: one without it never enters.
    BoxObject bare(1, &physics);
    btRigidBody* body = bare.AddBox(0, btVector3(0, 90, 0), kHalf5);
    delete static_cast<CollisionRecord*>(body->getUserPointer());
    body->setUserPointer(nullptr);
    physics.AddObject(&bare);
    EXPECT_FALSE(physics.InWorld(body));

    physics.RemoveObject(&satellite);
    EXPECT_FALSE(physics.InWorld(satellite.BodyForNode(0)));
    EXPECT_FALSE(physics.InWorld(satellite.BodyForNode(1)));
    physics.RemoveObject(&satellite);   // already out: nothing happens
    EXPECT_EQ(physics.World()->getNumCollisionObjects(), 2);
    physics.RemoveObject(&gappy);
    EXPECT_EQ(physics.World()->getNumCollisionObjects(), 0);
}

// At program end the objects go before the manager (the App's member order); the other order must
// be safe as well. Under ASan a world that touched a destroyed body fails here.
TEST(PhysicsLifetime, ObjectsDestroyedWhileTheirBodiesAreInTheWorld)
{
    PhysicsMgr physics;
    ASSERT_TRUE(physics.Init());
    physics.SetContactHandler(HandleContact);   // the game's rule takes the struck shot out
    {
        BoxObject satellite(2, &physics);
        satellite.AddBox(0, btVector3(0, 0, 0), kHalf5);
        satellite.AddBox(1, btVector3(9, 0, 0), kHalf5);
        Shot shot(btVector3(0, 5, 0));
        physics.AddObject(&satellite);
        Fire(physics, &shot, btVector3(0, -100, 0));
        physics.Step(kSubStep);
        ASSERT_EQ(physics.World()->getNumCollisionObjects(), 2);   // the shot was struck and removed
        EXPECT_EQ(satellite.HitPoints(), 99);
    }
    EXPECT_EQ(physics.World()->getNumCollisionObjects(), 0);
    physics.Step(kSubStep);
}

TEST(PhysicsLifetime, ManagerDestroyedBeforeTheObjects)
{
    auto satellite = std::make_unique<BoxObject>(2, nullptr);
    satellite->AddBox(0, btVector3(0, 0, 0), kHalf5);
    auto craft = std::make_unique<BoxObject>(1, nullptr);
    craft->AddBox(0, btVector3(9, 0, 0), kHalf5);
    {
        PhysicsMgr physics;
        ASSERT_TRUE(physics.Init());
        physics.AddObject(satellite.get());
        physics.AddObject(craft.get());
        physics.Step(kSubStep);
    }
    EXPECT_EQ(satellite->Body()->getBroadphaseHandle(), nullptr);
    satellite.reset();
    craft.reset();
}

// Shots come and go all game long: their bodies, shapes, motion states and records go with them.
TEST_F(PhysicsWorld, ShotsThatComeAndGoLeaveTheHeapWhereItWas)
{
#if defined(SKYVANE_ASAN)
    GTEST_SKIP() << "the sanitizer's allocator hides the heap; LeakSanitizer checks this build";
#endif
    BoxObject satellite(2, &physics);
    satellite.AddBox(0, btVector3(0, 0, 0), btVector3(50, 50, 50));
    physics.AddObject(&satellite);
    auto volley = [this](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::unique_ptr<Shot>> shots;
            for (int i = 0; i < 20; ++i) {
                shots.push_back(std::make_unique<Shot>(btVector3(-40 + 4 * i, 50, 0)));
                Fire(physics, shots.back().get(), btVector3(0, 100, 0));
            }
            physics.Step(kSubStep);
            for (auto& shot : shots)
                physics.RemoveObject(shot.get());
        }
    };
    volley(50);   // the library's pools and tables reach their size
    const size_t before = mallinfo2().uordblks;
    volley(500);  // 10,000 shots
    const size_t after = mallinfo2().uordblks;
    EXPECT_LE(after, before + 4096) << "heap grew from " << before << " to " << after;
    EXPECT_EQ(physics.World()->getNumCollisionObjects(), 1);
}

} // namespace
