// Physics test fixtures: box-bodied stand-ins for the craft, the satellite and the turrets, shots
// built like the game's projectiles, and a recorder of what the contact walk hands to the handler.
// Used by tests/test_physics.cpp, test_contacts.cpp and test_bodies.cpp.
#pragma once

#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "game/GameObj.h"
#include "physics/PhysicsMgr.h"

// A game object whose bodies are boxes instead of mesh hulls. Its Die does what an actor's does to
// the physics: its bodies leave the world (and, when `releaseOnDeath`, are destroyed at once, so a
// walk that read them afterwards would touch freed memory).
class BoxObject : public GameObj {
public:
    BoxObject(int category, PhysicsMgr* physics, bool kinematic = false, float mass = 1.0f);

    // A box body of half edges `half` centred at `centre`, built by the body recipe under `nodeId`;
    // the first one becomes the main body.
    btRigidBody* AddBox(int nodeId, const btVector3& centre, const btVector3& half);

    void Die() override;

    int deaths = 0;
    bool releaseOnDeath = false;

private:
    PhysicsMgr* physics;  // not owned
};

// A shot as the game builds it: category 4, one box body of half edge 0.1 at its start position.
class Shot : public GameObj {
public:
    explicit Shot(const btVector3& position);
    btRigidBody* BodyForNode(int nodeId) override;
    btRigidBody* Body() override;
    int BodyCount() override;
    btRigidBody* BodyAt(int index) override;
};

// One handler call as the walk made it, read before the real handler ran.
struct SeenContact {
    GameObj* first;
    GameObj* second;
    int firstCategory;
    int secondCategory;
    btVector3 firstPoint;
    btVector3 secondPoint;
    btVector3 firstNormal;
    btVector3 secondNormal;
};

// Records every handler call of `physics`'s walk, then runs the game's contact rule (HandleContact);
// a shot that the rule took out of the world is destroyed right away, as its emitter does in the
// game. Recorders nest: the newest one records; each leaves the game's rule on its world and the
// recorder before it in place when it goes.
class ContactRecorder {
public:
    explicit ContactRecorder(PhysicsMgr& physics);
    ~ContactRecorder();

    // The recorder owns the shot from now on; it stays alive until it is struck or the recorder goes.
    Shot* Keep(std::unique_ptr<Shot> shot);
    bool Alive(const Shot* shot) const;
    int Count(const GameObj* obj) const;   // handler calls that involved `obj`

    std::vector<SeenContact> seen;
    std::vector<std::unique_ptr<Shot>> shots;

private:
    static void Record(CollisionRecord* first, CollisionRecord* second);
    PhysicsMgr& physics;
    ContactRecorder* previous;
};

// Fires `shot` into `physics`: adds it and gives its body `velocity` (units per second).
Shot* Fire(PhysicsMgr& physics, Shot* shot, const btVector3& velocity = btVector3(0, 0, 0));
