// Small BDF bitmap fonts (the text format FreeType reads) for tests, with glyphs drawn as strings.
// Used by the font tests and the bad-data rows; fixtures are written, never committed.
#pragma once

#include <string>
#include <vector>

struct BdfGlyph {
    unsigned code = 0;
    int advance = 8;                 // pen move, pixels
    int left = 0, bottom = 0;        // pen to the left column, baseline to the bottom row (negative: below)
    // Top row first, one character a pixel: '.' none, '#' the font's full level, a hex digit 0-f a
    // level in sixteenths (its nearest level of the font's below it). Rows of one glyph are as long.
    std::vector<std::string> rows;
};

struct BdfFont {
    int pixels = 16;                 // pixels per em, the font's one fixed size
    int bitsPerPixel = 1;            // 1, 2, 4 or 8
    int ascent = 12, descent = 4;
    std::vector<BdfGlyph> glyphs;    // the first is also the one FreeType gives codes the font lacks

    // The font's level (0 to 2^bitsPerPixel - 1) of a pixel character.
    unsigned Level(char pixel) const;
    // The whole file.
    std::string Text() const;
};

// A 1-bit font of three glyphs, the space (empty), 'A' (5 x 7 on the baseline) and 'g' (4 x 6,
// two rows below it), `pixels` high: a font the game can draw its HUD with.
BdfFont SmallBdfFont(int pixels = 16);
