// PhysicsMgr: the world's creation, its step and the contact walk.
// Used by App (Init, Step), the object manager, the emitters and dying objects (AddObject, RemoveObject).
#include "physics/PhysicsMgr.h"

#include <algorithm>

#include <GL/gl.h>
#include <btBulletDynamicsCommon.h>

#include "app/Log.h"
#include "physics/BodyOwner.h"
#include "physics/CollisionRecord.h"
#include "physics/SortedSimpleBroadphase.h"

namespace {

const int kMaxProxies = 16384;
const btScalar kSubStep = btScalar(1.0) / btScalar(60.0);

// Every live manager, newest first; plain pointers so that no static destructor runs before the
// App's manager is gone.
PhysicsMgr* firstLive = nullptr;

} // namespace

PhysicsMgr::PhysicsMgr()
    : showContacts(false), walking(false), handler(nullptr), nextEntry(0), nextLive(firstLive)
{
    firstLive = this;
}

PhysicsMgr::~PhysicsMgr()
{
    for (PhysicsMgr** link = &firstLive; *link; link = &(*link)->nextLive) {
        if (*link == this) {
            *link = nextLive;
            break;
        }
    }
    world.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    collisionConfig.reset();
}

bool PhysicsMgr::Init()
{
    if (world)
        return true;
    collisionConfig = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(collisionConfig.get());
    broadphase = std::make_unique<SortedSimpleBroadphase>(kMaxProxies);
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      collisionConfig.get());
    world->setDebugDrawer(this);
    world->setGravity(btVector3(0, 0, 0));
    return true;
}

void PhysicsMgr::Step(double timeStep)
{
    if (!world || walking)
        return;
    world->updateAabbs();
    world->stepSimulation(static_cast<btScalar>(timeStep), 1, kSubStep);
    // Contacts for the positions after the sub-step, not before it.
    world->performDiscreteCollisionDetection();
    WalkContacts();
}

void PhysicsMgr::AddObject(BodyOwner* obj)
{
    if (!obj)
        return;
    if (!world) {
        Log("PhysicsMgr: AddObject before Init\n");
        return;
    }
    obj->Body();
    const int count = obj->BodyCount();
    for (int i = 0; i < count; ++i) {
        btRigidBody* body = obj->BodyAt(i);
        if (!body || body->getBroadphaseHandle())
            continue;
        // The walk reads the record of every body it meets.
        if (!body->getUserPointer()) {
            Log("PhysicsMgr: body %d has no collision record, not added\n", i);
            continue;
        }
        // The entry number orders the pairs of the walk (see WalkContacts).
        body->setUserIndex2(static_cast<int>(nextEntry++));
        world->addRigidBody(body);
    }
}

void PhysicsMgr::RemoveObject(BodyOwner* obj)
{
    if (!obj || !world)
        return;
    const int count = obj->BodyCount();
    for (int i = 0; i < count; ++i) {
        btRigidBody* body = obj->BodyAt(i);
        if (body && InWorld(body))
            RemoveBody(body);
    }
}

void PhysicsMgr::SetContactHandler(ContactHandler contactHandler)
{
    handler = contactHandler;
}

bool PhysicsMgr::InWorld(const btCollisionObject* body) const
{
    if (!world || !body || !body->getBroadphaseHandle())
        return false;
    const btCollisionObjectArray& objects = world->getCollisionObjectArray();
    const int index = body->getWorldArrayIndex();
    if (index >= 0 && index < objects.size())
        return objects[index] == body;
    return objects.findLinearSearch(const_cast<btCollisionObject*>(body)) < objects.size();
}

void PhysicsMgr::ForgetBody(btRigidBody* body)
{
    for (PhysicsMgr* mgr = firstLive; mgr; mgr = mgr->nextLive) {
        if (mgr->InWorld(body)) {
            mgr->RemoveBody(body);
            return;
        }
    }
}

void PhysicsMgr::RemoveBody(btRigidBody* body)
{
    // Releases the manifolds of the body's pairs: the dispatcher's array shrinks and reorders.
    world->removeRigidBody(body);
    if (walking)
        leftWorld.push_back(body);
}

bool PhysicsMgr::EnteredBefore(const btCollisionObject* a, const btCollisionObject* b)
{
    // Entry numbers wrap after 2^32 additions; the difference stays right for bodies fewer than
    // 2^31 additions apart.
    const uint32_t diff = static_cast<uint32_t>(a->getUserIndex2()) - static_cast<uint32_t>(b->getUserIndex2());
    return static_cast<int32_t>(diff) < 0;
}

bool PhysicsMgr::LeftDuringWalk(const btCollisionObject* body) const
{
    return std::find(leftWorld.begin(), leftWorld.end(), body) != leftWorld.end();
}

void PhysicsMgr::WalkContacts()
{
    // Collect first: a handler may remove bodies, which frees manifolds and moves others into
    // their places, so the manifold array is never read while handlers run.
    pending.clear();
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* b0 = m->getBody0();
        const btCollisionObject* b1 = m->getBody1();
        if (!b0 || !b1)
            continue;
        m->refreshContactPoints(b0->getWorldTransform(), b1->getWorldTransform());
        // The body that entered the world first is handed over first, as the broadphase's slot
        // order does until a slot is reused: a body that leaves (a dead turret) frees a low slot
        // that the next shot takes, and that shot would otherwise come first against everything
        // added after the turret and never hit it.
        const bool swap = EnteredBefore(b1, b0);
        const int points = m->getNumContacts();
        for (int j = 0; j < points; ++j) {
            btManifoldPoint& pt = m->getContactPoint(j);
            if (swap)
                pending.push_back(PendingContact{b1, b0, &pt, pt.getPositionWorldOnB(), pt.getPositionWorldOnA(),
                                                 -pt.m_normalWorldOnB});
            else
                pending.push_back(PendingContact{b0, b1, &pt, pt.getPositionWorldOnA(), pt.getPositionWorldOnB(),
                                                 pt.m_normalWorldOnB});
        }
    }

    // A point is handled only while both its bodies are still in the world; a body that left is
    // never touched again, even when its memory is already gone. Its manifold (and so `point`)
    // lives as long as both bodies stay.
    walking = true;
    leftWorld.clear();
    for (const PendingContact& c : pending) {
        if (LeftDuringWalk(c.body0) || LeftDuringWalk(c.body1))
            continue;
        CollisionRecord* r0 = static_cast<CollisionRecord*>(c.body0->getUserPointer());
        CollisionRecord* r1 = static_cast<CollisionRecord*>(c.body1->getUserPointer());
        if (!r0 || !r1)
            continue;
        r0->contactPoint = c.onFirst;
        r1->contactPoint = c.onSecond;
        btVector3 normal = c.normalOnSecond;
        normal.setW(0);
        r0->contactNormal = -normal;
        r0->contactNormal.setW(0);
        r1->contactNormal = normal;
        r0->contact = c.point;
        r1->contact = c.point;
        if (handler)
            handler(r0, r1);
        if (showContacts)
            DrawContactMarkers(c.onFirst, c.onSecond);
    }
    walking = false;
    leftWorld.clear();
    pending.clear();
}

void PhysicsMgr::DrawContactMarkers(const btVector3& onFirst, const btVector3& onSecond)
{
    glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glPointSize(10.0f);
    glBegin(GL_POINTS);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3f(onFirst.x(), onFirst.y(), onFirst.z());
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(onSecond.x(), onSecond.y(), onSecond.z());
    glEnd();
    glPopMatrix();
    glPopAttrib();
}
