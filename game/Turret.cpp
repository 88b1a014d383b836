// Turret (see game/Turret.h): set-up, its own bodies, aiming, the per-frame turn, drawing and death.
#include "game/Turret.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <GL/gl.h>
#include <btBulletDynamicsCommon.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include "app/App.h"
#include "app/Log.h"
#include "game/BodyRecipe.h"

namespace {

const char* const kBoomSound = "bigboom.wav";

const double kMountDegreesToRadians = 0.01745328888888889;   // the mounting angles' pi is 3.141592
const double kRadiansToDegrees = 57.29579143313326;
const float kPivotHeight = 35.0f;      // the barrel's pivot above the mounting point, along up
const float kBarrelShift = 35.0f;      // the barrel body's push along the gaze when it is built
const float kMuzzleAtBuild = 30.0f;    // the gun's first place along the gaze
const float kMuzzle = 40.0f;           // the gun's place along the barrel every frame
const double kConeDegrees = 100.0;     // the craft must be less than this off coneAxis ...
const float kRange = 3000.0f;          // ... and nearer than this to the pivot
const float kMaxTurn = 0.02f;          // radians per frame about either axis

std::string NameOf(const char (&field)[64])
{
    return std::string(field, strnlen(field, sizeof field));
}

// A turn of `radians` about `axis` (any length). A zero axis, which a turret file can leave behind
// by omitting a direction, turns nothing instead of giving a transform of NaNs.
btQuaternion Turn(const btVector3& axis, double radians)
{
    if (!(axis.length2() > 0))
        return btQuaternion::getIdentity();
    return btQuaternion(axis, static_cast<btScalar>(radians));
}

btVector3 Unit(const btVector3& v)
{
    const btScalar length = v.length();
    return length > 0 ? v / length : v;
}

// True when the body recipe gives a node called `name` of `file` a body.
bool GetsBody(Lib3dsFile* file, const std::string& name)
{
    bool found = false;
    ForEachBodyNode(file, [&](Lib3dsNode* node, Lib3dsMesh*) { found = found || NameOf(node->name) == name; });
    return found;
}

// Rotates the motion state of `body` by `turn` on the left, leaving its origin where it is.
void TurnMotionState(btRigidBody* body, const btQuaternion& turn)
{
    btMotionState* state = body->getMotionState();
    if (!state)
        return;
    btTransform transform;
    state->getWorldTransform(transform);
    transform.setRotation(turn * transform.getRotation());
    state->setWorldTransform(transform);
}

// Moves the barrel's motion state `kBarrelShift` along `gaze`; the kinematic body follows at the
// next step.
void ShiftBarrel(btRigidBody* barrel, const btVector3& gaze)
{
    btTransform moved;
    barrel->getMotionState()->getWorldTransform(moved);
    moved.setOrigin(moved.getOrigin() + gaze * kBarrelShift);
    barrel->getMotionState()->setWorldTransform(moved);
}

void DrawNodeAt(GameObj& obj, Lib3dsNode* node, const btRigidBody* body)
{
    if (!node || !body)
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    LoadBodyMatrix(*body);
    obj.DrawNode(node, true);
    glPopMatrix();
}

} // namespace

btQuaternion Turret::MountingTurn(const btVector3& gaze, float gazeDegrees, const btVector3& side, float sideDegrees,
                                  const btVector3& up, float upDegrees)
{
    return Turn(gaze, gazeDegrees * kMountDegreesToRadians) * Turn(side, sideDegrees * kMountDegreesToRadians) *
           Turn(up, upDegrees * kMountDegreesToRadians);
}

btVector3 Turret::Pivot(const btVector3& mountPoint, const btVector3& up)
{
    return mountPoint + up * kPivotHeight;
}

bool Turret::InFiringCone(const btVector3& pivot, const btVector3& coneAxis, const btVector3& target)
{
    const btVector3 d = target - pivot;
    // Rounding can push the cosine of a target straight along the axis just past 1.
    const double cosine = static_cast<double>(d.dot(coneAxis)) / (static_cast<double>(coneAxis.length()) * d.length());
    const double offAxis = std::acos(std::clamp(cosine, -1.0, 1.0)) * kRadiansToDegrees;
    return offAxis < kConeDegrees && d.length() < kRange;
}

Turret::Turret()
    : definedHitPoints(0), barrelUp(0, 1, 0), barrelSide(1, 0, 0), barrelGaze(0, 0, 1), coneAxis(0, 1, 0),
      barrelBody(nullptr), baseNode(nullptr), barrelNode(nullptr), gazeRotation(0), sideRotation(0),
      upRotation(0), yawRate(0), pitchRate(0)
{
    category = 2;
    kinematic = true;

    weapon.flags = kEmitProjectile;
    weapon.lifeBase = 200.0f;
    weapon.lifeSpread = 5.0f;
    weapon.color[0] = 0.7f;   // pale yellow tracers, unlike the craft's orange
    weapon.color[1] = 0.7f;
    weapon.color[2] = 0.5f;
    weapon.color[3] = 1.0f;
    weapon.directionSpread = 1.0f;
    weapon.positionSpread = 1.0f;
    weapon.interval = 7.0f;       // a shot on the first pull, then every eighth
    weapon.speedBase = 5000.0f;   // 1000 units/s for a shot of mass 5
    weapon.speedSpread = 0.0f;
    weapon.lifetime = -1;
}

Turret::~Turret() = default;

bool Turret::Init(const TurretDesc& desc, GameObj* satellite)
{
    definedHitPoints = desc.hp;
    startPosition = desc.startPosition;
    mainBodyName = desc.mainBodyName;
    gazeAxis = desc.gazeAxis;
    upAxis = desc.upAxis;
    sideAxis = desc.sideAxis;
    barrelBodyName = desc.secBodyName;
    gazeRotation = desc.gazeRot;
    sideRotation = desc.sideRot;
    upRotation = desc.upRot;
    category = 2;
    kinematic = true;

    if (!LoadMesh(desc.meshPath.c_str()))
        return false;
    // Aiming, turning and drawing all need both bodies: a mesh without them is refused here.
    for (const std::string* name : {&mainBodyName, &barrelBodyName}) {
        if (!GetsBody(meshFile.get(), *name)) {
            Log("Turret: %s has no object node named %s\n", desc.meshPath.c_str(), name->c_str());
            return false;
        }
    }
    const std::string meshProblem = BodyMeshProblem(meshFile.get());
    if (!meshProblem.empty()) {
        Log("Turret: %s: %s\n", desc.meshPath.c_str(), meshProblem.c_str());
        return false;
    }
    loaded = true;
    visible = true;

    App.soundMgr.LoadSound(kBoomSound);

    weapon.direction = gazeAxis;
    weapon.origin = startPosition + gazeAxis * 20.0f;

    AttachTo(satellite);
    return true;
}

void Turret::AttachTo(GameObj* p)
{
    parent = p;
    if (p)
        p->children.push_back(this);
}

void Turret::BuildNodeBody(Lib3dsNode* node, Lib3dsMesh* mesh)
{
    // The mounting: three turns about the definition's own axes, at the mounting point, carried along
    // by the satellite's main body.
    btTransform start;
    start.setIdentity();
    start.setRotation(MountingTurn(gazeAxis, gazeRotation, sideAxis, sideRotation, upAxis, upRotation));
    start.setOrigin(startPosition);
    if (parent) {
        if (btRigidBody* parentBody = parent->Body())
            start *= parentBody->getWorldTransform();
    }

    btRigidBody* body = BuildMeshBody(this, node, mesh, start);
    if (!body)
        return;

    const std::string name = NameOf(node->name);
    if (name == mainBodyName) {
        baseNode = node;
        mainBody = body;
        const btMatrix3x3& r = body->getWorldTransform().getBasis();
        sideAxis = Unit(r * btVector3(1, 0, 0));
        gazeAxis = Unit(r * btVector3(0, 0, 1));
        upAxis = Unit(r * btVector3(0, 1, 0));
        coneAxis = upAxis;
        weapon.origin = Pivot(startPosition, upAxis) + gazeAxis * kMuzzleAtBuild;
        weapon.direction = gazeAxis;
        if (barrelBody)
            ShiftBarrel(barrelBody, gazeAxis);   // the barrel's node came first
        return;
    }

    barrelNode = node;
    if (name == barrelBodyName) {
        barrelBody = body;
        // The push goes along the world gaze, which the base's node gives; a barrel node met before
        // it (a child of the base, or earlier in the file) waits for it.
        if (mainBody)
            ShiftBarrel(barrelBody, gazeAxis);
        const btMatrix3x3& rb = body->getWorldTransform().getBasis();
        barrelSide = Unit(rb * btVector3(1, 0, 0));
        barrelUp = Unit(rb * btVector3(0, 1, 0));
        barrelGaze = Unit(rb * btVector3(0, 0, 1));
    }
}

void Turret::Update()
{
    if (!mainBody || !barrelBody)
        return;
    const btMatrix3x3& r = mainBody->getWorldTransform().getBasis();
    sideAxis = Unit(r * btVector3(1, 0, 0));
    gazeAxis = Unit(r * btVector3(0, 0, 1));
    yawRate = pitchRate = 0;

    const btMatrix3x3& rb = barrelBody->getWorldTransform().getBasis();
    barrelGaze = Unit(rb * btVector3(0, 0, 1));
    barrelUp = Unit(rb * btVector3(0, 1, 0));
    barrelSide = Unit(rb * btVector3(1, 0, 0));

    Aim();

    // The world moves kinematic bodies to their motion states at its next step.
    const btQuaternion yaw = Turn(upAxis, yawRate);
    const btQuaternion pitch = Turn(sideAxis, pitchRate);
    TurnMotionState(barrelBody, pitch);
    TurnMotionState(mainBody, yaw);
    TurnMotionState(barrelBody, yaw);

    weapon.origin = Pivot(startPosition, upAxis) + barrelGaze * kMuzzle;
    weapon.direction = barrelGaze;
}

void Turret::Aim()
{
    // A destroyed turret is out of the world and out of sight: it neither turns nor fires.
    if (hitPoints < 0)
        return;
    Actor* craft = App.player;
    if (!craft || craft->HitPoints() < 0)
        return;
    const btRigidBody* craftBody = craft->Body();
    if (!craftBody)
        return;

    const btVector3 pivot = Pivot(startPosition, upAxis);
    const btVector3 p = craft->Position();
    btVector3 t = p + craftBody->getLinearVelocity() - pivot;   // where the craft is one second on
    if (!InFiringCone(pivot, coneAxis, p))
        return;

    const btScalar tLength = t.length();
    if (tLength > 0) {
        t /= tLength;
        const btScalar up = t.dot(barrelUp);
        const btScalar side = t.dot(barrelSide);
        pitchRate = std::min(std::fabs(up), kMaxTurn);
        if (up > 0)
            pitchRate = -pitchRate;
        yawRate = std::min(std::fabs(side), kMaxTurn);
        if (side < 0)
            yawRate = -yawRate;
    }
    weapon.Trigger();   // in the cone and in range: fire, on target or not
}

void Turret::Draw()
{
    DrawNodeAt(*this, baseNode, mainBody);
    DrawNodeAt(*this, barrelNode, barrelBody);
}

void Turret::Die()
{
    App.gameObjMgr.SpawnExplosion(mainBody ? mainBody->getWorldTransform().getOrigin() : startPosition, 2);
    App.soundMgr.Play(kBoomSound, 0, -1);
    App.physicsMgr.RemoveObject(this);
    visible = false;
    hitPoints = -1;
}
