// PhysicsMgr: the zero-gravity rigid-body world, its one sub-step per frame and the contact walk that
// hands every contact point to the handler it was given. Owned by App (App.physicsMgr), which gives it
// the game's contact rule; the object manager, the emitters and dying objects add and remove bodies
// through it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <LinearMath/btVector3.h>

#include "debug/DebugDrawer.h"

class BodyOwner;
class btCollisionObject;
class btCollisionDispatcher;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btManifoldPoint;
class btRigidBody;
class btSequentialImpulseConstraintSolver;
class btSimpleBroadphase;
struct CollisionRecord;

// Owns the world and its parts. It is the world's debug drawer, so the library's warnings reach
// reportErrorWarning. Main thread only. Bodies enter and leave only through AddObject, RemoveObject
// and ForgetBody (which whoever destroys a body calls first); that is how the contact walk knows
// which bodies left.
class PhysicsMgr : public DebugDrawer {
public:
    // What the walk calls for each contact point, with the records of its first and second body
    // (the one that entered the world earlier first); their scratch fields describe the point. It
    // may take bodies out of the world (RemoveObject, ReleaseBody) but not step it.
    using ContactHandler = void (*)(CollisionRecord* first, CollisionRecord* second);

    // No world yet: Step does nothing until Init. No contact handler: contacts do nothing.
    PhysicsMgr();
    // Deletes the world, the solver, the broadphase and the dispatcher, in that order. Bodies still
    // in the world must be alive: the world takes them out of its broadphase as it goes.
    ~PhysicsMgr() override;
    PhysicsMgr(const PhysicsMgr&) = delete;
    PhysicsMgr& operator=(const PhysicsMgr&) = delete;

    // Creates the world: default collision configuration and dispatcher, a simple broadphase of
    // 16384 proxies over a sorted pair cache (physics/SortedSimpleBroadphase.h), the
    // sequential-impulse solver, no gravity, this object as debug drawer.
    // Call once, before any object is added. Always true.
    bool Init();

    // Advances the world by `timeStep` seconds (at most one fixed 1/60 s sub-step per call), runs
    // the collision detection on the new positions and hands every contact point whose two bodies
    // are still in the world to the contact handler. Does nothing before Init. Not re-entrant: the
    // contact handler must not call it.
    void Step(double timeStep);

    // Puts every body of `obj` into the world, building them first through obj->Body(). Bodies are
    // added in BodyAt order (a game object's: node-id order, whatever gaps the ids leave); bodies
    // already in a world are skipped, and a body without a CollisionRecord is refused with a log
    // message. `obj` stays owned by its caller and must be taken out (RemoveObject) before its
    // bodies are destroyed.
    void AddObject(BodyOwner* obj);

    // Takes every body of `obj` out of the world (BodyAt order); does not build bodies. Safe
    // during the contact walk: the walk reads nothing of a removed body again. Bodies not in this
    // world are skipped.
    void RemoveObject(BodyOwner* obj);

    // Replaces the handler the walk calls: the app gives App's world the game's contact rule, tests
    // count what the walk hands over this way. Null: the walk hands contacts to nothing. Not during
    // a walk.
    void SetContactHandler(ContactHandler handler);

    // The world, for tests and the debug aids; null before Init. Not owned by the caller.
    btDiscreteDynamicsWorld* World() const { return world.get(); }

    // True while `body` is one of this world's bodies.
    bool InWorld(const btCollisionObject* body) const;

    // Takes `body` out of whichever live PhysicsMgr's world holds it; nothing when none does.
    // Whoever destroys a body calls it first (the game's ReleaseBody), so a body is never deleted
    // while a world still points at it.
    static void ForgetBody(btRigidBody* body);

    bool showContacts;  // debug switch: mark both points of every handled contact. Nothing sets it

private:
    // One contact point as the walk found it, copied before any handler runs.
    struct PendingContact {
        const btCollisionObject* body0;
        const btCollisionObject* body1;
        btManifoldPoint* point;
        btVector3 onFirst;       // world position on body0
        btVector3 onSecond;      // world position on body1
        btVector3 normalOnSecond;
    };

    void RemoveBody(btRigidBody* body);
    void WalkContacts();
    // True when `a` entered the world before `b` (their entry numbers, kept in the user index 2).
    static bool EnteredBefore(const btCollisionObject* a, const btCollisionObject* b);
    bool LeftDuringWalk(const btCollisionObject* body) const;
    static void DrawContactMarkers(const btVector3& onFirst, const btVector3& onSecond);

    // Owned parts; the destructor releases them in the order the world needs.
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btSimpleBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDefaultCollisionConfiguration> collisionConfig;

    // The walk: every point is collected first, then handled; bodies removed meanwhile are listed
    // so that none of their points, manifolds or records is read again. Kept to reuse the memory.
    std::vector<PendingContact> pending;
    std::vector<const btCollisionObject*> leftWorld;
    bool walking;
    ContactHandler handler;
    // Number given to the next body that enters the world; wraps.
    uint32_t nextEntry;

    // Live managers, so that ForgetBody finds the world of a body being deleted.
    PhysicsMgr* nextLive;
};
