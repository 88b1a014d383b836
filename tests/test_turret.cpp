// Turrets in a real Bullet world (App.physicsMgr) with meshes written by lib3ds: the mounting and the
// bodies, aiming at a real craft actor, the firing cadence, the turn, and death with the satellite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "app/App.h"
#include "game/Actor.h"
#include "game/Turret.h"
#include "tests/support/GameData.h"
#include "tests/support/GlContext.h"
#include "tests/support/Mesh3ds.h"
#include "tests/support/TempDir.h"

namespace {

const double kPi = 3.14159265358979323846;

// One 3DS file with object nodes for every name in `nodes`, each a box of its own mesh; with
// `nested` every node after the first is a child of the first.
std::string WriteBoxes(const TempDir& dir, const std::string& file, const std::vector<std::string>& nodes,
                       bool nested = false)
{
    TestScene scene;
    int id = 0;
    for (const std::string& name : nodes) {
        scene.meshes.push_back(BoxMesh(name, {-5, -5, -5}, {5, 5, 5}));
        TestNode node;
        node.name = name;
        node.id = id++;
        node.parent = nested && node.id > 0 ? 0 : -1;
        scene.nodes.push_back(node);
    }
    const std::string path = dir.File(file);
    return WriteMesh3ds(path, scene) ? path : std::string();
}

bool Near(const btVector3& a, const btVector3& b, float tolerance = 1e-3f)
{
    return (a - b).length() <= tolerance;
}

std::string Show(const btVector3& v)
{
    return "(" + std::to_string(v.x()) + ", " + std::to_string(v.y()) + ", " + std::to_string(v.z()) + ")";
}

int ShotCount(const Emitter& gun)
{
    int n = 0;
    for (const Particle* p = gun.firstParticle.get(); p; p = p->nextParticle.get())
        ++n;
    return n;
}

int EffectCount()
{
    int n = 0;
    for (const Emitter* e = App.gameObjMgr.FirstEffect(); e; e = e->nextEffect.get()) {
        ++n;
    }
    return n;
}

btVector3 MotionOrigin(btRigidBody* body)
{
    btTransform t;
    body->getMotionState()->getWorldTransform(t);
    return t.getOrigin();
}

// The world, the meshes, a satellite at the origin and a craft, both real actors. Turrets made by a
// test are attached to the satellite and leave the world with the fixture.
class TurretTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(EnsureGlContext());
        if (!App.physicsMgr.World()) {
            ASSERT_TRUE(App.physicsMgr.Init());
        }
        dir = new TempDir;
        turretMesh = WriteBoxes(*dir, "turret.3ds", {"base", "barrel"});
        nestedMesh = WriteBoxes(*dir, "nested.3ds", {"base", "barrel"}, true);
        boxMesh = WriteBoxes(*dir, "box.3ds", {"hull"});
        ASSERT_FALSE(turretMesh.empty());
        ASSERT_FALSE(boxMesh.empty());
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    void SetUp() override
    {
        satellite = MakeActor(1);   // unrotated at the origin
        craft = MakeActor(0);
        ASSERT_TRUE(satellite && craft);
        App.player = craft.get();
        PlaceCraft(btVector3(0, 0, -2000));
    }
    void TearDown() override
    {
        App.player = nullptr;
        for (auto& turret : turrets)
            App.physicsMgr.RemoveObject(turret.get());
        turrets.clear();
        App.physicsMgr.RemoveObject(craft.get());
        App.physicsMgr.RemoveObject(satellite.get());
        while (App.gameObjMgr.FirstEffect())
            App.gameObjMgr.RemoveEffectEmitter(App.gameObjMgr.FirstEffect());
    }

    std::unique_ptr<Actor> MakeActor(int kind)
    {
        ActorDesc desc;
        desc.hp = 100;
        desc.mass = 10;
        desc.kinematic = kind == 1;
        desc.kind = kind;
        std::strcpy(desc.meshPath, boxMesh.c_str());
        std::strcpy(desc.mainBodyName, "hull");
        auto actor = std::make_unique<Actor>();
        if (!actor->Init(desc))
            return nullptr;
        App.physicsMgr.AddObject(actor.get());
        return actor;
    }

    // Puts the craft's body at `where` (unrotated) with `velocity` units per second.
    void PlaceCraft(const btVector3& where, const btVector3& velocity = btVector3(0, 0, 0))
    {
        btTransform t;
        t.setIdentity();
        t.setOrigin(where);
        btRigidBody* body = craft->Body();
        body->setWorldTransform(t);
        body->getMotionState()->setWorldTransform(t);
        body->setLinearVelocity(velocity);
        body->setAngularVelocity(btVector3(0, 0, 0));
    }

    static TurretDesc Desc(const btVector3& position, float gazeRot = 0, float sideRot = 0, float upRot = 0)
    {
        TurretDesc desc;
        desc.meshPath = turretMesh;
        desc.hp = 7;
        desc.mainBodyName = "base";
        desc.secBodyName = "barrel";
        desc.gazeAxis = btVector3(0, 0, 1);
        desc.sideAxis = btVector3(1, 0, 0);
        desc.upAxis = btVector3(0, 1, 0);
        desc.startPosition = position;
        desc.gazeRot = gazeRot;
        desc.sideRot = sideRot;
        desc.upRot = upRot;
        return desc;
    }

    // A turret made from `desc`, on the satellite, its bodies in the world.
    Turret* Mount(const TurretDesc& desc)
    {
        auto turret = std::make_unique<Turret>();
        if (!turret->Init(desc, satellite.get()))
            return nullptr;
        App.physicsMgr.AddObject(turret.get());
        turrets.push_back(std::move(turret));
        return turrets.back().get();
    }

    static TempDir* dir;
    static std::string turretMesh, nestedMesh, boxMesh;
    std::unique_ptr<Actor> satellite, craft;
    std::vector<std::unique_ptr<Turret>> turrets;
};

TempDir* TurretTest::dir = nullptr;
std::string TurretTest::turretMesh, TurretTest::nestedMesh, TurretTest::boxMesh;

const btVector3 kMount(100, 200, 300);

// Angles 0 and world axes on an unrotated satellite at the origin: both bodies at the mounting
// point, the barrel's motion state 35 ahead (reached at the next step), the gun 35 up and 30 ahead.
TEST_F(TurretTest, BuildsBothBodiesAtTheMountingPoint)
{
    Turret* turret = Mount(Desc(kMount));
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(turret->category, 2);
    EXPECT_TRUE(turret->kinematic);
    EXPECT_EQ(turret->HitPoints(), 100) << "the definition's 7 is kept aside";
    EXPECT_EQ(turret->definedHitPoints, 7);
    EXPECT_EQ(turret->parent, satellite.get());
    ASSERT_EQ(satellite->children.size(), 1u);
    EXPECT_EQ(turret->BodyCount(), 2);

    btRigidBody* base = turret->Body();
    btRigidBody* barrel = turret->BarrelBody();
    ASSERT_TRUE(base && barrel);
    EXPECT_NE(base, barrel);
    EXPECT_TRUE(base->isKinematicObject());
    EXPECT_TRUE(barrel->isKinematicObject());
    EXPECT_TRUE(App.physicsMgr.InWorld(base));
    EXPECT_TRUE(App.physicsMgr.InWorld(barrel));
    EXPECT_TRUE(Near(base->getWorldTransform().getOrigin(), kMount));
    EXPECT_TRUE(Near(barrel->getWorldTransform().getOrigin(), kMount));
    EXPECT_TRUE(Near(MotionOrigin(barrel), kMount + btVector3(0, 0, 35))) << Show(MotionOrigin(barrel));
    EXPECT_TRUE(Near(turret->weapon.origin, kMount + btVector3(0, 35, 30))) << Show(turret->weapon.origin);
    EXPECT_TRUE(Near(turret->weapon.direction, btVector3(0, 0, 1)));
    EXPECT_TRUE(Near(turret->coneAxis, btVector3(0, 1, 0)));
    EXPECT_TRUE(Near(turret->barrelUp, btVector3(0, 1, 0)));

    App.physicsMgr.Step(1.0);
    EXPECT_TRUE(Near(barrel->getWorldTransform().getOrigin(), kMount + btVector3(0, 0, 35)));
    EXPECT_TRUE(Near(base->getWorldTransform().getOrigin(), kMount));
}

// The mounting turns, and the satellite's own place, decide the turret's world axes.
TEST_F(TurretTest, MountingTurnsGiveTheWorldAxes)
{
    const struct {
        const char* what;
        float gazeRot, sideRot, upRot;
        btVector3 side, up, gaze;
    } cases[] = {
        {"gaze 90: a quarter turn about z", 90, 0, 0, btVector3(0, 1, 0), btVector3(-1, 0, 0), btVector3(0, 0, 1)},
        {"side 90: a quarter turn about x", 0, 90, 0, btVector3(1, 0, 0), btVector3(0, 0, 1), btVector3(0, -1, 0)},
        {"up 180: a half turn about y", 0, 0, 180, btVector3(-1, 0, 0), btVector3(0, 1, 0), btVector3(0, 0, -1)},
    };
    // The barrel sits on the base whichever node the mesh lists first, or when it is the base's child.
    for (const auto& c : cases) {
        for (const std::string* mesh : {&turretMesh, &nestedMesh}) {
            TurretDesc desc = Desc(kMount, c.gazeRot, c.sideRot, c.upRot);
            desc.meshPath = *mesh;
            Turret* turret = Mount(desc);
            ASSERT_NE(turret, nullptr) << c.what;
            EXPECT_TRUE(Near(turret->sideAxis, c.side)) << c.what << " side " << Show(turret->sideAxis);
            EXPECT_TRUE(Near(turret->upAxis, c.up)) << c.what << " up " << Show(turret->upAxis);
            EXPECT_TRUE(Near(turret->gazeAxis, c.gaze)) << c.what << " gaze " << Show(turret->gazeAxis);
            EXPECT_TRUE(Near(turret->coneAxis, c.up)) << c.what;
            EXPECT_TRUE(Near(turret->weapon.origin, kMount + c.up * 35 + c.gaze * 30)) << c.what;
            EXPECT_TRUE(Near(MotionOrigin(turret->BarrelBody()), kMount + c.gaze * 35)) << c.what << " " << *mesh;
            EXPECT_EQ(turret->BodyCount(), 2);
        }
    }
}

TEST_F(TurretTest, MountingFollowsTheSatellitesPlace)
{
    btTransform moved;
    moved.setIdentity();
    moved.setOrigin(btVector3(1000, 0, 0));
    satellite->Body()->setWorldTransform(moved);
    Turret* turret = Mount(Desc(kMount));
    ASSERT_NE(turret, nullptr);
    EXPECT_TRUE(Near(turret->Body()->getWorldTransform().getOrigin(), kMount + btVector3(1000, 0, 0)));
}

// The craft on the edge of the cone or of the range leaves the turret still and silent; just inside
// it turns and fires.
TEST_F(TurretTest, ConeAndRangeAreStrictLimits)
{
    const btVector3 pivot = kMount + btVector3(0, 35, 0);
    auto at = [&](double degrees, double distance) {   // from the up axis, towards +z
        const double r = degrees * kPi / 180.0;
        return pivot + btVector3(0, static_cast<float>(std::cos(r) * distance), static_cast<float>(std::sin(r) * distance));
    };
    const struct {
        const char* what;
        btVector3 craft;
        bool fires;
    } cases[] = {
        {"exactly 100 degrees off the axis", at(100.0, 1000.0), false},
        {"just inside 100 degrees", at(99.9, 1000.0), true},
        {"exactly 3000 away", pivot + btVector3(0, 3000, 0), false},
        {"just inside 3000", pivot + btVector3(0, 2999, 0), true},
        {"behind the mounting", at(170.0, 500.0), false},
        {"at the side, near", at(90.0, 500.0), true},
    };
    for (const auto& c : cases) {
        Turret* turret = Mount(Desc(kMount));
        ASSERT_NE(turret, nullptr);
        PlaceCraft(c.craft, btVector3(30, 0, 0));
        turret->Update();
        EXPECT_EQ(ShotCount(turret->weapon), c.fires ? 1 : 0) << c.what;
        if (!c.fires) {
            EXPECT_EQ(turret->yawRate, 0.0f) << c.what;
            EXPECT_EQ(turret->pitchRate, 0.0f) << c.what;
        } else {
            EXPECT_NE(turret->yawRate, 0.0f) << c.what << ": the craft drifts sideways";
        }
        App.physicsMgr.RemoveObject(turret);
    }
}

// The rates turn towards the craft's place one second ahead, at most 0.02 radians a frame.
TEST_F(TurretTest, RatesPointAtTheCraftsNextPlace)
{
    const btVector3 pivot = kMount + btVector3(0, 35, 0);
    const struct {
        const char* what;
        btVector3 offset, velocity;
        float pitch, yaw;
    } cases[] = {
        {"straight along the barrel's up, at rest", btVector3(0, 800, 0), btVector3(0, 0, 0), -0.02f, 0.0f},
        {"to the barrel's right", btVector3(800, 10, 0), btVector3(0, 0, 0), -0.0125f, 0.02f},
        {"to the left", btVector3(-800, 0, 0), btVector3(0, 0, 0), 0.0f, -0.02f},
        {"below the barrel's gaze, ahead", btVector3(0, -5, 1000), btVector3(0, 0, 0), 0.005f, 0.0f},
        {"nearly ahead, drifting right", btVector3(0, 0, 1000), btVector3(10, 0, 0), 0.0f, 0.01f},
    };
    for (const auto& c : cases) {
        Turret* turret = Mount(Desc(kMount));
        ASSERT_NE(turret, nullptr);
        PlaceCraft(pivot + c.offset, c.velocity);
        turret->Update();
        EXPECT_NEAR(turret->pitchRate, c.pitch, 2e-4f) << c.what;
        EXPECT_NEAR(turret->yawRate, c.yaw, 2e-4f) << c.what;
        App.physicsMgr.RemoveObject(turret);
    }
}

// A frame's rates reach the bodies through their motion states at the next step: the base turns
// about up, the barrel tilts about side and turns with the base; the gun follows the barrel.
TEST_F(TurretTest, TurnsTheBodiesAtTheNextStep)
{
    Turret* turret = Mount(Desc(kMount));
    ASSERT_NE(turret, nullptr);
    PlaceCraft(kMount + btVector3(800, 600, 0));   // up and to the right: both rates at their limit
    turret->Update();
    ASSERT_FLOAT_EQ(turret->pitchRate, -0.02f);
    ASSERT_FLOAT_EQ(turret->yawRate, 0.02f);
    EXPECT_TRUE(Near(turret->weapon.origin, kMount + btVector3(0, 35, 40)));

    App.physicsMgr.Step(1.0);
    // The base turned 0.02 radians about its up axis towards the craft's side: its gaze leans right.
    const double a = 0.02;
    const btMatrix3x3& base = turret->Body()->getWorldTransform().getBasis();
    EXPECT_TRUE(Near(base * btVector3(0, 0, 1), btVector3(float(std::sin(a)), 0, float(std::cos(a))), 1e-4f));
    EXPECT_TRUE(Near(base * btVector3(0, 1, 0), btVector3(0, 1, 0), 1e-4f));
    EXPECT_TRUE(Near(turret->Body()->getWorldTransform().getOrigin(), kMount));
    // The barrel turned with it and tilted 0.02 radians up towards the craft above.
    const btVector3 gaze = turret->BarrelBody()->getWorldTransform().getBasis() * btVector3(0, 0, 1);
    EXPECT_NEAR(std::asin(gaze.y()), a, 1e-4);
    EXPECT_NEAR(std::atan2(gaze.x(), gaze.z()), a, 1e-4);

    turret->Update();
    EXPECT_TRUE(Near(turret->barrelGaze, gaze, 1e-4f)) << Show(turret->barrelGaze);
    EXPECT_TRUE(Near(turret->weapon.direction, gaze, 1e-4f));
    EXPECT_TRUE(Near(turret->weapon.origin, kMount + btVector3(0, 35, 0) + gaze * 40, 1e-3f));
    EXPECT_TRUE(Near(turret->upAxis, btVector3(0, 1, 0))) << "up stays as it was built";
}

// A fresh gun in range for 17 frames lets shots out on frames 1, 9 and 17.
TEST_F(TurretTest, FiresOnFramesOneNineAndSeventeen)
{
    Turret* turret = Mount(Desc(kMount));
    ASSERT_NE(turret, nullptr);
    PlaceCraft(kMount + btVector3(0, 500, 200));
    std::vector<int> firing;
    int before = 0;
    for (int frame = 1; frame <= 17; ++frame) {
        turret->Update();
        const int now = ShotCount(turret->weapon);
        if (now > before)
            firing.push_back(frame);
        before = now;
    }
    EXPECT_EQ(firing, (std::vector<int>{1, 9, 17}));
    ASSERT_NE(turret->weapon.firstParticle, nullptr);
    const Particle* shot = turret->weapon.firstParticle.get();
    EXPECT_TRUE(App.physicsMgr.InWorld(shot->projectile.mainBody)) << "shots are bodies in the world";
    EXPECT_NEAR(shot->color[0], 0.7f, 1e-6f);
    EXPECT_NEAR(shot->color[2], 0.5f, 1e-6f);
}

// A dead craft, or a dead turret, leaves the turret still and silent.
TEST_F(TurretTest, DeadCraftOrDeadTurretStaysStill)
{
    for (bool craftDead : {true, false}) {
        Turret* turret = Mount(Desc(kMount));
        ASSERT_NE(turret, nullptr);
        PlaceCraft(kMount + btVector3(800, 600, 0));
        if (craftDead)
            craft->hitPoints = -1;
        else
            turret->Die();
        btTransform before;
        turret->BarrelBody()->getMotionState()->getWorldTransform(before);
        for (int frame = 0; frame < 10; ++frame)
            turret->Update();
        EXPECT_EQ(ShotCount(turret->weapon), 0) << craftDead;
        EXPECT_EQ(turret->yawRate, 0.0f);
        EXPECT_EQ(turret->pitchRate, 0.0f);
        btTransform after;
        turret->BarrelBody()->getMotionState()->getWorldTransform(after);
        EXPECT_NEAR(after.getRotation().angleShortestPath(before.getRotation()), 0.0f, 1e-6f);
        craft->hitPoints = 100;
        App.physicsMgr.RemoveObject(turret);
    }
}

// A hit on the last point explodes the turret and takes it out of the world; the satellite's death
// kills every turret again, the one that died before included, each with its own explosion.
TEST_F(TurretTest, DiesByHitsAndAgainWithTheSatellite)
{
    Turret* first = Mount(Desc(kMount));
    Turret* second = Mount(Desc(-kMount));
    ASSERT_TRUE(first && second);
    first->hitPoints = 1;
    const int effects = EffectCount();
    EXPECT_EQ(first->Hit(), -1);
    EXPECT_FALSE(first->visible);
    EXPECT_FALSE(App.physicsMgr.InWorld(first->Body()));
    EXPECT_FALSE(App.physicsMgr.InWorld(first->BarrelBody()));
    EXPECT_TRUE(App.physicsMgr.InWorld(second->Body()));
    const int perExplosion = EffectCount() - effects;
    EXPECT_GT(perExplosion, 0);
    EXPECT_EQ(first->Hit(), -1) << "a dead turret takes no more hits";
    EXPECT_EQ(EffectCount(), effects + perExplosion);

    satellite->Die();
    EXPECT_TRUE(satellite->dead);
    for (Turret* turret : {first, second}) {
        EXPECT_EQ(turret->HitPoints(), -1);
        EXPECT_FALSE(turret->visible);
        EXPECT_FALSE(App.physicsMgr.InWorld(turret->Body()));
        EXPECT_FALSE(App.physicsMgr.InWorld(turret->BarrelBody()));
    }
    // The satellite's own explosion and one more for each turret.
    EXPECT_EQ(EffectCount(), effects + perExplosion * 4);
}

// Meshes the turret cannot aim or draw with are refused when it is made.
TEST_F(TurretTest, RefusesMeshesWithoutItsTwoNodes)
{
    const std::string onlyBase = WriteBoxes(*dir, "onlybase.3ds", {"base"});
    // Nodes that are there but would get no body: building skips "$$$DUMMY", and drops a node whose
    // id an earlier node took.
    auto twoNodes = [&](const std::string& file, const std::string& second, int secondId) {
        TestScene scene;
        int id = 0;
        for (const std::string& name : {std::string("base"), second}) {
            scene.meshes.push_back(BoxMesh(name, {-5, -5, -5}, {5, 5, 5}));
            TestNode node;
            node.name = name;
            node.id = name == "base" ? id++ : secondId;
            scene.nodes.push_back(node);
        }
        return WriteMesh3ds(dir->File(file), scene) ? dir->File(file) : std::string();
    };
    const std::string dummyBarrel = twoNodes("dummybarrel.3ds", "$$$DUMMY", 1);
    const std::string sharedId = twoNodes("sharedid.3ds", "barrel", 0);
    ASSERT_FALSE(dummyBarrel.empty());
    ASSERT_FALSE(sharedId.empty());
    const struct {
        const char* what;
        std::string mesh;
        std::string main, barrel;
    } cases[] = {
        {"no file", dir->File("missing.3ds"), "base", "barrel"},
        {"no barrel node", onlyBase, "base", "barrel"},
        {"no base node", turretMesh, "hull", "barrel"},
        {"a dummy as the barrel", dummyBarrel, "base", "$$$DUMMY"},
        {"the barrel's node id taken by the base", sharedId, "base", "barrel"},
    };
    for (const auto& c : cases) {
        TurretDesc desc = Desc(kMount);
        desc.meshPath = c.mesh;
        desc.mainBodyName = c.main;
        desc.secBodyName = c.barrel;
        Turret turret;
        EXPECT_FALSE(turret.Init(desc, satellite.get())) << c.what;
        EXPECT_EQ(turret.parent, nullptr) << c.what;
    }
    EXPECT_TRUE(satellite->children.empty());
}

// A turret file that leaves the mounting axes out gives no turn instead of a transform of NaNs.
TEST_F(TurretTest, MissingAxesTurnNothing)
{
    TurretDesc desc = Desc(kMount, 45, 30, 60);
    desc.gazeAxis = desc.sideAxis = desc.upAxis = btVector3(0, 0, 0);
    Turret* turret = Mount(desc);
    ASSERT_NE(turret, nullptr);
    const btTransform& t = turret->Body()->getWorldTransform();
    EXPECT_TRUE(Near(t.getOrigin(), kMount));
    EXPECT_NEAR(t.getRotation().angleShortestPath(btQuaternion::getIdentity()), 0.0f, 1e-6f);
    EXPECT_TRUE(std::isfinite(turret->upAxis.x()));
}

// The manager makes real turrets from the turret file: on its own satellite, in the world after
// the actors, their guns driven by its draw step; a turret block whose mesh is unusable stops Init.
TEST(TurretsInTheManager, TheTurretFileMountsRealTurretsOnTheSatellite)
{
    ASSERT_TRUE(EnterTestGameFolder());   // the test data set: one turret on the satellite's top
    {
        GameObjMgr manager;
        ASSERT_TRUE(manager.Init());
        ASSERT_EQ(manager.Turrets().size(), 1u);
        auto* turret = dynamic_cast<Turret*>(manager.Turrets()[0].get());
        ASSERT_NE(turret, nullptr);
        EXPECT_EQ(turret->parent, manager.Satellite());
        ASSERT_EQ(manager.Satellite()->children.size(), 1u);
        EXPECT_EQ(manager.Satellite()->children[0], turret);
        EXPECT_TRUE(App.physicsMgr.InWorld(turret->Body()));
        EXPECT_TRUE(App.physicsMgr.InWorld(turret->BarrelBody()));
        EXPECT_TRUE(Near(turret->Body()->getWorldTransform().getOrigin(), btVector3(0, 20, 0)));

        // A shot out, then the draw step ages it: the gun is the manager's to drive.
        turret->weapon.Trigger();
        ASSERT_NE(turret->weapon.firstParticle, nullptr);
        const int life = turret->weapon.firstParticle->life;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        manager.Draw();
        ASSERT_NE(turret->weapon.firstParticle, nullptr);
        EXPECT_EQ(turret->weapon.firstParticle->life, life - 1);
        for (int slot = 0; slot < 2; ++slot)
            App.physicsMgr.RemoveObject(manager.Slot(slot));
        App.physicsMgr.RemoveObject(turret);
    }
    ASSERT_TRUE(WriteFile("actors/turrent.txt", "BEGIN TURRENT\n MESH meshes/craft.3ds\n MAIN_BODY base\n"
                                                " SEC_BODY barrel\nEND\n"));
    GameObjMgr broken;
    EXPECT_FALSE(broken.Init());
    EXPECT_TRUE(broken.Turrets().empty());
    ASSERT_NE(broken.Satellite(), nullptr);
    EXPECT_TRUE(broken.Satellite()->children.empty());
    for (int slot = 0; slot < 2; ++slot)
        App.physicsMgr.RemoveObject(broken.Slot(slot));
    ASSERT_TRUE(WriteTestGameData("."));   // the data set as it was, for whatever runs next
}

} // namespace
