// The body recipe (ForEachBodyNode, BuildBody, BuildMeshShape, BuildMeshBody, BodyMeshProblem,
// BuildProjectileBody, ReleaseBody) and the GameObj operations built on it: BuildBodies,
// BuildNodeBody and ReleaseBodies. Used by GameObj, Turret, Actor, Projectile and the data checker.
#include "game/BodyRecipe.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include <btBulletDynamicsCommon.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include "app/Log.h"
#include "game/GameObj.h"
#include "physics/CollisionRecord.h"
#include "physics/PhysicsMgr.h"

namespace {

// Turns the nodes of a 3DS file into Bullet rigid bodies and takes those bodies apart again. One
// recursive walk picks the nodes, a hull shape is made from each picked mesh, and BuildBody sets
// up mesh and projectile bodies alike. BodyMeshProblem runs the same walk without building, so it
// must come before the bodies are built to keep a bad hull out. Every body carries its
// CollisionRecord in the user pointer, and mesh bodies are also listed by node id in the object's
// map, which ReleaseBodies clears after freeing them.
const char* const kDummyName = "$$$DUMMY";

// A 3DS name field, read only up to its end even when the file left it unterminated.
std::string NameOf(const char (&field)[64])
{
    return std::string(field, strnlen(field, sizeof field));
}

btVector3 PointOf(const Lib3dsMesh* mesh, Lib3dsWord index)
{
    const Lib3dsVector& pos = mesh->pointL[index].pos;
    return btVector3(pos[0], pos[1], pos[2]);
}

} // namespace

void ForEachBodyNode(Lib3dsFile* file, Lib3dsNode* node, std::set<int32_t>& taken, const BodyNodeVisit& visit)
{
    if (!file || !node)
        return;
    for (Lib3dsNode* child = node->childs; child; child = child->next)
        ForEachBodyNode(file, child, taken, visit);
    if (node->type != LIB3DS_OBJECT_NODE)
        return;
    const std::string name = NameOf(node->name);
    if (name == kDummyName)
        return;
    Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(file, name.c_str());
    // The mesh test comes first so that a node without a mesh does not use up its id: if two nodes
    // have id 7 and the first has no mesh, the second still gets the body.
    if (mesh && taken.insert(static_cast<int32_t>(node->node_id)).second)
        visit(node, mesh);
}

void ForEachBodyNode(Lib3dsFile* file, const BodyNodeVisit& visit)
{
    if (!file)
        return;
    std::set<int32_t> taken;
    for (Lib3dsNode* node = file->nodes; node; node = node->next)
        ForEachBodyNode(file, node, taken, visit);
}

btRigidBody* BuildBody(GameObj* obj, btCollisionShape* shape, const btTransform& start, btScalar mass,
                       btScalar inertiaMass, int nodeId, bool neverSleep)
{
    if (!shape)
        return nullptr;
    btDefaultMotionState* motionState = new btDefaultMotionState(start);
    btVector3 inertia(0, 0, 0);
    // Inertia grows linearly with mass, so a shot of mass 5 with the inertia of mass 1 turns five
    // times as easily as its weight suggests.
    shape->calculateLocalInertia(inertiaMass, inertia);

    btRigidBody::btRigidBodyConstructionInfo info(mass, motionState, shape, inertia);
    info.m_linearDamping = 0;
    info.m_angularDamping = 0;
    info.m_friction = btScalar(0.5);
    info.m_restitution = 0;
    btRigidBody* body = new btRigidBody(info);
    // This replaces the 0.5 from the construction info, so contacts see 1.0.
    body->setFriction(btScalar(1.0));
    body->setAngularFactor(btScalar(1.0));

    body->setUserPointer(new CollisionRecord(obj ? obj->category : 0, nodeId, obj, body));
    if (obj && obj->kinematic)
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Bullet's impulse calls do not wake a sleeping body, so one steered by impulses must never
    // fall asleep.
    if (neverSleep)
        body->setActivationState(DISABLE_DEACTIVATION);
    return body;
}

btConvexTriangleMeshShape* BuildMeshShape(const Lib3dsMesh* mesh)
{
    btTriangleMesh* triangles = new btTriangleMesh();
    if (mesh) {
        bool reported = false;
        for (Lib3dsDword f = 0; f < mesh->faces; ++f) {
            const Lib3dsFace& face = mesh->faceL[f];
            // The indices come from the file: a face past the point list would read beyond it.
            if (face.points[0] >= mesh->points || face.points[1] >= mesh->points ||
                face.points[2] >= mesh->points) {
                if (!reported)
                    Log("BuildBodies: mesh %s: face %u names a point beyond its %u points, skipped\n",
                        NameOf(mesh->name).c_str(), static_cast<unsigned>(f),
                        static_cast<unsigned>(mesh->points));
                reported = true;
                continue;
            }
            triangles->addTriangle(PointOf(mesh, face.points[0]), PointOf(mesh, face.points[1]),
                                   PointOf(mesh, face.points[2]));
        }
    }
    // The constructor computes the bounding box from the triangles, so they must all be added by
    // now. The shape merely points at the triangle mesh, which has to outlive it.
    return new btConvexTriangleMeshShape(triangles);
}

namespace {

// The problem of the first face point of `mesh` outside the bound, or empty.
std::string MeshPointProblem(const Lib3dsMesh* mesh)
{
    for (Lib3dsDword f = 0; f < mesh->faces; ++f) {
        // Points that no face names are not checked, because they never reach the hull.
        for (const Lib3dsWord index : mesh->faceL[f].points) {
            if (index >= mesh->points)
                continue;   // skipped by BuildMeshShape
            const Lib3dsVector& pos = mesh->pointL[index].pos;
            bool fits = true;
            // The bound itself is allowed: 100000 passes, 100001 does not, and neither does a NaN
            // or an infinity.
            for (int axis = 0; axis < 3; ++axis)
                fits = fits && std::isfinite(pos[axis]) && std::fabs(pos[axis]) <= kMaxBodyCoordinate;
            if (fits)
                continue;
            char text[160];
            // A long mesh name may cost the end of the message, since snprintf cuts the text to
            // the buffer.
            std::snprintf(text, sizeof text, "mesh %s: a point at (%g, %g, %g); a body's points must be finite and within %.0f units of its origin on every axis",
                          NameOf(mesh->name).c_str(), static_cast<double>(pos[0]), static_cast<double>(pos[1]),
                          static_cast<double>(pos[2]), static_cast<double>(kMaxBodyCoordinate));
            return text;
        }
    }
    return "";
}

} // namespace

std::string BodyMeshProblem(Lib3dsFile* file)
{
    std::string problem;
    ForEachBodyNode(file, [&problem](Lib3dsNode*, Lib3dsMesh* mesh) {
        // The walk cannot be stopped early, so later meshes are passed over to keep the first
        // problem found.
        if (problem.empty())
            problem = MeshPointProblem(mesh);
    });
    return problem;
}

btRigidBody* BuildMeshBody(GameObj* obj, Lib3dsNode* node, Lib3dsMesh* mesh, const btTransform& start)
{
    const int32_t id = static_cast<int32_t>(node->node_id);
    // Checked before building, because emplace would keep the old entry and leave the new body
    // without an owner.
    if (obj->bodies.count(id))
        return nullptr;
    btRigidBody* body = BuildBody(obj, BuildMeshShape(mesh), start, obj->mass, obj->mass, id, true);
    obj->bodies.emplace(id, body);
    return body;
}

btRigidBody* BuildProjectileBody(GameObj* obj)
{
    btTransform start;
    // A default btTransform is uninitialised, so the rotation must be set even when the origin
    // follows.
    start.setIdentity();
    if (obj)
        start.setOrigin(obj->startPosition);
    btCollisionShape* box =
        new btBoxShape(btVector3(kProjectileHalfExtent, kProjectileHalfExtent, kProjectileHalfExtent));
    return BuildBody(obj, box, start, kProjectileMass, kProjectileInertiaMass, -1, false);
}

void ReleaseBody(btRigidBody* body)
{
    if (!body)
        return;
    // Must come first: a world still listing the body would be left with a dangling pointer.
    PhysicsMgr::ForgetBody(body);
    delete static_cast<CollisionRecord*>(body->getUserPointer());
    body->setUserPointer(nullptr);
    delete body->getMotionState();
    // Bullet's body destructor frees neither shape nor motion state, so the shape is fetched while
    // the body still exists.
    btCollisionShape* shape = body->getCollisionShape();
    delete body;
    // The triangle mesh is reached through the shape, so it goes before the shape does.
    if (shape && shape->getShapeType() == CONVEX_TRIANGLEMESH_SHAPE_PROXYTYPE)
        delete static_cast<btConvexTriangleMeshShape*>(shape)->getMeshInterface();
    delete shape;
}

void GameObj::BuildBodies(Lib3dsNode* node)
{
    if (!meshFile)
        return;
    // The ids of the bodies built so far are those of the nodes the walk met before this one.
    std::set<int32_t> taken;
    for (const auto& entry : bodies)
        taken.insert(entry.first);
    ForEachBodyNode(meshFile.get(), node, taken, [this](Lib3dsNode* n, Lib3dsMesh* mesh) { BuildNodeBody(n, mesh); });
}

void GameObj::BuildNodeBody(Lib3dsNode* node, Lib3dsMesh* mesh)
{
    const bool isMain = NameOf(node->name) == mainBodyName;
    btTransform start;
    start.setIdentity();
    // Other bodies start at the world origin, unrotated.
    if (isMain)
        start.setOrigin(startPosition);
    btRigidBody* body = BuildMeshBody(this, node, mesh, start);
    // A refused duplicate id leaves mainBody as it was. If several nodes bear the main name under
    // different ids, the last one visited wins.
    if (isMain && body)
        mainBody = body;
}

void GameObj::ReleaseBodies()
{
    // The main body is normally in the map as well; the set keeps it from being deleted twice.
    std::set<btRigidBody*> owned;
    for (const auto& entry : bodies)
        owned.insert(entry.second);
    if (mainBody)
        owned.insert(mainBody);
    for (btRigidBody* body : owned)
        ReleaseBody(body);
    bodies.clear();
    mainBody = nullptr;
}
