// The game's textures, painted by the generator: sky-box faces, the sun and effect sprites, the
// HUD sprites, and every texture the meshes' materials name. Used by the generator's main routine.
#pragma once

#include "tools/datagen/Image.h"
#include "tools/datagen/MeshBuilder.h"

// The six sky-box faces in the game's load order (front, back, left, right, up, down).
constexpr int kSkyFaces = 6;
extern const char* const kSkyFaceNames[kSkyFaces];
// One face, `size` pixels square, painted from the direction each texel shows when the game draws
// the box, so neighbouring faces meet without a seam.
Image PaintSkyFace(int face, int size);
// The direction (unit length) that texture coordinate (s, t) of sky face `face` shows.
Vec3 SkyDirection(int face, float s, float t);

Image PaintSun(int size);
Image PaintSmoke(int size);
Image PaintFire(int size);
Image PaintHitMark(int size);
Image PaintCrosshair(int size);
Image PaintMarker(int width, int height);

Image PaintFighterHull(int size);
Image PaintCanopy(int size);
Image PaintNozzle(int size);
Image PaintSatelliteFoil(int size);
Image PaintSatelliteMetal(int size);
Image PaintSolarPanel(int size);
Image PaintDish(int size);
Image PaintTurret(int size);
Image PaintShot(int size);

// The Earth is mapped around the top of its sphere, the only part the game ever shows: texture
// radius 1 (from the centre to the edge of the square) is `kEarthMapDegrees` from the top.
constexpr float kEarthMapDegrees = 16.0f;
Image PaintEarth(int size);
// The haze shell over the Earth, mapped the same way; its alpha makes the glow along the horizon.
Image PaintHaze(int size);
