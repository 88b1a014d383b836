// Reads a number that the HUD prints off a grab of the game's window, by matching its green glyphs
// against the game's own font (CFont on fonts/VeraMono.ttf) drawn in this process's GL context.
// Used by the end-to-end control table to read the VELOCITY read-out.
#pragma once

#include <string>
#include <vector>

#include "tests/support/XServer.h"

class HudReadout {
public:
    // Draws the glyphs of the digits, the point and the signs with the font file `fontPath` at
    // `size` (the HUD's is 12) and keeps their shapes. Makes the in-process GL context when there
    // is none (tests/support/GlContext); call from the thread that owns it. False when the context
    // or the font cannot be had.
    bool Init(const std::string& fontPath, int size);

    // The number printed on the line whose pen starts at game-area pixel (`x`, `baseline`), counted
    // from the lower-left corner as the HUD places its text. Blanks before it are skipped; the
    // number ends at the first glyph that is none of its characters (the unit). NaN when the line
    // holds no number. Only reads the kept shapes: any thread may call it once Init has returned.
    double Number(const Image& window, int x, int baseline) const;

private:
    // One glyph's lit pixels, columns from its leftmost lit one, rows from the baseline (up < 0).
    struct Shape {
        char code = 0;
        std::vector<std::pair<int, int>> pixels;   // (column, row)
    };
    std::vector<Shape> shapes;
};
