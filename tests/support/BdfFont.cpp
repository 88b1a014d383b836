// BdfFont (see tests/support/BdfFont.h): glyph strings to BDF's hexadecimal rows.
#include "tests/support/BdfFont.h"

#include <cstdio>

// Turns glyphs drawn as strings into the text of a BDF font. Text writes the font-wide header and
// then one block per glyph, packing each row through Level, which maps a pixel character to a
// level the font's bit depth can hold. SmallBdfFont fills in a ready-made font for it. Nothing is
// checked on the way: the rows of a glyph must be equally long and pixels must not be zero.
unsigned BdfFont::Level(char pixel) const
{
    const unsigned full = (1u << bitsPerPixel) - 1;
    if (pixel == '#')
        return full;
    unsigned sixteenths = 0;
    if (pixel >= '0' && pixel <= '9')
        sixteenths = static_cast<unsigned>(pixel - '0');
    else if (pixel >= 'a' && pixel <= 'f')
        sixteenths = static_cast<unsigned>(pixel - 'a' + 10);
    // The division rounds down: '8' at 2 bits gives 8 * 3 / 15 = 1, and at 1 bit 'f' is the only
    // digit that reaches 1. Characters matched by no case above, '.' among them, give 0.
    return sixteenths * full / 15;
}

std::string BdfFont::Text() const
{
    char line[160];
    std::string text = "STARTFONT 2.1\nFONT -skyvane-test-medium-r-normal--" + std::to_string(pixels) +
                       "-0-72-72-c-0-iso10646-1\n";
    // At 72 dpi the point size is the pixel size; the fourth number is BDF 2.2's bits per pixel.
    text += "SIZE " + std::to_string(pixels) + " 72 72" + (bitsPerPixel > 1 ? " " + std::to_string(bitsPerPixel) : "") + "\n";
    std::snprintf(line, sizeof line, "FONTBOUNDINGBOX %d %d 0 %d\n", pixels, ascent + descent, -descent);
    text += line;
    std::snprintf(line, sizeof line, "STARTPROPERTIES 3\nPIXEL_SIZE %d\nFONT_ASCENT %d\nFONT_DESCENT %d\nENDPROPERTIES\n",
                  pixels, ascent, descent);
    text += line;
    text += "CHARS " + std::to_string(glyphs.size()) + "\n";
    for (const BdfGlyph& glyph : glyphs) {
        const int width = glyph.rows.empty() ? 0 : static_cast<int>(glyph.rows[0].size());
        // SWIDTH counts thousandths of the em: an advance of 8 at 16 pixels gives 8 * 1000 / 16 =
        // 500.
        std::snprintf(line, sizeof line, "STARTCHAR U%04X\nENCODING %u\nSWIDTH %d 0\nDWIDTH %d 0\nBBX %d %d %d %d\nBITMAP\n",
                      glyph.code, glyph.code, glyph.advance * 1000 / pixels, glyph.advance, width,
                      static_cast<int>(glyph.rows.size()), glyph.left, glyph.bottom);
        text += line;
        for (const std::string& row : glyph.rows) {
            // Pixels packed from the most significant bit, each row padded to whole bytes.
            std::vector<unsigned char> bytes((row.size() * bitsPerPixel + 7) / 8, 0);
            for (size_t i = 0; i < row.size(); ++i) {
                const size_t bit = i * bitsPerPixel;
                // With 1, 2, 4 or 8 bits a pixel never straddles two bytes. At 1 bit the '#' of
                // "..#.." is bit 2, shifted by 8 - 1 - 2 = 5, so the row reads 20.
                bytes[bit / 8] |= static_cast<unsigned char>(Level(row[i]) << (8 - bitsPerPixel - bit % 8));
            }
            for (unsigned char byte : bytes) {
                std::snprintf(line, sizeof line, "%02X", byte);
                text += line;
            }
            text += "\n";
        }
        text += "ENDCHAR\n";
    }
    return text + "ENDFONT\n";
}

BdfFont SmallBdfFont(int pixels)
{
    BdfFont font;
    font.pixels = pixels;
    // The space comes first so that codes the font lacks show as blanks.
    font.glyphs = {
        {' ', 8, 0, 0, {}},
        {'A', 8, 1, 0, {"..#..", ".#.#.", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'g', 6, 1, -2, {".###", "#..#", "#..#", ".###", "...#", "###."}},
    };
    return font;
}
