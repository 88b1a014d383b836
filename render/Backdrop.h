// The space backdrop: the sky box around the camera, camera-facing billboards and the field of stars.
// Drawn by DrawFrame first in every game frame; billboards also serve the sun, particles and shots.
#pragma once

#include <GL/gl.h>
#include <LinearMath/btVector3.h>

#include "render/Texture.h"

// All three work in world coordinates: they expect the identity in the model-view matrix and the
// whole view in the projection matrix (as the Camera leaves it). Main thread, GL context current.

// Six textured faces of the cube from center - size to center + size on each axis, drawn with the
// caller's depth state (DrawFrame draws it with depth testing off, so it hides nothing). `faces`
// is front, back, left, right, up, down, as loaded; only their texture names and formats are read.
// Turns lighting off for the box and on again after it.
void DrawSkyBox(const btVector3& center, float size, const Texture faces[6]);

// True in the game: DrawSkyBox draws its faces with the texture replacing their white colour, and a
// face whose texture is an opaque RGB image with blending and the alpha test off, which leaves the
// same pixels. Tests and the frame benchmark turn it off to draw every face with the caller's
// texture function and blending, as earlier builds did. Main thread.
extern bool skyFacesReplace;

// A square of half side `size` (world units) around `center`, facing the viewer: its edges run along
// the view's right and up directions, read back from the projection matrix. Texture coordinate
// (0, 0) sits at the lower left. Writes no depth; the caller's depth test, blending and alpha test
// apply. Turns lighting on after it, as the frame has it.
void DrawBillboard(const btVector3& center, float size, GLuint texture);

// The pieces of DrawBillboard, for callers that draw many squares: BeginBillboards saves the texture,
// depth and lighting attributes and sets DrawBillboard's state, and gives the view's right and up
// directions (one read of the projection matrix); BillboardCorners is one square's four corners with
// their texture coordinates, inside glBegin(GL_QUADS), the texture bound by the caller;
// EndBillboards puts the attributes back (lighting on after, as DrawBillboard has it).
void BeginBillboards(btVector3& right, btVector3& up);
void BillboardCorners(const btVector3& center, float size, const btVector3& right, const btVector3& up);
void EndBillboards();

// 300 white points of random brightness at fixed places around the world origin (x and z within
// +-10000, y from 0 to 10000), made with rand() on the first call and the same on every later
// one. Turns 2D texturing and lighting on after it.
void DrawStars();
