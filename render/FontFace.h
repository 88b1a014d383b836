// A font file opened with FreeType at one size, and its glyphs read into 8-bit coverage images.
// Used by CFont::Init and by the data checker (tools/check), so both take and refuse the same files.
#pragma once

#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

// One glyph as a font draws it.
struct GlyphImage {
    int width = 0, rows = 0;              // pixels; 0 x 0 for an empty glyph (the space)
    int left = 0, top = 0;                // pen to the left column, baseline up to the top row, pixels
    int advance = 0;                      // pen move, whole pixels (the 26.6 advance shifted down)
    std::vector<unsigned char> coverage;  // rows x width, top row first; 0 none to 255 full
};

// A glyph larger than this in a side is refused: a text line is a few dozen pixels high, and each
// glyph gets a texture of the next powers of two.
constexpr int kMaxGlyphSide = 256;

// Reads `bitmap`, in any of FreeType's pixel modes and either row order (a negative pitch stores
// the rows bottom-up), into `image`'s size and coverage; bearings and advance are left alone.
// Gray levels scale to 0..255, LCD subpixels average to one pixel, colour pixels give their alpha.
// False with `reason` (it reads after "the glyph ... ") for a mode without coverage, for a bitmap
// whose rows overlap, or one larger than kMaxGlyphSide; `image` is then unspecified.
bool ReadCoverage(const FT_Bitmap& bitmap, GlyphImage& image, std::string& reason);

// Of a bitmap-only face's `count` fixed sizes, the index of the one whose pixels per em are the
// nearest to `ppem` (26.6 pixels); a tie goes to the smaller. -1 when there is none.
int NearestFixedSize(const FT_Bitmap_Size* sizes, int count, long ppem);

// Owns its FreeType library and face from Open to its destruction. Main thread only (FreeType's
// objects are not shared); no GL.
class FontFace {
public:
    static constexpr unsigned kCodes = 128;   // the character codes a font holds: 0 to 127

    enum class Opened { Ok, NoLibrary, NoFace, Refused };

    FontFace() = default;
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Opens `path` at `size` points at 96 dpi. An outline face is scaled to it; a bitmap-only face
    // (BDF, PCF, a TrueType file of embedded bitmaps) gets its nearest fixed size, and SizeNote says
    // so when that differs by a pixel or more. NoLibrary and NoFace are FreeType's own failures;
    // Refused sets Reason. Call once.
    Opened Open(const char* path, int size);

    // Renders codes 0 to kCodes - 1 into `images` (resized to kCodes) as the font draws them.
    // False at the first glyph that cannot be, with Reason. Only after Open gave Ok.
    bool RenderGlyphs(std::vector<GlyphImage>& images);

    // Why Open refused or RenderGlyphs failed: the font cannot be drawn.
    const std::string& Reason() const { return reason; }
    // After Open: empty, or what a bitmap face's fixed size changed ("has no outlines, ...").
    const std::string& SizeNote() const { return sizeNote; }

private:
    bool Render(unsigned code, GlyphImage& image);

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string reason, sizeNote;
};
