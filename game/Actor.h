// Actor: the player's craft and the satellite, with their gun and flight operations.
// Made by GameObjMgr from the actors file; steered by the InputDispatcher, read by the screens and the HUD.
#pragma once

#include <cstdint>

#include <LinearMath/btVector3.h>

#include "game/Definitions.h"
#include "game/Emitter.h"
#include "game/GameObj.h"

// A big object of the game: the craft (kind 0) or the satellite (kind 1). It owns its gun, a
// projectile emitter kept at the muzzle by Update. The flight operations act on the main body the
// way applyCentralImpulse and applyTorqueImpulse do; without a main body they do nothing. Lives
// from start-up to the end of the program; after Die it stays hidden, its bodies out of the world.
// Main thread only.
class Actor : public GameObj {
public:
    Actor();
    ~Actor() override;

    // Copies `desc`, places the actor by its kind (craft at (0, 0, -2000), satellite at the origin),
    // loads its mesh, texture and sounds and builds its bodies (not yet in the world). False, with
    // `loaded` false, when the mesh cannot be loaded, has no node named MAIN_BODY or has a point
    // that no body can hold (BodyMeshProblem; logged as "Actor: <mesh>: <problem>"). A missing
    // texture is logged and the actor is still usable. Call once, after App.physicsMgr.Init.
    bool Init(const ActorDesc& desc);

    // Pulls the gun's trigger (a shot on the first pull and then every seventh) and plays the gun
    // sound on the gun channel, shot or no shot.
    void Fire();
    // Turning commands: torque impulses of `amount` x torqueScale about the world gaze (roll, the
    // sign reversed), side (pitch) and up (yaw, three times as strong) axes. Keys give +-10 a frame.
    void Roll(float amount);
    void Pitch(float amount);
    void Yaw(float amount);
    // Velocity change of |mass| x 0.125 along `direction`, given in the actor's own frame (any
    // non-zero length). Overwrites `direction` with the world direction x mass x 0.25, so every
    // call needs a fresh vector. A zero vector only cancels braking. Cancels braking.
    void Strafe(btVector3& direction);
    // Forward velocity change of 0.1 x maxAcceleration x thrustFactor; cancels braking.
    void Thrust();
    // Starts braking: Update slows the actor by 10 % a frame until its speed is below 1.
    void Brake();

    // Once per frame, after the physics step: damps the spin while no turning key is held, brakes,
    // puts the gun at the muzzle along the gaze and clears the turning commands.
    void Update() override;
    // Explodes (craft: size 2, the camera leaves it; satellite: size 5), sounds, takes every body
    // out of the world, hides the actor, marks it dead with deathTime 8 s after this frame, and
    // kills every child (the satellite's turrets), the dead ones too. Safe inside the contact walk
    // (a hit's HandleContact): the walk reads nothing of the removed bodies again.
    void Die() override;

    // True once the actor is dead and this frame (`nowTicks`, ms) is past its deathTime.
    bool DeathTimePassed(uint32_t nowTicks) const;

    Emitter weapon;             // the gun: orange tracers, 1000 units/s along the gaze
    int32_t primaryAmmo;        // PRIME_AMMO; nothing reads it
    int32_t secondaryAmmo;      // SEC_AMMO; nothing reads it
    float torqueScale;          // torque impulse per unit of turning command
    int32_t deathTime;          // App.nowTicks (ms) after which the end picture follows; -1 alive
    int32_t steering;           // a turning key is held: no spin damping this frame
    btVector3 cameraPosition;   // CAMERAPOS; the camera uses fixed offsets instead
    btVector3 gunPosition;      // the muzzle in the actor's own frame
    float thrustFactor;         // scale of the forward thrust
    float maxAcceleration;      // MAX_ACCELER
    float yawInput;             // command of the last Yaw; cleared by Update
    float pitchInput;           // command of the last Pitch; cleared by Update
    float rollInput;            // command of the last Roll, negated; cleared by Update
    int32_t kind;               // 0 craft, 1 satellite, 2 before Init
    bool braking;               // Brake is in progress
    bool dead;                  // Die has run
};
