// A real OpenGL context for in-process tests: an SDL window on the test's X server (Mesa llvmpipe).
#pragma once

// Opens (once per process) an SDL OpenGL window of `width` x `height` pixels with the game's
// attributes, starting a private X server when $DISPLAY is unset. The context stays current until
// the process ends. False when no context can be made.
bool EnsureGlContext(int width = 1024, int height = 768);

// A new 1 x 1 texture of one RGB colour, nearest-filtered, left bound to GL_TEXTURE_2D; the caller
// deletes it. Context current.
unsigned int MakeSolidTexture(unsigned char r, unsigned char g, unsigned char b);
