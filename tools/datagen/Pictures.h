// The full-screen pictures (title, victory, death; 1024 x 768 as the game lays them out) and the
// contact sheet of the whole texture set. Used by the generator's main routine.
#pragma once

#include <string>
#include <vector>

#include "tools/datagen/Image.h"
#include "tools/datagen/TextPainter.h"

Image PaintIntro(TextPainter& text);
Image PaintVictory(TextPainter& text);
Image PaintDeath(TextPainter& text);
// The desktop icon, 256 x 256 with transparent rounded corners: the title picture's sky and the
// Earth's rim behind the title's first letter. Scaled down for the smaller sizes.
Image PaintIcon(TextPainter& text);

struct SheetEntry {
    std::string name;
    Image image;   // a copy scaled down for the sheet
};
// Every entry on a checkerboard (so alpha shows), captioned, shown the way the game shows it.
Image PaintContactSheet(TextPainter& text, const std::vector<SheetEntry>& entries);
