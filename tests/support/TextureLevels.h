// Every mipmap level of a GL texture read back, for tests that compare two ways of building one
// (the mipmap builder against GLU, a preloaded texture against one loaded in place).
#pragma once

#include <vector>

#include <GL/gl.h>

// One level as GL holds it: its size, internal format, component sizes and RGBA texels.
struct TextureLevel {
    GLint width = 0, height = 0, internalFormat = 0;
    GLint bits[4] = {0, 0, 0, 0};   // red, green, blue and alpha as GL stores them
    std::vector<unsigned char> texels;
};

// The levels of `texture`, level 0 first, up to the first level GL does not have. Leaves the
// texture bound to GL_TEXTURE_2D and GL_PACK_ALIGNMENT at 1. Context current.
std::vector<TextureLevel> ReadTextureLevels(GLuint texture);

// Level by level, the sizes, formats and texels of `expected` and `actual`, as gtest failures that
// name the level and the first differing texel.
void ExpectSameTextureLevels(const std::vector<TextureLevel>& expected, const std::vector<TextureLevel>& actual);
