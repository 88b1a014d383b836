// The debug bitmap font: its fixed metrics, the glyph table's layout, and what glBitmap really draws.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "debug/BitmapFont.h"
#include "tests/support/GlContext.h"

namespace {

// Precondition for the tests using this: id 0 must yield a font, since the pointer is dereferenced
// unchecked.
const BitmapFontData& Font()
{
    return *GetBitmapFont(0)->data;
}

// Bytes per bitmap row, rounded up to whole bytes with no further padding: width 7 or 8 gives 1,
// width 10 gives 2, width 0 gives 0.
int Stride(const BitmapGlyph& g)
{
    return (g.width + 7) / 8;
}

}  // namespace

TEST(BitmapFont, OnlyIdZeroHasAFont)
{
    ASSERT_NE(GetBitmapFont(0), nullptr);
    EXPECT_EQ(GetBitmapFont(0), GetBitmapFont(0));
    EXPECT_EQ(GetBitmapFont(1), nullptr);
    EXPECT_EQ(GetBitmapFont(-1), nullptr);
    // This identity lets the drawing tests take their expected pixels straight from kDebugFontData
    // while drawing through GetBitmapFont(0).
    EXPECT_EQ(GetBitmapFont(0)->data, &kDebugFontData);
}

TEST(BitmapFont, FixedMetrics)
{
    const BitmapFontData& f = Font();
    EXPECT_EQ(f.xMin, -1);
    EXPECT_EQ(f.yMin, -2);
    EXPECT_EQ(f.xMax, 10);
    EXPECT_EQ(f.yMax, 11);

    struct Case {
        unsigned code;
        int width, height, xOrigin, yOrigin, advance;  // xOrigin 99: not fixed
        bool bitmap;
    };
    const Case cases[] = {
        {'A', 7, 8, 0, 0, 7, true},     {'1', 2, 8, -1, 0, 6, true},    {'g', 5, 8, 99, 2, 6, true},
        {'2', -1, -1, 99, 0, 6, true},  {' ', 0, 0, 0, 0, 3, false},    {0xA0, 0, 0, 0, 0, 3, false},
        {'\t', 0, 0, 0, 0, 12, false},  {0, 0, 0, 0, 0, 0, false},      {'\n', 0, 0, 0, 0, 0, false},
        {127, 0, 0, 0, 0, 0, false},    {128, 0, 0, 0, 0, 0, false},    {159, 0, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        const BitmapGlyph& g = f.glyphs[c.code];
        // A negative width, as in the '2' row, skips the height check too; the remaining metrics
        // are still compared.
        if (c.width >= 0) {
            EXPECT_EQ(g.width, c.width);
            EXPECT_EQ(g.height, c.height);
        }
        if (c.xOrigin != 99) {
            EXPECT_EQ(g.xOrigin, c.xOrigin);
        }
        EXPECT_EQ(g.yOrigin, c.yOrigin);
        EXPECT_EQ(g.advance, c.advance);
        // An offset of -1 marks a glyph without a bitmap. It may still advance: space moves the
        // pen by 3, tab by 12.
        EXPECT_EQ(g.dataOffset != -1, c.bitmap);
    }
}

// Every printable Latin-1 code has a bitmap that lies inside the byte array and the font box, with
// the bits right of the width clear (glBitmap would draw them otherwise).
TEST(BitmapFont, GlyphTableLayout)
{
    const BitmapFontData& f = Font();
    // One flag per bitmap byte, kept across all glyphs, so a byte claimed by two codes shows up at
    // the second one.
    std::vector<bool> used(kDebugFontBitmapSize, false);
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(testing::Message() << "code " << code);
        const BitmapGlyph& g = f.glyphs[code];
        // Code 160 is left out with the controls 127 to 159: it advances like a space but has no
        // bitmap.
        const bool printable = (code >= 33 && code <= 126) || code >= 161;
        ASSERT_EQ(g.dataOffset != -1, printable);
        if (!printable)
            continue;
        EXPECT_GE(g.width, 1);
        EXPECT_LE(g.width, 10);
        EXPECT_GE(g.height, 1);
        EXPECT_LE(g.height, 11);
        EXPECT_GT(g.advance, 0);
        // Box edges are measured from the pen, with the origin subtracted. '1' has origin -1 and
        // width 2, so it spans x 1 to 3; 'g' has y origin 2 and height 8, so it spans y -2 to 6.
        EXPECT_GE(-g.xOrigin, f.xMin);
        EXPECT_LE(g.width - g.xOrigin, f.xMax);
        EXPECT_GE(-g.yOrigin, f.yMin);
        EXPECT_LE(g.height - g.yOrigin, f.yMax);
        const int size = g.height * Stride(g);
        // These two bounds are fatal because the loops below index both the flags and the bitmap
        // with the offset.
        ASSERT_GE(g.dataOffset, 0);
        ASSERT_LE(g.dataOffset + size, kDebugFontBitmapSize);
        for (int i = 0; i < size; ++i) {
            EXPECT_FALSE(used[g.dataOffset + i]) << "bitmaps overlap at byte " << g.dataOffset + i;
            used[g.dataOffset + i] = true;
        }
        // Unused low bits in a row's last byte. Width 7 leaves 1 (mask 0x01), width 10 leaves 6
        // (mask 0x3F), width 8 leaves none, so the mask is 0.
        const int spare = Stride(g) * 8 - g.width;
        bool anyPixel = false;
        for (int row = 0; row < g.height; ++row) {
            const uint8_t last = f.bitmap[g.dataOffset + row * Stride(g) + Stride(g) - 1];
            EXPECT_EQ(last & ((1 << spare) - 1), 0) << "row " << row;
            for (int b = 0; b < Stride(g); ++b)
                anyPixel |= f.bitmap[g.dataOffset + row * Stride(g) + b] != 0;
        }
        EXPECT_TRUE(anyPixel);
    }
}

// Sets up a projection in which one unit is one pixel from the lower left corner, so raster
// positions, glyph offsets and glReadPixels coordinates can be compared without conversion.
class BitmapFontDrawing : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGlContext());
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        width = viewport[2];
        height = viewport[3];
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, 0, height, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // The colour has to be current before a test calls glRasterPos, which latches it for the
        // bitmaps that follow.
        glColor3f(1, 1, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
    }

    static void RasterX(float& x, float& y)
    {
        GLfloat pos[4];
        glGetFloatv(GL_CURRENT_RASTER_POSITION, pos);
        x = pos[0];
        y = pos[1];
    }

    // Red alone is enough, because the text is white on black. Rows count upwards from the
    // window's bottom, as glyph rows do.
    bool Lit(int x, int y)
    {
        unsigned char rgb[3];
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return rgb[0] > 128;
    }

    int width = 0, height = 0;
};

TEST_F(BitmapFontDrawing, NullFontDrawsNothing)
{
    glRasterPos2i(100, 100);
    EXPECT_EQ(DrawBitmapString(nullptr, "A1g"), 0);
    float x, y;
    RasterX(x, y);
    EXPECT_FLOAT_EQ(x, 100);
    EXPECT_FLOAT_EQ(y, 100);
    // "A1g" would advance 7 + 6 + 6 = 19 pixels, so this area covers the whole string and the
    // font's full height.
    for (int dy = -3; dy < 12; ++dy)
        for (int dx = -2; dx < 30; ++dx)
            ASSERT_FALSE(Lit(100 + dx, 100 + dy));
}

TEST_F(BitmapFontDrawing, AdvancesTheRasterPositionByEachGlyph)
{
    struct Case {
        const char* text;
        float advance;
    };
    // Advances add up along the string: " 12" is 3 + 6 + 6 = 15, and "\xA0g" is 3 + 6 = 9.
    const Case cases[] = {
        {" 12", 15},
        {"A", 7},
        {"\t", 12},
        {"\xA0g", 9},
        {"\x01\x02", 0},  // control codes advance nothing
        {"\xE9", static_cast<float>(kDebugFontData.glyphs[0xE9].advance)},  // a byte above 127
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        glRasterPos2i(50, 200);
        // The result is 1 even for the empty string: it tells that a font was given, not that
        // anything was drawn.
        EXPECT_EQ(DrawBitmapString(GetBitmapFont(0), c.text), 1);
        float x, y;
        RasterX(x, y);
        EXPECT_FLOAT_EQ(x, 50 + c.advance);
        EXPECT_FLOAT_EQ(y, 200);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BitmapFontDrawing, RestoresTheUnpackAlignment)
{
    // Alignment 1 is left out because byte-packed rows need that value for drawing, so it could
    // not show whether the old one came back.
    for (GLint alignment : {2, 4, 8}) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        glRasterPos2i(10, 10);
        DrawBitmapString(GetBitmapFont(0), "Wg");
        GLint now = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &now);
        EXPECT_EQ(now, alignment);
    }
}

// The pixels on screen are the table's bits: bottom row first, leftmost pixel in the top bit,
// placed by the glyph's origin. Checked for a plain, a descending and a shifted glyph, with a
// 4-byte unpack alignment in force, which the string drawing must override.
TEST_F(BitmapFontDrawing, DrawsTheGlyphBitsWhereTheOriginPutsThem)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const int penX = 300, penY = 300;
    const unsigned char codes[] = {'A', 'g', '1', 0xC5, '@'};
    for (unsigned char code : codes) {
        SCOPED_TRACE(testing::Message() << "code " << int(code));
        glClear(GL_COLOR_BUFFER_BIT);
        glRasterPos2i(penX, penY);
        const char text[2] = {static_cast<char>(code), 0};
        DrawBitmapString(GetBitmapFont(0), text);
        const BitmapGlyph& g = kDebugFontData.glyphs[code];
        // The origin shifts the bitmap against the pen: 'g' with y origin 2 starts at row 298, '1'
        // with x origin -1 at column 301.
        const int left = penX - g.xOrigin, bottom = penY - g.yOrigin;
        // The scanned square reaches beyond the font box on all sides, so stray pixels around the
        // glyph fail as well as missing ones.
        for (int y = -4; y < 14; ++y)
            for (int x = -4; x < 14; ++x) {
                bool expected = false;
                const int col = penX + x - left, row = penY + y - bottom;
                if (col >= 0 && col < g.width && row >= 0 && row < g.height) {
                    const uint8_t byte = kDebugFontData.bitmap[g.dataOffset + row * Stride(g) + col / 8];
                    // The top bit is the leftmost pixel: column 9 is in the row's second byte
                    // under mask 0x40.
                    expected = byte & (0x80 >> (col % 8));
                }
                ASSERT_EQ(Lit(penX + x, penY + y), expected) << "pixel " << x << ", " << y;
            }
    }
}
