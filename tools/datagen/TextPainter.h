// Text on the generator's pictures, rasterised with FreeType from the game's own font.
// Used by the title, victory and death pictures and the contact sheet's captions.
#pragma once

#include <string>

#include "tools/datagen/Image.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

class TextPainter {
public:
    TextPainter() = default;
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // Opens the TrueType font at `path`; the painter keeps it open until it is destroyed.
    // False (with a message on stderr) when FreeType cannot read it.
    bool Open(const std::string& path);

    // Width of `text` in pixels at `pixelSize` (the em height), from the glyphs' advances.
    float Measure(const std::string& text, int pixelSize);
    // Paints `text` with its baseline starting at (x, y) (pixels, y from the bottom row).
    // `bold` thickens the outlines by that many pixels (0 for the plain face).
    void Draw(Image& image, float x, float y, int pixelSize, const std::string& text, const Rgba& colour,
              float bold = 0.0f);
    // Draw with the text's centre at x.
    void DrawCentred(Image& image, float x, float y, int pixelSize, const std::string& text,
                     const Rgba& colour, float bold = 0.0f);

private:
    FT_LibraryRec_* library = nullptr;
    FT_FaceRec_* face = nullptr;
};
