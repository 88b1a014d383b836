// The start-up preload against loads done in place: the same records, notices, log lines and
// textures, whatever the order the game takes the files in; what it does not hold is read anew.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <GL/gl.h>
#include <SDL/SDL.h>

#include "app/Log.h"
#include "render/Texture.h"
#include "render/TexturePreload.h"
#include "tests/support/GlContext.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextureLevels.h"
#include "tests/support/TgaFile.h"

namespace {

// What one LoadTexture gave: its result, the record's fields, what it logged and the texture.
struct Outcome {
    bool loaded = false;
    uint32_t bitsPerPixel = 0, width = 0, height = 0, format = 0;
    bool pixelsKept = false;
    std::string logged;
    std::vector<TextureLevel> levels;
};

class TexturePreloadTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGlContext()) << SDL_GetError();
        ASSERT_FALSE(dir.Path().empty());
        LogInit(dir.File("log.txt").c_str(), "T", "1");
    }
    void TearDown() override
    {
        StartUpTextures().Stop();
        LogClose();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.File(name);
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    Outcome Load(const std::string& path, Texture texture = Texture())
    {
        const size_t before = ReadFile(dir.File("log.txt")).size();
        Outcome o;
        o.loaded = LoadTexture(path, texture);
        o.bitsPerPixel = texture.bitsPerPixel;
        o.width = texture.width;
        o.height = texture.height;
        o.format = texture.format;
        o.pixelsKept = texture.pixels != nullptr;
        o.logged = ReadFile(dir.File("log.txt")).substr(before);
        if (texture.textureId) {
            o.levels = ReadTextureLevels(texture.textureId);
            glDeleteTextures(1, &texture.textureId);
        }
        return o;
    }
    static void ExpectSame(const Outcome& inPlace, const Outcome& preloaded)
    {
        EXPECT_EQ(inPlace.loaded, preloaded.loaded);
        EXPECT_EQ(inPlace.bitsPerPixel, preloaded.bitsPerPixel);
        EXPECT_EQ(inPlace.width, preloaded.width);
        EXPECT_EQ(inPlace.height, preloaded.height);
        EXPECT_EQ(inPlace.format, preloaded.format);
        EXPECT_FALSE(preloaded.pixelsKept);
        EXPECT_EQ(inPlace.logged, preloaded.logged);
        ExpectSameTextureLevels(inPlace.levels, preloaded.levels);
    }
    TempDir dir;
};

TEST_F(TexturePreloadTest, EachLoadGivesWhatItGivesInPlaceInAnyOrder)
{
    const TgaImage square = TgaImage::Pattern(16, 16, 24);
    const TgaImage rescaled = TgaImage::Pattern(48, 20, 32);   // both sides rescaled, a 32-bit log line
    const TgaImage deep = TgaImage::Pattern(3, 3, 24);
    std::string truncated = TgaUncompressed(square);
    truncated.resize(truncated.size() / 2);
    std::string wrongDepth = TgaUncompressed(deep);
    wrongDepth[16] = 16;
    const std::vector<std::string> paths = {
        Write("square.tga", TgaRunLength(square)),
        Write("rescaled.tga", TgaUncompressed(rescaled)),
        dir.File("missing.tga"),
        Write("truncated.tga", truncated),
        Write("depth16.tga", wrongDepth),
        Write("notype.tga", std::string(18, '\0')),
    };
    std::vector<Outcome> inPlace;
    for (const std::string& path : paths)
        inPlace.push_back(Load(path));
    ASSERT_TRUE(inPlace[0].loaded && inPlace[1].loaded && !inPlace[2].loaded);
    ASSERT_NE(inPlace[2].logged, "") << "a failed read shows its notice";

    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "taken in reverse order" : "taken in order");
        StartUpTextures().Start(paths);
        for (size_t n = 0; n < paths.size(); ++n) {
            const size_t i = reversed ? paths.size() - 1 - n : n;
            SCOPED_TRACE(paths[i]);
            ExpectSame(inPlace[i], Load(paths[i]));
        }
        StartUpTextures().Stop();
    }
}

// The preload serves one load of each path it was given, into an untouched record; any other load
// reads the file as it is then.
TEST_F(TexturePreloadTest, WhatThePreloadDoesNotHoldIsReadAnew)
{
    const std::string path = Write("face.tga", TgaUncompressed(TgaImage::Pattern(8, 8, 24)));
    const std::string missing = dir.File("missing.tga");
    StartUpTextures().Start({path, missing});
    EXPECT_EQ(Load(path).width, 8u);

    // A record an earlier load filled keeps what a failed read does not reach, as in place.
    Texture used;
    used.width = 77;
    used.bitsPerPixel = 24;
    const Outcome failed = Load(missing, used);
    EXPECT_FALSE(failed.loaded);
    EXPECT_EQ(failed.width, 77u);

    ASSERT_TRUE(WriteFile(path, TgaUncompressed(TgaImage::Pattern(4, 2, 32))));
    const Outcome again = Load(path);   // its one preloaded copy is taken: the file as it is now
    EXPECT_EQ(again.width, 4u);
    EXPECT_EQ(again.format, static_cast<uint32_t>(GL_RGBA));
    ASSERT_TRUE(WriteFile(missing, TgaUncompressed(TgaImage::Pattern(2, 2, 24))));
    StartUpTextures().Stop();
    EXPECT_TRUE(Load(missing).loaded) << "nothing held after the stop: the file as it is now";
}

} // namespace
