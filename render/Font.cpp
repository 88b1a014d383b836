// CFont's glyph textures and lists (from FontFace's coverage images), PrintText and the screen projection.
#include "render/Font.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include <GL/glu.h>
#include <GL/glx.h>

#include "app/Log.h"
#include "render/FontFace.h"

namespace {

const unsigned kGlyphCount = FontFace::kCodes;

GLsizei NextPowerOfTwo(unsigned value)
{
    GLsizei power = 1;
    while (static_cast<unsigned>(power) < value)
        power <<= 1;
    return power;
}

// Uploads `glyph` as the texture of `code` and compiles its list.
void MakeGlyph(const GlyphImage& glyph, unsigned code, GLuint listBase, const GLuint* textures)
{
    const unsigned width = static_cast<unsigned>(glyph.width), rows = static_cast<unsigned>(glyph.rows);
    const GLsizei textureWidth = NextPowerOfTwo(width), textureHeight = NextPowerOfTwo(rows);

    // Luminance and alpha both carry the coverage; texture row 0 is the glyph's top row.
    std::vector<GLubyte> texels(static_cast<size_t>(textureWidth) * textureHeight * 2, 0);
    for (unsigned j = 0; j < rows; ++j) {
        for (unsigned i = 0; i < width; ++i) {
            const GLubyte coverage = glyph.coverage[j * width + i];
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
    glTranslatef(static_cast<float>(glyph.left), 0.0f, 0.0f);   // stays: the pen moves by it too
    glPushMatrix();
    glTranslatef(0.0f, static_cast<float>(glyph.top) - h, 0.0f); // bottom row below the baseline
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
    glTranslatef(static_cast<float>(glyph.advance), 0.0f, 0.0f);
    glEndList();
}

// Reads the glyphs of `path` at `size`; false after the message that says why the font cannot draw.
bool ReadGlyphs(const char* path, int size, std::vector<GlyphImage>& glyphs)
{
    FontFace face;
    switch (face.Open(path, size)) {
    case FontFace::Opened::NoLibrary:
        Log("Cannot init CFont: FT_Init_FreeType failed\n");
        return false;
    case FontFace::Opened::NoFace:
        Log("Cannot init CFont: FT_New_Face failed (there is probably a problem with your font file)\n");
        return false;
    case FontFace::Opened::Refused:
        break;
    case FontFace::Opened::Ok:
        if (!face.RenderGlyphs(glyphs))
            break;
        if (!face.SizeNote().empty())
            Log("CFont: font %s %s\n", path, face.SizeNote().c_str());
        return true;
    }
    Log("CFont: cannot load font %s. Reason: %s\n", path, face.Reason().c_str());
    return false;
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

    // Every glyph is read before GL is touched: a font refused at its last glyph leaves nothing.
    std::vector<GlyphImage> glyphs;
    if (!ReadGlyphs(path, size, glyphs)) {
        DropGlyphs();
        return false;
    }

    // List 0 is never a list: compiling 0..127 would overwrite lists that belong to someone else.
    listBase = glGenLists(kGlyphCount);
    if (listBase == 0) {
        Log("CFont: glGenLists failed\n");
        DropGlyphs();
        return false;
    }
    glGenTextures(kGlyphCount, glyphTextures.get());
    for (unsigned code = 0; code < kGlyphCount; ++code)
        MakeGlyph(glyphs[code], code, listBase, glyphTextures.get());
    return true;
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
}
