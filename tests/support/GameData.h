// A small complete game data set for tests: the three definition files and box meshes written with
// lib3ds. Used by in-process actor and manager tests and by GameRun when no generated data exists.
#pragma once

#include <string>

#include "tests/support/Mesh3ds.h"

// A closed box mesh from `lo` to `hi` (12 faces) named `name`, in the mesh's own coordinates.
TestMesh BoxMesh3ds(const std::string& name, const std::array<float, 3>& lo, const std::array<float, 3>& hi);

// Writes under `dir`: actors/actors.txt (a craft "craft" of mass 1, 100 hit points, gun 6 units
// ahead; a satellite "core" of 1000 hit points, kinematic), actors/projectiles.txt, actors/turrent.txt
// (one turret "base"/"barrel" on the satellite's top) and meshes/craft.3ds, satellite.3ds and
// turret.3ds. No textures, sounds or music. False when a file cannot be written.
bool WriteTestGameData(const std::string& dir);

// For in-process tests of the game objects: a GL context, a scratch folder holding the test data
// set and short test sounds (made the working directory for the rest of the process), App's
// physics world and its sound manager on SDL's dummy audio driver. Once per process; false when
// any of it fails.
bool EnterTestGameFolder();
