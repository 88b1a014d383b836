// The numbers the generated data set is built around, shared by the models and the definition
// files so that the two always agree (node names, mounting points, the craft's gun).
#pragma once

#include "tools/datagen/MeshBuilder.h"

namespace design {

// The craft: one object node. Its hull spans x -75..75 (wings), y -13..25.4 (fuselage to fin
// tips) and z -95..105 (nozzles to nose); with kCraftMass that gives the turn rates in README.md.
constexpr const char* kCraftNode = "Fighter";
constexpr float kCraftMass = 16.0f;
constexpr float kCraftMaxAcceleration = 12.0f;
constexpr int kCraftHitPoints = 200;
// The muzzle, 13 units ahead of the nose tip and below the cockpit camera (0, 0.7, 14).
constexpr Vec3 kCraftGun{0.0f, -6.0f, 118.0f};

// The satellite: kinematic bodies, one per node, all built at the origin.
constexpr const char* kSatelliteMainNode = "SatCore";
constexpr float kSatelliteMass = 5000.0f;
constexpr int kSatelliteHitPoints = 300;
// The core is an octagonal prism: corner radius 150, flats 138.58 from the axis, y -180..180.
constexpr float kCoreCornerRadius = 150.0f;
constexpr float kCoreFlat = 138.58f;
constexpr float kCoreHalfHeight = 180.0f;

// The turret: a round base (MAIN_BODY) and a ball gun (SEC_BODY). The game puts the gun's body
// 35 units ahead of the base along the turret's gaze and aims from 35 units above the base, so
// the gun ball sits on the base's rim and turns in place; the shots start 35 above and 40 ahead.
constexpr const char* kTurretBaseNode = "TurretBase";
constexpr const char* kTurretGunNode = "TurretGun";
constexpr float kTurretBaseRadius = 52.0f;
constexpr float kTurretMountHeight = 20.0f;   // the turret's origin stands this far off the hull
constexpr int kTurretHitPoints = 100;

struct TurretMount {
    const char* where;       // for the comments in turrent.txt
    Vec3 position;           // the turret's origin (POSITION)
    float gazeRot, sideRot, upRot;   // degrees about the turret's gaze (z), side (x), up (y)
    bool facesStart;         // its firing cone holds the craft's start
};
constexpr int kTurretCount = 6;
extern const TurretMount kTurretMounts[kTurretCount];

} // namespace design
