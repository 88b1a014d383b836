// CFont in a real GL context: glyph textures, the glyph quads and pen moves, what a print draws
// (through GL feedback and read-back pixels), the state it leaves, and Release; bitmap fonts (BDF
// files the tests write) in every bit depth and at sizes they lack, and the fonts refused; and
// FontFace's reading of every pixel mode and choice of a fixed size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL/SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "app/Log.h"
#include "render/Font.h"
#include "render/FontFace.h"
#include "tests/support/BdfFont.h"
#include "tests/support/GlContext.h"
#include "tests/support/TempDir.h"

namespace {

const char* const kFontPath = "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraMono.ttf";

// What FreeType itself makes of one code at the game's settings: the reference for the glyphs.
struct GlyphMetrics {
    int width = 0, rows = 0, left = 0, top = 0, advance = 0;
    std::vector<unsigned char> coverage;   // rows x width, top row first
};

std::vector<GlyphMetrics> ReferenceGlyphs(int size)
{
    std::vector<GlyphMetrics> glyphs(128);
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0)
        return {};
    if (FT_New_Face(library, kFontPath, 0, &face) != 0) {
        FT_Done_FreeType(library);
        return {};
    }
    FT_Set_Char_Size(face, size * 64, size * 64, 96, 96);
    for (unsigned code = 0; code < 128; ++code) {
        FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_RENDER);
        const FT_GlyphSlot slot = face->glyph;
        GlyphMetrics& g = glyphs[code];
        g.width = static_cast<int>(slot->bitmap.width);
        g.rows = static_cast<int>(slot->bitmap.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.advance = static_cast<int>(slot->advance.x >> 6);
        for (int j = 0; j < g.rows; ++j)
            for (int i = 0; i < g.width; ++i)
                g.coverage.push_back(slot->bitmap.buffer[j * slot->bitmap.pitch + i]);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return glyphs;
}

int NextPowerOfTwo(int value)
{
    int power = 1;
    while (power < value)
        power <<= 1;
    return power;
}

// One vertex as GL feedback reports it: window position and texture coordinates.
struct FeedbackVertex {
    float x, y, s, t;
};

// Runs `draw` in feedback mode and returns the vertices of every polygon it produced; with
// `polygons`, also how many of those polygons cover some area (a zero-size quad may or may not
// come back as a flat one).
std::vector<FeedbackVertex> Feedback(const std::function<void()>& draw, int* polygons = nullptr)
{
    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<FeedbackVertex> vertices;
    if (polygons)
        *polygons = 0;
    const int perVertex = 3 + 4 + 4;   // x, y, z; RGBA; s, t, r, q
    for (GLint i = 0; i < used;) {
        const GLenum token = static_cast<GLenum>(buffer[i++]);
        if (token == GL_POLYGON_TOKEN) {
            const int count = static_cast<int>(buffer[i++]);
            const size_t first = vertices.size();
            for (int v = 0; v < count; ++v, i += perVertex)
                vertices.push_back({buffer[i], buffer[i + 1], buffer[i + 7], buffer[i + 8]});
            float area = 0;
            for (size_t v = first; v < vertices.size(); ++v) {
                const FeedbackVertex& a = vertices[v];
                const FeedbackVertex& b = vertices[v + 1 < vertices.size() ? v + 1 : first];
                area += a.x * b.y - b.x * a.y;
            }
            if (polygons && std::fabs(area) > 1e-3f)
                ++*polygons;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 1;
        } else {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return vertices;
}

// The GL state a print may touch, to show what it leaves behind.
struct GlState {
    GLint matrixMode = 0, projectionDepth = 0, modelviewDepth = 0, listBase = 0, texture = 0;
    GLint blendSrc = 0, blendDst = 0;
    GLboolean lighting = 0, texturing = 0, blending = 0, depthTest = 0;
    GLfloat projection[16] = {}, modelview[16] = {}, color[4] = {};

    static GlState Read()
    {
        GlState s;
        glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
        glGetIntegerv(GL_LIST_BASE, &s.listBase);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture);
        glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
        glGetIntegerv(GL_BLEND_DST, &s.blendDst);
        s.lighting = glIsEnabled(GL_LIGHTING);
        s.texturing = glIsEnabled(GL_TEXTURE_2D);
        s.blending = glIsEnabled(GL_BLEND);
        s.depthTest = glIsEnabled(GL_DEPTH_TEST);
        glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
        glGetFloatv(GL_CURRENT_COLOR, s.color);
        return s;
    }
    bool operator==(const GlState& o) const
    {
        return matrixMode == o.matrixMode && projectionDepth == o.projectionDepth &&
               modelviewDepth == o.modelviewDepth && listBase == o.listBase && texture == o.texture &&
               blendSrc == o.blendSrc && blendDst == o.blendDst && lighting == o.lighting &&
               texturing == o.texturing && blending == o.blending && depthTest == o.depthTest &&
               std::memcmp(projection, o.projection, sizeof projection) == 0 &&
               std::memcmp(modelview, o.modelview, sizeof modelview) == 0 &&
               std::memcmp(color, o.color, sizeof color) == 0;
    }
};

// One font of size 12 for the whole suite, built in a 1024 x 768 context, and the log it wrote to.
class FontTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(std::filesystem::exists(kFontPath))
            << kFontPath << " is missing: install ttf-bitstream-vera (tools/install-deps)";
        ASSERT_TRUE(EnsureGlContext()) << SDL_GetError();
        logDir = new TempDir;
        LogInit(logDir->File("log.txt").c_str(), "T", "1");
        font = new CFont;
        built = font->Init(kFontPath, 12);
        reference = ReferenceGlyphs(12);
    }
    static void TearDownTestSuite()
    {
        delete font;
        LogClose();
        delete logDir;
    }
    void SetUp() override
    {
        ASSERT_TRUE(built);
        ASSERT_EQ(reference.size(), 128u);
        glViewport(0, 0, 1024, 768);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_ALPHA_TEST);
    }
    static std::string LogText() { return ReadFile(logDir->File("log.txt")); }

    // The polygons of printing `text` (as "%s") at (x, y).
    static std::vector<FeedbackVertex> PrintFeedback(const CFont& f, float x, float y, const std::string& text)
    {
        return Feedback([&] { PrintText(f, x, y, "%s", text.c_str()); });
    }

    static TempDir* logDir;
    static CFont* font;
    static bool built;
    static std::vector<GlyphMetrics> reference;
};
TempDir* FontTest::logDir = nullptr;
CFont* FontTest::font = nullptr;
bool FontTest::built = false;
std::vector<GlyphMetrics> FontTest::reference;

TEST_F(FontTest, GlyphTexturesAreTheNextPowersOfTwoHoldingTheCoverageTopRowFirst)
{
    EXPECT_EQ(font->height, 12);
    ASSERT_NE(font->glyphTextures, nullptr);
    for (unsigned code = 0; code < 128; ++code) {
        SCOPED_TRACE(code);
        const GlyphMetrics& g = reference[code];
        const GLuint texture = font->glyphTextures[code];
        ASSERT_TRUE(glIsTexture(texture));
        EXPECT_TRUE(glIsList(font->listBase + code));
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint w = 0, h = 0, minFilter = 0, magFilter = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        ASSERT_EQ(w, NextPowerOfTwo(g.width));
        ASSERT_EQ(h, NextPowerOfTwo(g.rows));
        EXPECT_EQ(minFilter, GL_LINEAR);
        EXPECT_EQ(magFilter, GL_LINEAR);

        std::vector<unsigned char> texels(static_cast<size_t>(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        int wrong = 0;
        for (int j = 0; j < h; ++j) {
            for (int i = 0; i < w; ++i) {
                const unsigned char expected = i < g.width && j < g.rows ? g.coverage[j * g.width + i] : 0;
                const unsigned char* texel = &texels[(j * w + i) * 4];
                wrong += texel[0] != expected || texel[3] != expected;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    // The space has an empty bitmap: a 1 x 1 texture of coverage 0.
    EXPECT_EQ(reference[' '].width, 0);
}

TEST_F(FontTest, EachGlyphListDrawsItsQuadAtItsBearingsAndMovesThePen)
{
    glMatrixMode(GL_PROJECTION);
    BeginScreenProjection();
    glMatrixMode(GL_MODELVIEW);
    int checked = 0;
    for (unsigned code = 1; code < 128; ++code) {
        SCOPED_TRACE(code);
        const GlyphMetrics& g = reference[code];
        glLoadIdentity();
        glTranslatef(100, 200, 0);
        const std::vector<FeedbackVertex> vertices = Feedback([&] { glCallList(font->listBase + code); });

        // The pen moved by the left bearing plus the whole-pixel advance.
        GLfloat m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        EXPECT_EQ(m[12], 100.0f + g.left + g.advance);
        EXPECT_EQ(m[13], 200.0f);
        if (g.width == 0 || g.rows == 0)
            continue;   // a zero-size quad has no corners to check

        const float x0 = 100.0f + g.left, x1 = x0 + g.width;
        const float y1 = 200.0f + g.top, y0 = y1 - g.rows;
        const float s = static_cast<float>(g.width) / NextPowerOfTwo(g.width);
        const float t = static_cast<float>(g.rows) / NextPowerOfTwo(g.rows);
        ASSERT_FALSE(vertices.empty());
        for (const FeedbackVertex& v : vertices) {
            // Each corner carries its texture coordinates: the glyph's top row is t = 0.
            const bool left = std::fabs(v.x - x0) < 1e-3f, right = std::fabs(v.x - x1) < 1e-3f;
            const bool bottom = std::fabs(v.y - y0) < 1e-3f, top = std::fabs(v.y - y1) < 1e-3f;
            ASSERT_TRUE((left || right) && (top || bottom)) << v.x << "," << v.y;
            EXPECT_FLOAT_EQ(v.s, left ? 0.0f : s);
            EXPECT_FLOAT_EQ(v.t, top ? 0.0f : t);
        }
        ++checked;
    }
    EXPECT_GT(checked, 90);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}

TEST_F(FontTest, ScreenProjectionMapsTheViewportAndPushesOneMatrix)
{
    // Left is the viewport's x, right its width (not x + width), bottom its y, top its height.
    glViewport(10, 20, 300, 200);
    glMatrixMode(GL_MODELVIEW);
    GLint depthBefore = 0, depthAfter = 0, mode = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depthBefore);
    BeginScreenProjection();
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depthAfter);
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    glPopMatrix();
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_EQ(depthAfter, depthBefore + 1);
    // Where pixel positions land: the viewport's corners on the edges of the view, its middle in the
    // middle, at depth 0 and without perspective.
    const struct {
        float x, y, ndcX, ndcY;
    } points[] = {{10, 20, -1, -1}, {300, 200, 1, 1}, {155, 110, 0, 0}, {300, 20, 1, -1}, {82.5f, 155, -0.5f, 0.5f}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        const float clip[4] = {m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13],
                               m[2] * p.x + m[6] * p.y + m[14], m[3] * p.x + m[7] * p.y + m[15]};
        EXPECT_NEAR(clip[0], p.ndcX, 1e-5);
        EXPECT_NEAR(clip[1], p.ndcY, 1e-5);
        EXPECT_NEAR(clip[2], 0, 1e-6);
        EXPECT_FLOAT_EQ(clip[3], 1);
    }
}

TEST_F(FontTest, PrintDrawsOneGlyphPerCharacterOfTheFormattedLine)
{
    // Polygons with area, per glyph; a viewport wide enough, and a baseline high enough, that no
    // glyph is clipped (a clipped quad comes back in more pieces).
    glViewport(0, 0, 8192, 768);
    auto drawn = [](const std::string& text) {
        int polygons = 0;
        Feedback([&] { PrintText(*font, 0, 100, "%s", text.c_str()); }, &polygons);
        return polygons;
    };
    const int perGlyph = drawn("A");
    ASSERT_GT(perGlyph, 0);

    struct Case {
        const char* name;
        std::string text;
        int glyphs;
    };
    const std::vector<Case> cases = {
        {"two digits", "42", 2},
        {"255 characters", std::string(255, 'W'), 255},
        {"longer than 255 is cut to its first 255", std::string(300, 'W'), 255},
        {"a line feed is drawn as a glyph, not a break", "A\nA", 2 + (reference['\n'].width * reference['\n'].rows > 0)},
        {"bytes 128 to 255 are skipped", "A\x80\xe9\xff" "A", 2},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(drawn(item.text), item.glyphs * perGlyph);
    }
    glViewport(0, 0, 1024, 768);

    // The format is applied: "%d" of 42 draws what "42" draws, from the pen position given.
    const auto formatted = Feedback([&] { PrintText(*font, 30, 40, "%d", 42); });
    const auto plain = PrintFeedback(*font, 30, 40, "42");
    ASSERT_EQ(formatted.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_TRUE(formatted[i].x == plain[i].x && formatted[i].y == plain[i].y);
    // The first glyph sits at its bearings from (30, 40).
    float minX = 1e9f, maxY = -1e9f;
    const size_t firstGlyph = PrintFeedback(*font, 30, 40, "4").size();
    ASSERT_GT(firstGlyph, 0u);
    for (size_t i = 0; i < firstGlyph; ++i) {
        minX = std::min(minX, plain[i].x);
        maxY = std::max(maxY, plain[i].y);
    }
    EXPECT_EQ(minX, 30.0f + reference['4'].left);
    EXPECT_EQ(maxY, 40.0f + reference['4'].top);

    // A skipped byte moves nothing: the text after it lands where it would without it.
    const auto skipped = PrintFeedback(*font, 5, 5, "A\xe9" "B");
    const auto direct = PrintFeedback(*font, 5, 5, "AB");
    ASSERT_EQ(skipped.size(), direct.size());
    for (size_t i = 0; i < direct.size(); ++i)
        EXPECT_EQ(skipped[i].x, direct[i].x);
}

TEST_F(FontTest, PrintRestoresStateAndLeavesTheProjectionSelected)
{
    glEnable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glListBase(7);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3, 4, 0);
    glMatrixMode(GL_PROJECTION);
    gluPerspective(60, 4.0 / 3.0, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    GlState before = GlState::Read();

    PrintText(*font, 10, 10, "state %s", "check");
    GlState after = GlState::Read();
    EXPECT_EQ(after.matrixMode, GL_PROJECTION);
    after.matrixMode = before.matrixMode;
    // The last glyph's texture stays bound and the blend function is set; nothing else changes.
    after.texture = before.texture;
    EXPECT_EQ(after.blendSrc, GL_SRC_ALPHA);
    EXPECT_EQ(after.blendDst, GL_ONE_MINUS_SRC_ALPHA);
    after.blendSrc = before.blendSrc;
    after.blendDst = before.blendDst;
    EXPECT_TRUE(after == before);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDisable(GL_LIGHTING);
}

TEST_F(FontTest, NullFormatAndFailedFontsDrawNothingAndTouchNoState)
{
    // Lists that belong to someone else (a mesh, another font) where a failed font's would start.
    const GLuint foreign = glGenLists(128);
    for (GLuint i = 0; i < 128; ++i) {
        glNewList(foreign + i, GL_COMPILE);
        glBegin(GL_QUADS);
        glVertex2f(0, 0);
        glVertex2f(50, 0);
        glVertex2f(50, 50);
        glVertex2f(0, 50);
        glEnd();
        glEndList();
    }
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("notafont.ttf"), "this is not a TrueType file"));
    struct Case {
        const char* path;
        const char* message;
    };
    const char* const faceMessage =
        "Cannot init CFont: FT_New_Face failed (there is probably a problem with your font file)\n";
    CFont missing, broken;
    size_t logBefore = LogText().size();
    EXPECT_FALSE(missing.Init(dir.File("none.ttf").c_str(), 12));
    EXPECT_EQ(LogText().substr(logBefore), faceMessage);
    logBefore = LogText().size();
    EXPECT_FALSE(broken.Init(dir.File("notafont.ttf").c_str(), 12));
    EXPECT_EQ(LogText().substr(logBefore), faceMessage);
    EXPECT_EQ(missing.listBase, 0u);
    EXPECT_EQ(broken.glyphTextures, nullptr);
    EXPECT_EQ(missing.height, 12);

    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    const GlState before = GlState::Read();
    const char* noFormat = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"   // the null format is the case under test
    EXPECT_TRUE(Feedback([&] { PrintText(*font, 1, 2, noFormat); }).empty());
#pragma GCC diagnostic pop
    EXPECT_TRUE(Feedback([&] { PrintText(missing, 1, 2, "%s", "ABC"); }).empty());
    EXPECT_TRUE(Feedback([&] { PrintText(broken, 1, 2, "%d", 12); }).empty());
    EXPECT_TRUE(GlState::Read() == before);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteLists(foreign, 128);
}

TEST_F(FontTest, ReleaseDeletesTheGlyphsAndZeroesTheFont)
{
    CFont fresh;
    EXPECT_EQ(fresh.height, 0);
    EXPECT_EQ(fresh.glyphTextures, nullptr);
    EXPECT_EQ(fresh.listBase, 0u);
    EXPECT_EQ(fresh.red, 1.0f);
    EXPECT_EQ(fresh.green, 1.0f);
    EXPECT_EQ(fresh.blue, 1.0f);
    fresh.Release();   // nothing built: nothing to delete
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    CFont other;
    ASSERT_TRUE(other.Init(kFontPath, 10));
    other.SetColor(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(other.green, 1.0f);
    const GLuint base = other.listBase;
    const GLuint firstTexture = other.glyphTextures[0], lastTexture = other.glyphTextures[127];
    EXPECT_NE(base, font->listBase);
    other.Release();
    EXPECT_EQ(other.height, 0);
    EXPECT_EQ(other.glyphTextures, nullptr);
    EXPECT_EQ(other.listBase, 0u);
    EXPECT_EQ(other.red, 0.0f);
    EXPECT_EQ(other.green, 0.0f);
    EXPECT_EQ(other.blue, 0.0f);
    EXPECT_FALSE(glIsList(base));
    EXPECT_FALSE(glIsList(base + 127));
    EXPECT_FALSE(glIsTexture(firstTexture));
    EXPECT_FALSE(glIsTexture(lastTexture));
    EXPECT_TRUE(Feedback([&] { PrintText(other, 0, 0, "released"); }).empty());
    // The suite's font is untouched.
    EXPECT_TRUE(glIsList(font->listBase + 'A'));
}

// Counts dark pixels (all channels below 64) in a window rectangle read back from the frame.
int DarkPixels(const std::vector<unsigned char>& rgb, int width, int x0, int y0, int x1, int y1)
{
    int dark = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = &rgb[(y * width + x) * 3];
            dark += p[0] < 64 && p[1] < 64 && p[2] < 64;
        }
    return dark;
}

TEST_F(FontTest, BlackCounterDigitsAppearAtTheLowerLeft)
{
    // The frame counter as the loop draws it: black size 12 at (0, 0) over the grey clear.
    CFont counter;
    ASSERT_TRUE(counter.Init(kFontPath, 12));
    counter.SetColor(0, 0, 0);
    std::vector<std::vector<unsigned char>> frames;
    for (int fps : {62, 17}) {
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        PrintText(counter, 0, 0, "%d", fps);
        std::vector<unsigned char> rgb(1024 * 768 * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 1024, 768, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        // Two digits of a 12-point mono font fill about 2 x 10 pixels by 12 rows from the corner
        // (descending below the baseline is clipped); nothing lands elsewhere.
        const int advance = reference['0'].advance;
        EXPECT_GT(DarkPixels(rgb, 1024, 0, 0, advance, 16), 10) << fps;
        EXPECT_GT(DarkPixels(rgb, 1024, advance, 0, 2 * advance, 16), 10) << fps;
        EXPECT_EQ(DarkPixels(rgb, 1024, 2 * advance + 2, 0, 1024, 768), 0) << fps;
        EXPECT_EQ(DarkPixels(rgb, 1024, 0, 20, 1024, 768), 0) << fps;
        frames.push_back(std::move(rgb));
    }
    EXPECT_NE(frames[0], frames[1]);   // different numbers, different pixels
}

// --- Bitmap fonts and pixel modes ---------------------------------------------------------------

// A FreeType bitmap over `stored` (no buffer when it is empty).
FT_Bitmap Bitmap(unsigned char mode, unsigned width, unsigned rows, int pitch, unsigned short grays,
                 std::vector<unsigned char>& stored)
{
    FT_Bitmap bitmap{};
    bitmap.pixel_mode = mode;
    bitmap.width = width;
    bitmap.rows = rows;
    bitmap.pitch = pitch;
    bitmap.num_grays = grays;
    bitmap.buffer = stored.empty() ? nullptr : stored.data();
    return bitmap;
}

// One FreeType bitmap as a face could hand it back, and what the font reads from it.
struct CoverageCase {
    const char* name;
    unsigned char mode;
    unsigned width, rows;
    int pitch;
    std::vector<unsigned char> stored;   // the buffer, first byte first (the bottom row's when pitch < 0)
    unsigned short grays;
    int wantWidth, wantRows;
    std::vector<unsigned char> want;     // coverage, top row first
};

TEST(GlyphCoverage, EveryPixelModeIsReadRowByRowAtItsPitch)
{
    const std::vector<unsigned char> monoWant = {255, 0, 255, 0, 0, 0, 0, 0, 0, 255,
                                                 0, 0, 0, 0, 0, 0, 0, 255, 255, 255};
    const std::vector<CoverageCase> cases = {
        {"mono across a byte, rows padded to 3 bytes", FT_PIXEL_MODE_MONO, 10, 2, 3,
         {0xA0, 0x40, 0xEE, 0x01, 0xC0, 0xEE}, 0, 10, 2, monoWant},
        {"mono stored bottom-up", FT_PIXEL_MODE_MONO, 10, 2, -3, {0x01, 0xC0, 0xEE, 0xA0, 0x40, 0xEE}, 0, 10, 2, monoWant},
        {"gray of 256 levels, rows padded", FT_PIXEL_MODE_GRAY, 3, 2, 4, {1, 128, 255, 9, 0, 7, 254, 9}, 256, 3, 2,
         {1, 128, 255, 0, 7, 254}},
        {"gray stored bottom-up", FT_PIXEL_MODE_GRAY, 3, 2, -4, {0, 7, 254, 9, 1, 128, 255, 9}, 256, 3, 2,
         {1, 128, 255, 0, 7, 254}},
        {"gray of 16 levels", FT_PIXEL_MODE_GRAY, 4, 1, 4, {0, 1, 8, 15}, 16, 4, 1, {0, 17, 136, 255}},
        {"gray of 5 levels, a value above them full", FT_PIXEL_MODE_GRAY, 5, 1, 5, {1, 2, 3, 4, 9}, 5, 5, 1,
         {64, 128, 191, 255, 255}},
        {"2-bit gray across a byte", FT_PIXEL_MODE_GRAY2, 5, 1, 2, {0x1B, 0xC0}, 0, 5, 1, {0, 85, 170, 255, 255}},
        {"4-bit gray", FT_PIXEL_MODE_GRAY4, 3, 1, 2, {0x0F, 0x80}, 0, 3, 1, {0, 255, 136}},
        {"LCD subpixels averaged", FT_PIXEL_MODE_LCD, 6, 1, 8, {30, 60, 90, 255, 255, 254, 7, 7}, 256, 2, 1, {60, 255}},
        {"vertical LCD subpixels averaged", FT_PIXEL_MODE_LCD_V, 2, 3, 2, {30, 255, 60, 255, 90, 254}, 256, 2, 1,
         {60, 255}},
        {"BGRA gives its alpha", FT_PIXEL_MODE_BGRA, 2, 1, 8, {10, 20, 30, 40, 255, 255, 255, 255}, 0, 2, 1, {40, 255}},
        {"an empty glyph has no buffer", FT_PIXEL_MODE_MONO, 0, 0, 0, {}, 0, 0, 0, {}},
    };
    for (const CoverageCase& item : cases) {
        SCOPED_TRACE(item.name);
        // Exactly the bytes the bitmap holds, so a read past them is a sanitizer's report.
        std::vector<unsigned char> stored = item.stored;
        const FT_Bitmap bitmap = Bitmap(item.mode, item.width, item.rows, item.pitch, item.grays, stored);
        GlyphImage image;
        image.coverage = {1, 2, 3};   // left from an earlier glyph
        std::string reason;
        ASSERT_TRUE(ReadCoverage(bitmap, image, reason)) << reason;
        EXPECT_EQ(image.width, item.wantWidth);
        EXPECT_EQ(image.rows, item.wantRows);
        EXPECT_EQ(image.coverage, item.want);
    }
}

TEST(GlyphCoverage, ModesWithoutCoverageAndMalformedBitmapsAreRefusedSayingWhy)
{
    struct Case {
        const char* name;
        unsigned char mode;
        unsigned width, rows;
        int pitch;
        size_t bytes;
        unsigned short grays;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"no pixel mode", FT_PIXEL_MODE_NONE, 1, 1, 1, 1, 0,
         "is in pixel mode 0 (none), which holds no coverage the font can draw"},
        {"a mode FreeType has not", 99, 1, 1, 1, 1, 0,
         "is in an unknown pixel mode 99, which holds no coverage the font can draw"},
        {"LCD subpixels of a part of a pixel", FT_PIXEL_MODE_LCD, 5, 1, 5, 5, 256,
         "is in LCD pixels but 5 x 1 of them, not whole pixels"},
        {"vertical LCD of a part of a pixel", FT_PIXEL_MODE_LCD_V, 1, 4, 1, 4, 256,
         "is in vertical LCD pixels but 1 x 4 of them, not whole pixels"},
        {"gray without levels", FT_PIXEL_MODE_GRAY, 1, 1, 1, 1, 0, "is in gray pixels of 0 levels, not 2 to 256"},
        {"wider than a glyph may be", FT_PIXEL_MODE_GRAY, 257, 1, 257, 257, 256,
         "is 257 x 1 pixels, more than 256 in a side"},
        {"taller than a glyph may be", FT_PIXEL_MODE_MONO, 1, 300, 1, 300, 0, "is 1 x 300 pixels, more than 256 in a side"},
        {"rows overlapping", FT_PIXEL_MODE_MONO, 10, 2, 1, 2, 0, "has a pitch of 1, less than the 2 bytes a row needs"},
        {"pixels without a buffer", FT_PIXEL_MODE_GRAY, 2, 2, 2, 0, 256, "has no pixels for its 2 x 2"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        std::vector<unsigned char> stored(item.bytes, 0xff);
        const FT_Bitmap bitmap = Bitmap(item.mode, item.width, item.rows, item.pitch, item.grays, stored);
        GlyphImage image;
        std::string reason;
        EXPECT_FALSE(ReadCoverage(bitmap, image, reason));
        EXPECT_EQ(reason, item.reason);
    }
}

TEST(GlyphCoverage, ABitmapFaceTakesTheFixedSizeNearestTheSizeAsked)
{
    // As a face may list them: not in order, one known only by its height.
    const int ppem[] = {16, 10, 24, 13, 0};
    FT_Bitmap_Size sizes[5] = {};
    for (int i = 0; i < 5; ++i) {
        sizes[i].y_ppem = ppem[i] * 64;
        sizes[i].height = static_cast<FT_Short>(ppem[i]);
    }
    sizes[4].height = 40;
    struct Case {
        long asked;   // 26.6 pixels
        int index;
    };
    const std::vector<Case> cases = {
        {10 * 64 * 96 / 72, 3},  // size 10 at 96 dpi, 13.3 pixels: the 13
        {16 * 64, 0},            // exactly the 16
        {20 * 64, 0},            // halfway between 16 and 24: the smaller
        {21 * 64, 2},
        {35 * 64, 4},            // nearer the one 40 high than the 24
        {64, 1},
    };
    for (const Case& item : cases)
        EXPECT_EQ(NearestFixedSize(sizes, 5, item.asked), item.index) << item.asked;
    EXPECT_EQ(NearestFixedSize(sizes, 0, 16 * 64), -1);
}

// The glyph of `code` in `font`, or its first glyph, the one FreeType gives codes it lacks.
const BdfGlyph& GlyphOf(const BdfFont& font, char code)
{
    for (const BdfGlyph& glyph : font.glyphs)
        if (glyph.code == static_cast<unsigned char>(code))
            return glyph;
    return font.glyphs[0];
}

// The red channel of the whole 1024 x 768 frame after printing `text` in white at (x, y) on black.
std::vector<unsigned char> PrintedRed(const CFont& font, int x, int y, const char* text)
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    PrintText(font, static_cast<float>(x), static_cast<float>(y), "%s", text);
    std::vector<unsigned char> rgb(1024 * 768 * 3), red(1024 * 768);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1024, 768, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    for (size_t i = 0; i < red.size(); ++i)
        red[i] = rgb[i * 3];
    return red;
}

// The LUMINANCE_ALPHA-equivalent texels (luminance and alpha must agree) of `code`'s texture.
std::vector<unsigned char> GlyphTexels(const CFont& font, unsigned code, int& width, int& height)
{
    glBindTexture(GL_TEXTURE_2D, font.glyphTextures[code]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4), coverage;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (size_t i = 0; i < rgba.size(); i += 4)
        coverage.push_back(rgba[i] == rgba[i + 3] ? rgba[i] : 1);   // 1: a texel whose two disagree
    return coverage;
}

TEST_F(FontTest, AOneBitBdfFontDrawsExactlyItsGlyphsPixels)
{
    TempDir dir;
    const BdfFont bdf = SmallBdfFont(16);
    const std::string path = dir.File("small.bdf");
    ASSERT_TRUE(WriteFile(path, bdf.Text()));
    const size_t logBefore = LogText().size();
    CFont small;
    ASSERT_TRUE(small.Init(path.c_str(), 12));   // 12 points at 96 dpi: its own 16 pixels
    EXPECT_EQ(LogText().substr(logBefore), "");
    small.SetColor(1, 1, 1);

    // 'A' on the baseline, 'g' below it, a code the font lacks (its first glyph, the space).
    const char* const text = "AgBA";
    const int x = 100, y = 100;
    const std::vector<unsigned char> red = PrintedRed(small, x, y, text);
    std::vector<unsigned char> want(red.size(), 0);
    int pen = x, lit = 0;
    for (const char* c = text; *c; ++c) {
        const BdfGlyph& glyph = GlyphOf(bdf, *c);
        for (size_t row = 0; row < glyph.rows.size(); ++row) {
            const int windowY = y + glyph.bottom + static_cast<int>(glyph.rows.size() - 1 - row);
            for (size_t column = 0; column < glyph.rows[row].size(); ++column)
                if (glyph.rows[row][column] == '#') {
                    want[windowY * 1024 + pen + glyph.left + static_cast<int>(column)] = 255;
                    ++lit;
                }
        }
        pen += glyph.left + glyph.advance;   // the pen takes the bearing with it, as for every font
    }
    ASSERT_EQ(lit, 2 * 16 + 14);
    int wrong = 0;
    for (size_t i = 0; i < red.size(); ++i)
        wrong += red[i] != want[i];
    EXPECT_EQ(wrong, 0);
}

TEST_F(FontTest, BdfGrayLevelsOfEveryBitDepthBecomeTheGlyphsCoverage)
{
    struct Case {
        int bits;
        FT_Pixel_Mode mode;                 // what FreeType hands back for it
        std::vector<unsigned char> want;    // the 4 x 2 glyph's coverage, top row first
    };
    const std::vector<Case> cases = {
        {1, FT_PIXEL_MODE_MONO, {0, 0, 255, 0, 0, 0, 0, 255}},
        {2, FT_PIXEL_MODE_GRAY2, {85, 170, 255, 0, 0, 0, 0, 255}},
        {4, FT_PIXEL_MODE_GRAY4, {85, 170, 255, 0, 0, 0, 0, 255}},
        {8, FT_PIXEL_MODE_GRAY, {85, 170, 255, 0, 0, 0, 0, 255}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.bits);
        TempDir dir;
        BdfFont bdf;
        bdf.bitsPerPixel = item.bits;
        bdf.glyphs = {{' ', 8, 0, 0, {}}, {'A', 8, 0, 0, {"5a#.", "...#"}}};
        const std::string path = dir.File("gray.bdf");
        ASSERT_TRUE(WriteFile(path, bdf.Text()));

        FT_Library library;
        FT_Face face;
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        ASSERT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
        ASSERT_EQ(FT_Load_Char(face, 'A', FT_LOAD_DEFAULT), 0);
        EXPECT_EQ(face->glyph->bitmap.pixel_mode, item.mode);
        FT_Done_Face(face);
        FT_Done_FreeType(library);

        CFont gray;
        ASSERT_TRUE(gray.Init(path.c_str(), 12));
        int w = 0, h = 0;
        const std::vector<unsigned char> texels = GlyphTexels(gray, 'A', w, h);
        ASSERT_EQ(w, 4);
        ASSERT_EQ(h, 2);
        EXPECT_EQ(texels, item.want);

        // Drawn in white over black, coverage c blends to c * c / 255 (its colour times its alpha).
        gray.SetColor(1, 1, 1);
        const std::vector<unsigned char> red = PrintedRed(gray, 200, 300, "A");
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 4; ++i) {
                const int c = item.want[j * 4 + i];
                EXPECT_NEAR(red[(301 - j) * 1024 + 200 + i], c * c / 255, 2) << i << "," << j;
            }
    }
}

TEST_F(FontTest, ABitmapFontAtASizeItLacksDrawsAtItsOwnAndTheLogSaysSo)
{
    struct Case {
        int pixels, size;
        const char* note;   // after "CFont: font <path> "; empty: nothing logged
    };
    const std::vector<Case> cases = {
        {16, 12, ""},
        {16, 10, "has no outlines, only bitmaps of fixed sizes: size 10 (13 pixels) is drawn at the nearest, 16 pixels"},
        // FreeType's own size request fails for it: 16 pixels asked, 10 held.
        {10, 12, "has no outlines, only bitmaps of fixed sizes: size 12 (16 pixels) is drawn at the nearest, 10 pixels"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::to_string(item.pixels) + " pixels at size " + std::to_string(item.size));
        TempDir dir;
        const std::string path = dir.File("fixed.bdf");
        ASSERT_TRUE(WriteFile(path, SmallBdfFont(item.pixels).Text()));
        const size_t logBefore = LogText().size();
        CFont fixed;
        ASSERT_TRUE(fixed.Init(path.c_str(), item.size));
        EXPECT_EQ(LogText().substr(logBefore), *item.note ? "CFont: font " + path + " " + item.note + "\n" : "");
        // 'A' as the font holds it, whatever the size asked: its 5 x 7 pixels, its 8-pixel advance.
        int w = 0, h = 0;
        const std::vector<unsigned char> texels = GlyphTexels(fixed, 'A', w, h);
        ASSERT_EQ(w, 8);
        ASSERT_EQ(h, 8);
        EXPECT_EQ(texels[2], 255);     // the apex, top row
        EXPECT_EQ(texels[6 * 8], 255); // the left foot, bottom row
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glCallList(fixed.listBase + 'A');
        GLfloat m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        EXPECT_EQ(m[12], 1.0f + 8.0f);
        glLoadIdentity();
    }
}

TEST_F(FontTest, AFontThatCannotBeDrawnIsRefusedNamingItsFileAndTheReason)
{
    BdfFont wide = SmallBdfFont();
    wide.glyphs[1].rows = {std::string(300, '#')};
    struct Case {
        const char* name;
        BdfFont font;
        int size;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a glyph wider than a glyph may be", wide, 12,
         "the glyph of character code 65 is 300 x 1 pixels, more than 256 in a side"},
        {"no size", SmallBdfFont(), 0, "size 0 is not 1 to 192 points"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        TempDir dir;
        const std::string path = dir.File("refused.bdf");
        ASSERT_TRUE(WriteFile(path, item.font.Text()));
        const size_t logBefore = LogText().size();
        CFont refused;
        EXPECT_FALSE(refused.Init(path.c_str(), item.size));
        EXPECT_EQ(LogText().substr(logBefore),
                  "CFont: cannot load font " + path + ". Reason: " + item.reason + "\n");
        EXPECT_EQ(refused.listBase, 0u);
        EXPECT_EQ(refused.glyphTextures, nullptr);
        EXPECT_TRUE(Feedback([&] { PrintText(refused, 1, 2, "%s", "AAA"); }).empty());
    }
}

} // namespace
