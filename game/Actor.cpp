// Actor: set-up from its definition, the flight operations, the per-frame update and death.
#include "game/Actor.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "app/App.h"
#include "app/Log.h"
#include "game/BodyRecipe.h"

namespace {

const char* const kGunSound = "muffed_mgun.wav";
const char* const kSatelliteBoom = "kaboom.wav";
const char* const kCraftBoom = "jetexplo.wav";

const uint32_t kDeathDelay = 8000;   // ms from destruction to the end picture
const float kYawBoost = 3.0f;        // yaw is three times as strong as pitch and roll
const float kSpinDamping = 0.8f;     // per frame while no turning key is held
const float kBrakeDamping = 0.9f;    // per frame while braking
const float kBrakeStopSpeed = 1.0f;  // braking ends below this speed, units per second

} // namespace

Actor::Actor()
    : primaryAmmo(0), secondaryAmmo(0), torqueScale(200.0f), deathTime(-1), steering(0),
      cameraPosition(0, 0, 0), gunPosition(0, 0, 0), thrustFactor(0.65f), maxAcceleration(10.0f),
      yawInput(0), pitchInput(0), rollInput(0), kind(2), braking(false), dead(false)
{
    visible = false;   // shown once Init has loaded the mesh

    weapon.flags = kEmitProjectile;
    weapon.lifeBase = 150.0f;
    weapon.lifeSpread = 5.0f;
    weapon.color[0] = 1.0f;   // orange tracers
    weapon.color[1] = 0.6f;
    weapon.color[2] = 0.0f;
    weapon.color[3] = 1.0f;
    weapon.direction = gazeAxis;
    weapon.origin = btVector3(0, 0, 5);
    weapon.positionSpread = 1.0f;
    weapon.maxParticles = -1.0f;   // no limit
    weapon.interval = 6.0f;        // a shot on the first pull, then every seventh
    weapon.speedBase = 5000.0f;    // 1000 units/s for a shot of mass 5
    weapon.speedSpread = 0.0f;
}

Actor::~Actor() = default;

bool Actor::Init(const ActorDesc& desc)
{
    hitPoints = desc.hp;
    primaryAmmo = desc.primaryAmmo;
    secondaryAmmo = desc.secondaryAmmo;
    maxAcceleration = desc.maxAcceleration;
    mass = desc.mass;
    cameraPosition = desc.cameraPosition;
    kinematic = desc.kinematic;
    mainBodyName = desc.mainBodyName;
    kind = desc.kind;
    gunPosition = desc.gunPosition;

    if (kind == 0) {
        category = 1;
        startPosition = btVector3(0, 0, -2000);
    } else if (kind == 1) {
        category = 2;
        startPosition = btVector3(0, 0, 0);
    }

    if (!LoadMesh(desc.meshPath)) {
        loaded = false;
        return false;
    }
    // A hull with a point at infinity, or too big for the simulation, would freeze or poison it.
    const std::string meshProblem = BodyMeshProblem(meshFile.get());
    if (!meshProblem.empty()) {
        Log("Actor: %s: %s\n", desc.meshPath, meshProblem.c_str());
        loaded = false;
        return false;
    }
    // Everything that flies, draws or aims reads the main body: a mesh without the named node
    // would only crash later, so the actor is refused here with the reason.
    if (!Body()) {
        Log("Actor: %s has no object node named %s\n", desc.meshPath, desc.mainBodyName);
        loaded = false;
        return false;
    }
    loaded = true;
    visible = true;

    if (!LoadTexture(desc.texturePath, texture))
        Log("cannot load texture from %s\n", desc.texturePath);

    App.soundMgr.LoadSound(kGunSound);
    App.soundMgr.LoadSound(kSatelliteBoom);
    App.soundMgr.LoadSound(kCraftBoom);
    return true;
}

void Actor::Fire()
{
    weapon.Trigger();
    App.soundMgr.Play(kGunSound, 0, SoundMgr::kGunChannel);
}

void Actor::Roll(float amount)
{
    rollInput = -amount;
    if (mainBody)
        mainBody->applyTorqueImpulse(WorldGaze() * rollInput * torqueScale);
}

void Actor::Pitch(float amount)
{
    pitchInput = amount;
    if (mainBody)
        mainBody->applyTorqueImpulse(WorldSide() * pitchInput * torqueScale);
}

void Actor::Yaw(float amount)
{
    yawInput = amount;
    if (mainBody)
        mainBody->applyTorqueImpulse(WorldUp() * yawInput * torqueScale * kYawBoost);
}

void Actor::Thrust()
{
    if (mainBody)
        mainBody->applyCentralImpulse(WorldGaze() * (mass * 0.1f * maxAcceleration * thrustFactor));
    braking = false;
}

void Actor::Strafe(btVector3& direction)
{
    braking = false;
    // A zero vector has no direction to normalise; it would fill the body with NaNs.
    if (!mainBody || direction.length2() == btScalar(0))
        return;
    direction.normalize();
    const btVector3 world = mainBody->getWorldTransform().getBasis() * direction;
    direction = world * mass * 0.25f;
    mainBody->applyCentralImpulse(direction * mass * 0.5f);
}

void Actor::Brake()
{
    braking = true;
}

void Actor::Update()
{
    if (mainBody) {
        if (steering == 0)
            mainBody->setAngularVelocity(mainBody->getAngularVelocity() * kSpinDamping);
        if (mainBody->getLinearVelocity().length() < kBrakeStopSpeed)
            braking = false;
        if (braking)
            mainBody->setLinearVelocity(mainBody->getLinearVelocity() * kBrakeDamping);

        const btTransform& transform = mainBody->getWorldTransform();
        weapon.origin = transform * gunPosition;
        weapon.direction = transform.getBasis() * gazeAxis;
    }
    yawInput = 0;
    pitchInput = 0;
    rollInput = 0;
}

void Actor::Die()
{
    const btVector3 where = mainBody ? Position() : startPosition;
    if (kind == 0) {
        App.gameObjMgr.SpawnExplosion(where, 2);
        App.camera.Detach();   // the player watches the wreck from outside
        App.soundMgr.Play(kCraftBoom, 0, -1);
    } else if (kind == 1) {
        App.gameObjMgr.SpawnExplosion(where, 5);
        App.soundMgr.Play(kSatelliteBoom, 0, -1);
    }

    App.physicsMgr.RemoveObject(this);

    visible = false;
    hitPoints = -1;
    dead = true;
    deathTime = static_cast<int32_t>(App.nowTicks + kDeathDelay);

    // Every child goes too, the ones that died before included: they explode again.
    for (GameObj* child : children)
        child->Die();
}

bool Actor::DeathTimePassed(uint32_t nowTicks) const
{
    // Unsigned on purpose: -1 (alive) is the largest tick count and never passes.
    return dead && static_cast<uint32_t>(deathTime) < nowTicks;
}
