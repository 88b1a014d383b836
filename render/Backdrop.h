// The space backdrop's drawing routines in world coordinates: the camera-facing billboard used by the
// sun, smoke, fire and the contact marks. Expects an identity model-view matrix (the view is in the
// projection).
#pragma once

#include <GL/gl.h>
#include <LinearMath/btVector3.h>

// A textured square of half side `size` (world units) centred on `center`, facing the viewer: its
// axes are the first two rows of the projection matrix. Uses the caller's depth test, blending and
// alpha test; writes no depth. Texture 0 draws it untextured. GL context current; restores what it
// changes.
void DrawBillboard(const btVector3& center, float size, GLuint texture);
