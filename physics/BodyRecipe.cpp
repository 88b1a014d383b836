// The body recipe: GameObj::BuildBodies (collision hulls and rigid bodies from mesh nodes) and
// GameObj::ReleaseBodies. Used by GameObj::Body() and the object's destructor.
#include "game/GameObj.h"

#include <set>

#include <BulletDynamics/Dynamics/btRigidBody.h>

// Placeholder until the physics subsystem lands: no bodies are built from the mesh yet.
void GameObj::BuildBodies(Lib3dsNode* /*node*/)
{
}

void GameObj::ReleaseBodies()
{
    std::set<btRigidBody*> owned;
    for (const auto& entry : bodies)
        owned.insert(entry.second);
    if (mainBody)
        owned.insert(mainBody);
    for (btRigidBody* body : owned)
        delete body;
    bodies.clear();
    mainBody = nullptr;
}
