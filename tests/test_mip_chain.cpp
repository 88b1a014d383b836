// The game's mipmap builder against gluBuild2DMipmaps in a real GL context: every level of every
// texture the game ships and of a table of sizes and contents, read back byte for byte.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL/SDL.h>

#include "render/MipChain.h"
#include "render/Texture.h"
#include "tests/support/GlContext.h"
#include "tests/support/TextureLevels.h"

namespace {

// A new texture given its levels by `build`, read back and deleted.
template <typename Build>
std::vector<TextureLevel> Built(Build build)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    build();
    std::vector<TextureLevel> levels = ReadTextureLevels(texture);
    glDeleteTextures(1, &texture);
    return levels;
}

std::vector<TextureLevel> ByGlu(const unsigned char* pixels, int width, int height, GLenum format)
{
    return Built([&] { gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, format, GL_UNSIGNED_BYTE, pixels); });
}

// The chain's own levels; `built` and `uploaded` say whether the chain took the image on itself.
std::vector<TextureLevel> ByChain(const unsigned char* pixels, int width, int height, GLenum format, bool& built,
                           bool& uploaded)
{
    return Built([&] {
        MipChain chain;
        built = chain.Build(pixels, width, height, format == GL_RGBA ? 4 : 3);
        uploaded = built && chain.Upload();
    });
}

std::vector<TextureLevel> ByBuildMipmaps(const unsigned char* pixels, int width, int height, GLenum format)
{
    return Built([&] { BuildMipmaps(pixels, width, height, format); });
}

enum class Fill { kRandom, kExtremes, kWhite, kRamp };

std::vector<unsigned char> Image(int width, int height, int components, Fill fill, unsigned seed)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(width) * height * components);
    std::mt19937 random(seed);
    for (size_t i = 0; i < bytes.size(); ++i) {
        switch (fill) {
        case Fill::kRandom: bytes[i] = static_cast<unsigned char>(random()); break;
        case Fill::kExtremes: bytes[i] = random() % 2 ? 255 : 0; break;
        case Fill::kWhite: bytes[i] = 255; break;
        case Fill::kRamp: bytes[i] = static_cast<unsigned char>(i * 7 / components); break;
        }
    }
    return bytes;
}

class MipChainTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGlContext()) << SDL_GetError();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);   // as LoadTexture sets it
    }
    void TearDown() override
    {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
};

TEST_F(MipChainTest, EveryShippedTextureGetsGlusLevels)
{
    const std::string folder = std::string(SKYVANE_DATA_DIR) + "/textures";
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr) << "no generated textures in " << folder;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tga") == 0)
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 20u) << "the generated textures in " << folder;
    bool sawRescaled = false;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Texture image;
        ASSERT_TRUE(LoadTGA(image, (folder + "/" + name).c_str()));
        const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
        bool built = false, uploaded = false;
        ExpectSameTextureLevels(ByGlu(image.pixels, width, height, image.format),
                         ByChain(image.pixels, width, height, image.format, built, uploaded));
        EXPECT_TRUE(built && uploaded) << "the chain left a shipped texture to GLU";
        sawRescaled = sawRescaled || MipChain::ScaledSide(width) != width || MipChain::ScaledSide(height) != height;
        std::free(image.pixels);
    }
    EXPECT_TRUE(sawRescaled) << "no shipped picture needs the rescale any more; the table below still covers it";
}

// Sizes of every kind: single texels, lines either way, powers of two square and not, odd sides the
// rescale shrinks by nearly half or by a little, and the pictures' 1024 x 768.
TEST_F(MipChainTest, TableOfSizesAndContentsGetsGlusLevels)
{
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 1},   {2, 1},    {1, 2},   {1, 7},     {7, 1},   {1, 64},   {128, 1},  {3, 5},
                          {5, 3},   {17, 33},  {33, 17}, {64, 16},   {16, 64}, {2, 256},  {255, 3},  {31, 31},
                          {100, 1}, {700, 300}, {513, 1023}, {1024, 768}, {1024, 1024}, {2049, 3}};
    const Fill fills[] = {Fill::kRandom, Fill::kExtremes, Fill::kWhite, Fill::kRamp};
    unsigned seed = 1;
    for (const Size& size : sizes) {
        for (GLenum format : {GL_RGB, GL_RGBA}) {
            for (Fill fill : fills) {
                const bool large = size.width * size.height > 300000;
                if (large && fill != Fill::kRandom && fill != Fill::kExtremes)
                    continue;   // the big ones cost GLU tens of milliseconds each
                SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) +
                             (format == GL_RGB ? " RGB" : " RGBA") + " fill " + std::to_string(int(fill)));
                const std::vector<unsigned char> pixels =
                    Image(size.width, size.height, format == GL_RGBA ? 4 : 3, fill, seed++);
                bool built = false, uploaded = false;
                ExpectSameTextureLevels(ByGlu(pixels.data(), size.width, size.height, format),
                                 ByChain(pixels.data(), size.width, size.height, format, built, uploaded));
                EXPECT_TRUE(built && uploaded) << "the chain left the image to GLU";
            }
        }
    }
}

// What the chain does not take on goes to GLU, and BuildMipmaps still gives GLU's levels: rows GL
// reads with padding, a row length of its own, an image larger than the chain's largest side.
TEST_F(MipChainTest, WhatTheChainLeavesToGluStillGetsGlusLevels)
{
    struct Case {
        const char* what;
        int width, height;
        GLint alignment, rowLength;
        bool chainUploads;
    };
    const Case cases[] = {
        {"rows of 9 bytes read 4-aligned", 3, 5, 4, 0, false},
        {"rows of 12 bytes read 4-aligned (GLU's own levels too)", 4, 4, 4, 0, false},
        {"a row length of 2 pixels", 4, 3, 1, 2, false},
        {"a side above the largest", 2 * MipChain::kLargestSide, 2, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<unsigned char> pixels = Image(c.width, c.height + 4, 3, Fill::kRandom, 99);
        glPixelStorei(GL_UNPACK_ALIGNMENT, c.alignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, c.rowLength);
        const std::vector<TextureLevel> glu = ByGlu(pixels.data(), c.width, c.height, GL_RGB);
        ExpectSameTextureLevels(glu, ByBuildMipmaps(pixels.data(), c.width, c.height, GL_RGB));
        bool built = false, uploaded = false;
        ByChain(pixels.data(), c.width, c.height, GL_RGB, built, uploaded);
        EXPECT_EQ(uploaded, c.chainUploads);
        GLint alignment = 0, rowLength = -1;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
        EXPECT_EQ(alignment, c.alignment) << "the unpack state is left as it was";
        EXPECT_EQ(rowLength, c.rowLength);
    }
}

} // namespace
