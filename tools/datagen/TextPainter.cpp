// FreeType glyph rendering onto the generator's pictures.
#include "tools/datagen/TextPainter.h"

#include <cstdio>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

// Turns text into pixels one byte at a time: a byte is loaded as a glyph from the open face,
// rendered to a coverage bitmap and blended onto the picture, while a pen moves right by the
// glyph's advance. Open must succeed first, since without a face Measure gives 0 and Draw paints
// nothing. The face's pixel size is shared state, so both set it again on each call.
TextPainter::~TextPainter()
{
    // The face goes first: it belongs to the library, and closing the library destroys its faces
    // as well.
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
}

bool TextPainter::Open(const std::string& path)
{
    if (FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        std::fprintf(stderr, "skyvane-datagen: FreeType does not start\n");
        return false;
    }
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        face = nullptr;
        std::fprintf(stderr, "skyvane-datagen: cannot read the font %s\n", path.c_str());
        return false;
    }
    return true;
}

float TextPainter::Measure(const std::string& text, int pixelSize)
{
    if (!face)
        return 0;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    float width = 0;
    for (unsigned char c : text) {
        // Advances are in 1/64 pixel, so 640 adds 10. A glyph that fails to load adds no width.
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0)
            width += float(face->glyph->advance.x) / 64.0f;
    }
    return width;
}

void TextPainter::Draw(Image& image, float x, float y, int pixelSize, const std::string& text,
                       const Rgba& colour, float bold)
{
    if (!face)
        return;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    float pen = x;
    for (unsigned char c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0)
            continue;
        FT_GlyphSlot slot = face->glyph;
        // Thickening works on the outline, so it has to come before rendering; 0.5 pixels becomes
        // 32 units.
        if (bold > 0 && slot->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Embolden(&slot->outline, FT_Pos(bold * 64));
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            continue;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int left = int(pen + 0.5f) + slot->bitmap_left;
        const int top = int(y + 0.5f) + slot->bitmap_top;   // picture rows grow upwards
        for (unsigned int row = 0; row < bitmap.rows; ++row)
            for (unsigned int col = 0; col < bitmap.width; ++col) {
                // Rows are pitch bytes apart, which can be more than the width.
                const unsigned char cover = bitmap.buffer[int(row) * bitmap.pitch + int(col)];
                if (cover)
                    image.Blend(left + int(col), top - 1 - int(row), colour, float(cover) / 255.0f);
            }
        pen += float(slot->advance.x) / 64.0f;
    }
}

void TextPainter::DrawCentred(Image& image, float x, float y, int pixelSize, const std::string& text,
                              const Rgba& colour, float bold)
{
    Draw(image, x - Measure(text, pixelSize) * 0.5f, y, pixelSize, text, colour, bold);
}
