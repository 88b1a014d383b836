// BodyOwner: what the world asks of an object that owns rigid bodies. GameObj is one; PhysicsMgr's
// AddObject and RemoveObject take it, so the world needs nothing else of the game's objects.
#pragma once

class btRigidBody;

// An owner of rigid bodies as the world sees it. The owner builds and keeps its bodies; the world
// holds them only while they are in it. Main thread only.
class BodyOwner {
public:
    // The main body; the first call may build every body. Null when there is none.
    virtual btRigidBody* Body() = 0;
    // Number of bodies built.
    virtual int BodyCount() = 0;
    // The `index`-th body, for 0 <= index < BodyCount(), in an order that stays the same while the
    // bodies live (AddObject and RemoveObject walk them by it); null otherwise.
    virtual btRigidBody* BodyAt(int index) = 0;

protected:
    // Not destroyed through this interface.
    ~BodyOwner() = default;
};
