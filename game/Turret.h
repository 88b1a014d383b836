// Turret: a gun mounted on the satellite that turns towards the craft and fires when it is near.
// Made by GameObjMgr's turret reader from the turret file; updated and drawn by GameObjMgr.
#pragma once

#include <string>

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btVector3.h>
#include <lib3ds/types.h>

#include "game/Definitions.h"
#include "game/Emitter.h"
#include "game/GameObj.h"

class btRigidBody;

// Two kinematic bodies from one mesh: the base (the main body), which turns about the turret's up
// axis, and the barrel, which turns with it and tilts about the side axis. Each frame both turn at
// most 0.02 radians towards where the craft will be one second later, and the gun fires while the
// craft is within 100 degrees of the mounting's up axis and 3000 units of the pivot. A dead turret
// stays in its manager's list, hidden, out of the world and still. Main thread only.
class Turret : public GameObj {
public:
    Turret();   // category 2, kinematic, 100 hit points, the gun's settings
    ~Turret() override;

    // Copies `desc`, loads its mesh and the explosion sound, sets the gun at the mounting point and
    // attaches the turret to `satellite` (its manager's; null leaves it unattached). False, after
    // one log line, when the mesh cannot be loaded, lacks an object node named MAIN_BODY or
    // SEC_BODY or has a point that no body can hold (BodyMeshProblem); the turret is then not
    // attached and the caller discards it. Bodies are built later,
    // when the turret enters the world (after its parent's main body exists). Call once.
    bool Init(const TurretDesc& desc, GameObj* satellite);

    // The mounting's turn: turns of `gazeDegrees`, `sideDegrees` and `upDegrees` about the
    // definition's GAZE, SIDE and UP axes, in that order; a zero axis turns nothing.
    static btQuaternion MountingTurn(const btVector3& gaze, float gazeDegrees, const btVector3& side, float sideDegrees,
                                     const btVector3& up, float upDegrees);

    // Where the barrel of a turret mounted at `mountPoint` with the unit up axis `up` turns: 35 units
    // up that axis.
    static btVector3 Pivot(const btVector3& mountPoint, const btVector3& up);

    // True when `target` is less than 100 degrees off `coneAxis` and nearer than 3000 units to
    // `pivot`: where a turret aims and fires.
    static bool InFiringCone(const btVector3& pivot, const btVector3& coneAxis, const btVector3& target);

    // `parent` = p, and this turret joins p's children (so p's death takes it along). Null leaves
    // the turret without a parent: its mounting is then in world coordinates. Keeps p unowned.
    void AttachTo(GameObj* p);

    // The body of one node the body recipe picked (called by BuildBodies in the rule's order): every
    // node starts at the mounting transform (the three mounting turns at `startPosition`, times the
    // parent's main-body transform). The MAIN_BODY node gives the base and the main body and turns
    // the axes into world directions; the SEC_BODY node gives the barrel, whose motion state is
    // pushed 35 units along the gaze (it gets there at the next step). Other nodes with bodies are
    // drawn as the barrel.
    void BuildNodeBody(Lib3dsNode* node, Lib3dsMesh* mesh) override;

    // Once per frame after the physics step: refreshes the axes, aims (and maybe fires), and turns
    // the bodies' motion states, which the world follows at its next step. Does nothing without both
    // bodies. Moves the gun to the barrel's muzzle.
    void Update() override;

    // One aiming step: sets yawRate and pitchRate (radians, at most 0.02 each) towards the craft's
    // place one second ahead and pulls the trigger, when the craft is alive, within 100 degrees of
    // coneAxis and 3000 units of the pivot, and this turret is alive. Otherwise leaves both at 0.
    void Aim();

    // Draws the base node at the main body's transform and the barrel node at the barrel body's,
    // each without its children. Replaces the model-view matrix for each and restores it. GL current.
    void Draw() override;

    // Explodes (size 2) with "bigboom.wav", takes both bodies out of the world and hides the turret
    // at -1 hit points. Runs again, explosion and sound too, when the satellite dies after it.
    void Die() override;

    btRigidBody* BarrelBody() const { return barrelBody; }

    Emitter weapon;                 // the gun: pale tracers, 1000 units/s, at most 100 shots alive
    int32_t definedHitPoints;       // the definition's hp; every turret takes 100 hits
    btVector3 barrelUp;             // the barrel body's local y, x and z in world space, unit length
    btVector3 barrelSide;
    btVector3 barrelGaze;
    btVector3 coneAxis;             // the world up axis when the bodies were built: the firing cone's axis
    std::string barrelBodyName;     // SEC_BODY
    btRigidBody* barrelBody;        // one of `bodies`; owned through them
    Lib3dsNode* baseNode;           // drawn with the main body; part of meshFile
    Lib3dsNode* barrelNode;         // drawn with the barrel body; part of meshFile
    float gazeRotation;             // mounting turns about the definition's GAZE, SIDE and UP, degrees
    float sideRotation;
    float upRotation;
    float yawRate;                  // this frame's turn about upAxis, radians
    float pitchRate;                // this frame's tilt about sideAxis, radians
};
