// The body recipe: which nodes of a mesh become bodies, and rigid bodies with their collision records,
// built the one way every game object and projectile needs them and released with everything made for
// them. Used by GameObj::Body (through its BuildNodeBody, the turret's own too), the turret's and the
// actor's mesh checks, the data checker and the projectile's Body().
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include <lib3ds/types.h>

#include <LinearMath/btScalar.h>
#include <LinearMath/btTransform.h>

class GameObj;
class btCollisionShape;
class btConvexTriangleMeshShape;
class btRigidBody;

// Half edge of a projectile's box body, world units.
const btScalar kProjectileHalfExtent = btScalar(0.1);
// A projectile's mass, and the mass its inertia is computed for.
const btScalar kProjectileMass = btScalar(5.0);
const btScalar kProjectileInertiaMass = btScalar(1.0);

// What ForEachBodyNode hands over: a node that gets a body and its mesh, both part of the file.
using BodyNodeVisit = std::function<void(Lib3dsNode* node, Lib3dsMesh* mesh)>;

// The one rule for which key-frame nodes become bodies, and in which order, over the subtree of
// `node` (the node and its descendants, children before their parent, each child list in order):
// an object node gets a body when it is not named "$$$DUMMY" (exactly), `file` has a mesh of its
// name, and its node id is not in `taken`, which then gains it (a second node with an id would be
// out of reach of the world, which walks the bodies by node id). `visit` runs for each such node,
// in that order. Nothing for a null file or node.
void ForEachBodyNode(Lib3dsFile* file, Lib3dsNode* node, std::set<int32_t>& taken, const BodyNodeVisit& visit);

// The same rule over the whole node tree of `file`: its top-level nodes in list order, sharing the
// ids taken, none at first. The nodes GameObj::Body() builds, in its order.
void ForEachBodyNode(Lib3dsFile* file, const BodyNodeVisit& visit);

// One body for `obj`: a default motion state at `start`, inertia of `shape` for `inertiaMass`, mass
// `mass`, no damping, friction 1, restitution 0, angular factor 1, a CollisionRecord (category from
// `obj`, node id `nodeId`) as user pointer, the kinematic flag when obj->kinematic, and no sleeping
// when `neverSleep`. The body takes ownership of `shape` (and of a mesh shape's triangle mesh); the
// caller owns the body and gives it back through ReleaseBody. Not entered in obj->bodies. Null only
// for a null shape.
btRigidBody* BuildBody(GameObj* obj, btCollisionShape* shape, const btTransform& start, btScalar mass,
                       btScalar inertiaMass, int nodeId, bool neverSleep);

// The body of a node ForEachBodyNode picked, for `obj`: the hull of `mesh` (BuildMeshShape) at
// `start`, obj->mass for both mass and inertia, the node's id, never sleeping; entered in obj->bodies
// under the node id. Null, and nothing built, when that id has a body already.
btRigidBody* BuildMeshBody(GameObj* obj, Lib3dsNode* node, Lib3dsMesh* mesh, const btTransform& start);

// The convex hull of a mesh's faces: one triangle per face, three unshared vertices each, in the
// face's point order and the mesh's own coordinates. A face that names a point outside the point
// list is skipped (logged once per mesh). Owned by the caller (normally handed to BuildBody).
btConvexTriangleMeshShape* BuildMeshShape(const Lib3dsMesh* mesh);

// Farthest a point of a mesh that becomes a body may lie from the mesh's origin on any axis, world
// units. There a float still resolves 1/128 unit, well under Bullet's 0.04-unit collision margin,
// and the hull's inertia (mass times size squared) stays finite for every mass a definition allows.
// A point at 1e30 gives an infinite inertia and a hull that overlaps the whole world.
const btScalar kMaxBodyCoordinate = btScalar(100000);

// Why the meshes of `file` cannot become bodies: a point that one of their faces names (in the
// meshes of the nodes that get bodies, as ForEachBodyNode picks them) is not finite or lies
// beyond kMaxBodyCoordinate. Empty when every one can. Such a hull would leave the simulation or
// fill the world's arithmetic with infinities.
std::string BodyMeshProblem(Lib3dsFile* file);

// A projectile's body: a box of half edge 0.1 at obj->startPosition with no rotation, mass 5 with
// the inertia of mass 1, node id -1, the library's activation state. Release with ReleaseBody.
btRigidBody* BuildProjectileBody(GameObj* obj);

// Destroys `body` with its motion state, collision shape, the triangle mesh under a mesh shape and
// its CollisionRecord. A body still in a world is taken out of it first (PhysicsMgr::ForgetBody).
// Null does nothing.
void ReleaseBody(btRigidBody* body);
