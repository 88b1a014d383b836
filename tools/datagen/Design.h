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
// The shield is what decides a fight flown by a person. The turrets lead by one second while their
// shots need 1.7 to cross the 1700 units a pilot holds, so a craft that keeps moving is mostly
// missed, and one that stands still or flies straight takes about 25 hits a second. With 80 the
// exact weaver wins every game (8 to 43 hits in its 40 s), the human pilot 9 of 10 with 38 % left,
// the pilot that does not weave and the idle craft none, in 5.3 s (tools/datagen/README.md). With
// 600 every pilot that moved won with 90 % of it left.
constexpr int kCraftHitPoints = 80;
// The muzzle: 15 units ahead of the wing-tip cannon on the +x wing, about 10 clear of the hull. Off the cockpit's line of sight,
// so the tracers stream in from the side of the view towards the aim point instead of hiding
// end-on behind it; at 2000 units the shots land 72 units beside the aim, inside the core.
constexpr Vec3 kCraftGun{72.0f, -3.0f, 40.0f};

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
