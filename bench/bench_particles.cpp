// Particle benchmarks: what a frame pays for full emitters of every kind, for effects as the contact
// handler throws them, and for shots flying in the real world. Run by `make bench` under Xvfb.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <GL/gl.h>

#include "app/App.h"
#include "game/Effects.h"
#include "game/Emitter.h"
#include "game/GameObjMgr.h"
#include "physics/PhysicsMgr.h"
#include "tests/support/GlContext.h"

namespace {

const double kStep = 1.0 / 60.0;

bool Ready(benchmark::State& state)
{
    if (!EnsureGlContext()) {
        state.SkipWithError("no GL context");
        return false;
    }
    static const bool world = App.physicsMgr.Init();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-500, 500, -400, 400, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return world;
}

// An emitter held at the 1000-particle cap: every frame retires what ran out and refills the burst.
void FullEmitter(benchmark::State& state, uint32_t flags, ParticleRoutine spawn, ParticleRoutine draw)
{
    if (!Ready(state))
        return;
    Emitter e;
    e.flags = flags;
    e.maxParticles = 5000;      // the step lowers it to 1000
    e.lifeBase = 60;
    e.lifeSpread = 40;
    e.sizeBase = 3;
    e.sizeSpread = 2;
    e.directionSpread = 90;
    e.positionSpread = 100;
    e.speedBase = 2;
    e.fade = 2;
    e.growth = 1.01f;
    e.interval = 0;
    e.burstSize = 1000;
    e.spawnCallback = spawn;
    e.drawCallback = draw;
    std::srand(1);
    for (int i = 0; i < 120; ++i) {
        e.Trigger();
        e.StepAndDraw();
    }
    for (auto _ : state) {
        e.Trigger();
        e.StepAndDraw();
    }
    glFinish();
    state.counters["particles"] = e.liveCount;
}

void BM_FullStreakEmitter(benchmark::State& state) { FullEmitter(state, kEmitStreak, nullptr, nullptr); }
void BM_FullBillboardEmitter(benchmark::State& state) { FullEmitter(state, kEmitBillboard, nullptr, nullptr); }
void BM_FullExplosionStyleEmitter(benchmark::State& state)
{
    FullEmitter(state, kEmitCustom, ScatterDirection, AdditiveStreak);
}

// Spawning and removing alone, without drawing: the list and the allocations.
void BM_SpawnAndRemoveThousand(benchmark::State& state)
{
    Emitter e;
    e.maxParticles = -1;
    for (auto _ : state) {
        e.Spawn(1000);
        Particle* p = e.firstParticle.get();
        while (p)
            p = e.RemoveParticle(p);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

// A gun firing every frame with 150-frame lives keeps 150 shots in flight: one game frame's cost
// of the gun, the physics step and the contact walk.
void BM_GunWithShotsInFlight(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Emitter gun;
    gun.flags = kEmitProjectile;
    gun.direction = btVector3(0, 0, 1);
    gun.directionSpread = 1;
    gun.speedBase = 5000;
    gun.lifeBase = 150;
    gun.lifeSpread = 5;
    gun.interval = 0;
    gun.maxParticles = -1;
    gun.origin = btVector3(0, 0, 0);
    for (int i = 0; i < 200; ++i) {
        gun.Trigger();
        gun.StepAndDraw();
        App.physicsMgr.Step(kStep);
    }
    int inFlight = 0;
    for (auto _ : state) {
        gun.Trigger();
        gun.StepAndDraw();
        App.physicsMgr.Step(kStep);
    }
    for (const Particle* p = gun.firstParticle.get(); p; p = p->nextParticle.get())
        ++inFlight;
    glFinish();
    state.counters["shots"] = inFlight;
}

// The effect list under a heavy fight: sparks on every frame, smoke on every frame and an explosion
// every 100 frames, driven as the manager's draw step drives them.
void BM_EffectsUnderFire(benchmark::State& state)
{
    if (!Ready(state))
        return;
    GameObj target;
    target.category = 2;
    int frame = 0;
    auto oneFrame = [&]() {
        btVector3 dir(0, 0, -1);
        App.gameObjMgr.SpawnSparks(btVector3(0, 0, 0), dir);
        App.gameObjMgr.SpawnSmoke(btVector3(0, 0, 0), dir, &target);
        if (frame % 100 == 0)
            App.gameObjMgr.SpawnExplosion(btVector3(50, 0, 0), 5);
        App.gameObjMgr.DrawEffects();
        ++frame;
    };
    for (int i = 0; i < 400; ++i)
        oneFrame();
    for (auto _ : state)
        oneFrame();
    int effects = 0;
    for (const Emitter* e = App.gameObjMgr.FirstEffect(); e; e = e->nextEffect.get())
        ++effects;
    state.counters["emitters"] = effects;
    Emitter* e = App.gameObjMgr.FirstEffect();
    while (e)
        e = App.gameObjMgr.RemoveEffectEmitter(e);
    glFinish();
}

} // namespace

BENCHMARK(BM_FullStreakEmitter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullBillboardEmitter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullExplosionStyleEmitter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpawnAndRemoveThousand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GunWithShotsInFlight)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EffectsUnderFire)->Unit(benchmark::kMicrosecond);
