// The contact rule (see game/ContactRule.h): struck shots leave play, struck craft and enemies throw
// sparks (and smoke) and lose a hit point. Registered with App's world by the app.
#include "game/ContactRule.h"

#include "app/App.h"
#include "game/Emitter.h"
#include "game/GameObj.h"
#include "game/GameObjMgr.h"
#include "physics/CollisionRecord.h"
#include "physics/PhysicsMgr.h"

namespace {

const int32_t kCategoryCraft = 1;
const int32_t kCategoryEnemy = 2;
const int32_t kCategoryProjectile = 4;

// A target struck with fewer hit points than this smokes as well as throwing sparks.
const int32_t kSmokeBelowHitPoints = 50;

} // namespace

void RemoveStruckProjectile(CollisionRecord* projectile)
{
    GameObj* shot = projectile->object;
    if (!shot)
        return;
    // A shot of an emitter goes through it: its body leaves the world, the particle and the
    // projectile are destroyed and a limited gun's count drops, so the gun keeps firing.
    Particle* particle = shot->ownerParticle;
    if (particle && particle->emitter) {
        particle->emitter->RemoveParticle(particle);
        return;
    }
    const int count = shot->BodyCount();
    for (int i = 0; i < count; ++i) {
        if (btRigidBody* body = shot->BodyAt(i))
            PhysicsMgr::ForgetBody(body);
    }
}

void HandleContact(CollisionRecord* first, CollisionRecord* second)
{
    if (!first || !second)
        return;
    const bool shot = second->category == kCategoryProjectile;
    const bool struck = shot && (first->category == kCategoryCraft || first->category == kCategoryEnemy);
    // The second record may be gone after this; the first one outlives it.
    if (shot)
        RemoveStruckProjectile(second);
    if (struck && first->object) {
        // Sparks (and smoke on a badly damaged target) from the struck surface, along the normal
        // toward where the shot was; the first record outlives the shot.
        GameObj* target = first->object;
        const btVector3 point = first->contactPoint;
        btVector3 dir = first->contactNormal;
        App.gameObjMgr.SpawnSparks(point, dir);
        if (target->hitPoints < kSmokeBelowHitPoints)
            App.gameObjMgr.SpawnSmoke(point, dir, target);
        target->Hit();
    }
}
