// A backdrop data set for tests: plain-coloured sky-box faces, a sun disc and a sphere for the
// Earth, written with the test TGA and 3DS writers. Used by the backdrop and scene tests.
#pragma once

#include <array>
#include <string>

#include "tests/support/Mesh3ds.h"

// The colours the written data uses, so a test can tell what it sees. RGB bytes.
struct SceneColours {
    // Faces in the loaded order: front, back, left, right, up, down. Dark, each a little different.
    std::array<std::array<unsigned char, 3>, 6> sky{{{20, 20, 60},
                                                    {20, 36, 60},
                                                    {36, 20, 60},
                                                    {36, 36, 60},
                                                    {20, 20, 76},
                                                    {36, 20, 76}}};
    std::array<unsigned char, 3> sun{255, 220, 40};    // an opaque disc on a clear square
    std::array<unsigned char, 3> earth{60, 170, 80};  // the Earth's texture under a white material
};

// A sphere of `radius` around (0, -radius, 0), so its top touches the origin: the Earth's surface
// sits exactly where the game's draw offset puts it. `slices` around, `stacks` from pole to pole.
TestMesh SphereMesh(const std::string& name, float radius, int slices, int stacks);

// Writes textures/sky_space{ft,bk,lf,rt,up,dn}.tga, textures/sun.tga, textures/earth.tga and
// meshes/earth.3ds (a sphere of radius `earthRadius`, node "Earth", material "Land" with the map
// "earth.tga") under `folder`. False when a file cannot be written.
bool WriteSceneData(const std::string& folder, const SceneColours& colours = {},
                    float earthRadius = 20000.0f);
