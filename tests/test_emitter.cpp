// The particle emitter and its shots: trigger cadence, limits, lives, fade and growth, the random
// helpers, shots flying in a real Bullet world, and the heap staying flat over many shots.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <malloc.h>
#include <set>
#include <vector>

#include <LinearMath/btAlignedAllocator.h>

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <BulletCollision/CollisionShapes/btBoxShape.h>

#include "app/App.h"
#include "game/Actor.h"
#include "game/BodyRecipe.h"
#include "game/Effects.h"
#include "game/Emitter.h"
#include "game/GameObj.h"
#include "game/GameObjMgr.h"
#include "physics/CollisionRecord.h"
#include "physics/PhysicsMgr.h"
#include "tests/support/GlContext.h"
#include "tests/support/Sanitizers.h"


#if !defined(SKYVANE_ASAN)
// Live bytes of the C++ heap and of Bullet's allocator, counted by the test program itself: the
// system allocator's own totals move with the GL driver's caches.
namespace {
std::atomic<long long> liveBytes{0};

void* CountedAlloc(size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        std::abort();
    liveBytes += static_cast<long long>(malloc_usable_size(p));
    return p;
}

void CountedFree(void* p)
{
    if (!p)
        return;
    liveBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

// Bullet's aligned blocks come from here once the test program starts.
const bool bulletCounted = (btAlignedAllocSetCustom(CountedAlloc, CountedFree), true);
} // namespace

void* operator new(size_t n) { return CountedAlloc(n); }
void* operator new[](size_t n) { return CountedAlloc(n); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }
#endif

// rand() of this program, ahead of the C library's: while a test scripts draws (ScriptedDraws) it
// returns them in turn, so the test knows every number the game draws; else the C library's, seeded
// by srand as ever.
namespace {
const std::vector<int>* scriptedDraws = nullptr;
size_t scriptedNext = 0;
size_t scriptedCalls = 0;
} // namespace

extern "C" int rand() noexcept
{
    if (scriptedDraws) {
        ++scriptedCalls;
        if (scriptedNext < scriptedDraws->size())
            return (*scriptedDraws)[scriptedNext++];
    }
    static const auto library = reinterpret_cast<int (*)()>(dlsym(RTLD_NEXT, "rand"));
    return library();
}

namespace {

// For its lifetime, the values Random01 returns, in turn: each a whole multiple of 1/32768 in [0, 1).
class ScriptedDraws {
public:
    explicit ScriptedDraws(const std::vector<double>& draws)
    {
        for (double d : draws)
            values.push_back(static_cast<int>(d * 32768));
        scriptedNext = scriptedCalls = 0;
        scriptedDraws = &values;
    }
    ~ScriptedDraws() { scriptedDraws = nullptr; }
    ScriptedDraws(const ScriptedDraws&) = delete;
    ScriptedDraws& operator=(const ScriptedDraws&) = delete;
    // The draws made so far, scripted or beyond the script.
    size_t Calls() const { return scriptedCalls; }

private:
    std::vector<int> values;
};

// A drawn vector: its three components within 1e-5 of `expected`, its fourth 0.
void ExpectDrawn(const btVector3& drawn, const btVector3& expected)
{
    EXPECT_NEAR(drawn.x(), expected.x(), 1e-5);
    EXPECT_NEAR(drawn.y(), expected.y(), 1e-5);
    EXPECT_NEAR(drawn.z(), expected.z(), 1e-5);
    EXPECT_EQ(drawn.w(), 0.0f);
}

int CountParticles(const Emitter& e)
{
    int n = 0;
    for (const Particle* p = e.firstParticle.get(); p; p = p->nextParticle.get())
        ++n;
    return n;
}

// A streak emitter whose particles outlive every test, with no live limit.
void MakeLongLived(Emitter& e)
{
    e.lifeBase = 100000;
    e.maxParticles = -1;
}

// What the counting draw routine saw, frame by frame.
struct DrawLog {
    std::vector<float> alpha;
    std::vector<float> size;
    std::vector<btVector3> position;
};
DrawLog* drawLog = nullptr;

void RecordDraw(Particle* p, Emitter*)
{
    if (!drawLog)
        return;
    drawLog->alpha.push_back(p->color[3]);
    drawLog->size.push_back(p->size);
    drawLog->position.push_back(p->position);
}

class GlEmitterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGlContext());
        drawLog = &log;
    }
    void TearDown() override { drawLog = nullptr; }
    DrawLog log;
};

// An enemy with one static box body of half edge 5 at `centre`, in the world while it lives.
class BoxTarget : public GameObj {
public:
    explicit BoxTarget(const btVector3& centre)
    {
        category = 2;
        btTransform start;
        start.setIdentity();
        start.setOrigin(centre);
        mainBody = BuildBody(this, new btBoxShape(btVector3(5, 5, 5)), start, 0, 0, 0, true);
        bodies[0] = mainBody;
        App.physicsMgr.AddObject(this);
    }
    ~BoxTarget() override { App.physicsMgr.RemoveObject(this); }
};

const double kStep = 1.0 / 60.0;
// Off the line of fire of the other shot tests.
const btVector3 kRangeCentre(1000, 0, 0);

// Shots need the world; the one App.physicsMgr is made once for the whole test program.
class ShotTest : public GlEmitterTest {
protected:
    void SetUp() override
    {
        GlEmitterTest::SetUp();
        static bool worldReady = false;
        if (!worldReady)
            worldReady = App.physicsMgr.Init();
        ASSERT_TRUE(worldReady);
    }

    // A gun like the craft's: shots along +z at impulse 5000, one per trigger.
    static void MakeGun(Emitter& gun)
    {
        gun.flags = kEmitProjectile;
        gun.direction = btVector3(0, 0, 1);
        gun.directionSpread = 0;
        gun.speedBase = 5000;
        gun.lifeBase = 150;
        gun.lifeSpread = 5;
        gun.interval = 0;
        gun.color[0] = 1.0f;
        gun.color[1] = 0.5f;
        gun.color[2] = 0.0f;
    }
};


int CountEffects()
{
    int n = 0;
    for (const Emitter* e = App.gameObjMgr.FirstEffect(); e; e = e->nextEffect.get())
        ++n;
    return n;
}

} // namespace

// ---- The random helpers ----

TEST(Random, Random01StaysInTheHalfOpenUnitInterval)
{
    std::srand(7);
    for (int i = 0; i < 100000; ++i) {
        const double r = Random01();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}

TEST(Random, RandomInBoxDrawsXThenYThenZEachAcrossTheEdge)
{
    const double highest = 32767.0 / 32768.0;
    const struct {
        const char* label;
        std::vector<double> draws;
        btVector3 centre;
        double edge;
        btVector3 expected;
    } cases[] = {
        {"a quarter edge up, a quarter down, the centre", {0.75, 0.25, 0.5}, {10, 20, 30}, 4, {11, 19, 30}},
        {"the lowest draw on the lower face, the highest short of the upper", {0, highest, 0}, {0, 0, 0}, 2,
         {-1, btScalar(1 - 2.0 / 32768), -1}},
        {"no edge: the centre", {0.875, 0.125, 0.375}, {-5, 6, 7}, 0, {-5, 6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedDraws draws(c.draws);
        const btVector3 p = RandomInBox(c.centre, c.edge);
        EXPECT_EQ(draws.Calls(), 3u);
        ExpectDrawn(p, c.expected);
    }
}

TEST(Random, RandomDirectionWithoutSpreadKeepsTheDirection)
{
    std::srand(3);
    const btVector3 v(0.3f, -2.0f, 5.0f);
    for (int i = 0; i < 100; ++i) {
        const btVector3 w = RandomDirection(v, 0.0);
        EXPECT_NEAR(w.x(), v.x(), 1e-5);
        EXPECT_NEAR(w.y(), v.y(), 1e-5);
        EXPECT_NEAR(w.z(), v.z(), 1e-5);
    }
}

TEST(Random, RandomDirectionStaysWithinItsSpreadAndKeepsTheLength)
{
    struct Case { btVector3 v; double spread; };
    const Case cases[] = {
        {btVector3(0, 0, 1), 90.0}, {btVector3(0, 1, 0), 60.0}, {btVector3(3, -4, 12), 1.0},
        {btVector3(-1, -1, -1), 90.0}, {btVector3(0, 0, 1000), 60.0},
    };
    std::srand(5);
    for (const Case& c : cases) {
        double widest = 0;
        for (int i = 0; i < 20000; ++i) {
            const btVector3 w = RandomDirection(c.v, c.spread);
            ASSERT_NEAR(w.length(), c.v.length(), 1e-4 * c.v.length());
            const double cosAngle = w.dot(c.v) / (w.length() * c.v.length());
            const double angle = std::acos(std::min(1.0, std::max(-1.0, cosAngle))) * 180.0 / M_PI;
            ASSERT_LE(angle, c.spread + 1e-3);
            widest = std::max(widest, angle);
            EXPECT_EQ(w.w(), 0.0f);
        }
        // The turn is about an axis of non-negative components, so it nearly reaches the spread
        // only when that axis is nearly perpendicular; over many draws it gets well past half of it.
        EXPECT_GT(widest, c.spread * 0.5) << "spread " << c.spread;
    }
}

TEST(Random, RandomDirectionTurnsAboutTheAxisOfTheFirstThreeDrawsReversed)
{
    // The axis is (r3, r2, r1) normalised, the angle r4 times the spread; turned right-handed.
    const double half = std::sqrt(0.5);
    const struct {
        const char* label;
        btVector3 v;
        double spread;
        std::vector<double> draws;
        btVector3 expected;
    } cases[] = {
        {"the third draw alone: about x", {0, 1, 0}, 90, {0, 0, 0.5, 0.5}, {0, btScalar(half), btScalar(half)}},
        {"the second alone: about y", {1, 0, 0}, 90, {0, 0.5, 0, 0.5}, {btScalar(half), 0, btScalar(-half)}},
        {"the first alone: about z", {0, 1, 0}, 90, {0.5, 0, 0, 0.5}, {btScalar(-half), btScalar(half), 0}},
        {"a third of a turn about the diagonal takes x to y", {1, 0, 0}, 160, {0.25, 0.25, 0.25, 0.75}, {0, 1, 0}},
        {"half the spread of 60, the length kept", {0, 0, 2}, 60, {0, 0, 0.5, 0.5}, {0, -1, btScalar(std::sqrt(3.0))}},
        {"a last draw of 0 does not turn", {3, -4, 12}, 90, {0.5, 0.25, 0.75, 0}, {3, -4, 12}},
        {"three zero draws give no axis and no turn", {0, 0, 1}, 90, {0, 0, 0, 0.5}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedDraws draws(c.draws);
        const btVector3 w = RandomDirection(c.v, c.spread);
        EXPECT_EQ(draws.Calls(), 4u);
        ExpectDrawn(w, c.expected);
    }
}

// ---- Spawning and the trigger ----

TEST(EmitterSpawn, NewEmitterHasTheDocumentedDefaults)
{
    Emitter e;
    EXPECT_EQ(e.lifeBase, 30.0f);
    EXPECT_EQ(e.sizeBase, 10.0f);
    EXPECT_EQ(e.flags, 1u);
    EXPECT_EQ(e.direction, btVector3(0, 1, 0));
    EXPECT_EQ(e.directionSpread, 1.0f);
    EXPECT_EQ(e.maxParticles, 100.0f);
    EXPECT_EQ(e.interval, 1.0f);
    EXPECT_EQ(e.speedBase, 5.0f);
    EXPECT_EQ(e.burstSize, 1);
    EXPECT_EQ(e.lifetime, -1);
    EXPECT_EQ(e.owner, nullptr);
    EXPECT_EQ(e.firstParticle, nullptr);
    EXPECT_EQ(e.lastParticle, nullptr);
    EXPECT_EQ(e.triggerCount, 0);
    EXPECT_EQ(e.liveCount, 0);
}

TEST(EmitterSpawn, DrawsItsRandomNumbersInTheDocumentedOrder)
{
    Emitter e;
    e.sizeBase = 10;
    e.sizeSpread = 4;
    e.directionSpread = 30;
    e.direction = btVector3(0, 0, 1);
    e.lifeBase = 100.7f;
    e.lifeSpread = 20;
    e.speedBase = 7;
    e.speedSpread = 2;
    e.positionSpread = 8;
    e.origin = btVector3(1, 2, 3);
    e.color[1] = 0.25f;

    // One draw for the size, four for the direction, one for the life, one for the speed, three for
    // the position: each value below tells which draw it took.
    ScriptedDraws draws({0.75, 0, 0, 0.5, 0.5, 0.25, 0.875, 0.625, 0.125, 0.5});
    e.Spawn(1);
    EXPECT_EQ(draws.Calls(), 10u);
    const Particle* p = e.firstParticle.get();
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->size, 11, 1e-5);                  // 10 + 0.25 * 4
    // +z turned 15 degrees (half of 30) about +x.
    EXPECT_NEAR(p->direction.x(), 0, 1e-6);
    EXPECT_NEAR(p->direction.y(), -0.2588190, 1e-6);
    EXPECT_NEAR(p->direction.z(), 0.9659258, 1e-6);
    EXPECT_EQ(p->life, 95);                          // 100.7 - 0.25 * 20, truncated
    EXPECT_EQ(p->initialLife, 100);
    EXPECT_NEAR(p->speed, 7.75, 1e-5);               // 7 + 0.375 * 2
    EXPECT_NEAR(p->position.x(), 2, 1e-5);           // (1, 2, 3) + (0.125, -0.375, 0) * 8
    EXPECT_NEAR(p->position.y(), -1, 1e-5);
    EXPECT_NEAR(p->position.z(), 3, 1e-5);
    EXPECT_EQ(p->previousPosition, e.origin);
    EXPECT_EQ(p->color[1], 0.25f);
    EXPECT_TRUE(p->alive);
    EXPECT_EQ(p->emitter, &e);
    EXPECT_EQ(p->projectile.ownerParticle, p);
    EXPECT_EQ(p->projectile.category, 4);
    // A streak particle never builds a body.
    EXPECT_EQ(p->projectile.mainBody, nullptr);
}

TEST(EmitterSpawn, StopsAtTheLimitAndDropsTheRestOfTheBurst)
{
    Emitter e;
    MakeLongLived(e);
    e.maxParticles = 3;
    e.Spawn(10);
    EXPECT_EQ(CountParticles(e), 3);
    EXPECT_EQ(e.liveCount, 3);
    e.Spawn(1);
    EXPECT_EQ(CountParticles(e), 3);

    // A removed particle makes room for exactly one more; the dropped ones are not made up.
    e.RemoveParticle(e.firstParticle.get());
    EXPECT_EQ(e.liveCount, 2);
    e.Spawn(5);
    EXPECT_EQ(CountParticles(e), 3);
    EXPECT_EQ(e.liveCount, 3);
}

TEST(EmitterSpawn, UnlimitedEmitterKeepsNoCount)
{
    Emitter e;
    MakeLongLived(e);
    e.Spawn(250);
    EXPECT_EQ(CountParticles(e), 250);
    EXPECT_EQ(e.liveCount, 0);
}

TEST(EmitterSpawn, LivesOf150Spread5FallBetween147And152)
{
    Emitter e;
    e.lifeBase = 150;
    e.lifeSpread = 5;
    e.maxParticles = -1;
    std::srand(1234);
    e.Spawn(3000);
    int lowest = 1000, highest = 0;
    for (const Particle* p = e.firstParticle.get(); p; p = p->nextParticle.get()) {
        lowest = std::min(lowest, p->life);
        highest = std::max(highest, p->life);
        EXPECT_EQ(p->initialLife, 150);
    }
    EXPECT_EQ(lowest, 147);
    EXPECT_EQ(highest, 152);
}

TEST(EmitterTrigger, BurstsOnTheDocumentedCalls)
{
    struct Case { float interval; int calls; std::vector<int> firing; };
    const Case cases[] = {
        {6, 15, {1, 8, 15}},        // the craft's gun
        {7, 17, {1, 9, 17}},        // the turret's gun
        {1, 7, {1, 3, 5, 7}},       // the smoke
        {0, 4, {1, 2, 3, 4}},
        {100000, 50, {1}},          // sparks and explosions: the first trigger only
    };
    for (const Case& c : cases) {
        Emitter e;
        MakeLongLived(e);
        e.interval = c.interval;
        e.burstSize = 2;
        std::vector<int> firing;
        for (int call = 1; call <= c.calls; ++call) {
            const int before = CountParticles(e);
            e.Trigger();
            const int made = CountParticles(e) - before;
            if (made > 0) {
                EXPECT_EQ(made, 2) << "interval " << c.interval << " call " << call;
                firing.push_back(call);
            }
        }
        EXPECT_EQ(firing, c.firing) << "interval " << c.interval;
    }
}

TEST(EmitterTrigger, InvisibleOwnerBlocksWithoutCountingButThePlayersCraftNeverBlocks)
{
    GameObj turret;
    turret.category = 2;
    Emitter gun;
    MakeLongLived(gun);
    gun.interval = 6;
    gun.owner = &turret;

    gun.Trigger();
    EXPECT_EQ(CountParticles(gun), 1);
    EXPECT_EQ(gun.triggerCount, 1);
    turret.SetVisible(false);
    for (int i = 0; i < 20; ++i)
        gun.Trigger();
    EXPECT_EQ(CountParticles(gun), 1);
    EXPECT_EQ(gun.triggerCount, 1);
    // Visible again, the count resumes where it stood: six more calls until the next burst.
    turret.SetVisible(true);
    for (int i = 0; i < 6; ++i)
        gun.Trigger();
    EXPECT_EQ(CountParticles(gun), 1);
    gun.Trigger();
    EXPECT_EQ(CountParticles(gun), 2);

    // The player's craft is hidden while the chase camera rides in it; its gun still fires.
    Actor craft;
    craft.SetVisible(false);
    Emitter craftGun;
    MakeLongLived(craftGun);
    craftGun.interval = 6;
    craftGun.owner = &craft;
    App.player = &craft;
    for (int i = 0; i < 15; ++i)
        craftGun.Trigger();
    App.player = nullptr;
    EXPECT_EQ(CountParticles(craftGun), 3);
    // Another hidden craft, not the player's, is as silent as the turret.
    Actor other;
    other.SetVisible(false);
    craftGun.owner = &other;
    craftGun.triggerCount = 0;
    craftGun.Trigger();
    EXPECT_EQ(CountParticles(craftGun), 3);
}

TEST(EmitterRemove, UnlinksAtTheHeadTheTailAndTheMiddle)
{
    Emitter e;
    MakeLongLived(e);
    e.maxParticles = 10;
    e.Spawn(4);
    std::vector<Particle*> ps;
    for (Particle* p = e.firstParticle.get(); p; p = p->nextParticle.get())
        ps.push_back(p);
    ASSERT_EQ(ps.size(), 4u);

    EXPECT_EQ(e.RemoveParticle(nullptr), nullptr);
    EXPECT_EQ(e.liveCount, 4);

    EXPECT_EQ(e.RemoveParticle(ps[1]), ps[2]);          // middle
    EXPECT_EQ(ps[0]->nextParticle.get(), ps[2]);
    EXPECT_EQ(ps[2]->prevParticle, ps[0]);
    EXPECT_EQ(e.RemoveParticle(ps[3]), nullptr);        // tail
    EXPECT_EQ(e.lastParticle, ps[2]);
    EXPECT_EQ(ps[2]->nextParticle, nullptr);
    EXPECT_EQ(e.RemoveParticle(ps[0]), ps[2]);          // head
    EXPECT_EQ(e.firstParticle.get(), ps[2]);
    EXPECT_EQ(ps[2]->prevParticle, nullptr);
    EXPECT_EQ(e.RemoveParticle(ps[2]), nullptr);        // the only one
    EXPECT_EQ(e.firstParticle, nullptr);
    EXPECT_EQ(e.lastParticle, nullptr);
    EXPECT_EQ(e.liveCount, 0);

    // The list works again after being emptied.
    e.Spawn(2);
    EXPECT_EQ(CountParticles(e), 2);
    EXPECT_EQ(e.lastParticle->prevParticle, e.firstParticle.get());
}

TEST(EmitterRemove, ParticlesShareSlabsThatGoBackWhenTheLastParticleLeaves)
{
    ASSERT_EQ(Particle::SlabCount(), 0) << "a particle outlived an earlier test";
    {
        Emitter gun, sparks;
        MakeLongLived(gun);
        MakeLongLived(sparks);
        gun.Spawn(100);
        const long slabs = Particle::SlabCount();
        EXPECT_GE(slabs, 2);
        sparks.Spawn(10);
        std::set<const Particle*> seen;
        for (const Emitter* e : {&gun, &sparks})
            for (const Particle* p = e->firstParticle.get(); p; p = p->nextParticle.get()) {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(Particle), 0u);
                EXPECT_TRUE(seen.insert(p).second) << "two particles in one slot";
                EXPECT_EQ(p->emitter, e);
            }
        EXPECT_EQ(seen.size(), 110u);

        // Storage freed by one emitter is reused by the next spawn, of any emitter.
        while (gun.firstParticle)
            gun.RemoveParticle(gun.firstParticle.get());
        sparks.Spawn(100);
        EXPECT_EQ(Particle::SlabCount(), slabs);
        EXPECT_EQ(CountParticles(sparks), 110);
    }
    EXPECT_EQ(Particle::SlabCount(), 0) << "the last particle left and its slabs stayed";
}

// A long-lived shot keeps only its own slab: the slabs a burst filled go back to the heap as the
// burst dies out (in any order), and the next burst fills the shot's slab before it takes a new one.
TEST(EmitterRemove, AnEmptySlabGoesBackWhileAnotherStillHoldsAParticle)
{
    ASSERT_EQ(Particle::SlabCount(), 0) << "a particle outlived an earlier test";
    const long slotsPerSlab = 64;
    Emitter gun, burst;
    MakeLongLived(gun);
    MakeLongLived(burst);
    burst.Spawn(100);
    gun.Spawn(1);
    burst.Spawn(347);   // with the shot, seven full slabs
    EXPECT_EQ(Particle::SlabCount(), 7);
#if !defined(SKYVANE_ASAN)
    const long long withBurst = liveBytes.load();
#endif
    // Every second particle first, so full slabs get room before they empty; then the rest.
    for (Particle* p = burst.firstParticle.get(); p;) {
        Particle* next = burst.RemoveParticle(p);
        p = next ? next->nextParticle.get() : nullptr;
    }
    EXPECT_EQ(CountParticles(burst), 223);
    while (burst.firstParticle)
        burst.RemoveParticle(burst.lastParticle);
    EXPECT_EQ(Particle::SlabCount(), 1) << "the burst's empty slabs stayed";
#if !defined(SKYVANE_ASAN)
    EXPECT_GE(withBurst - liveBytes.load(), static_cast<long long>(6 * slotsPerSlab * sizeof(Particle)))
        << "the slabs did not go back to the heap";
#endif
    burst.Spawn(slotsPerSlab - 1);
    EXPECT_EQ(Particle::SlabCount(), 1) << "a new slab was taken while the shot's had room";
    burst.Spawn(1);
    EXPECT_EQ(Particle::SlabCount(), 2);
    gun.RemoveParticle(gun.firstParticle.get());
    while (burst.firstParticle)
        burst.RemoveParticle(burst.firstParticle.get());
    EXPECT_EQ(Particle::SlabCount(), 0);
}

#if defined(SKYVANE_ASAN)
TEST(EmitterRemoveDeathTest, AParticleReadAfterItsRemovalIsStillReported)
{
    // Its slot is reused rather than freed, so the slot itself must be poisoned.
    EXPECT_DEATH(
        {
            Emitter e;
            MakeLongLived(e);
            e.Spawn(2);
            Particle* removed = e.firstParticle.get();
            e.RemoveParticle(removed);
            volatile float size = removed->size;
            (void)size;
        },
        "use-after-poison");
}
#endif

// ---- The per-frame step ----

TEST_F(GlEmitterTest, ParticleOfLifeOneIsDrawnOnceAndRemovedInThatPass)
{
    Emitter e;
    e.flags = kEmitCustomDraw;
    e.drawCallback = RecordDraw;
    e.lifeBase = 1;
    e.Spawn(1);
    e.StepAndDraw();
    EXPECT_EQ(log.alpha.size(), 1u);
    EXPECT_EQ(e.firstParticle, nullptr);
    EXPECT_EQ(e.lastParticle, nullptr);
    EXPECT_EQ(e.liveCount, 0);
}

TEST_F(GlEmitterTest, ParticleOfLifeLIsDrawnLTimes)
{
    for (int life : {2, 5, 30}) {
        log = DrawLog();
        Emitter e;
        e.flags = kEmitCustomDraw;
        e.drawCallback = RecordDraw;
        e.lifeBase = static_cast<float>(life);
        e.Spawn(1);
        for (int frame = 1; frame < life; ++frame) {
            e.StepAndDraw();
            ASSERT_NE(e.firstParticle, nullptr) << "life " << life << " frame " << frame;
        }
        e.StepAndDraw();
        EXPECT_EQ(e.firstParticle, nullptr) << "life " << life;
        EXPECT_EQ(static_cast<int>(log.alpha.size()), life);
        EXPECT_EQ(e.liveCount, 0);
    }
}

TEST_F(GlEmitterTest, EffectEmitterOfLifetime30DrawsThirtyFramesThenStandsStill)
{
    Emitter e;
    e.flags = kEmitCustomDraw;
    e.drawCallback = RecordDraw;
    e.lifeBase = 1000;
    e.direction = btVector3(1, 0, 0);
    e.directionSpread = 0;
    e.speedBase = 2;
    e.lifetime = 30;
    e.Spawn(1);
    for (int frame = 0; frame < 45; ++frame)
        e.StepAndDraw();
    EXPECT_EQ(log.position.size(), 30u);
    EXPECT_EQ(e.lifetime, 0);
    ASSERT_NE(e.firstParticle, nullptr);
    // Moved 30 frames at 2 units per frame, then not at all.
    EXPECT_NEAR(e.firstParticle->position.x(), 60.0, 1e-3);
    EXPECT_EQ(e.firstParticle->life, 1000 - 30);
}

TEST_F(GlEmitterTest, FadeFollowsTheRemainingLifeAndGrowthCompounds)
{
    Emitter e;
    e.flags = kEmitCustomDraw;
    e.drawCallback = RecordDraw;
    e.lifeBase = 10;
    e.sizeBase = 2;
    e.fade = 2.0f;
    e.growth = 1.5f;
    e.Spawn(1);
    for (int frame = 0; frame < 10; ++frame)
        e.StepAndDraw();
    // Drawn with 10, 9, ... 1 frames of life left: alpha twice the share of life left; the size grown
    // by half again before every draw.
    const double alpha[10] = {2.0, 1.8, 1.6, 1.4, 1.2, 1.0, 0.8, 0.6, 0.4, 0.2};
    const double size[10] = {3, 4.5, 6.75, 10.125, 15.1875, 22.78125, 34.171875, 51.2578125, 76.88671875,
                             115.330078125};
    ASSERT_EQ(log.alpha.size(), 10u);
    for (int frame = 0; frame < 10; ++frame) {
        EXPECT_NEAR(log.alpha[frame], alpha[frame], 1e-5) << frame;
        EXPECT_NEAR(log.size[frame], size[frame], 1e-3) << frame;
    }
}

TEST_F(GlEmitterTest, WithoutFadeOrGrowthColourAndSizeStay)
{
    Emitter e;
    e.flags = kEmitCustomDraw;
    e.drawCallback = RecordDraw;
    e.lifeBase = 5;
    e.sizeBase = 3;
    e.color[3] = 0.75f;
    e.Spawn(1);
    for (int frame = 0; frame < 5; ++frame)
        e.StepAndDraw();
    ASSERT_EQ(log.alpha.size(), 5u);
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(log.alpha[frame], 0.75f);
        EXPECT_EQ(log.size[frame], 3.0f);
    }
}

TEST_F(GlEmitterTest, FadingParticleWithoutInitialLifeKeepsItsAlpha)
{
    Emitter e;
    e.flags = kEmitCustomDraw;
    e.drawCallback = RecordDraw;
    e.lifeBase = 0.5f;      // initial life 0
    e.lifeSpread = 0;
    e.fade = 2.0f;
    e.Spawn(1);
    ASSERT_EQ(e.firstParticle->initialLife, 0);
    e.firstParticle->life = 3;
    e.StepAndDraw();
    ASSERT_EQ(log.alpha.size(), 1u);
    EXPECT_EQ(log.alpha[0], 1.0f);
    EXPECT_FALSE(std::isnan(log.alpha[0]));
}

TEST_F(GlEmitterTest, StreaksMoveAfterDrawingAndDeadParticlesLeaveInTheSamePass)
{
    Emitter e;
    e.lifeBase = 3;
    e.direction = btVector3(0, 0, 1);
    e.directionSpread = 0;
    e.speedBase = 4;
    e.origin = btVector3(1, 1, 1);
    e.maxParticles = 1500;
    e.Spawn(1);
    e.StepAndDraw();
    EXPECT_EQ(e.maxParticles, 1000.0f);     // capped by the step
    const Particle* p = e.firstParticle.get();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->previousPosition, btVector3(1, 1, 1));
    EXPECT_EQ(p->position, btVector3(1, 1, 5));
    e.StepAndDraw();
    EXPECT_EQ(p->position, btVector3(1, 1, 9));
    e.StepAndDraw();
    EXPECT_EQ(e.firstParticle, nullptr);
}

TEST_F(GlEmitterTest, StreaksOfNoWidthLeaveNoGlError)
{
    // The explosion's sparks have sizes 1 +- 2.5: some start below zero.
    while (glGetError() != GL_NO_ERROR) {
    }
    glLineWidth(2.0f);
    for (uint32_t flags : {uint32_t(kEmitStreak), uint32_t(kEmitCustom)}) {
        Emitter e;
        e.flags = flags;
        e.drawCallback = AdditiveStreak;
        e.sizeBase = -1.0f;
        e.Spawn(2);
        e.sizeBase = 0.0f;
        e.Spawn(2);
        e.StepAndDraw();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << flags;
    }
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 2.0f);
    glLineWidth(1.0f);
}

TEST_F(GlEmitterTest, StreakWidthsAreWholePixelsAsAliasedLinesAreDrawn)
{
    // A spark's random width would otherwise be a new rasteriser state in the driver for each spark.
    const struct {
        float size, width;
    } cases[] = {{0.2f, 1}, {0.5f, 1}, {1.0f, 1}, {1.49f, 1}, {1.5f, 2}, {2.4f, 2}, {2.6f, 3}, {7.0f, 7}};
    for (const auto& c : cases) {
        glLineWidth(9.0f);
        SetStreakWidth(c.size);
        GLfloat width = 0;
        glGetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_EQ(width, c.width) << c.size;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glLineWidth(1.0f);
}

TEST_F(GlEmitterTest, StepRestoresTheMatrixModeAndLighting)
{
    glMatrixMode(GL_PROJECTION);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    Emitter e;
    e.flags = kEmitBillboard;
    e.Spawn(3);
    e.StepAndDraw();
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
}

// ---- Shots in a real world ----

TEST_F(ShotTest, ShotAlongZLeavesAt1000UnitsPerSecondAndItsTracerSpansOneStep)
{
    Emitter gun;
    MakeGun(gun);
    gun.Trigger();
    Particle* p = gun.firstParticle.get();
    ASSERT_NE(p, nullptr);
    btRigidBody* body = p->projectile.mainBody;
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isInWorld());
    EXPECT_NEAR(body->getLinearVelocity().x(), 0.0, 1e-4);
    EXPECT_NEAR(body->getLinearVelocity().y(), 0.0, 1e-4);
    EXPECT_NEAR(body->getLinearVelocity().z(), 1000.0, 1e-2);
    EXPECT_EQ(p->projectile.BodyCount(), 1);
    EXPECT_EQ(p->projectile.BodyForNode(17), body);
    auto* record = static_cast<CollisionRecord*>(body->getUserPointer());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->category, 4);
    EXPECT_EQ(record->nodeId, -1);
    EXPECT_EQ(record->object, &p->projectile);

    App.physicsMgr.Step(kStep);
    gun.StepAndDraw();
    EXPECT_EQ(p->previousPosition, btVector3(0, 0, 0));
    EXPECT_NEAR(p->position.z(), 1000.0 / 60.0, 0.05);
    EXPECT_NEAR(p->position.x(), 0.0, 1e-4);

    // No gravity, no damping: the next step covers the same distance.
    App.physicsMgr.Step(kStep);
    gun.StepAndDraw();
    EXPECT_NEAR(p->position.z() - p->previousPosition.z(), 1000.0 / 60.0, 0.05);
    EXPECT_NEAR(body->getLinearVelocity().z(), 1000.0, 1e-2);
}

TEST_F(ShotTest, ExpiredShotLeavesTheWorld)
{
    Emitter gun;
    MakeGun(gun);
    gun.lifeBase = 3;
    gun.lifeSpread = 0;
    btDiscreteDynamicsWorld* world = App.physicsMgr.World();
    ASSERT_NE(world, nullptr);
    const int before = world->getNumCollisionObjects();
    gun.Trigger();
    EXPECT_EQ(world->getNumCollisionObjects(), before + 1);
    for (int frame = 0; frame < 3; ++frame) {
        App.physicsMgr.Step(kStep);
        gun.StepAndDraw();
    }
    EXPECT_EQ(gun.firstParticle, nullptr);
    EXPECT_EQ(world->getNumCollisionObjects(), before);
    EXPECT_EQ(gun.liveCount, 0);
}

TEST_F(ShotTest, HitsLowerTheCountSoALimitedGunKeepsFiring)
{
    Emitter gun;
    MakeGun(gun);
    gun.maxParticles = 3;
    gun.interval = 7;
    btDiscreteDynamicsWorld* world = App.physicsMgr.World();
    const int before = world->getNumCollisionObjects();
    int fired = 0;
    for (int call = 0; call < 8 * 500; ++call) {
        const int had = CountParticles(gun);
        gun.Trigger();
        if (CountParticles(gun) > had)
            ++fired;
        // Every shot strikes at once: the contact handler removes it through its emitter.
        if (gun.firstParticle)
            gun.RemoveParticle(gun.firstParticle.get());
        ASSERT_EQ(gun.liveCount, CountParticles(gun));
    }
    EXPECT_EQ(fired, 500);
    EXPECT_EQ(world->getNumCollisionObjects(), before);
}

TEST_F(ShotTest, DestroyingAGunTakesItsShotsOutOfTheWorld)
{
    btDiscreteDynamicsWorld* world = App.physicsMgr.World();
    const int before = world->getNumCollisionObjects();
    {
        Emitter gun;
        MakeGun(gun);
        for (int i = 0; i < 5; ++i)
            gun.Trigger();
        EXPECT_EQ(world->getNumCollisionObjects(), before + 5);
    }
    EXPECT_EQ(world->getNumCollisionObjects(), before);
    App.physicsMgr.Step(kStep);
}

// Everything a shot brings (particle, projectile, body, shape, motion state, record) goes with it.
TEST_F(ShotTest, TenThousandShotsFiredAndExpiredLeaveTheHeapWhereItStarted)
{
    Emitter gun;
    MakeGun(gun);
    gun.lifeBase = 4;
    gun.lifeSpread = 0;
    gun.maxParticles = 100;

    // Each round fires `shots` shots; every second one strikes at once, the rest run out of life.
    auto round = [&gun](int shots) {
        for (int i = 0; i < shots; ++i) {
            gun.Trigger();
            if (i % 2 == 1)
                gun.RemoveParticle(gun.lastParticle);
            App.physicsMgr.Step(kStep);
            gun.StepAndDraw();
        }
        for (int i = 0; i < 5; ++i) {
            App.physicsMgr.Step(kStep);
            gun.StepAndDraw();
        }
    };
    // Warm up so that the world's arrays, the pair cache and the GL driver reach their sizes.
    round(2000);
    ASSERT_EQ(gun.firstParticle, nullptr);
#if defined(SKYVANE_ASAN)
    round(20000);
    EXPECT_EQ(gun.firstParticle, nullptr);
    GTEST_SKIP() << "the allocator is AddressSanitizer's; LeakSanitizer checks this build at exit";
#else
    ASSERT_TRUE(bulletCounted);
    glFinish();
    const long long before = liveBytes.load();
    round(20000);
    glFinish();
    const long long after = liveBytes.load();
    EXPECT_EQ(gun.firstParticle, nullptr);
    EXPECT_EQ(gun.liveCount, 0);
    EXPECT_EQ(after, before) << "bytes in use grew by " << (after - before);
#endif
}

// Hits through the real contact walk: every shot strikes the target in the step after it is fired,
// leaves through its gun and throws sparks (and smoke once the target is down to 49), and all of it
// goes again: shots, bodies, records, effect emitters and their particles.
TEST_F(ShotTest, TenThousandHitsThroughTheContactWalkLeaveTheHeapWhereItStarted)
{
    // Looking away from everything, so the driver rasterises nothing and the test stays quick.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(1e6, 1e6 + 1, 1e6, 1e6 + 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    BoxTarget target(kRangeCentre);
    Emitter gun;
    MakeGun(gun);
    gun.origin = kRangeCentre + btVector3(0, 0, -20);
    gun.maxParticles = 5;
    btDiscreteDynamicsWorld* world = App.physicsMgr.World();
    const int bodies = world->getNumCollisionObjects();

    int mostEffects = 0;
    // One game frame as the manager runs it: trigger, draw (the shot's tracer), the physics step
    // with the contact walk, then the effects.
    auto frames = [&](int count, bool firing) {
        for (int i = 0; i < count; ++i) {
            if (firing)
                gun.Trigger();
            gun.StepAndDraw();
            App.physicsMgr.Step(kStep);
            ASSERT_EQ(gun.firstParticle, nullptr) << "a shot missed or stayed after its hit";
            ASSERT_EQ(gun.liveCount, 0);
            App.gameObjMgr.DrawEffects();
            mostEffects = std::max(mostEffects, CountEffects());
        }
    };
    // Warm-up with the same mix, so the world's and the walk's arrays reach their size and the GL
    // driver has compiled every shader variant it needs (it allocates through operator new too;
    // the first round after a long smoky one still brings a late variant, so there are two).
    for (int round = 0; round < 2; ++round) {
        target.hitPoints = 300;
        frames(1000, true);
        frames(310, false);
        ASSERT_EQ(App.gameObjMgr.FirstEffect(), nullptr);
    }
    mostEffects = 0;

#if !defined(SKYVANE_ASAN)
    ASSERT_TRUE(bulletCounted);
    glFinish();
    const long long before = liveBytes.load();
#endif
    // Smoke for the last thousand hits only: hundreds of billboards a frame are slow in software.
    target.hitPoints = 9049;
    frames(10000, true);
    EXPECT_EQ(target.hitPoints, 0);
    // After a frame's effects, the sparks of the last 29 hits and the smoke of the last 299 are left.
    EXPECT_EQ(mostEffects, 29 + 299);
    frames(310, false);
    EXPECT_EQ(App.gameObjMgr.FirstEffect(), nullptr);
    EXPECT_EQ(world->getNumCollisionObjects(), bodies);
#if !defined(SKYVANE_ASAN)
    glFinish();
    const long long after = liveBytes.load();
    EXPECT_EQ(after, before) << "bytes in use grew by " << (after - before);
#endif
}
