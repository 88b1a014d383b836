// A small complete game data set for tests: the three definition files and box meshes written with
// lib3ds. Used by in-process actor and manager tests and by GameRun when no generated data exists.
#pragma once

#include <string>

// Writes under `dir`: actors/actors.txt (a craft "craft" of mass 32 in meshes/fighter.3ds, an
// 80 x 12 x 150 box whose inertia flies like the game's craft, 100 hit points, gun under the right wing;
// a satellite "core" of 1000 hit points, kinematic, a box 40 units on a side), actors/projectiles.txt,
// actors/turrent.txt (one turret "base"/"barrel" on the satellite's top) and the meshes: fighter.3ds,
// satellite.3ds, turret.3ds, and craft.3ds (a 4 x 2 x 8 box "craft" for tests of their own).
// No textures, sounds or music. False when a file cannot be written.
bool WriteTestGameData(const std::string& dir);

// For in-process tests of the game objects: a GL context, a scratch folder holding the test data
// set and short test sounds (made the working directory for the rest of the process), App's
// physics world and its sound manager on SDL's dummy audio driver. Once per process; false when
// any of it fails.
bool EnterTestGameFolder();

// EnterTestGameFolder, then App's objects made from the test data set (GameObjMgr::Init) with the
// craft as App.player and the camera riding on it, as InitializeApp leaves them. Once per process;
// false when any of it fails.
bool EnterTestGame();
