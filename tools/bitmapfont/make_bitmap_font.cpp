// The bitmap-font maker: renders a TrueType font once with FreeType into the debug font's glyph table
// and writes it as C++ source (debug/BitmapFontGlyphs.cpp). Run by hand when the glyphs change.
// Usage: skyvane-bitmapfont FONT.ttf OUT.cpp   (made with DejaVu Sans, /usr/share/fonts/truetype/dejavu)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// The game's fixed font metrics: the box every glyph fits in, in pixels from the raster position.
const int kXMin = -1, kYMin = -2, kXMax = 10, kYMax = 11;
// Glyphs are rendered 10 pixels wide per em and 11 high, which gives "A" 7 x 8 and "g" 5 x 8.
const int kEmWidth = 10, kEmHeight = 11;

struct Glyph {
    int width = 0, height = 0, xOrigin = 0, yOrigin = 0, advance = 0;
    std::vector<std::string> rows;  // top row first, '#' set
};

// The digit one the game wants: a bare 2-pixel stem with a flag, 1 pixel right of the pen.
Glyph DigitOne()
{
    Glyph g;
    g.rows = {".#", "##", ".#", ".#", ".#", ".#", ".#", ".#"};
    g.width = 2;
    g.height = 8;
    g.xOrigin = -1;
    g.yOrigin = 0;
    g.advance = 6;
    return g;
}

bool Render(FT_Face face, int code, Glyph& out)
{
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
        return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    out.advance = static_cast<int>(slot->advance.x >> 6);
    // Pixel (col, row) of the rendering sits at x = left + col, y = top - 1 - row above the baseline;
    // keep only what lies in the font box, so rare tall or deep glyphs lose an edge row.
    const int left = slot->bitmap_left, top = slot->bitmap_top;
    int x0 = 1 << 20, x1 = -(1 << 20), y0 = 1 << 20, y1 = -(1 << 20);
    for (unsigned row = 0; row < bm.rows; ++row)
        for (unsigned col = 0; col < bm.width; ++col) {
            const bool on = bm.buffer[row * bm.pitch + col / 8] & (0x80 >> (col % 8));
            const int x = left + static_cast<int>(col), y = top - 1 - static_cast<int>(row);
            if (!on || x < kXMin || x >= kXMax || y < kYMin || y >= kYMax)
                continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    if (x0 > x1) {  // blank glyph
        out.width = out.height = 0;
        return true;
    }
    out.width = x1 - x0 + 1;
    out.height = y1 - y0 + 1;
    out.xOrigin = -x0;
    out.yOrigin = -y0;
    for (int y = y1; y >= y0; --y) {
        std::string line;
        for (int x = x0; x <= x1; ++x) {
            const int col = x - left, row = top - 1 - y;
            bool on = col >= 0 && row >= 0 && col < static_cast<int>(bm.width) && row < static_cast<int>(bm.rows) &&
                      (bm.buffer[row * bm.pitch + col / 8] & (0x80 >> (col % 8)));
            line += on ? '#' : '.';
        }
        out.rows.push_back(line);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FONT.ttf OUT.cpp\n", argv[0]);
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
        std::fprintf(stderr, "skyvane-bitmapfont: cannot open %s\n", argv[1]);
        return 1;
    }
    FT_Set_Pixel_Sizes(face, kEmWidth, kEmHeight);

    std::vector<Glyph> glyphs(256);
    std::vector<bool> hasBitmap(256, false);
    for (int code = 0; code < 256; ++code) {
        const bool printable = (code >= 33 && code <= 126) || code >= 161;
        if (!printable)
            continue;
        Glyph g;
        if (code == '1')
            g = DigitOne();
        else if (!Render(face, code, g)) {
            std::fprintf(stderr, "skyvane-bitmapfont: the font has no glyph for %d\n", code);
            return 1;
        }
        if (g.width == 0) {  // a printable character keeps a visible mark: a 1-pixel dot
            g.width = g.height = 1;
            g.rows = {"#"};
        }
        glyphs[code] = g;
        hasBitmap[code] = true;
    }
    glyphs[' '].advance = 3;
    glyphs[0xA0].advance = 3;
    glyphs['\t'].advance = 12;

    // Bitmap bytes, bottom row first, most significant bit leftmost.
    std::vector<unsigned char> bytes;
    std::vector<int> offsets(256, -1);
    int bx0 = 100, by0 = 100, bx1 = -100, by1 = -100;
    for (int code = 0; code < 256; ++code) {
        if (!hasBitmap[code])
            continue;
        const Glyph& g = glyphs[code];
        offsets[code] = static_cast<int>(bytes.size());
        const int stride = (g.width + 7) / 8;
        for (int r = g.height - 1; r >= 0; --r)
            for (int b = 0; b < stride; ++b) {
                unsigned char v = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int col = b * 8 + bit;
                    if (col < g.width && g.rows[r][col] == '#')
                        v |= 0x80 >> bit;
                }
                bytes.push_back(v);
            }
        bx0 = std::min(bx0, -g.xOrigin), by0 = std::min(by0, -g.yOrigin);
        bx1 = std::max(bx1, g.width - g.xOrigin), by1 = std::max(by1, g.height - g.yOrigin);
    }
    if (bx0 != kXMin || by0 != kYMin || bx1 != kXMax || by1 != kYMax)
        std::fprintf(stderr, "skyvane-bitmapfont: note: glyphs span (%d, %d, %d, %d)\n", bx0, by0, bx1, by1);

    FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "skyvane-bitmapfont: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out,
                 "// The debug font's glyph table, generated by tools/bitmapfont from DejaVu Sans (free license,\n"
                 "// see tools/bitmapfont/README.md). Used by BitmapFont. Regenerate; do not edit by hand.\n"
                 "// Rows run bottom row first, as glBitmap takes them: the pictures below stand upside down.\n"
                 "#include \"debug/BitmapFont.h\"\n\nnamespace {\n\nconst uint8_t kBitmap[%zu] = {\n",
                 bytes.size());
    for (int code = 0; code < 256; ++code) {
        if (!hasBitmap[code])
            continue;
        const Glyph& g = glyphs[code];
        const int stride = (g.width + 7) / 8;
        if (code >= 32 && code < 127 && code != '\\')
            std::fprintf(out, "    // %d '%c' %dx%d\n", code, code, g.width, g.height);
        else
            std::fprintf(out, "    // %d %dx%d\n", code, g.width, g.height);
        for (int r = 0; r < g.height; ++r) {
            std::fprintf(out, "   ");
            for (int b = 0; b < stride; ++b)
                std::fprintf(out, " 0x%02x,", bytes[offsets[code] + r * stride + b]);
            std::fprintf(out, "  // %s\n", g.rows[g.height - 1 - r].c_str());
        }
    }
    std::fprintf(out, "};\n\n}  // namespace\n\nconst int kDebugFontBitmapSize = %zu;\n\n", bytes.size());
    std::fprintf(out, "const BitmapFontData kDebugFontData = {\n    %d, %d, %d, %d,\n    {\n", kXMin, kYMin, kXMax,
                 kYMax);
    for (int code = 0; code < 256; ++code) {
        const Glyph& g = glyphs[code];
        std::fprintf(out, "        {%d, %d, %d, %d, %d, %d},  // %d\n", g.width, g.height, g.xOrigin, g.yOrigin,
                     g.advance, offsets[code], code);
    }
    std::fprintf(out, "    },\n    kBitmap,\n};\n");
    std::fclose(out);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    std::printf("skyvane-bitmapfont: %zu bitmap bytes\n", bytes.size());
    return 0;
}
