// Emitter, Particle, Projectile and the random helpers: spawning, the trigger, the per-frame step,
// the particles' storage and the shots' box bodies. Used by the guns, the effect presets and the
// contact handler.
#include "game/Emitter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btTransform.h>

#include "app/App.h"
#include "game/Actor.h"
#include "game/BodyRecipe.h"
#include "physics/PhysicsMgr.h"
#include "render/Backdrop.h"

#if defined(__SANITIZE_ADDRESS__)
#define SKYVANE_POISON_SLOTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKYVANE_POISON_SLOTS 1
#endif
#endif
#if SKYVANE_POISON_SLOTS
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Degrees to radians with the game's own truncated pi (3.1415926 / 180).
const double kEmitterDegToRad = 0.017453292222222222;

// The live limit above which StepAndDraw lowers an emitter's maxParticles.
const float kParticleCap = 1000.0f;

// The player's craft emits even while it is hidden (the chase camera sits inside it).
bool IsPlayerCraft(const GameObj* obj)
{
    return App.player && obj == static_cast<const GameObj*>(App.player);
}

void DrawLine(const btVector3& from, const btVector3& to)
{
    glBegin(GL_LINES);
    glVertex3f(from.x(), from.y(), from.z());
    glVertex3f(to.x(), to.y(), to.z());
    glEnd();
}

} // namespace

double Random01()
{
    // 15 bits, so the value is the same on platforms whose rand() range is wider.
    return static_cast<double>(std::rand() & 0x7fff) / 32768.0;
}

btVector3 RandomInBox(const btVector3& centre, double edge)
{
    const double x = centre.x() + (Random01() - 0.5) * edge;
    const double y = centre.y() + (Random01() - 0.5) * edge;
    const double z = centre.z() + (Random01() - 0.5) * edge;
    return btVector3(static_cast<btScalar>(x), static_cast<btScalar>(y), static_cast<btScalar>(z));
}

btVector3 RandomDirection(const btVector3& v, double spreadDegrees)
{
    const double r1 = Random01();
    const double r2 = Random01();
    const double r3 = Random01();
    const double r4 = Random01();
    double ax = r3, ay = r2, az = r1;
    const double length = std::sqrt(ax * ax + ay * ay + az * az);
    // Three zero draws give no axis; the direction then stays as it is instead of turning into NaN.
    if (length == 0.0)
        return btVector3(v.x(), v.y(), v.z());
    ax /= length;
    ay /= length;
    az /= length;

    const double theta = r4 * spreadDegrees * kEmitterDegToRad;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double vx = v.x(), vy = v.y(), vz = v.z();
    const double dot = ax * vx + ay * vy + az * vz;
    const double wx = ax * dot, wy = ay * dot, wz = az * dot;
    const double cx = ay * vz - az * vy;
    const double cy = az * vx - ax * vz;
    const double cz = ax * vy - ay * vx;
    return btVector3(static_cast<btScalar>(wx + (vx - wx) * c + cx * s),
                     static_cast<btScalar>(wy + (vy - wy) * c + cy * s),
                     static_cast<btScalar>(wz + (vz - wz) * c + cz * s));
}

float StreakWidth(float width)
{
    // GL draws an aliased line at its width rounded to whole pixels, and at one pixel when that
    // rounds to none. Handing it the width so rounded draws the same line, and keeps the driver from
    // building a new rasteriser state for every spark's random width.
    return std::max(1.0f, std::round(width));
}

void SetStreakWidth(float width)
{
    if (width > 0.0f)
        glLineWidth(StreakWidth(width));
}

void DrawStreaks(const ParticleSprite* sprites, size_t count, bool widthPerStreak)
{
    GLfloat before = 0.0f;
    if (widthPerStreak)
        glGetFloatv(GL_LINE_WIDTH, &before);
    glPushAttrib(GL_LIGHTING_BIT);
    glShadeModel(GL_FLAT);   // each line's colour uninterpolated, as DrawBillboards has it
    bool open = false;
    float drawn = -1.0f;   // -1: the width in effect, never set here
    for (size_t i = 0; i < count; ++i) {
        const ParticleSprite& s = sprites[i];
        const float width = s.size > 0.0f ? StreakWidth(s.size) : widthPerStreak ? before : drawn;
        if (!open || width != drawn) {
            if (open)
                glEnd();
            if (width > 0.0f)
                glLineWidth(width);
            drawn = width;
            glBegin(GL_LINES);
            open = true;
        }
        glColor4fv(s.color);
        glVertex3f(s.previousPosition.x(), s.previousPosition.y(), s.previousPosition.z());
        glVertex3f(s.position.x(), s.position.y(), s.position.z());
    }
    if (open)
        glEnd();
    glPopAttrib();
}

void DrawBillboards(const ParticleSprite* sprites, size_t count)
{
    if (count == 0)
        return;
    btVector3 right, up;
    BeginBillboards(right, up);
    for (size_t i = 0; i < count;) {
        const GLuint texture = sprites[i].textureId;
        glBindTexture(GL_TEXTURE_2D, texture);
        for (; i < count && sprites[i].textureId == texture; ++i) {
            // Each square a draw of its own: Mesa's software renderer fills a lone square by
            // another path than squares merged into one draw, and a few pixels would differ from
            // the squares drawn one by one. GL merges glBegin/glEnd pairs with nothing between
            // them; a state change, undone at once, ends the draw.
            if (i > 0) {
                glDepthMask(GL_TRUE);
                glDepthMask(GL_FALSE);
            }
            glColor4fv(sprites[i].color);
            glBegin(GL_QUADS);
            BillboardCorners(sprites[i].position, sprites[i].size, right, up);
            glEnd();
        }
    }
    EndBillboards();
}

bool Emitter::batched = true;

// ---- Projectile ----

Projectile::Projectile()
{
    category = 4;
}

Projectile::~Projectile()
{
    // The box body is not among `bodies`; it goes here with its shape, motion state and record.
    ReleaseBody(mainBody);
    mainBody = nullptr;
}

btRigidBody* Projectile::BodyForNode(int /*nodeId*/)
{
    return Body();
}

btRigidBody* Projectile::Body()
{
    if (!mainBody)
        mainBody = BuildProjectileBody(this);
    return mainBody;
}

int Projectile::BodyCount()
{
    return 1;
}

btRigidBody* Projectile::BodyAt(int index)
{
    return index == 0 ? Body() : nullptr;
}

void Projectile::Draw()
{
    glPushAttrib(GL_LIGHTING_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_QUADS);
    // +x, -x, +y, -y, +z, -z faces of the cube from -1 to 1.
    glVertex3f(1, -1, -1); glVertex3f(1, 1, -1); glVertex3f(1, 1, 1); glVertex3f(1, -1, 1);
    glVertex3f(-1, -1, 1); glVertex3f(-1, 1, 1); glVertex3f(-1, 1, -1); glVertex3f(-1, -1, -1);
    glVertex3f(-1, 1, -1); glVertex3f(-1, 1, 1); glVertex3f(1, 1, 1); glVertex3f(1, 1, -1);
    glVertex3f(-1, -1, 1); glVertex3f(-1, -1, -1); glVertex3f(1, -1, -1); glVertex3f(1, -1, 1);
    glVertex3f(-1, -1, 1); glVertex3f(1, -1, 1); glVertex3f(1, 1, 1); glVertex3f(-1, 1, 1);
    glVertex3f(-1, 1, -1); glVertex3f(1, 1, -1); glVertex3f(1, -1, -1); glVertex3f(-1, -1, -1);
    glEnd();
    glPopAttrib();
}

// ---- Particle ----

namespace {

struct ParticleSlab;

// A slot knows its slab, so a freed particle goes back to the slab it came from. A free slot's
// body holds the link to the next free slot of the same slab; a used one holds a Particle.
struct ParticleSlot {
    ParticleSlab* slab;
    union Body {
        ParticleSlot* next;
        alignas(Particle) unsigned char bytes[sizeof(Particle)];
    } body;
};

constexpr int kSlotsPerSlab = 64;

struct ParticleSlab {
    ParticleSlab* next;         // in the store's list of slabs with room, or of full ones
    ParticleSlab* prev;
    ParticleSlot* freeSlots;    // this slab's own
    int live;                   // particles in this slab
    ParticleSlot slots[kSlotsPerSlab];
};

// Plain pointers, zero before any constructor runs and never destroyed, so particles that global
// objects still own at exit are released into it safely. Every slab held is in one of the lists.
struct ParticleStore {
    ParticleSlab* withRoom;     // slabs with a free slot; a new particle takes the first one's
    ParticleSlab* full;
};
ParticleStore store;

static_assert(alignof(ParticleSlab) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "slabs come from plain operator new");

// Under AddressSanitizer a free slot's body is poisoned, so a particle used after its removal is
// still reported; its link is unpoisoned only to be read or written.
void PoisonSlot(ParticleSlot* slot, bool poisoned)
{
#if SKYVANE_POISON_SLOTS
    if (poisoned)
        __asan_poison_memory_region(&slot->body, sizeof slot->body);
    else
        __asan_unpoison_memory_region(&slot->body, sizeof slot->body);
#else
    (void)slot;
    (void)poisoned;
#endif
}

void PushFreeSlot(ParticleSlab* slab, ParticleSlot* slot)
{
    PoisonSlot(slot, false);
    slot->body.next = slab->freeSlots;
    slab->freeSlots = slot;
    PoisonSlot(slot, true);
}

void Unlink(ParticleSlab*& list, ParticleSlab* slab)
{
    if (slab->prev)
        slab->prev->next = slab->next;
    else
        list = slab->next;
    if (slab->next)
        slab->next->prev = slab->prev;
}

void LinkFirst(ParticleSlab*& list, ParticleSlab* slab)
{
    slab->prev = nullptr;
    slab->next = list;
    if (list)
        list->prev = slab;
    list = slab;
}

} // namespace

void* Particle::operator new(std::size_t size)
{
    (void)size;     // always sizeof(Particle): the type is final
    ParticleSlab* slab = store.withRoom;
    if (!slab) {
        slab = static_cast<ParticleSlab*>(::operator new(sizeof(ParticleSlab)));
        slab->freeSlots = nullptr;
        slab->live = 0;
        for (int i = kSlotsPerSlab - 1; i >= 0; --i) {
            slab->slots[i].slab = slab;
            PushFreeSlot(slab, &slab->slots[i]);
        }
        LinkFirst(store.withRoom, slab);
    }
    ParticleSlot* slot = slab->freeSlots;
    PoisonSlot(slot, false);
    slab->freeSlots = slot->body.next;
    ++slab->live;
    if (!slab->freeSlots) {
        Unlink(store.withRoom, slab);
        LinkFirst(store.full, slab);
    }
    return &slot->body;
}

void Particle::operator delete(void* storage) noexcept
{
    if (!storage)
        return;
    auto* slot = reinterpret_cast<ParticleSlot*>(static_cast<unsigned char*>(storage) -
                                                 offsetof(ParticleSlot, body));
    ParticleSlab* slab = slot->slab;
    if (!slab->freeSlots) {
        Unlink(store.full, slab);
        LinkFirst(store.withRoom, slab);
    }
    PushFreeSlot(slab, slot);
    if (--slab->live > 0)
        return;
    // Empty: back to the heap, whatever the other slabs still hold.
    Unlink(store.withRoom, slab);
#if SKYVANE_POISON_SLOTS
    __asan_unpoison_memory_region(slab, sizeof *slab);
#endif
    ::operator delete(slab);
}

long Particle::SlabCount()
{
    long count = 0;
    for (const ParticleSlab* list : {store.withRoom, store.full})
        for (const ParticleSlab* slab = list; slab; slab = slab->next)
            ++count;
    return count;
}

Particle::Particle()
    : position(0, 0, 0), previousPosition(0, 0, 0), direction(0, 0, 0), textureId(0), speed(0),
      size(0), life(0), initialLife(0), color{1, 1, 1, 1}, alive(false), prevParticle(nullptr),
      emitter(nullptr)
{
    projectile.ownerParticle = this;
}

// ---- Emitter ----

Emitter::Emitter()
    : lifeBase(30), lifeSpread(0), sizeBase(10), sizeSpread(0), flags(kEmitStreak),
      color{1, 1, 1, 1}, direction(0, 1, 0), directionSpread(1), origin(0, 0, 0),
      positionSpread(0), maxParticles(100), interval(1), speedBase(5), speedSpread(0),
      textureId(0), owner(nullptr), burstSize(1), lifetime(-1), fade(0), growth(0),
      drawCallback(nullptr), spawnCallback(nullptr), drawBatch(nullptr), lastParticle(nullptr), triggerCount(0),
      liveCount(0), prevEffect(nullptr)
{
}

Emitter::~Emitter()
{
    Particle* p = firstParticle.get();
    while (p)
        p = RemoveParticle(p);
    // The rest of an effect chain goes one node at a time, not one destructor inside the next.
    std::unique_ptr<Emitter> next = std::move(nextEffect);
    while (next) {
        std::unique_ptr<Emitter> after = std::move(next->nextEffect);
        next.reset();
        next = std::move(after);
    }
}

void Emitter::Spawn(int n)
{
    const uint32_t kind = flags & 0xff;
    for (int i = 0; i < n; ++i) {
        if (Limited() && static_cast<float>(liveCount) >= maxParticles)
            return;

        std::unique_ptr<Particle> made(new Particle());
        Particle* p = made.get();
        if (lastParticle) {
            p->prevParticle = lastParticle;
            lastParticle->nextParticle = std::move(made);
        } else {
            firstParticle = std::move(made);
        }
        lastParticle = p;
        if (Limited())
            ++liveCount;

        p->emitter = this;
        p->projectile.ownerParticle = p;
        // The random draws in this order: size, direction (four), life, speed, position (three).
        p->size = static_cast<float>(sizeBase + (Random01() - 0.5) * sizeSpread);
        for (int c = 0; c < 4; ++c)
            p->color[c] = color[c];
        p->direction = RandomDirection(direction, directionSpread);
        p->life = static_cast<int32_t>(lifeBase + (Random01() - 0.5) * lifeSpread);
        p->initialLife = static_cast<int32_t>(lifeBase);
        p->speed = static_cast<float>(speedBase + (Random01() - 0.5) * speedSpread);
        p->textureId = textureId;
        p->position = RandomInBox(origin, positionSpread);
        p->previousPosition = origin;
        p->alive = true;

        if (kind & kEmitProjectile) {
            p->projectile.SetStartPosition(p->position);
            App.physicsMgr.AddObject(&p->projectile);
            if (btRigidBody* body = p->projectile.Body())
                body->applyCentralImpulse(p->direction * p->speed);
        }
        if ((kind & (kEmitCustom | kEmitCustomSpawn)) && spawnCallback)
            spawnCallback(p, this);
    }
}

void Emitter::Trigger()
{
    if (owner && !IsPlayerCraft(owner) && !owner->visible)
        return;
    if (triggerCount == 0 || static_cast<float>(triggerCount) > interval) {
        triggerCount = 0;
        Spawn(burstSize);
    }
    ++triggerCount;
}

void Emitter::StepAndDraw()
{
    if (lifetime == 0)
        return;

    GLint matrixMode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    if (maxParticles > kParticleCap)
        maxParticles = kParticleCap;

    glPushAttrib(GL_TEXTURE_BIT | GL_LIGHTING_BIT | GL_LINE_BIT | GL_POINT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_POINT_SMOOTH);

    const uint32_t kind = flags & 0xff;
    const bool custom = (kind & (kEmitCustom | kEmitCustomDraw)) != 0;
    // Batched, each particle is drawn as it stands after its fade and growth, before it moves; the
    // sprites go to GL after the step, in the same order, and the renderer draws the same pixels.
    // Shots stay one line each: three pixels wide, merged into one primitive, the software
    // renderer draws a few of their pixels otherwise.
    const bool batch = batched && ((kind & (kEmitStreak | kEmitBillboard)) || (custom && drawBatch));
    // Main thread only; made once at its full size, so no frame allocates and the heap's use after
    // a burst of effects is what it was before.
    static std::vector<ParticleSprite> sprites;
    if (sprites.capacity() < static_cast<size_t>(kParticleCap))
        sprites.reserve(static_cast<size_t>(kParticleCap));
    sprites.clear();
    Particle* p = firstParticle.get();
    while (p) {
        if (!p->alive) {
            p = RemoveParticle(p);
            continue;
        }
        // A particle without an initial life has nothing to fade against; it keeps its alpha.
        if (fade > 0 && p->initialLife != 0)
            p->color[3] = static_cast<float>(p->life) * fade / static_cast<float>(p->initialLife);
        if (growth > 0)
            p->size *= growth;
        if ((kind & (kEmitStreak | kEmitBillboard)) == 0 && (kind & kEmitProjectile)) {
            p->previousPosition = p->position;
            if (btRigidBody* body = p->projectile.Body())
                p->position = body->getWorldTransform().getOrigin();
        }

        if (batch) {
            sprites.push_back({p->position, p->previousPosition, p->size, p->textureId,
                               {p->color[0], p->color[1], p->color[2], p->color[3]}});
        } else {
            glColor4fv(p->color);
            if (kind & kEmitStreak) {
                SetStreakWidth(p->size);
                DrawLine(p->previousPosition, p->position);
            } else if (kind & kEmitBillboard) {
                DrawBillboard(p->position, p->size, p->textureId);
            } else if (kind & kEmitProjectile) {
                glLineWidth(3.0f);
                DrawLine(p->previousPosition, p->position);
            } else if (custom && drawCallback) {
                drawCallback(p, this);
            }
        }

        p->life -= 1;
        if (p->life <= 0) {
            p->alive = false;
            continue;   // visited again at once: removed in this same pass
        }
        if (!(kind & kEmitProjectile)) {
            p->previousPosition = p->position;
            p->position += p->direction * p->speed;
        }
        p = p->nextParticle.get();
    }

    if (!sprites.empty()) {
        if (kind & kEmitStreak) {
            DrawStreaks(sprites.data(), sprites.size(), false);
        } else if (kind & kEmitBillboard) {
            DrawBillboards(sprites.data(), sprites.size());
        } else {
            drawBatch(sprites.data(), sprites.size(), this);
        }
    }

    glPopAttrib();
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(matrixMode));

    if (lifetime > -1)
        lifetime -= 1;
}

Particle* Emitter::RemoveParticle(Particle* p)
{
    if (!p)
        return nullptr;

    // Take ownership of p out of the list, then link its neighbours.
    std::unique_ptr<Particle> owned;
    Particle* prev = p->prevParticle;
    if (prev)
        owned = std::move(prev->nextParticle);
    else
        owned = std::move(firstParticle);
    std::unique_ptr<Particle> next = std::move(p->nextParticle);
    Particle* q = next.get();
    if (q)
        q->prevParticle = prev;
    else
        lastParticle = prev;
    if (prev)
        prev->nextParticle = std::move(next);
    else
        firstParticle = std::move(next);

    // Only a shot has a body in the world; other particles never build one.
    if (p->projectile.mainBody)
        App.physicsMgr.RemoveObject(&p->projectile);
    if (Limited())
        liveCount -= 1;
    p->emitter = nullptr;
    owned.reset();
    return q;
}
