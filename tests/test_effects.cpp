// The effect list and presets: sparks, smoke and explosions run their course frame by frame, the
// list unlinks at every position, and a screenshot shows an explosion and sparks on a real GL context.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include "app/App.h"
#include "game/Actor.h"
#include "game/BodyRecipe.h"
#include "game/ContactRule.h"
#include "game/Effects.h"
#include "game/Emitter.h"
#include "game/GameObj.h"
#include "game/GameObjMgr.h"
#include "physics/CollisionRecord.h"
#include "physics/PhysicsMgr.h"
#include "render/Camera.h"
#include "tests/support/Game.h"
#include "tests/support/GlContext.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TgaFile.h"
#include "tests/support/XServer.h"

namespace {

int CountParticles(const Emitter* e)
{
    int n = 0;
    for (const Particle* p = e->firstParticle.get(); p; p = p->nextParticle.get())
        ++n;
    return n;
}

int CountEffects(const GameObjMgr& mgr)
{
    int n = 0;
    for (const Emitter* e = mgr.FirstEffect(); e; e = e->nextEffect.get())
        ++n;
    return n;
}

double AngleDegrees(const btVector3& a, const btVector3& b)
{
    const double c = a.dot(b) / (a.length() * b.length());
    return std::acos(std::min(1.0, std::max(-1.0, c))) * 180.0 / M_PI;
}

// A round 32-bit sprite: `rgb` in the middle, alpha falling to 0 at the edge.
TgaImage Sprite(unsigned char r, unsigned char g, unsigned char b)
{
    TgaImage image;
    image.width = image.height = 32;
    image.depth = 32;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const double d = std::hypot(x - 15.5, y - 15.5) / 16.0;
            const double a = std::max(0.0, 1.0 - d);
            image.pixels.push_back(r);
            image.pixels.push_back(g);
            image.pixels.push_back(b);
            image.pixels.push_back(static_cast<unsigned char>(255 * a));
        }
    }
    return image;
}

// Runs `load` with the working folder at `dir`, as the game runs in its run folder.
template <typename Load>
bool InFolder(const std::string& dir, Load load)
{
    std::string cwd(4096, '\0');
    if (!getcwd(&cwd[0], cwd.size()))
        return false;
    cwd.resize(std::char_traits<char>::length(cwd.c_str()));
    if (chdir(dir.c_str()) != 0)
        return false;
    load();
    if (chdir(cwd.c_str()) != 0)
        std::abort();
    return true;
}

// Mesa's software renderer rasterises on the test's own thread, whatever the environment asks, so
// the heap holds what the renderer keeps of the commands, not what its threads have yet to take.
const bool oneRendererThread = setenv("LP_NUM_THREADS", "0", 1) == 0;

// The process's resident size, from /proc/self/statm; -1 when it cannot be read.
[[maybe_unused]] long ResidentKib()   // unused under AddressSanitizer, whose heap tests skip
{
    long pages = 0, resident = -1;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = -1;
        std::fclose(statm);
    }
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The sprite textures of the presets, registered in App.textures once: the game's generated ones
// when the build has made them, else sprites written by the test.
GLuint smokeTexture = 0;
GLuint fireTexture = 0;

class EffectsTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!EnsureGlContext() || smokeTexture)
            return;
        const std::string run = GeneratedDataDir();
        if (!run.empty()) {
            InFolder(run, [] {
                smokeTexture = App.textures.Load("whitesmoke.tga");
                fireTexture = App.textures.Load("fire.tga");
            });
            if (smokeTexture && fireTexture)
                return;
        }
        TempDir data;
        if (mkdir(data.File("textures").c_str(), 0755) != 0)
            return;
        WriteTga(data.File("textures/whitesmoke.tga"), Sprite(255, 255, 255), false);
        WriteTga(data.File("textures/fire.tga"), Sprite(255, 140, 30), false);
        InFolder(data.Path(), [] {
            smokeTexture = App.textures.Load("whitesmoke.tga");
            fireTexture = App.textures.Load("fire.tga");
        });
    }

    void SetUp() override
    {
        ASSERT_TRUE(EnsureGlContext());
        ASSERT_NE(smokeTexture, 0u);
        ASSERT_NE(fireTexture, 0u);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    GameObjMgr mgr;
};

} // namespace

// ---- The list ----

TEST_F(EffectsTest, ListAppendsAtTheEndAndUnlinksAtEveryPosition)
{
    EXPECT_EQ(mgr.FirstEffect(), nullptr);
    EXPECT_EQ(mgr.LastEffect(), nullptr);
    EXPECT_EQ(mgr.RemoveEffectEmitter(nullptr), nullptr);

    // The only node.
    Emitter* only = mgr.NewEffectEmitter();
    EXPECT_EQ(mgr.FirstEffect(), only);
    EXPECT_EQ(mgr.LastEffect(), only);
    EXPECT_EQ(only->nextEffect, nullptr);
    EXPECT_EQ(only->prevEffect, nullptr);
    EXPECT_EQ(mgr.RemoveEffectEmitter(only), nullptr);
    EXPECT_EQ(mgr.FirstEffect(), nullptr);
    EXPECT_EQ(mgr.LastEffect(), nullptr);

    Emitter* a = mgr.NewEffectEmitter();
    Emitter* b = mgr.NewEffectEmitter();
    Emitter* c = mgr.NewEffectEmitter();
    Emitter* d = mgr.NewEffectEmitter();
    EXPECT_EQ(a->nextEffect.get(), b);
    EXPECT_EQ(d->prevEffect, c);
    EXPECT_EQ(mgr.LastEffect(), d);

    // The last node: its predecessor becomes the last.
    EXPECT_EQ(mgr.RemoveEffectEmitter(d), nullptr);
    EXPECT_EQ(mgr.LastEffect(), c);
    EXPECT_EQ(c->nextEffect, nullptr);
    // A middle node.
    EXPECT_EQ(mgr.RemoveEffectEmitter(b), c);
    EXPECT_EQ(a->nextEffect.get(), c);
    EXPECT_EQ(c->prevEffect, a);
    // The first node.
    EXPECT_EQ(mgr.RemoveEffectEmitter(a), c);
    EXPECT_EQ(mgr.FirstEffect(), c);
    EXPECT_EQ(c->prevEffect, nullptr);
    EXPECT_EQ(CountEffects(mgr), 1);

    // Appending after removals links to the right tail.
    Emitter* e = mgr.NewEffectEmitter();
    EXPECT_EQ(c->nextEffect.get(), e);
    EXPECT_EQ(e->prevEffect, c);
    EXPECT_EQ(mgr.LastEffect(), e);
}

TEST_F(EffectsTest, DiscardedEmitterTakesItsParticlesAlong)
{
    btVector3 dir(0, 1, 0);
    Emitter* sparks = mgr.SpawnSparks(btVector3(0, 0, 0), dir);
    sparks->Trigger();
    ASSERT_EQ(CountParticles(sparks), 10);
    EXPECT_EQ(mgr.RemoveEffectEmitter(sparks), nullptr);
    EXPECT_EQ(mgr.FirstEffect(), nullptr);
    // A manager destroyed with effects in flight releases them (checked by LeakSanitizer).
    mgr.SpawnExplosion(btVector3(0, 0, 0), 2);
    mgr.DrawEffects();
}

TEST(EffectList, LongListIsDiscardedNodeByNode)
{
    // Nested destructors would take the stack with them long before this many nodes.
    auto mgr = std::make_unique<GameObjMgr>();
    for (int i = 0; i < 300000; ++i)
        mgr->NewEffectEmitter();
    EXPECT_NE(mgr->LastEffect(), mgr->FirstEffect());
    mgr.reset();
}

// ---- Sparks ----

TEST_F(EffectsTest, SparksShowTenStreaksInTheirFirstFrameAndNoneLaterAndLeaveAfterThirty)
{
    const btVector3 point(10, 20, 30);
    btVector3 dir(0, 0, -4);
    Emitter* sparks = mgr.SpawnSparks(point, dir);
    EXPECT_NEAR(dir.length(), 1.0, 1e-6);           // normalised in place
    EXPECT_EQ(dir, btVector3(0, 0, -1));
    EXPECT_EQ(sparks->flags & 0xff, 1u);
    EXPECT_EQ(CountParticles(sparks), 0);           // nothing until the first frame

    std::vector<int> made;
    for (int frame = 1; frame <= 29; ++frame) {
        ASSERT_EQ(mgr.FirstEffect(), sparks) << frame;
        // DrawEffects' frame, taken apart to see what each trigger adds.
        const int before = CountParticles(sparks);
        sparks->Trigger();
        made.push_back(CountParticles(sparks) - before);
        if (frame == 1) {
            for (const Particle* p = sparks->firstParticle.get(); p; p = p->nextParticle.get()) {
                EXPECT_LE(std::fabs(p->position.x() - point.x()), 0.5);
                EXPECT_LE(std::fabs(p->position.z() - point.z()), 0.5);
                EXPECT_LE(AngleDegrees(p->direction, dir), 60.0 + 1e-3);
                EXPECT_GE(p->speed, 4.5f);
                EXPECT_LT(p->speed, 7.5f);
                EXPECT_GE(p->life, 5);
                EXPECT_LT(p->life, 15);
                EXPECT_EQ(p->color[0], 1.0f);
                EXPECT_EQ(p->color[1], 1.0f);
                EXPECT_EQ(p->color[2], 0.0f);
            }
        }
        sparks->StepAndDraw();
        ASSERT_NE(sparks->lifetime, 0) << frame;
    }
    EXPECT_EQ(made[0], 10);
    for (size_t i = 1; i < made.size(); ++i)
        EXPECT_EQ(made[i], 0) << "new sparks in frame " << i + 1;
    EXPECT_EQ(CountParticles(sparks), 0);       // lives of 5 to 14 frames are over
    mgr.DrawEffects();                          // frame 30: the emitter's last
    EXPECT_EQ(mgr.FirstEffect(), nullptr);
    EXPECT_EQ(mgr.LastEffect(), nullptr);
}

// ---- Smoke ----

TEST_F(EffectsTest, SmokePuffsOnTheFirstFrameThenEverySecondOneForThreeHundredFrames)
{
    GameObj target;
    target.category = 2;
    btVector3 dir(3, 0, 0);
    Emitter* smoke = mgr.SpawnSmoke(btVector3(0, 0, 0), dir, &target);
    EXPECT_EQ(dir, btVector3(1, 0, 0));
    EXPECT_EQ(smoke->textureId, smokeTexture);
    EXPECT_EQ(smoke->owner, &target);
    EXPECT_EQ(smoke->flags & 0xff, 2u);

    std::vector<int> puffFrames;
    int mostLive = 0;
    for (int frame = 1; frame <= 300; ++frame) {
        ASSERT_EQ(mgr.FirstEffect(), smoke) << frame;
        const int before = CountParticles(smoke);
        smoke->Trigger();
        const int puffs = CountParticles(smoke) - before;
        ASSERT_LE(puffs, 1);
        if (puffs == 1)
            puffFrames.push_back(frame);
        mostLive = std::max(mostLive, CountParticles(smoke));
        smoke->StepAndDraw();
        if (smoke->lifetime == 0)
            mgr.RemoveEffectEmitter(smoke);
    }
    EXPECT_EQ(mgr.FirstEffect(), nullptr);
    ASSERT_EQ(puffFrames.size(), 150u);
    for (size_t i = 0; i < puffFrames.size(); ++i)
        ASSERT_EQ(puffFrames[i], static_cast<int>(2 * i + 1));
    EXPECT_LE(mostLive, 30);
}

TEST_F(EffectsTest, SmokeStopsWhenItsOwnerIsDestroyedButKeepsItsEmitter)
{
    GameObj target;
    target.category = 2;
    btVector3 dir(0, 1, 0);
    Emitter* smoke = mgr.SpawnSmoke(btVector3(0, 0, 0), dir, &target);
    for (int frame = 1; frame <= 40; ++frame)
        mgr.DrawEffects();
    EXPECT_GT(CountParticles(smoke), 0);
    target.SetVisible(false);       // the struck turret dies
    mgr.DrawEffects();
    // The puffs already out finish their lives (at most 15 frames); none follows.
    for (int frame = 42; frame <= 299; ++frame) {
        mgr.DrawEffects();
        if (frame > 60) {
            ASSERT_EQ(CountParticles(smoke), 0) << frame;
        }
    }
    EXPECT_EQ(mgr.FirstEffect(), smoke);
    mgr.DrawEffects();      // frame 300
    EXPECT_EQ(mgr.FirstEffect(), nullptr);
}

TEST_F(EffectsTest, SmokeOfThePlayersCraftKeepsPuffingWhileTheCraftIsHidden)
{
    Actor craft;
    craft.SetVisible(false);
    App.player = &craft;
    btVector3 dir(0, 1, 0);
    Emitter* smoke = mgr.SpawnSmoke(btVector3(0, 0, 0), dir, &craft);
    smoke->Trigger();
    App.player = nullptr;
    EXPECT_EQ(CountParticles(smoke), 1);
}

// ---- Explosions ----

TEST_F(EffectsTest, ExplosionOfSizeTwoGivesTenFireBallsAndThirtySparks)
{
    const btVector3 point(100, 50, -20);
    Emitter* sparks = mgr.SpawnExplosion(point, 2);
    Emitter* fire = mgr.FirstEffect();
    ASSERT_EQ(CountEffects(mgr), 2);
    EXPECT_EQ(fire->nextEffect.get(), sparks);
    EXPECT_EQ(mgr.LastEffect(), sparks);
    EXPECT_EQ(fire->textureId, fireTexture);
    EXPECT_EQ(sparks->textureId, fireTexture);
    EXPECT_EQ(fire->lifetime, 100);
    EXPECT_EQ(sparks->lifetime, 100);
    EXPECT_EQ(fire->drawCallback, &AdditiveBillboard);
    EXPECT_EQ(sparks->drawCallback, &AdditiveStreak);

    fire->Trigger();
    sparks->Trigger();
    ASSERT_EQ(CountParticles(fire), 10);
    ASSERT_EQ(CountParticles(sparks), 30);
    for (const Particle* p = fire->firstParticle.get(); p; p = p->nextParticle.get()) {
        EXPECT_GE(p->size, 55.0f);          // half-width 60 +- 5
        EXPECT_LT(p->size, 65.0f);
        EXPECT_GE(p->life, 90);
        EXPECT_LT(p->life, 110);
        EXPECT_EQ(p->initialLife, 100);
        EXPECT_LE(std::fabs(p->position.x() - point.x()), 10.0);
        EXPECT_NEAR(p->direction.length(), 1.0, 1e-5);
        EXPECT_GE(p->direction.z(), 0.0f);  // scattered towards +z
        EXPECT_NEAR(p->speed, 2.0, 0.05);
    }
    for (const Particle* p = sparks->firstParticle.get(); p; p = p->nextParticle.get()) {
        EXPECT_GE(p->speed, 5.5f);          // about 6 units per frame
        EXPECT_LT(p->speed, 6.5f);
        EXPECT_EQ(p->color[2], 0.0f);
        EXPECT_LE(std::fabs(p->position.y() - point.y()), 5.0);
    }

    // Streaks move about six units in a frame.
    const Particle* first = sparks->firstParticle.get();
    const btVector3 before = first->position;
    mgr.DrawEffects();      // frame 1 (the triggers above were the bursts; these add nothing)
    EXPECT_EQ(CountParticles(fire), 10);
    EXPECT_EQ(CountParticles(sparks), 30);
    EXPECT_NEAR((first->position - before).length(), first->speed, 1e-3);

    // Every particle is gone by frame 100 at the latest, with its emitter.
    for (int frame = 2; frame < 100; ++frame)
        mgr.DrawEffects();
    EXPECT_EQ(CountEffects(mgr), 2);
    mgr.DrawEffects();
    EXPECT_EQ(mgr.FirstEffect(), nullptr);
}

TEST_F(EffectsTest, ExplosionSizesScaleLivesSpreadsAndSizes)
{
    // The satellite's explosion (5) and the debug key's (3), worked out from the preset's table.
    const struct {
        int n;
        int lifetime;
        float life, lifeSpread, fireSpread, fireSize, sparkSpread, sparkSpeed;
    } cases[] = {
        {3, 150, 150, 30, 30, 90, 15, 9},
        {5, 250, 250, 50, 50, 150, 25, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        Emitter* sparks = mgr.SpawnExplosion(btVector3(0, 0, 0), c.n);
        Emitter* fire = sparks->prevEffect;
        ASSERT_NE(fire, nullptr);
        EXPECT_EQ(fire->lifetime, c.lifetime);
        EXPECT_EQ(fire->lifeBase, c.life);
        EXPECT_EQ(fire->lifeSpread, c.lifeSpread);
        EXPECT_EQ(fire->positionSpread, c.fireSpread);
        EXPECT_EQ(fire->sizeBase, c.fireSize);
        EXPECT_EQ(sparks->positionSpread, c.sparkSpread);
        EXPECT_EQ(sparks->speedBase, c.sparkSpeed);
        mgr.RemoveEffectEmitter(fire);
        mgr.RemoveEffectEmitter(sparks);
    }
}

TEST(ScatterDirection, LeansTowardsPlusZWhateverTheEmitterSays)
{
    Emitter e;
    e.direction = btVector3(0, -1, 0);
    e.directionSpread = 0;
    Particle p;
    std::srand(17);
    int positiveX = 0, negativeX = 0;
    double highestZ = 0.0;
    for (int i = 0; i < 5000; ++i) {
        p.direction = btVector3(0, -1, 0);
        ScatterDirection(&p, &e);
        ASSERT_NEAR(p.direction.length(), 1.0, 1e-5);
        ASSERT_GE(p.direction.z(), 0.0f);
        highestZ = std::max(highestZ, static_cast<double>(p.direction.z()));
        (p.direction.x() > 0 ? positiveX : negativeX) += 1;
    }
    EXPECT_GT(positiveX, 1000);
    EXPECT_GT(negativeX, 1000);
    EXPECT_GT(highestZ, 0.99);     // phi reaches pi/2 (straight up +z) below its bound of 1.77
}

// ---- Hits: the contact handler throws sparks, and smoke below 50 hit points ----

namespace {

// An enemy with one static box body of half edge 5 at the origin.
class BoxTarget : public GameObj {
public:
    BoxTarget()
    {
        category = 2;
        btTransform start;
        start.setIdentity();
        mainBody = BuildBody(this, new btBoxShape(btVector3(5, 5, 5)), start, 0, 0, 0, true);
        bodies[0] = mainBody;
    }
    ~BoxTarget() override { App.physicsMgr.RemoveObject(this); }
};

// The craft's gun pointed at the origin from 20 units down the z axis.
void AimGun(Emitter& gun)
{
    gun.flags = kEmitProjectile;
    gun.origin = btVector3(0, 0, -20);
    gun.direction = btVector3(0, 0, 1);
    gun.directionSpread = 0;
    gun.speedBase = 5000;
    gun.lifeBase = 150;
    gun.interval = 6;
    gun.maxParticles = 3;
}

void ClearEffects()
{
    Emitter* e = App.gameObjMgr.FirstEffect();
    while (e)
        e = App.gameObjMgr.RemoveEffectEmitter(e);
}

class HitTest : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        static bool worldReady = false;
        if (!worldReady)
            worldReady = App.physicsMgr.Init();
        ASSERT_TRUE(worldReady);
        ClearEffects();
    }
    void TearDown() override { ClearEffects(); }
};

} // namespace

TEST_F(HitTest, ShotStrikingAtFiftyThrowsSparksOnlyAndAtFortyNineSmokeAsWell)
{
    struct Case { int hitPoints; int effects; };
    const Case cases[] = {{100, 1}, {50, 1}, {49, 2}, {1, 2}};
    for (const Case& c : cases) {
        ClearEffects();
        BoxTarget target;
        target.hitPoints = c.hitPoints;
        Emitter gun;
        AimGun(gun);
        gun.Trigger();
        Particle* shot = gun.firstParticle.get();
        ASSERT_NE(shot, nullptr);

        // The records as the contact walk fills them: the target first, the shot second.
        auto* first = static_cast<CollisionRecord*>(target.mainBody->getUserPointer());
        auto* second = static_cast<CollisionRecord*>(shot->projectile.mainBody->getUserPointer());
        first->contactPoint = btVector3(0, 0, -5);
        first->contactNormal = btVector3(0, 0, -2);
        HandleContact(first, second);

        EXPECT_EQ(target.hitPoints, c.hitPoints - 1) << c.hitPoints;
        EXPECT_EQ(gun.firstParticle, nullptr) << c.hitPoints;
        EXPECT_EQ(gun.liveCount, 0) << c.hitPoints;
        ASSERT_EQ(CountEffects(App.gameObjMgr), c.effects) << c.hitPoints;
        const Emitter* sparks = App.gameObjMgr.FirstEffect();
        EXPECT_EQ(sparks->flags & 0xff, 1u);
        EXPECT_EQ(sparks->origin, btVector3(0, 0, -5));
        EXPECT_EQ(sparks->direction, btVector3(0, 0, -1));
        if (c.effects == 2) {
            const Emitter* smoke = sparks->nextEffect.get();
            EXPECT_EQ(smoke->flags & 0xff, 2u);
            EXPECT_EQ(smoke->owner, &target);
            EXPECT_EQ(smoke->origin, btVector3(0, 0, -5));
            EXPECT_EQ(smoke->direction, btVector3(0, 0, -1));
        }
        ClearEffects();
    }
}

TEST_F(HitTest, ShotReportedFirstNeitherHurtsNorThrowsSparks)
{
    BoxTarget target;
    Emitter gun;
    AimGun(gun);
    gun.Trigger();
    auto* shotRecord = static_cast<CollisionRecord*>(gun.firstParticle->projectile.mainBody->getUserPointer());
    auto* targetRecord = static_cast<CollisionRecord*>(target.mainBody->getUserPointer());
    HandleContact(shotRecord, targetRecord);
    EXPECT_EQ(target.hitPoints, 100);
    EXPECT_NE(gun.firstParticle, nullptr);
    EXPECT_EQ(App.gameObjMgr.FirstEffect(), nullptr);
}

TEST_F(HitTest, ShotFlyingIntoATargetInTheWorldIsRemovedThroughItsGunAndThrowsSparks)
{
    BoxTarget target;
    App.physicsMgr.AddObject(&target);
    btDiscreteDynamicsWorld* world = App.physicsMgr.World();
    const int bodies = world->getNumCollisionObjects();

    Emitter gun;
    AimGun(gun);
    gun.Trigger();
    ASSERT_EQ(world->getNumCollisionObjects(), bodies + 1);
    for (int frame = 0; frame < 5 && target.hitPoints == 100; ++frame) {
        gun.StepAndDraw();
        App.physicsMgr.Step(1.0 / 60.0);
    }
    EXPECT_EQ(target.hitPoints, 99);
    EXPECT_EQ(gun.firstParticle, nullptr);
    EXPECT_EQ(gun.liveCount, 0);
    EXPECT_EQ(world->getNumCollisionObjects(), bodies);
    ASSERT_EQ(CountEffects(App.gameObjMgr), 1);
    // The sparks start on the target's face toward the shot and fly back along -z.
    const Emitter* sparks = App.gameObjMgr.FirstEffect();
    EXPECT_NEAR(sparks->origin.z(), -5.0, 0.5);
    EXPECT_NEAR(sparks->direction.z(), -1.0, 1e-3);

    // The gun fires again after the hit, and the next step reports nothing for the gone shot.
    App.physicsMgr.Step(1.0 / 60.0);
    EXPECT_EQ(target.hitPoints, 99);
    for (int i = 0; i < 7; ++i)
        gun.Trigger();
    EXPECT_NE(gun.firstParticle, nullptr);
}

// ---- What it looks like ----

// The game's own backdrop (sky box, Earth, sun, stars from the generated data) behind an
// explosion, sparks and smoke, drawn frame by frame as the game frame draws them.
// A software renderer keeps every command until a flush; were the effects drawn as one stream, the
// heap would have to hold all of them at once, and the more effects burned, the larger it would grow.
// Flushed a few at a time, it holds as much for 160 effects as for 16.
TEST_F(EffectsTest, TheRendererHoldsAFewEffectsAtATimeHoweverManyBurn)
{
#if defined(SKYVANE_ASAN)
    GTEST_SKIP() << "the allocator is AddressSanitizer's and mallinfo2 does not describe it";
#else
    ASSERT_TRUE(oneRendererThread);
    glViewport(0, 0, 1024, 768);
    glDisable(GL_DEPTH_TEST);
    // Each effect: one smoke square over the whole window, spawned by its first trigger.
    auto addEffects = [this](int count) {
        for (int i = 0; i < count; ++i) {
            Emitter* e = mgr.NewEffectEmitter();
            e->flags = kEmitBillboard;
            e->textureId = smokeTexture;
            e->sizeBase = 500;
            e->lifeBase = 100000;
            e->speedBase = 0;
            e->maxParticles = -1;
            e->interval = 1e9f;
        }
    };
    auto frames = [this](int count) {
        for (int i = 0; i < count; ++i)
            mgr.DrawEffects();
        glFinish();
    };
    // The heap first holds what the renderer takes for the effects drawn between two flushes (16).
    addEffects(16);
    frames(3);
    const size_t before = mallinfo2().arena;
    addEffects(144);    // 160 in one stream would be some 10 MiB of commands
    frames(2);
    const size_t after = mallinfo2().arena;
    EXPECT_LT(after, before + 1024 * 1024) << "the heap grew by " << (after - before) / 1024 << " KiB";
    while (Emitter* e = mgr.FirstEffect())
        mgr.RemoveEffectEmitter(e);
#endif
}

// A burst of explosions beside a gun whose one shot flies on, as in a battle: once the burst has
// burned out, the heap holds what it held before (the particles' storage is not kept for the shot's
// sake) and so does the process (the allocator gives back the pages it freed, though a later
// allocation sits above them).
TEST_F(EffectsTest, ABurstOfExplosionsGivesItsMemoryBackOnceItHasBurnedOut)
{
#if defined(SKYVANE_ASAN)
    GTEST_SKIP() << "the allocator is AddressSanitizer's and mallinfo2 does not describe it";
#else
    ASSERT_TRUE(oneRendererThread);
    const btVector3 away(1000, 0, 0);   // off the screen: the renderer clips it all and stays quick
    auto burnOut = [this, &away](int explosions) {
        for (int i = 0; i < explosions; ++i)
            mgr.SpawnExplosion(away + btVector3(0, static_cast<btScalar>(i), 0), 3);
        std::unique_ptr<char[]> later(new char[64]);   // above the burst's memory in the heap
        int frames = 0;
        while (mgr.FirstEffect() && frames++ < 1000)
            mgr.DrawEffects();
        glFinish();
        return frames;
    };
    burnOut(1);     // the renderer builds its drawing state
    Emitter gun;
    gun.flags = kEmitStreak;
    gun.origin = away;
    gun.lifeBase = 100000;
    gun.Spawn(1);
    const long residentBefore = ResidentKib();
    EXPECT_EQ(burnOut(100), 150) << "an explosion of size 3 lasts 150 frames";
    const long residentAfter = ResidentKib();
    // The heap is compared across a second burst of the same size: the renderer keeps buffers sized
    // by the largest scene it has drawn (how much of them depends on how far behind its threads
    // were), and the second burst finds them made, while what the game takes must go back each time.
    const size_t heapBefore = mallinfo2().uordblks;
    burnOut(100);
    const size_t heapAfter = mallinfo2().uordblks;
    EXPECT_EQ(CountParticles(&gun), 1);
    // 4000 particles took 4 MiB; the renderer's vertex store comes and goes by 1 MiB.
    EXPECT_LT(heapAfter, heapBefore + 1536 * 1024) << "the heap in use grew by " << (heapAfter - heapBefore) / 1024
                                                   << " KiB";
    EXPECT_LT(residentAfter, residentBefore + 1024)
        << "the process grew from " << residentBefore << " KiB to " << residentAfter << " KiB";
#endif
}

TEST_F(EffectsTest, ScreenshotOfAnExplosionSparksAndSmokeOverTheBackdrop)
{
    const std::string run = GeneratedDataDir();
    ASSERT_FALSE(run.empty()) << "no generated data in " << SKYVANE_DATA_DIR;
    ASSERT_TRUE(InFolder(run, [] {
        for (int face = 0; face < 6; ++face) {
            static const char* const kFaces[6] = {
                "textures/sky_spaceft.tga", "textures/sky_spacebk.tga", "textures/sky_spacelf.tga",
                "textures/sky_spacert.tga", "textures/sky_spaceup.tga", "textures/sky_spacedn.tga"};
            if (!skyBox[face].textureId)
                LoadTexture(kFaces[face], skyBox[face]);
        }
        App.textures.Load("sun.tga");
        if (!earth.meshFile)
            earth.LoadMesh("meshes/earth.3ds");
    }));

    const int width = 1024, height = 768;
    glViewport(0, 0, width, height);
    // A free camera 450 units out on +z, looking back at the origin, a little down towards the Earth.
    App.camera.position = btVector3(0, 0, 450);
    App.camera.pitch = 8;
    App.camera.yaw = 0;
    App.camera.Apply();
    App.camera.Apply();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    std::srand(2024);
    const btVector3 blast(-120, 0, 0);
    const btVector3 hit(170, -40, 0);
    mgr.SpawnExplosion(blast, 2);
    btVector3 dir(0, 1, 0);
    mgr.SpawnSparks(hit, dir);
    GameObj struck;
    btVector3 smokeDir(0.3f, 1, 0.2f);
    mgr.SpawnSmoke(hit, smokeDir, &struck);

    // The frame's state, the backdrop and the effects, as the game frame has them.
    auto frame = [](GameObjMgr* effects) {
        PrepareFrame();
        DrawBackdrop();
        if (effects)
            effects->DrawEffects();
    };
    auto read = [&](Image& image) {
        glFinish();
        image.width = width;
        image.height = height;
        image.rgb.resize(static_cast<size_t>(width) * height * 3);
        std::vector<unsigned char> rows(image.rgb.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
        for (int y = 0; y < height; ++y)
            std::copy_n(&rows[static_cast<size_t>(height - 1 - y) * width * 3], width * 3,
                        &image.rgb[static_cast<size_t>(y) * width * 3]);
    };
    // The backdrop alone first, to tell the effects from the stars behind them.
    Image plain;
    frame(nullptr);
    read(plain);
    for (int i = 0; i < 8; ++i)
        frame(&mgr);
    Image shot;
    read(shot);
    const std::string path = std::string(SKYVANE_BUILD_DIR) + "/effects_screenshot.png";
    EXPECT_TRUE(shot.SavePng(path)) << path;

    // Project a world point to window pixels (row 0 at the top).
    auto project = [&](const btVector3& p, int& x, int& y) {
        GLdouble model[16], proj[16], wx, wy, wz;
        GLint view[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, proj);
        glGetIntegerv(GL_VIEWPORT, view);
        gluProject(p.x(), p.y(), p.z(), model, proj, view, &wx, &wy, &wz);
        x = static_cast<int>(wx);
        y = height - 1 - static_cast<int>(wy);
    };
    // Pixels around (cx, cy) that the effects changed as `pick` (effect pixel, backdrop pixel) says.
    auto count = [&](int cx, int cy, int dx, int dyUp, int dyDown, auto pick) {
        int n = 0;
        for (int y = std::max(0, cy - dyUp); y <= std::min(height - 1, cy + dyDown); ++y)
            for (int x = std::max(0, cx - dx); x <= std::min(width - 1, cx + dx); ++x)
                n += pick(shot.At(x, y), plain.At(x, y)) ? 1 : 0;
        return n;
    };
    // Fire: bright orange to white around the explosion's centre.
    int fx, fy;
    project(blast, fx, fy);
    const int fire = count(fx, fy, 40, 40, 40, [](const unsigned char* px, const unsigned char*) {
        return px[0] > 200 && px[1] > 120;
    });
    EXPECT_GT(fire, 4000) << "no fire ball around (" << fx << ", " << fy << ")";
    // Sparks: yellow streak pixels around and above the hit.
    int sx, sy;
    project(hit, sx, sy);
    const int yellow = count(sx, sy, 110, 160, 20, [](const unsigned char* px, const unsigned char*) {
        return px[0] > 180 && px[1] > 180 && px[2] < 120;
    });
    EXPECT_GT(yellow, 20) << "no yellow sparks around (" << sx << ", " << sy << ")";
    // Smoke: pale puffs that brighten the backdrop in every channel (the sparks add no blue).
    const int puffs = count(sx, sy, 110, 160, 20, [](const unsigned char* px, const unsigned char* bg) {
        return px[0] > bg[0] + 40 && px[1] > bg[1] + 40 && px[2] > bg[2] + 40;
    });
    EXPECT_GT(puffs, 50) << "no smoke around (" << sx << ", " << sy << ")";

    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
}
