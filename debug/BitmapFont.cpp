// BitmapFont: the lookup of the game's one bitmap font and glBitmap string drawing.
// Used by DebugDrawer; the glyph table itself is in BitmapFontGlyphs.cpp, the font object in app/App.cpp.
#include "debug/BitmapFont.h"

#include <GL/gl.h>

BitmapFont::~BitmapFont() = default;

BitmapFont* GetBitmapFont(int id)
{
    return id == 0 ? &debugFont : nullptr;
}

int DrawBitmapString(BitmapFont* font, const char* text)
{
    if (!font)
        return 0;
    const BitmapFontData* data = font->data;
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    static const GLubyte empty = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        const BitmapGlyph& g = data->glyphs[*c];
        if (g.dataOffset == -1)
            glBitmap(1, 1, 0, 0, g.advance, 0, &empty);  // advances only
        else
            glBitmap(g.width, g.height, g.xOrigin, g.yOrigin, g.advance, 0, data->bitmap + g.dataOffset);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return 1;
}
