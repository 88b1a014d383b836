// Pre-rendered text of a font file (TrueType, or any face FreeType reads) at window pixel positions, and the 2D projection every overlay pushes.
// Used by the App's font, the frame counter (app/Frame.cpp), the HUD and the picture screens.
#pragma once

#include <cstdint>
#include <memory>

#include <GL/gl.h>

// One font at one size: a texture and a display list for each character code 0 to 127. Held by value
// by its owner; built once with Init while the GL context is current and released with Release (or
// its destructor). Main thread only.
class CFont {
public:
    CFont() = default;
    ~CFont();   // Release
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // Renders codes 0..127 of the font file `path` at `size` points (96 dpi) into textures and display
    // lists; a bitmap-only font draws at its nearest fixed size (logged when that is another size).
    // False after one logged failure naming the file and the reason (render/FontFace); a failed font
    // owns no lists and prints nothing. Call once, with the GL context current.
    bool Init(const char* path, int size);

    // The colour of later prints, passed to GL unchanged (0..1 per channel).
    void SetColor(float red, float green, float blue);

    // Deletes the lists and glyph textures, frees the texture array and zeroes every field (the colour
    // becomes black). Safe on a font never built or already released. Without a current GL context
    // (the process is exiting and the context is gone with its objects) only the memory is freed.
    void Release();

    int32_t height = 0;                          // the size given to Init, points at 96 dpi
    std::unique_ptr<GLuint[]> glyphTextures;     // 128 GL texture names, one per code; null until Init
    GLuint listBase = 0;                         // list listBase + code draws code; 0 when there are none
    float red = 1.0f, green = 1.0f, blue = 1.0f; // text colour

private:
    // Drops whatever GL objects and memory the glyphs hold; leaves size and colour alone.
    void DropGlyphs();
};

// Prints one printf-formatted line (at most 255 characters; the rest is cut) with the pen starting
// at window pixel (x, y), y the baseline, from the viewport's lower-left corner. Every byte is drawn
// with its glyph, a line feed too; bytes 128 to 255, which have no glyph, are skipped. A null
// `format` or a font without lists prints nothing and touches no GL state. Expects an identity
// modelview; returns with the projection matrix selected. The GL context must be current.
void PrintText(const CFont& font, float x, float y, const char* format, ...) __attribute__((format(printf, 4, 5)));

// Pushes a projection of window pixels over the current viewport (gluOrtho2D from the viewport's
// x, width, y, height) and returns with the projection matrix selected; the caller pops it.
void BeginScreenProjection();
