// PNG output through libpng.
#include "tools/datagen/PngWriter.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <png.h>

// Writes an image to disk as a PNG, converting float colours to bytes one row at a time. Failures
// inside libpng come back through a long jump to a single cleanup branch, so the setup order of
// file, structures and jump point matters.
bool WritePng(const std::string& path, const Image& image)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "skyvane-datagen: cannot write %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A later libpng error returns here with a non-zero value and runs the cleanup. `file`, `png`
    // and `info` are set before this point and must not be changed after it, or their values would
    // be undefined after the jump.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::fprintf(stderr, "skyvane-datagen: libpng failed on %s\n", path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(image.Width()), png_uint_32(image.Height()), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(image.Width()) * 4);
    // The image's row 0 is at the bottom, while PNG stores the top row first.
    for (int y = image.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Rgba& p = image.At(x, y);
            const float c[4] = {p.r, p.g, p.b, p.a};
            for (int i = 0; i < 4; ++i)
                row[size_t(x) * 4 + size_t(i)] = png_byte(std::clamp(c[i], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered data, so a full disk may show up only here.
    return std::fclose(file) == 0;
}
