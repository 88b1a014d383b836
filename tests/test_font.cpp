// CFont in a real GL context: glyph textures, the glyph quads and pen moves, what a print draws
// (through GL feedback and read-back pixels), the state it leaves, and Release.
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
#include "tests/support/GlContext.h"
#include "tests/support/TempDir.h"

namespace {

const char* const kFontPath = "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraMono.ttf";

// xvfb-run's server resets when its last client leaves and refuses connections meanwhile; a test
// process that starts at that moment tries again.
bool GlContextWithRetry()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (EnsureGlContext())
            return true;
        SDL_Delay(100);
    }
    return false;
}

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
        ASSERT_TRUE(std::filesystem::exists(kFontPath)) << "install fonts-dejavu? no: ttf-bitstream-vera";
        ASSERT_TRUE(GlContextWithRetry()) << SDL_GetError();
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
    GLfloat actual[16], expected[16];
    glGetFloatv(GL_PROJECTION_MATRIX, actual);
    glPopMatrix();
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(10, 300, 20, 200);
    glGetFloatv(GL_PROJECTION_MATRIX, expected);
    glPopMatrix();
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_EQ(depthAfter, depthBefore + 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << i;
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
    EXPECT_TRUE(Feedback([&] { PrintText(*font, 1, 2, noFormat); }).empty());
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

} // namespace
