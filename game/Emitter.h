// The one particle system: Emitter, Particle, Projectile and the random helpers; used by the guns of
// actors and turrets, the effect presets of GameObjMgr and the contact handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <GL/gl.h>
#include <LinearMath/btVector3.h>

#include "game/GameObj.h"

class Emitter;
struct Particle;

// A custom spawn or draw routine. The particle and the emitter are borrowed for the call only.
using ParticleRoutine = void (*)(Particle* particle, Emitter* emitter);

// A particle as it is drawn in a frame: its place, size and colour after the frame's fade and growth.
struct ParticleSprite {
    btVector3 position;
    btVector3 previousPosition;
    float size;
    GLuint textureId;
    float color[4];
};
// A custom draw of a whole frame's particles of one emitter, in list order, in one go; sprites and
// emitter are borrowed for the call. Runs where the per-particle routine would, with the same state.
using ParticleBatchRoutine = void (*)(const ParticleSprite* sprites, size_t count, Emitter* emitter);

// Kind bits of Emitter::flags (only the low byte is tested).
enum EmitterFlag : uint32_t {
    kEmitStreak = 1,        // a line from the previous to the current position
    kEmitBillboard = 2,     // a camera-facing textured square
    kEmitProjectile = 4,    // a Projectile with a box body in the physics world
    kEmitCustom = 8,        // custom spawn and draw routines
    kEmitCustomSpawn = 16,  // custom spawn routine only
    kEmitCustomDraw = 32,   // custom draw routine only
};

// rand() (15 bits of it) / 32768, in [0, 1). Every random spread is base + (Random01() - 0.5) * spread.
double Random01();
// x, y, z in that order, each centre + (Random01() - 0.5) * edge; fourth component 0.
btVector3 RandomInBox(const btVector3& centre, double edge);
// `v` turned about a random axis of non-negative components by up to `spreadDegrees` degrees.
// Draws four random numbers; keeps the length of `v`; a spread of 0 returns `v`.
btVector3 RandomDirection(const btVector3& v, double spreadDegrees);

// Sets the GL line width of a streak to `width` pixels, rounded to whole pixels and at least one, as
// GL draws an aliased line. Size spreads can reach 0 or below, which GL refuses with an error; such a
// streak keeps the width in effect, as GL would, and no error is left. GL context current.
void SetStreakWidth(float width);
// The width SetStreakWidth sets for a `width` above 0.
float StreakWidth(float width);

// Lines from each sprite's previous to its current position in its colour, one primitive per run of
// one width, as SetStreakWidth and a line for each would draw them: a sprite of size 0 or less keeps
// the width of the line before it, or with `widthPerStreak` (each line's width undone after it) the
// width in effect before the first. Leaves the last width set. Outside glBegin.
void DrawStreaks(const ParticleSprite* sprites, size_t count, bool widthPerStreak);
// Camera-facing squares (DrawBillboard) in each sprite's colour, one primitive per run of one texture,
// the view axes read once. Same state around them as DrawBillboard leaves.
void DrawBillboards(const ParticleSprite* sprites, size_t count);

// A fired shot: a game object whose one body is a 0.2-unit box of mass 5, built on first use at
// `startPosition`. Lives inside its Particle and goes with it; its body must be out of the world
// (PhysicsMgr::RemoveObject) before it is destroyed, which Emitter::RemoveParticle takes care of.
class Projectile : public GameObj {
public:
    Projectile();                               // category 4, no body yet
    ~Projectile() override;                     // releases the body with its shape, motion state, record

    btRigidBody* BodyForNode(int nodeId) override;  // Body(), whatever the id
    btRigidBody* Body() override;                   // builds the box body on the first call; owned here
    int BodyCount() override;                       // always 1
    btRigidBody* BodyAt(int index) override;        // Body() for index 0
    // An unlit red cube of half size 1 in the current model-view frame. Nothing in the game calls
    // it (shots are drawn as tracers). GL context current.
    void Draw() override;
};

// One particle of an emitter's list. Made by Emitter::Spawn and destroyed by Emitter::RemoveParticle;
// positions in world units, speed and size as the emitter's flags say.
struct Particle final {
    Particle();

    // Particles come and go by the hundred a second and live from a few frames to a few seconds; their
    // storage is kept in slabs of 64 and reused, and a slab goes back to the heap as soon as its
    // last particle is gone, whatever lives in the others. Main thread only, like the rest of the
    // particle system.
    static void* operator new(std::size_t size);
    static void operator delete(void* storage) noexcept;
    static long SlabCount();        // slabs held now: none is empty, so 0 whenever no particle is alive

    btVector3 position;             // current position
    btVector3 previousPosition;     // one frame earlier: the tail of a streak or tracer
    btVector3 direction;            // direction of travel
    GLuint textureId;               // copied from the emitter
    float speed;                    // units per frame (streaks, billboards) or launch impulse (shots)
    float size;                     // line width or half size of the square
    int32_t life;                   // frames left
    int32_t initialLife;            // the emitter's lifeBase at spawn, truncated
    float color[4];                 // RGBA; alpha is rewritten while the emitter fades
    bool alive;                     // false once the life has run out
    std::unique_ptr<Particle> nextParticle;     // owned: the list owns each particle through its predecessor
    Particle* prevParticle;                     // not owned
    Emitter* emitter;               // the owning emitter; cleared when the particle is removed
    Projectile projectile;          // every particle carries one; only shots give it a body
};

// A list of short-lived particles with a spawning rule and a per-frame step. Guns live inside their
// actor or turret for the whole game; effect emitters live in GameObjMgr's effect list until their
// lifetime runs out. The emitter owns its particles and destroys the rest when it is destroyed.
// Main thread only. Fields are public: guns and effect presets configure them before triggering.
class Emitter {
public:
    Emitter();                  // the defaults below
    ~Emitter();                 // removes every remaining particle (shots leave the physics world)
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    // Creates up to `n` particles at the tail of the list; stops at `maxParticles` (the rest of the
    // burst is dropped). Shots enter App.physicsMgr's world, which must exist.
    void Spawn(int n);
    // One pull of the trigger: a burst of `burstSize` on the first call and then every `interval` + 1
    // calls. Does nothing (and counts nothing) while `owner` is set, invisible and not App.player.
    void Trigger();
    // Once per frame: retires dead particles, fades, grows, draws and moves the rest, and counts the
    // emitter's own `lifetime` down. Does nothing at lifetime 0. GL context current, model-view
    // matrix mode or not; matrices and attributes are restored.
    void StepAndDraw();
    // Unlinks and destroys `p` (its shot leaves the physics world first); returns the particle that
    // followed it, or null. A null `p` returns null. `p` must belong to this emitter. Allowed from the
    // contact walk, never from inside a StepAndDraw of the same emitter.
    Particle* RemoveParticle(Particle* p);

    // True in the game: StepAndDraw draws streaks, squares and custom draws that have a batch
    // routine in one go after the step (shots stay one by one). Tests and the frame benchmark turn
    // it off to draw particle by particle, as earlier builds did, and compare. Main thread.
    static bool batched;

    float lifeBase;             // particle life, frames
    float lifeSpread;
    float sizeBase;             // line width (streaks) or half size of the square (billboards)
    float sizeSpread;
    uint32_t flags;             // EmitterFlag bits; only the low byte is tested
    float color[4];             // RGBA
    btVector3 direction;        // main emission direction
    float directionSpread;      // largest turn away from `direction`, degrees
    btVector3 origin;           // emission point, world units
    float positionSpread;       // edge of the start cube centred on `origin`, world units
    float maxParticles;         // live limit; -1 or less: none; StepAndDraw caps it at 1000
    float interval;             // Trigger calls between bursts
    float speedBase;            // units per frame, or the launch impulse of a shot
    float speedSpread;
    GLuint textureId;           // texture of the squares
    GameObj* owner;             // gates Trigger by its visibility; not owned
    int32_t burstSize;          // particles per burst
    int32_t lifetime;           // frames the emitter lives; -1 for ever
    float fade;                 // > 0: alpha follows the remaining life
    float growth;               // > 0: size multiplied by it every frame
    ParticleRoutine drawCallback;   // custom drawing (bits 8 or 32)
    ParticleRoutine spawnCallback;  // custom set-up at spawn (bits 8 or 16)
    ParticleBatchRoutine drawBatch; // the same custom drawing for all particles at once; optional
    std::unique_ptr<Particle> firstParticle;    // head of the list; owned
    Particle* lastParticle;                     // tail of the list; not owned
    int32_t triggerCount;       // Trigger calls since the last burst
    int32_t liveCount;          // live particles of a limited emitter

    // Links of GameObjMgr's effect list; unused by guns. The list owns each node through its
    // predecessor (GameObjMgr::firstEffect for the first).
    std::unique_ptr<Emitter> nextEffect;
    Emitter* prevEffect;        // not owned

private:
    bool Limited() const { return maxParticles > -1.0f; }
};
