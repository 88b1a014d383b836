// CollisionRecord: the user pointer of every rigid body in the world, tying the body to its object.
// Made with each body by the game's body recipe (game/BodyRecipe.h); filled in by PhysicsMgr's
// contact walk and handed to the contact handler, the game's contact rule (game/ContactRule.h).
#pragma once

#include <cstdint>

#include <LinearMath/btVector3.h>

class GameObj;
class btRigidBody;
class btManifoldPoint;

// One per body, owned with the body and released with it (ReleaseBody). The world reads none of
// `object`; the three scratch fields are written by the contact walk right before each handler call
// and mean nothing outside it.
struct CollisionRecord {
    CollisionRecord(int32_t category, int32_t nodeId, GameObj* object, btRigidBody* body)
        : category(category), marker(2), nodeId(nodeId), object(object), body(body),
          contactPoint(0, 0, 0), contactNormal(0, 0, 0), contact(nullptr)
    {
    }

    int32_t category;           // the object's category when the body was built: 1 craft, 2 enemy, 4 shot
    int32_t marker;             // always 2; nothing reads it
    int32_t nodeId;             // key-frame node id the body was built from; -1 for a projectile
    GameObj* object;            // the object that owns the body; not owned here
    btRigidBody* body;          // the body this record belongs to; not owned here
    btVector3 contactPoint;     // scratch: this body's point of the contact, world coordinates
    btVector3 contactNormal;    // scratch: contact normal, from this body toward the other one
    btManifoldPoint* contact;   // scratch: the library's contact point being handled
};
