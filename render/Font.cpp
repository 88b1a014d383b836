// CFont's glyph rendering with FreeType, PrintText and the screen projection.
#include "render/Font.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include <GL/glu.h>
#include <GL/glx.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include "app/Log.h"

namespace {

const int kGlyphCount = 128;

GLsizei NextPowerOfTwo(unsigned value)
{
    GLsizei power = 1;
    while (static_cast<unsigned>(power) < value)
        power <<= 1;
    return power;
}

// Renders `code` into its texture and compiles its list. False after its own log message.
bool MakeGlyph(FT_Face face, unsigned code, GLuint listBase, const GLuint* textures)
{
    FT_Glyph glyph = nullptr;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_DEFAULT) != 0 ||
        FT_Get_Glyph(face->glyph, &glyph) != 0) {
        Log("CFont: FT_Load_Glyph failed");
        return false;
    }
    // The bitmap glyph replaces the outline one; a glyph that cannot be rendered is a failed load.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(glyph);
        Log("CFont: FT_Load_Glyph failed");
        return false;
    }
    const FT_BitmapGlyph bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
    const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
    const unsigned width = bitmap.width, rows = bitmap.rows;
    const GLsizei textureWidth = NextPowerOfTwo(width), textureHeight = NextPowerOfTwo(rows);

    // Luminance and alpha both carry the coverage; texture row 0 is the glyph's top row.
    std::vector<GLubyte> texels(static_cast<size_t>(textureWidth) * textureHeight * 2, 0);
    for (unsigned j = 0; j < rows; ++j) {
        for (unsigned i = 0; i < width; ++i) {
            const GLubyte coverage = bitmap.buffer[j * width + i];
            texels[2 * (i + j * textureWidth)] = coverage;
            texels[2 * (i + j * textureWidth) + 1] = coverage;
        }
    }
    glBindTexture(GL_TEXTURE_2D, textures[code]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // A one-texel-wide glyph has 2-byte rows; GL's default 4-byte alignment would read past them.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE,
                 texels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    const float s = static_cast<float>(width) / static_cast<float>(textureWidth);
    const float t = static_cast<float>(rows) / static_cast<float>(textureHeight);
    const float w = static_cast<float>(width), h = static_cast<float>(rows);
    glNewList(listBase + code, GL_COMPILE);
    glBindTexture(GL_TEXTURE_2D, textures[code]);
    glTranslatef(static_cast<float>(bitmapGlyph->left), 0.0f, 0.0f);   // stays: the pen moves by it too
    glPushMatrix();
    glTranslatef(0.0f, static_cast<float>(bitmapGlyph->top) - h, 0.0f); // bottom row below the baseline
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, h);
    glTexCoord2f(0.0f, t);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(s, t);
    glVertex2f(w, 0.0f);
    glTexCoord2f(s, 0.0f);
    glVertex2f(w, h);
    glEnd();
    glPopMatrix();
    glTranslatef(static_cast<float>(face->glyph->advance.x >> 6), 0.0f, 0.0f);
    glEndList();

    FT_Done_Glyph(glyph);
    return true;
}

} // namespace

CFont::~CFont()
{
    Release();
}

bool CFont::Init(const char* path, int size)
{
    glyphTextures.reset(new GLuint[kGlyphCount]());
    height = size;

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        Log("Cannot init CFont: FT_Init_FreeType failed\n");
        DropGlyphs();
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, path, 0, &face) != 0) {
        Log("Cannot init CFont: FT_New_Face failed (there is probably a problem with your font file)\n");
        FT_Done_FreeType(library);
        DropGlyphs();
        return false;
    }
    FT_Set_Char_Size(face, size * 64, size * 64, 96, 96);

    // List 0 is never a list: compiling 0..127 would overwrite lists that belong to someone else.
    listBase = glGenLists(kGlyphCount);
    if (listBase == 0) {
        Log("CFont: glGenLists failed\n");
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        DropGlyphs();
        return false;
    }
    glGenTextures(kGlyphCount, glyphTextures.get());

    bool built = true;
    for (unsigned code = 0; code < kGlyphCount && built; ++code) {
        if (!MakeGlyph(face, code, listBase, glyphTextures.get())) {
            Log("CFont: cannot make char '%c'", static_cast<char>(code));
            built = false;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!built)
        DropGlyphs();   // a half-built font must not print with its empty lists
    return built;
}

void CFont::SetColor(float r, float g, float b)
{
    red = r;
    green = g;
    blue = b;
}

void CFont::DropGlyphs()
{
    if (glXGetCurrentContext()) {
        if (listBase != 0)
            glDeleteLists(listBase, kGlyphCount);
        if (glyphTextures)
            glDeleteTextures(kGlyphCount, glyphTextures.get());
    }
    listBase = 0;
    glyphTextures.reset();
}

void CFont::Release()
{
    DropGlyphs();
    height = 0;
    red = green = blue = 0.0f;
}

void BeginScreenProjection()
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(viewport[0], viewport[2], viewport[1], viewport[3]);
}

void PrintText(const CFont& font, float x, float y, const char* format, ...)
{
    if (!format || font.listBase == 0)
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (written < 0)
        return;

    // Only codes 0..127 have lists; other bytes would call lists of another font or a mesh.
    GLubyte codes[sizeof text];
    GLsizei count = 0;
    for (const char* c = text; *c; ++c) {
        if (static_cast<unsigned char>(*c) < kGlyphCount)
            codes[count++] = static_cast<GLubyte>(*c);
    }

    BeginScreenProjection();
    glPushAttrib(GL_LIST_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Into the projection matrix, as the glyphs' own moves: the caller's modelview stays untouched.
    glTranslatef(x, y, 0.0f);
    glColor3f(font.red, font.green, font.blue);
    glListBase(font.listBase);
    glCallLists(count, GL_UNSIGNED_BYTE, codes);
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glFlush();
}
