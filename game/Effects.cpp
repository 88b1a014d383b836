// The effect emitter list of GameObjMgr and its presets (sparks, smoke, explosions), with the
// explosion's custom routines ScatterDirection, AdditiveBillboard and AdditiveStreak.
// Used by the contact handler, dying actors and turrets, the debug key and GameObjMgr::Draw.
#include "game/Effects.h"

#include <algorithm>
#include <cmath>

#include <malloc.h>

#include <GL/gl.h>

#include "app/App.h"
#include "game/Emitter.h"
#include "game/GameObjMgr.h"
#include "render/Backdrop.h"

namespace {

// Effects drawn between two flushes to GL: more holds more of the renderer's memory, fewer hands
// its threads more, smaller pieces of work.
constexpr int kEffectsPerFlush = 16;

// A burst is burning out when the list has fallen to half the most effects it held since the
// heap last gave back its pages, and by at least a flush's worth.
constexpr int kBurstFall = kEffectsPerFlush;

void SetColor(Emitter* e, float r, float g, float b, float a)
{
    e->color[0] = r;
    e->color[1] = g;
    e->color[2] = b;
    e->color[3] = a;
}

// One of the explosion's two emitters with the settings they share; n is the explosion's size.
void SetExplosionCommon(Emitter* e, const btVector3& point, int n, GLuint fireTexture)
{
    e->textureId = fireTexture;
    e->direction = btVector3(0, 1, 0);
    e->directionSpread = 60.0f;
    e->origin = point;
    e->flags = kEmitCustom;
    e->fade = 2.0f;
    e->growth = 1.01f;
    e->maxParticles = 100.0f;
    e->interval = 100000.0f;
    // Integer products first, as the sizes are whole numbers of frames and units.
    e->lifeBase = static_cast<float>(50 * n);
    e->lifeSpread = static_cast<float>(10 * n);
    e->lifetime = 50 * n;
    e->spawnCallback = ScatterDirection;
}

// The explosion's drawing state for as long as it lives: the model-view matrix at the identity and
// additive blending, with the matrix mode, the matrix, the blending and `moreBits` of the
// attributes put back after.
class AdditiveState {
public:
    explicit AdditiveState(GLbitfield moreBits)
    {
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | moreBits);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    }
    ~AdditiveState()
    {
        glPopAttrib();
        glPopMatrix();
        glMatrixMode(static_cast<GLenum>(matrixMode));
    }
    AdditiveState(const AdditiveState&) = delete;
    AdditiveState& operator=(const AdditiveState&) = delete;

private:
    GLint matrixMode = GL_MODELVIEW;
};

} // namespace

void ScatterDirection(Particle* p, Emitter* /*e*/)
{
    const double theta = Random01() * 360.0;    // used as radians, so it wraps many times
    const double phi = std::sqrt(Random01() * 3.141592);
    btVector3 d(static_cast<btScalar>(std::cos(phi) * std::cos(theta)),
                static_cast<btScalar>(std::cos(phi) * std::sin(theta)),
                static_cast<btScalar>(std::sin(phi)));
    p->direction = d.normalized();
}

void AdditiveBillboard(Particle* p, Emitter* /*e*/)
{
    const AdditiveState state(0);
    glDepthMask(GL_FALSE);
    DrawBillboard(p->position, p->size, p->textureId);
    glDepthMask(GL_TRUE);
}

void AdditiveStreak(Particle* p, Emitter* /*e*/)
{
    const AdditiveState state(GL_LINE_BIT);
    glColor4fv(p->color);
    SetStreakWidth(p->size);
    glBegin(GL_LINES);
    glVertex3f(p->previousPosition.x(), p->previousPosition.y(), p->previousPosition.z());
    glVertex3f(p->position.x(), p->position.y(), p->position.z());
    glEnd();
}

void AdditiveBillboards(const ParticleSprite* sprites, size_t count, Emitter* /*e*/)
{
    const AdditiveState state(0);
    glDepthMask(GL_FALSE);
    DrawBillboards(sprites, count);
    glDepthMask(GL_TRUE);
}

void AdditiveStreaks(const ParticleSprite* sprites, size_t count, Emitter* /*e*/)
{
    const AdditiveState state(GL_LINE_BIT);
    DrawStreaks(sprites, count, true);
}

Emitter* GameObjMgr::NewEffectEmitter()
{
    std::unique_ptr<Emitter> made(new Emitter());
    Emitter* e = made.get();
    if (lastEffect) {
        e->prevEffect = lastEffect;
        lastEffect->nextEffect = std::move(made);
    } else {
        firstEffect = std::move(made);
    }
    lastEffect = e;
    return e;
}

Emitter* GameObjMgr::RemoveEffectEmitter(Emitter* e)
{
    if (!e)
        return nullptr;
    Emitter* prev = e->prevEffect;
    std::unique_ptr<Emitter> owned = prev ? std::move(prev->nextEffect) : std::move(firstEffect);
    std::unique_ptr<Emitter> next = std::move(e->nextEffect);
    Emitter* following = next.get();
    if (following)
        following->prevEffect = prev;
    else
        lastEffect = prev;
    if (prev)
        prev->nextEffect = std::move(next);
    else
        firstEffect = std::move(next);
    owned.reset();     // its remaining particles go with it
    return following;
}

Emitter* GameObjMgr::SpawnSparks(const btVector3& point, btVector3& dir)
{
    dir.normalize();
    Emitter* e = NewEffectEmitter();
    e->flags = kEmitStreak;
    e->lifeBase = 10.0f;
    e->lifeSpread = 10.0f;
    e->direction = dir;
    e->directionSpread = 60.0f;
    e->origin = point;
    e->positionSpread = 1.0f;
    SetColor(e, 1.0f, 1.0f, 0.0f, 1.0f);
    e->sizeBase = 1.0f;
    e->sizeSpread = 2.0f;
    e->speedBase = 6.0f;
    e->speedSpread = 3.0f;
    e->fade = 2.0f;
    e->growth = 1.01f;
    e->maxParticles = 100.0f;
    e->interval = 100000.0f;
    e->burstSize = 10;
    e->lifetime = 30;
    return e;
}

Emitter* GameObjMgr::SpawnSmoke(const btVector3& point, btVector3& dir, GameObj* owner)
{
    dir.normalize();
    Emitter* e = NewEffectEmitter();
    e->textureId = App.textures.Get("whitesmoke.tga");
    e->owner = owner;
    e->flags = kEmitBillboard;
    e->lifeBase = 10.0f;
    e->lifeSpread = 10.0f;
    e->direction = dir;
    e->directionSpread = 60.0f;
    e->origin = point;
    e->sizeBase = 2.0f;
    e->speedBase = 3.0f;
    e->speedSpread = 0.5f;
    e->fade = 2.5f;
    e->growth = 1.2f;
    e->maxParticles = 30.0f;
    e->interval = 1.0f;
    e->burstSize = 1;
    e->lifetime = 300;
    return e;
}

Emitter* GameObjMgr::SpawnExplosion(const btVector3& point, int size)
{
    const int n = size;
    const GLuint fire = App.textures.Get("fire.tga");

    Emitter* balls = NewEffectEmitter();
    SetExplosionCommon(balls, point, n, fire);
    balls->positionSpread = static_cast<float>(10 * n);
    SetColor(balls, 1.0f, 1.0f, 1.0f, 1.0f);
    balls->sizeBase = static_cast<float>(30 * n);
    balls->sizeSpread = static_cast<float>(5 * n);
    balls->speedBase = static_cast<float>(n);
    balls->speedSpread = 0.1f;
    balls->burstSize = 10;
    balls->drawCallback = AdditiveBillboard;
    balls->drawBatch = AdditiveBillboards;

    Emitter* sparks = NewEffectEmitter();
    SetExplosionCommon(sparks, point, n, fire);
    sparks->positionSpread = static_cast<float>(5 * n);
    SetColor(sparks, 1.0f, 1.0f, 0.0f, 1.0f);
    sparks->sizeBase = 1.0f;
    sparks->sizeSpread = 5.0f;
    sparks->speedBase = static_cast<float>(3 * n);
    sparks->speedSpread = 1.0f;
    sparks->burstSize = 30;
    sparks->drawCallback = AdditiveStreak;
    sparks->drawBatch = AdditiveStreaks;
    return sparks;
}

void GameObjMgr::DrawEffects()
{
    // The effects go to the renderer a few at a time. A software renderer keeps a frame's commands
    // until they are flushed, and the smoke and fire of a long battle took it some 20 MiB a frame,
    // more in its heaviest frame yet; flushed every kEffectsPerFlush effects it holds that many
    // effects' worth however many burn. Each flush also costs the renderer's threads a hand-over.
    Emitter* e = firstEffect.get();
    if (e)
        glFlush();
    int drawn = 0, left = 0;
    while (e) {
        e->Trigger();
        e->StepAndDraw();
        if (++drawn % kEffectsPerFlush == 0)
            glFlush();
        if (e->lifetime == 0) {
            e = RemoveEffectEmitter(e);
        } else {
            ++left;
            e = e->nextEffect.get();
        }
    }
    // As a burst burns out, the heap gives back the pages its particles and the renderer's
    // commands for it took: freed, they stay with the allocator wherever a live allocation sits
    // above them, and the process would keep the size of its worst moment for good.
    mostEffects = std::max(mostEffects, drawn);
    if (mostEffects - left >= kBurstFall && left * 2 <= mostEffects) {
        glFinish();     // the renderer's threads let go of the burst's commands
        malloc_trim(0);
        mostEffects = left;
    }
}
