// FontFace (see render/FontFace.h): FreeType's face at one size, and every pixel mode it can hand
// back read into coverage.
#include "render/FontFace.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include FT_GLYPH_H

namespace {

// FreeType's own words for its error codes, from its error list.
const char* FreeTypeError(FT_Error error)
{
#undef FTERRORS_H_
// FreeType's error header expands these three macros around its list, so including it in the
// function body writes a switch with one case per error code. The guard is undefined first because
// an earlier include may have set it, which would leave the body without the switch.
#define FT_ERROR_START_LIST switch (error) {
#define FT_ERRORDEF(e, v, s) \
    case v:                  \
        return s;
#define FT_ERROR_END_LIST }
#include FT_ERRORS_H
    return "unknown error";
}

std::string ErrorText(FT_Error error)
{
    return std::string("FreeType error ") + std::to_string(error) + ": " + FreeTypeError(error);
}

std::string ModeName(unsigned char mode)
{
    switch (mode) {
    case FT_PIXEL_MODE_NONE: return "pixel mode 0 (none)";
    case FT_PIXEL_MODE_MONO: return "mono pixels";
    case FT_PIXEL_MODE_GRAY: return "gray pixels";
    case FT_PIXEL_MODE_GRAY2: return "2-bit gray pixels";
    case FT_PIXEL_MODE_GRAY4: return "4-bit gray pixels";
    case FT_PIXEL_MODE_LCD: return "LCD pixels";
    case FT_PIXEL_MODE_LCD_V: return "vertical LCD pixels";
    case FT_PIXEL_MODE_BGRA: return "BGRA pixels";
    default: return "an unknown pixel mode " + std::to_string(mode);
    }
}

// Whole pixels of a 26.6 length, to the nearest.
long Pixels(long length)
{
    // Adding 32, half of 64, before the shift rounds to nearest: 853 (13.33 pixels) gives 885 >> 6
    // = 13, and 864 (13.5) gives 14.
    return (length + 32) >> 6;
}

// In 26.6 pixels, the unit NearestFixedSize compares in. A strike that leaves y_ppem at 0 falls
// back to its height, which is in whole pixels and so is multiplied by 64: 13 becomes 832.
long StrikePpem(const FT_Bitmap_Size& size)
{
    return size.y_ppem != 0 ? size.y_ppem : static_cast<long>(size.height) * 64;
}

} // namespace

// The checks run in a fixed order: mode, whole pixels, side limit, then buffer and pitch. The
// limit comes before the allocation, which therefore stays within 256 x 256 bytes, and no pixel is
// read until all have passed.
bool ReadCoverage(const FT_Bitmap& bitmap, GlyphImage& image, std::string& reason)
{
    // Stored columns and rows per image pixel, and bits per stored column.
    unsigned across = 1, down = 1, bits = 8;
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO: bits = 1; break;
    case FT_PIXEL_MODE_GRAY2: bits = 2; break;
    case FT_PIXEL_MODE_GRAY4: bits = 4; break;
    case FT_PIXEL_MODE_GRAY:
        // The scaling below divides by num_grays - 1, so fewer than 2 levels would divide by zero
        // or wrap around. The other modes never use that divisor.
        if (bitmap.num_grays < 2 || bitmap.num_grays > 256) {
            reason = "is in gray pixels of " + std::to_string(bitmap.num_grays) + " levels, not 2 to 256";
            return false;
        }
        break;
    case FT_PIXEL_MODE_LCD: across = 3; break;
    case FT_PIXEL_MODE_LCD_V: down = 3; break;
    case FT_PIXEL_MODE_BGRA: bits = 32; break;
    default:
        reason = "is in " + ModeName(bitmap.pixel_mode) + ", which holds no coverage the font can draw";
        return false;
    }
    // LCD bitmaps count subpixels in their width, or in their rows when vertical: 30 columns make
    // 10 pixels, while 31 would leave one over.
    if (bitmap.width % across != 0 || bitmap.rows % down != 0) {
        reason = "is in " + ModeName(bitmap.pixel_mode) + " but " + std::to_string(bitmap.width) + " x " +
                 std::to_string(bitmap.rows) + " of them, not whole pixels";
        return false;
    }
    const unsigned width = bitmap.width / across, rows = bitmap.rows / down;
    if (width > static_cast<unsigned>(kMaxGlyphSide) || rows > static_cast<unsigned>(kMaxGlyphSide)) {
        reason = "is " + std::to_string(width) + " x " + std::to_string(rows) + " pixels, more than " +
                 std::to_string(kMaxGlyphSide) + " in a side";
        return false;
    }
    image.width = static_cast<int>(width);
    image.rows = static_cast<int>(rows);
    image.coverage.assign(static_cast<size_t>(width) * rows, 0);
    if (width == 0 || rows == 0)
        return true;   // an empty glyph may have no buffer at all

    const long stride = std::labs(static_cast<long>(bitmap.pitch));
    // Rounded up to whole bytes: 10 mono columns need (10 + 7) / 8 = 2. For LCD the width already
    // counts subpixels, so 8 bits per column is right.
    const long rowBytes = (static_cast<long>(bitmap.width) * bits + 7) / 8;
    if (!bitmap.buffer) {
        reason = "has no pixels for its " + std::to_string(width) + " x " + std::to_string(rows);
        return false;
    }
    // With a shorter pitch, reading a row would run into its neighbour and, at the end of the
    // buffer, past it.
    if (stride < rowBytes) {
        reason = "has a pitch of " + std::to_string(stride) + ", less than the " + std::to_string(rowBytes) +
                 " bytes a row needs";
        return false;
    }
    // The buffer starts with the bottom row when the pitch is negative; a pitch always steps down.
    const unsigned char* top = bitmap.buffer + (bitmap.pitch < 0 ? stride * (bitmap.rows - 1) : 0);
    // The signed cast keeps a negative pitch negative; unsigned arithmetic would wrap. With pitch
    // -4 and 3 rows, top is buffer + 8 and row 2 is buffer + 0.
    auto stored = [&](unsigned row) { return top + static_cast<ptrdiff_t>(row) * bitmap.pitch; };
    const unsigned levels = bitmap.num_grays - 1u;
    for (unsigned j = 0; j < rows; ++j) {
        const unsigned char* p = stored(j * down);
        unsigned char* out = &image.coverage[static_cast<size_t>(j) * width];
        for (unsigned i = 0; i < width; ++i) {
            unsigned value = 0;
            switch (bitmap.pixel_mode) {
            // The leftmost pixel is in the highest bits: column 10 is byte 1, shifted by 5. The
            // factors 255, 85 and 17 take the largest value of 1, 2 and 4 bits to exactly 255.
            case FT_PIXEL_MODE_MONO: value = (p[i >> 3] >> (7 - (i & 7)) & 1u) * 255; break;
            case FT_PIXEL_MODE_GRAY2: value = (p[i >> 2] >> (6 - 2 * (i & 3)) & 3u) * 85; break;
            case FT_PIXEL_MODE_GRAY4: value = (p[i >> 1] >> (4 - 4 * (i & 1)) & 15u) * 17; break;
            case FT_PIXEL_MODE_GRAY:
                // Values above the top level are clamped, and half the divisor is added to round:
                // with 17 levels, 8 becomes (8 * 255 + 8) / 16 = 128.
                value = levels == 255 ? p[i] : (std::min(static_cast<unsigned>(p[i]), levels) * 255 + levels / 2) / levels;
                break;
            // Adding 1 before dividing by 3 rounds to nearest: a sum of 2 gives 1, a sum of 1
            // gives 0.
            case FT_PIXEL_MODE_LCD: value = (p[3 * i] + p[3 * i + 1] + p[3 * i + 2] + 1) / 3; break;
            case FT_PIXEL_MODE_LCD_V:
                value = (p[i] + stored(j * 3 + 1)[i] + stored(j * 3 + 2)[i] + 1) / 3;
                break;
            case FT_PIXEL_MODE_BGRA: value = p[4 * i + 3]; break;   // premultiplied: alpha is the coverage
            }
            out[i] = static_cast<unsigned char>(value);
        }
    }
    return true;
}

int NearestFixedSize(const FT_Bitmap_Size* sizes, int count, long ppem)
{
    int best = -1;
    for (int i = 0; i < count; ++i) {
        if (best < 0) {
            best = i;
            continue;
        }
        const long distance = std::labs(StrikePpem(sizes[i]) - ppem);
        const long bestDistance = std::labs(StrikePpem(sizes[best]) - ppem);
        // For 832, strikes of 768 and 896 are both 64 away, and 768 wins whichever comes first. Of
        // two equal strikes the earlier stays.
        if (distance < bestDistance || (distance == bestDistance && StrikePpem(sizes[i]) < StrikePpem(sizes[best])))
            best = i;
    }
    return best;
}

// The face goes first: FT_Done_FreeType also destroys the faces of its library, so the other order
// would free the face twice.
FontFace::~FontFace()
{
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
}

FontFace::Opened FontFace::Open(const char* path, int size)
{
    if (FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        return Opened::NoLibrary;
    }
    if (FT_New_Face(library, path, 0, &face) != 0) {
        face = nullptr;
        return Opened::NoFace;
    }
    // The upper limit is 256 * 72 / 96 = 192 points, which is 256 pixels per em. A file that
    // cannot be opened gives NoFace whatever the size.
    if (size < 1 || size > kMaxGlyphSide * 72 / 96) {
        reason = "size " + std::to_string(size) + " is not 1 to " + std::to_string(kMaxGlyphSide * 72 / 96) + " points";
        return Opened::Refused;
    }
    if (FT_IS_SCALABLE(face)) {
        const FT_Error error = FT_Set_Char_Size(face, size * 64, size * 64, 96, 96);
        if (error != 0) {
            reason = "FreeType cannot scale it to size " + std::to_string(size) + " (" + ErrorText(error) + ")";
            return Opened::Refused;
        }
        return Opened::Ok;
    }
    // Only bitmaps: asking for a size they lack fails or leaves the size unset, so take the nearest.
    const long ppem = size * 64L * 96 / 72;
    // The size is in 26.6 pixels here: 10 points give 10 * 64 * 96 / 72 = 853.
    const int strike = NearestFixedSize(face->available_sizes, face->num_fixed_sizes, ppem);
    if (strike < 0) {
        reason = "it has neither outlines nor bitmaps of a fixed size";
        return Opened::Refused;
    }
    const FT_Error error = FT_Select_Size(face, strike);
    if (error != 0) {
        reason = "FreeType cannot select its bitmaps of " + std::to_string(Pixels(StrikePpem(face->available_sizes[strike]))) +
                 " pixels (" + ErrorText(error) + ")";
        return Opened::Refused;
    }
    const long drawn = face->size->metrics.y_ppem;   // as the selection set it
    // Compared in whole pixels, so 10 points (13.33 pixels) drawn from a 13 pixel strike leaves no
    // note.
    if (drawn != Pixels(ppem))
        sizeNote = "has no outlines, only bitmaps of fixed sizes: size " + std::to_string(size) + " (" +
                   std::to_string(Pixels(ppem)) + " pixels) is drawn at the nearest, " + std::to_string(drawn) + " pixels";
    return Opened::Ok;
}

bool FontFace::RenderGlyphs(std::vector<GlyphImage>& images)
{
    images.resize(kCodes);
    for (unsigned code = 0; code < kCodes; ++code)
        if (!Render(code, images[code]))
            return false;
    return true;
}

bool FontFace::Render(unsigned code, GlyphImage& image)
{
    const std::string which = "the glyph of character code " + std::to_string(code);
    FT_Glyph glyph = nullptr;
    // A code the font lacks maps to glyph index 0, the font's missing-glyph picture, so it is
    // drawn rather than failing.
    FT_Error error = FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_DEFAULT);
    if (error == 0)
        error = FT_Get_Glyph(face->glyph, &glyph);
    // The bitmap glyph replaces the loaded one; on failure the loaded one stays ours to free.
    if (error == 0)
        error = FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1);
    if (error != 0) {
        if (glyph)
            FT_Done_Glyph(glyph);
        reason = "FreeType cannot render " + which + " (" + ErrorText(error) + ")";
        return false;
    }
    const FT_BitmapGlyph bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
    std::string why;
    // FT_Glyph_To_Bitmap leaves a glyph that is already a bitmap as it is, so embedded bitmaps
    // arrive in their own pixel mode, not necessarily 8-bit gray.
    const bool read = ReadCoverage(bitmapGlyph->bitmap, image, why);
    if (read) {
        image.left = bitmapGlyph->left;
        image.top = bitmapGlyph->top;
        // Taken from the face's slot, which holds this code's glyph until the next load. The shift
        // drops the fraction: 480 (7.5 pixels) moves the pen 7.
        image.advance = static_cast<int>(face->glyph->advance.x >> 6);
    } else {
        reason = which + " " + why;
    }
    // Freed on success and refusal alike; the image has its own copy of the pixels by now.
    FT_Done_Glyph(glyph);
    return read;
}
