// GameObjMgr tests with the test data set, a real Bullet world and a real GL context: the slots,
// the order in which bodies enter the world, what Draw draws and steps, Update, and the effects.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <btBulletDynamicsCommon.h>

#include "app/App.h"
#include "game/Actor.h"
#include "game/Emitter.h"
#include "tests/support/BulletFixture.h"
#include "tests/support/GameData.h"
#include "tests/support/TempDir.h"

namespace {

// A manager whose turret blocks make box stand-ins, so the turret list can be watched.
class TestMgr : public GameObjMgr {
protected:
    bool MakeTurret(const TurretDesc& desc) override
    {
        auto box = std::make_unique<BoxObject>(2, &App.physicsMgr, true);
        box->AddBox(0, desc.startPosition, btVector3(1, 1, 1));
        AddTurret(std::move(box));
        return true;
    }
};

int ParticleCount(const Emitter& emitter)
{
    int count = 0;
    for (const Particle* p = emitter.firstParticle.get(); p; p = p->nextParticle.get())
        ++count;
    return count;
}

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnterTestGameFolder());
        home = std::filesystem::current_path().string();
        savedPlayer = App.player;
    }

    void TearDown() override
    {
        App.player = savedPlayer;
        if (chdir(home.c_str()) != 0)
            ADD_FAILURE() << "cannot go back to " << home;
    }

    // A manager made by Init, its objects in App's world; gone (bodies out) when the test ends.
    TestMgr& Made()
    {
        mgr = std::make_unique<TestMgr>();
        EXPECT_TRUE(mgr->Init());
        return *mgr;
    }

    // Pixels of the read-back frame that differ from the clear colour, after one Draw seen from
    // 250 units behind the craft and a little above it.
    int DrawnPixels(TestMgr& m)
    {
        glViewport(0, 0, 1024, 768);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45, 1.33, 0.1, 10000);
        gluLookAt(0, 20, -2250, 0, 0, -2000, 0, 1, 0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        m.Draw();
        glFinish();
        std::vector<unsigned char> rgb(1024 * 768 * 3);
        glReadPixels(0, 0, 1024, 768, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        int count = 0;
        for (size_t i = 0; i < rgb.size(); i += 3)
            count += (rgb[i] | rgb[i + 1] | rgb[i + 2]) != 0;
        return count;
    }

    std::unique_ptr<TestMgr> mgr;
    std::string home;
    Actor* savedPlayer = nullptr;
};

TEST_F(ManagerTest, InitPutsTheCraftInSlotZeroTheSatelliteInSlotOne)
{
    TestMgr& m = Made();
    ASSERT_NE(m.Player(), nullptr);
    EXPECT_EQ(m.Slot(0), m.Player());
    EXPECT_EQ(m.Slot(1), m.Satellite());
    EXPECT_EQ(m.Player()->kind, 0);
    EXPECT_EQ(m.Satellite()->kind, 1);
    EXPECT_EQ(m.Player()->category, 1);
    EXPECT_EQ(m.Satellite()->category, 2);
    for (int slot = 2; slot < GameObjMgr::kSlotCount; ++slot)
        EXPECT_EQ(m.Slot(slot), nullptr) << slot;
    EXPECT_EQ(m.Slot(-1), nullptr);
    EXPECT_EQ(m.Slot(GameObjMgr::kSlotCount), nullptr);
    EXPECT_EQ(m.Turrets().size(), 1u);
}

TEST_F(ManagerTest, BodiesEnterTheWorldCraftFirstThenSatelliteThenTurretsInFileOrder)
{
    // A folder of its own with three turret blocks.
    TempDir folder;
    ASSERT_TRUE(WriteTestGameData(folder.Path()));
    std::string turrets;
    for (int i = 0; i < 3; ++i) {
        turrets += "BEGIN TURRENT\n MESH meshes/turret.3ds\n MAIN_BODY base\n SEC_BODY barrel\n POSITION " +
                   std::to_string(100 * (i + 1)) + " 0 0\nEND\n";
    }
    ASSERT_TRUE(WriteFile(folder.File("actors/turrent.txt"), turrets));
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);

    btCollisionObjectArray& all = App.physicsMgr.World()->getCollisionObjectArray();
    const int before = all.size();
    TestMgr& m = Made();
    ASSERT_EQ(m.Turrets().size(), 3u);
    std::vector<const btCollisionObject*> expected = {m.Player()->mainBody, m.Satellite()->mainBody};
    for (const auto& turret : m.Turrets())
        expected.push_back(turret->mainBody);
    ASSERT_EQ(all.size() - before, static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(all[before + static_cast<int>(i)], expected[i]) << i;
    EXPECT_EQ(m.Turrets()[2]->Position(), btVector3(300, 0, 0));
}

TEST_F(ManagerTest, InitStopsAtAMissingFile)
{
    // The craft stays in its slot even when its Init failed; Player is set only on success.
    struct Case {
        const char* missing;
        bool craftMade;
        bool playerSet;
    } cases[] = {{"actors/actors.txt", false, false},    {"actors/projectiles.txt", false, false},
                 {"meshes/fighter.3ds", true, false},      {"meshes/satellite.3ds", true, true},
                 {"actors/turrent.txt", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        TempDir folder;
        ASSERT_TRUE(WriteTestGameData(folder.Path()));
        ASSERT_EQ(unlink(folder.File(c.missing).c_str()), 0);
        ASSERT_EQ(chdir(folder.Path().c_str()), 0);
        TestMgr m;
        EXPECT_FALSE(m.Init());
        EXPECT_EQ(m.Slot(0) != nullptr, c.craftMade);
        EXPECT_EQ(m.Player() != nullptr, c.playerSet);
        ASSERT_EQ(chdir(home.c_str()), 0);
    }
}

TEST_F(ManagerTest, TheHiddenCraftIsNotDrawnButItsShotsFlyAndDraw)
{
    TestMgr& m = Made();
    Actor* craft = m.Player();
    App.player = craft;
    craft->Update();

    struct Case {
        bool visible;
        bool meshDrawn;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visible);
        craft->SetVisible(c.visible);
        craft->weapon.triggerCount = 0;
        craft->Fire();
        Particle* shot = craft->weapon.lastParticle;
        ASSERT_NE(shot, nullptr);
        const int life = shot->life;
        App.physicsMgr.Step(1.0 / 60);
        const int pixels = DrawnPixels(m);
        EXPECT_EQ(shot->life, life - 1);
        // The tracer covers the last step: about 16.7 units.
        EXPECT_NEAR(shot->position.distance(shot->previousPosition), 1000.0 / 60, 0.5);
        if (c.meshDrawn)
            EXPECT_GT(pixels, 2000);
        else
            EXPECT_LT(pixels, 800);
        EXPECT_GT(pixels, 10);   // the tracers
    }
}

TEST_F(ManagerTest, ADeadObjectIsSkippedByDrawButStillUpdated)
{
    TestMgr& m = Made();
    Actor* satellite = m.Satellite();
    satellite->weapon.Trigger();
    ASSERT_EQ(ParticleCount(satellite->weapon), 1);
    const int life = satellite->weapon.firstParticle->life;

    satellite->Die();
    satellite->yawInput = 7;
    satellite->steering = 0;
    DrawnPixels(m);
    EXPECT_EQ(satellite->weapon.firstParticle->life, life);   // not stepped
    m.Update();
    EXPECT_EQ(satellite->yawInput, 0.0f);                      // but updated

    // The live craft is updated in the same pass: its gun follows it.
    m.Player()->mainBody->getWorldTransform().setOrigin(btVector3(5, 5, 5));
    m.Update();
    EXPECT_EQ(m.Player()->weapon.origin, btVector3(5, 5, 5) + m.Player()->gunPosition);
    while (App.gameObjMgr.FirstEffect())
        App.gameObjMgr.RemoveEffectEmitter(App.gameObjMgr.FirstEffect());
}

TEST_F(ManagerTest, AnEffectOfLifetimeThirtyIsDrivenThirtyFramesAndRemovedInTheLast)
{
    TestMgr& m = Made();
    Emitter* effect = m.NewEffectEmitter();
    effect->lifetime = 30;
    effect->interval = 100000;
    effect->burstSize = 3;
    int frames = 0;
    while (m.FirstEffect() && frames < 100) {
        DrawnPixels(m);
        ++frames;
        if (m.FirstEffect()) {
            EXPECT_EQ(ParticleCount(*effect), 3);
        }
    }
    EXPECT_EQ(frames, 30);
    EXPECT_EQ(m.LastEffect(), nullptr);
}

} // namespace
