// Physics test fixtures: box objects, shots and the contact recorder (see BulletFixture.h).
// Used by the physics, contact and body tests.
#include "tests/support/BulletFixture.h"

#include <algorithm>

#include "game/BodyRecipe.h"
#include "game/ContactRule.h"
#include "physics/CollisionRecord.h"

// Gives physics tests objects with Bullet bodies and a log of the contacts between them. A
// BoxObject gains its bodies through AddBox, while a Shot builds its single body when first asked
// for it. A ContactRecorder installs Record as its world's contact handler; Record copies each
// contact, passes it to HandleContact and then destroys a kept shot that has left the world. For
// that, the shot must have been handed to Keep.
BoxObject::BoxObject(int category, PhysicsMgr* physics, bool isKinematic, float bodyMass) : physics(physics)
{
    this->category = category;
    kinematic = isKinematic;
    mass = bodyMass;
}

btRigidBody* BoxObject::AddBox(int nodeId, const btVector3& centre, const btVector3& half)
{
    btTransform start;
    start.setIdentity();
    start.setOrigin(centre);
    btRigidBody* body = BuildBody(this, new btBoxShape(half), start, mass, mass, nodeId, true);
    bodies[nodeId] = body;
    if (!mainBody)
        mainBody = body;
    return body;
}

void BoxObject::Die()
{
    ++deaths;
    // The bodies leave the world before they may be released; otherwise the world would hold
    // pointers to freed bodies.
    if (physics)
        physics->RemoveObject(this);
    if (releaseOnDeath)
        ReleaseBodies();
}

Shot::Shot(const btVector3& position)
{
    category = 4;
    startPosition = position;
}

btRigidBody* Shot::BodyForNode(int /*nodeId*/)
{
    return Body();
}

btRigidBody* Shot::Body()
{
    if (!mainBody)
        mainBody = BuildProjectileBody(this);
    return mainBody;
}

int Shot::BodyCount()
{
    return 1;
}

btRigidBody* Shot::BodyAt(int index)
{
    return index == 0 ? Body() : nullptr;
}

namespace {
// Record is static and receives no recorder, so it finds the newest one here.
ContactRecorder* recording = nullptr;
}

ContactRecorder::ContactRecorder(PhysicsMgr& physics) : physics(physics), previous(recording)
{
    recording = this;
    physics.SetContactHandler(Record);
}

ContactRecorder::~ContactRecorder()
{
    physics.SetContactHandler(HandleContact);
    // Recorders must end in reverse order of creation: if the outer one went first, this would put
    // back a pointer to a destroyed recorder.
    recording = previous;
}

Shot* ContactRecorder::Keep(std::unique_ptr<Shot> shot)
{
    shots.push_back(std::move(shot));
    return shots.back().get();
}

// Compares addresses without reading the shot, so it can be asked about one already destroyed.
bool ContactRecorder::Alive(const Shot* shot) const
{
    return std::any_of(shots.begin(), shots.end(), [shot](const std::unique_ptr<Shot>& s) { return s.get() == shot; });
}

int ContactRecorder::Count(const GameObj* obj) const
{
    return static_cast<int>(std::count_if(seen.begin(), seen.end(), [obj](const SeenContact& c) {
        return c.first == obj || c.second == obj;
    }));
}

void ContactRecorder::Record(CollisionRecord* first, CollisionRecord* second)
{
    ContactRecorder& self = *recording;
    self.seen.push_back(SeenContact{first->object, second->object, first->category, second->category,
                                    first->contactPoint, second->contactPoint, first->contactNormal,
                                    second->contactNormal});
    // Taken before HandleContact runs, since the record may be gone when it returns.
    GameObj* secondObj = second->object;
    btRigidBody* secondBody = second->body;
    HandleContact(first, second);
    // The emitter destroys a struck shot at once: its body and record are freed memory from here on.
    if (!self.physics.InWorld(secondBody)) {
        // The saved pointer is only compared, never followed. An object that is not in shots
        // belongs to someone else and is left alone.
        auto struck = std::find_if(self.shots.begin(), self.shots.end(),
                                   [secondObj](const std::unique_ptr<Shot>& s) { return s.get() == secondObj; });
        if (struck != self.shots.end())
            self.shots.erase(struck);
    }
}

Shot* Fire(PhysicsMgr& physics, Shot* shot, const btVector3& velocity)
{
    physics.AddObject(shot);
    // Body() hands out the same body on each call, so the velocity goes to the one in the world.
    shot->Body()->setLinearVelocity(velocity);
    return shot;
}
