// Tests of the contact walk (physics/) and the game's contact rule (game/ContactRule) in a real world:
// who is hurt and what is removed for each pair, and a walk that stays sound while the rule takes
// bodies out of the world.
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "game/ContactRule.h"
#include "physics/CollisionRecord.h"
#include "physics/PhysicsMgr.h"
#include "tests/support/BulletFixture.h"

namespace {

const btScalar kSubStep = btScalar(1.0) / btScalar(60.0);
const btVector3 kHalf5(5, 5, 5);

class Contacts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(physics.Init()); }

    // A shot half sunk into the top face (y = 5) of a box of half edge 5 at `centre`.
    Shot* ShotOnTop(const btVector3& centre, btScalar x, btScalar z)
    {
        return Fire(physics, recorder->Keep(std::make_unique<Shot>(centre + btVector3(x, 5, z))));
    }

    PhysicsMgr physics;
    std::unique_ptr<ContactRecorder> recorder = std::make_unique<ContactRecorder>(physics);
};

// One row per kind of pair, the first object entering the world first (so it is reported first).
struct PairCase {
    const char* name;
    int firstCategory;    // 4: a shot
    bool firstKinematic;
    int secondCategory;   // 4: a shot
    int firstLoss;        // hit points the first object loses
    bool secondRemoved;   // the second (a shot) leaves the world
};

const PairCase kPairs[] = {
    {"shot second against the craft", 1, false, 4, 1, true},
    {"shot second against the satellite", 2, false, 4, 1, true},
    {"shot second against a turret", 2, true, 4, 1, true},
    {"shot second against a body of no category", 0, false, 4, 0, true},
    {"shot first against the satellite", 4, false, 2, 0, false},
    {"two shots touching", 4, false, 4, 0, true},
    {"the craft against the satellite", 1, false, 2, 0, false},
};

TEST_F(Contacts, EachKindOfPairHasItsEffect)
{
    for (const PairCase& row : kPairs) {
        SCOPED_TRACE(row.name);
        PhysicsMgr world;
        ASSERT_TRUE(world.Init());
        ContactRecorder seen(world);

        // Non-shots are boxes of half edge 5; the second body overlaps the first one by a little.
        std::unique_ptr<GameObj> first;
        if (row.firstCategory == 4) {
            first = std::make_unique<Shot>(btVector3(0, 0, 0));
        } else {
            auto box = std::make_unique<BoxObject>(row.firstCategory, &world, row.firstKinematic);
            box->AddBox(0, btVector3(0, 0, 0), kHalf5);
            first = std::move(box);
        }
        const btScalar firstTop = row.firstCategory == 4 ? btScalar(0.1) : btScalar(5);
        GameObj* second = nullptr;
        if (row.secondCategory == 4) {
            second = seen.Keep(std::make_unique<Shot>(btVector3(0, firstTop + btScalar(0.05), 0)));
        } else {
            auto box = std::make_unique<BoxObject>(row.secondCategory, &world);
            box->AddBox(0, btVector3(0, firstTop + 4.9f, 0), kHalf5);
            second = box.release();
        }
        std::unique_ptr<GameObj> ownedSecond(row.secondCategory == 4 ? nullptr : second);
        btRigidBody* secondBody = second->Body();
        world.AddObject(first.get());
        world.AddObject(second);

        world.Step(kSubStep);
        ASSERT_FALSE(seen.seen.empty());
        EXPECT_EQ(seen.seen.front().first, first.get());
        EXPECT_EQ(first->HitPoints(), 100 - row.firstLoss);
        EXPECT_TRUE(world.InWorld(first->Body()));
        if (row.secondRemoved) {
            // Handled once, then gone: its other points and the next step report nothing of it.
            EXPECT_EQ(seen.Count(second), 1);
            const size_t calls = seen.seen.size();
            world.Step(kSubStep);
            EXPECT_EQ(seen.seen.size(), calls);
        } else {
            EXPECT_TRUE(world.InWorld(secondBody));
            EXPECT_EQ(second->HitPoints(), 100);
        }
        world.RemoveObject(first.get());
        if (ownedSecond)
            world.RemoveObject(ownedSecond.get());
    }
}

TEST_F(Contacts, TheRecordsDescribeThePointOnEachBodyAndTheNormalTowardTheOther)
{
    BoxObject satellite(2, &physics);
    satellite.AddBox(0, btVector3(0, 0, 0), kHalf5);
    physics.AddObject(&satellite);
    ShotOnTop(btVector3(0, 0, 0), 1, 2);
    physics.Step(kSubStep);

    ASSERT_EQ(recorder->seen.size(), 1u);
    const SeenContact& c = recorder->seen.front();
    EXPECT_EQ(c.firstCategory, 2);
    EXPECT_EQ(c.secondCategory, 4);
    // The satellite's point lies on its top face, where sparks start.
    EXPECT_NEAR(c.firstPoint.y(), 5.0, 0.05);
    EXPECT_NEAR(c.firstPoint.x(), 1.0, 0.15);
    EXPECT_NEAR(c.firstPoint.z(), 2.0, 0.15);
    // From the satellite toward the shot: up; the shot's normal is the opposite.
    EXPECT_NEAR(c.firstNormal.y(), 1.0, 1e-3);
    EXPECT_NEAR(c.firstNormal.x(), 0.0, 1e-3);
    EXPECT_NEAR(c.firstNormal.z(), 0.0, 1e-3);
    EXPECT_EQ(c.secondNormal, -c.firstNormal);
    EXPECT_EQ(c.firstNormal.w(), 0);
    EXPECT_EQ(c.secondNormal.w(), 0);
    EXPECT_LT(c.secondPoint.y(), c.firstPoint.y());   // the shot's point is inside the satellite
    EXPECT_EQ(satellite.HitPoints(), 99);
}

// Removing a body frees its manifolds and moves the last one into each freed place: a walk that
// kept its count or index would miss some shots or read manifolds that are gone.
TEST_F(Contacts, ManyShotsStrikingOneObjectInOneStepCostOneHitPointEach)
{
    BoxObject satellite(2, &physics);
    satellite.AddBox(0, btVector3(0, 0, 0), kHalf5);
    physics.AddObject(&satellite);
    std::vector<Shot*> shots;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            shots.push_back(ShotOnTop(btVector3(0, 0, 0), -3 + 2 * i, -3 + 2 * j));

    physics.Step(kSubStep);
    EXPECT_EQ(satellite.HitPoints(), 100 - 16);
    EXPECT_EQ(recorder->seen.size(), 16u);
    for (Shot* shot : shots) {
        EXPECT_EQ(recorder->Count(shot), 1);
        EXPECT_FALSE(recorder->Alive(shot));
    }
    EXPECT_EQ(physics.World()->getNumCollisionObjects(), 1);
    physics.Step(kSubStep);
    EXPECT_EQ(recorder->seen.size(), 16u);
}

// A body that leaves frees its broadphase slot, and the next shot takes it: lower than the slots
// of the objects added after the one that left. The walk still hands the shot over second.
TEST_F(Contacts, AShotInTheSlotOfADeadTurretStillStrikesTheTurretsAddedAfterIt)
{
    BoxObject satellite(2, &physics);
    satellite.AddBox(0, btVector3(0, 0, 0), kHalf5);
    BoxObject deadTurret(2, &physics, true);
    deadTurret.AddBox(0, btVector3(100, 0, 0), kHalf5);
    BoxObject turret(2, &physics, true);
    turret.AddBox(0, btVector3(200, 0, 0), kHalf5);
    physics.AddObject(&satellite);
    physics.AddObject(&deadTurret);
    physics.AddObject(&turret);
    physics.RemoveObject(&deadTurret);

    for (int round = 1; round <= 3; ++round) {
        Shot* shot = ShotOnTop(btVector3(200, 0, 0), 0, 0);
        const size_t before = recorder->seen.size();
        physics.Step(kSubStep);
        ASSERT_EQ(recorder->seen.size(), before + 1) << round;
        EXPECT_EQ(recorder->seen.back().second, shot) << round;
        EXPECT_EQ(recorder->seen.back().first, &turret) << round;
        EXPECT_EQ(recorder->seen.back().firstCategory, 2) << round;
        EXPECT_NEAR(recorder->seen.back().firstNormal.y(), 1.0, 1e-3) << round;   // toward the shot
        EXPECT_NEAR(recorder->seen.back().firstPoint.y(), 5.0, 0.05) << round;
        EXPECT_FALSE(recorder->Alive(shot)) << round;
        EXPECT_EQ(turret.HitPoints(), 100 - round);
    }
    // Two shots touching: the later one is still the one that goes.
    Shot* early = ShotOnTop(btVector3(500, -5, 0), 0, 0);
    Shot* late = Fire(physics, recorder->Keep(std::make_unique<Shot>(btVector3(500, 0.15f, 0))));
    physics.Step(kSubStep);
    EXPECT_TRUE(recorder->Alive(early));
    EXPECT_FALSE(recorder->Alive(late));
}

TEST_F(Contacts, TwoPointsOfOneShotInOneStepCostOneHitPoint)
{
    // The same shot lying flat on the face, once as a plain body to count its points.
    {
        PhysicsMgr probe;
        ASSERT_TRUE(probe.Init());
        ContactRecorder seen(probe);
        BoxObject satellite(2, &probe);
        satellite.AddBox(0, btVector3(0, 0, 0), kHalf5);
        Shot plain(btVector3(0, 5, 0));
        plain.category = 0;
        probe.AddObject(&satellite);
        probe.AddObject(&plain);
        probe.Step(kSubStep);
        ASSERT_GE(seen.Count(&plain), 2) << "the layout must give the shot more than one point";
        probe.RemoveObject(&plain);
    }
    // Destroyed at once, as its emitter does (a read of it afterwards shows under ASan), and kept
    // alive after leaving the world, so that a second handling of it shows in any build.
    for (const bool destroyed : {true, false}) {
        SCOPED_TRACE(destroyed ? "shot destroyed when struck" : "shot kept alive when struck");
        PhysicsMgr world;
        ASSERT_TRUE(world.Init());
        ContactRecorder seen(world);
        BoxObject satellite(2, &world);
        satellite.AddBox(0, btVector3(0, 0, 0), kHalf5);
        world.AddObject(&satellite);
        Shot alive(btVector3(0, 5, 0));
        Shot* shot = destroyed ? seen.Keep(std::make_unique<Shot>(btVector3(0, 5, 0))) : &alive;
        world.AddObject(shot);
        world.Step(kSubStep);
        EXPECT_EQ(seen.Count(shot), 1);
        EXPECT_EQ(satellite.HitPoints(), 99);
        if (!destroyed) {
            EXPECT_FALSE(world.InWorld(alive.Body()));
        }
    }
}

// The satellite has three hit points and two bodies; a craft-like object beside it takes its own
// shots. Once the satellite dies (its bodies destroyed at once), none of its points is handled,
// while every contact of the other object still is.
TEST_F(Contacts, AnObjectDyingInTheWalkTakesPartInNoFurtherContact)
{
    BoxObject satellite(2, &physics);
    satellite.hitPoints = 3;
    satellite.releaseOnDeath = true;
    satellite.AddBox(0, btVector3(0, 0, 0), kHalf5);
    satellite.AddBox(1, btVector3(0, 20, 0), kHalf5);
    BoxObject turret(2, &physics, true);
    turret.AddBox(0, btVector3(40, 0, 0), kHalf5);
    physics.AddObject(&satellite);
    physics.AddObject(&turret);

    std::set<Shot*> onSatellite;
    std::set<Shot*> onTurret;
    for (int i = 0; i < 4; ++i) {
        onSatellite.insert(ShotOnTop(btVector3(0, 0, 0), -3 + 2 * i, 0));
        onTurret.insert(ShotOnTop(btVector3(40, 0, 0), -3 + 2 * i, 0));
        onSatellite.insert(ShotOnTop(btVector3(0, 20, 0), -3 + 2 * i, 1));
    }

    physics.Step(kSubStep);
    EXPECT_EQ(satellite.deaths, 1);
    EXPECT_EQ(satellite.HitPoints(), 0);
    EXPECT_EQ(satellite.BodyCount(), 0);
    EXPECT_EQ(recorder->Count(&satellite), 3);
    // Nothing of the satellite after the handler call that killed it.
    int satelliteCalls = 0;
    for (const SeenContact& c : recorder->seen) {
        if (c.first == &satellite)
            ++satelliteCalls;
        else
            EXPECT_TRUE(c.first == &turret) << "only the satellite and the turret are struck";
        EXPECT_LE(satelliteCalls, 3);
    }
    int struck = 0;
    for (Shot* shot : onSatellite) {
        if (recorder->Alive(shot)) {
            EXPECT_TRUE(physics.InWorld(shot->Body())) << "a shot that was not handled stays in flight";
        } else {
            ++struck;
        }
    }
    EXPECT_EQ(struck, 3);
    for (Shot* shot : onTurret) {
        EXPECT_EQ(recorder->Count(shot), 1);
        EXPECT_FALSE(recorder->Alive(shot));
    }
    EXPECT_EQ(turret.HitPoints(), 96);
}

TEST_F(Contacts, AKinematicTurretIsNotMovedByStrikingShots)
{
    struct Target {
        const char* name;
        bool kinematic;
    };
    for (const Target target : {Target{"turret", true}, Target{"free body", false}}) {
        SCOPED_TRACE(target.name);
        PhysicsMgr world;
        ASSERT_TRUE(world.Init());
        ContactRecorder seen(world);
        BoxObject box(2, &world, target.kinematic);
        box.AddBox(0, btVector3(0, 0, 0), kHalf5);
        world.AddObject(&box);
        const btTransform start = box.Body()->getWorldTransform();
        for (int i = 0; i < 5; ++i)
            Fire(world, seen.Keep(std::make_unique<Shot>(btVector3(-2 + i, 5.05f, 0))), btVector3(0, -30, 0));
        for (int step = 0; step < 10; ++step)
            world.Step(kSubStep);
        EXPECT_EQ(box.HitPoints(), 95);
        const btTransform now = box.Body()->getWorldTransform();
        if (target.kinematic) {
            EXPECT_EQ(now.getOrigin(), start.getOrigin());
            EXPECT_EQ(now.getRotation(), start.getRotation());
            EXPECT_EQ(box.Body()->getLinearVelocity(), btVector3(0, 0, 0));
        } else {
            EXPECT_GT((now.getOrigin() - start.getOrigin()).length(), 1.0) << "a free body is pushed";
        }
    }
}

// The handler called directly, as the walk would: the first record outlives the projectile.
TEST(HandleContactDirect, DamageNeedsTheProjectileSecondAndACraftOrEnemyFirst)
{
    struct Row {
        int first;
        int second;
        int loss;
    };
    const Row rows[] = {{1, 4, 1}, {2, 4, 1}, {0, 4, 0}, {4, 4, 0}, {4, 1, 0}, {4, 2, 0}, {1, 2, 0}, {2, 1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.first << " against " << row.second);
        BoxObject a(row.first, nullptr);
        BoxObject b(row.second, nullptr);
        CollisionRecord first(row.first, 0, &a, nullptr);
        CollisionRecord second(row.second, 0, &b, nullptr);
        HandleContact(&first, &second);
        EXPECT_EQ(a.HitPoints(), 100 - row.loss);
        EXPECT_EQ(b.HitPoints(), 100);
    }
    BoxObject dying(2, nullptr);
    dying.hitPoints = 1;
    BoxObject shot(4, nullptr);
    CollisionRecord first(2, 0, &dying, nullptr);
    CollisionRecord second(4, -1, &shot, nullptr);
    HandleContact(&first, &second);
    EXPECT_EQ(dying.HitPoints(), 0);
    EXPECT_EQ(dying.deaths, 1);
}

} // namespace
