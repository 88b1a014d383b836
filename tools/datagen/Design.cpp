// Where the satellite's turrets stand.
#include "tools/datagen/Design.h"

namespace design {

// Each turret's up axis is the hull's outward normal at its foot; its gaze lies along the hull.
const TurretMount kTurretMounts[kTurretCount] = {
    {"front face, upper: faces the craft's start", {0, 70, -(kCoreFlat + kTurretMountHeight)}, 0, -90, 0, true},
    {"front face, lower: faces the craft's start", {0, -80, -(kCoreFlat + kTurretMountHeight)}, 0, -90, 0, true},
    {"top, forward of the dish: sees the start 7 degrees below its horizon",
     {0, kCoreHalfHeight + kTurretMountHeight, -65}, 0, 0, 180, true},
    {"bottom, forward: sees the start 7 degrees below its horizon",
     {0, -(kCoreHalfHeight + kTurretMountHeight), -85}, 0, 180, 0, true},
    {"back face, upper: cannot see the start", {0, 70, kCoreFlat + kTurretMountHeight}, 0, 90, 0, false},
    {"back face, lower: cannot see the start", {0, -80, kCoreFlat + kTurretMountHeight}, 0, 90, 0, false},
};

} // namespace design
