// Mipmap levels read back from GL and compared byte for byte.
#include "tests/support/TextureLevels.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

// Reads the mipmap levels of a 2D texture back from GL and compares two such lists, reporting
// differences as gtest failures. The reader needs a current GL context and leaves the texture
// bound and the pack alignment at 1. The comparison works on the copies alone, so the two textures
// need not exist at the same time.
std::vector<TextureLevel> ReadTextureLevels(GLuint texture)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<TextureLevel> levels;
    for (GLint i = 0; i < 32; ++i) {
        TextureLevel level;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, i, GL_TEXTURE_WIDTH, &level.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, i, GL_TEXTURE_HEIGHT, &level.height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, i, GL_TEXTURE_INTERNAL_FORMAT, &level.internalFormat);
        // GL reports width 0 for a level that was not defined, which marks the end of the chain.
        if (level.width == 0)
            break;
        const GLenum sizes[4] = {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE, GL_TEXTURE_ALPHA_SIZE};
        for (int c = 0; c < 4; ++c)
            glGetTexLevelParameteriv(GL_TEXTURE_2D, i, sizes[c], &level.bits[c]);
        // Four bytes a texel whatever the internal format, since GL converts to RGBA bytes on
        // reading.
        level.texels.resize(static_cast<size_t>(level.width) * level.height * 4);
        glGetTexImage(GL_TEXTURE_2D, i, GL_RGBA, GL_UNSIGNED_BYTE, level.texels.data());
        levels.push_back(std::move(level));
    }
    return levels;
}

void ExpectSameTextureLevels(const std::vector<TextureLevel>& expected, const std::vector<TextureLevel>& actual)
{
    // ASSERT leaves the function on failure, so the loop can index both lists with the same i.
    ASSERT_EQ(expected.size(), actual.size()) << "level count";
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        const TextureLevel& a = expected[i];
        const TextureLevel& b = actual[i];
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        EXPECT_EQ(a.internalFormat, b.internalFormat);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(a.bits[c], b.bits[c]) << "bits of component " << c;
        // The equal sizes asserted above keep this from running past the end of b.texels. Only the
        // first difference in each level is reported.
        const auto differ = std::mismatch(a.texels.begin(), a.texels.end(), b.texels.begin());
        if (differ.first != a.texels.end()) {
            const size_t at = static_cast<size_t>(differ.first - a.texels.begin());
            // In a level 4 wide, byte 27 is texel 6, component 3, reported as (2, 1).
            const size_t texel = at / 4;
            ADD_FAILURE() << "texel (" << texel % a.width << ", " << texel / a.width << ") component " << at % 4
                          << ": expected " << int(*differ.first) << ", got " << int(*differ.second);
        }
    }
}
