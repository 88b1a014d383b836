// The game's 3DS models as scenes for the 3DS writer: the player's craft, the satellite, its
// turret, the Earth and the shot. Used by the generator's main routine.
#pragma once

#include "tools/datagen/Scene3ds.h"

Scene3ds BuildFighter();     // meshes/fighter.3ds: one node, design::kCraftNode
Scene3ds BuildSatellite();   // meshes/satellite.3ds: core, mast, dish, two booms, two panels
Scene3ds BuildTurret();      // meshes/turret.3ds: base and gun
Scene3ds BuildEarth();       // meshes/earth.3ds: the globe and its haze shell, far side first
Scene3ds BuildShot();        // meshes/bullet.3ds: the shot the BULLET block names
