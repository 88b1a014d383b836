// The test TGA writer.
#include "tests/support/TgaFile.h"

#include <algorithm>

#include "tests/support/TempDir.h"

// Neighbouring pixels always differ in R, so TgaRunLength finds no run in this pattern and writes
// raw packets only. The casts wrap at 256, so the picture repeats every 256 pixels: pixel 200 is R
// 200, G 145 (401 - 256), B 55 and, at depth 32, A 88 (600 - 512).
TgaImage TgaImage::Pattern(int width, int height, int depth)
{
    TgaImage image;
    image.width = width;
    image.height = height;
    image.depth = depth;
    const int bytes = depth / 8;
    image.pixels.resize(static_cast<size_t>(width) * height * bytes);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        unsigned char* p = &image.pixels[i * bytes];
        p[0] = static_cast<unsigned char>(i);
        p[1] = static_cast<unsigned char>(2 * i + 1);
        p[2] = static_cast<unsigned char>(255 - i);
        if (bytes == 4)
            p[3] = static_cast<unsigned char>(3 * i);
    }
    return image;
}

std::string TgaHeader(uint8_t type, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor)
{
    // Bytes not set below stay zero. Sizes go low byte first: a width of 300 puts 44 in byte 12
    // and 1 in byte 13.
    std::string header(18, '\0');
    header[2] = static_cast<char>(type);
    header[12] = static_cast<char>(width & 0xff);
    header[13] = static_cast<char>(width >> 8);
    header[14] = static_cast<char>(height & 0xff);
    header[15] = static_cast<char>(height >> 8);
    header[16] = static_cast<char>(depth);
    header[17] = static_cast<char>(descriptor);
    return header;
}

std::string TgaPixel(const unsigned char* rgba, int depth)
{
    std::string pixel;
    pixel += static_cast<char>(rgba[2]);
    pixel += static_cast<char>(rgba[1]);
    pixel += static_cast<char>(rgba[0]);
    if (depth == 32)
        pixel += static_cast<char>(rgba[3]);
    return pixel;
}

std::string TgaRawPacket(const unsigned char* rgba, int count, int depth)
{
    // A clear top bit marks literal pixels, so counts 1..128 become 0..127; a count of 129 would
    // set the bit and read as a run.
    std::string packet(1, static_cast<char>(count - 1));
    for (int i = 0; i < count; ++i)
        packet += TgaPixel(rgba + i * (depth / 8), depth);
    return packet;
}

std::string TgaRunPacket(const unsigned char* rgba, int count, int depth)
{
    // 127 + count is the top bit plus count - 1: a run of 3 gives 130 (0x82). Only the first pixel
    // at `rgba` is read.
    return std::string(1, static_cast<char>(127 + count)) + TgaPixel(rgba, depth);
}

std::string TgaUncompressed(const TgaImage& image, uint8_t descriptor)
{
    std::string file = TgaHeader(2, static_cast<uint16_t>(image.width), static_cast<uint16_t>(image.height),
                                 static_cast<uint8_t>(image.depth), descriptor);
    const int bytes = image.depth / 8;
    for (size_t i = 0; i + bytes <= image.pixels.size(); i += bytes)
        file += TgaPixel(&image.pixels[i], image.depth);
    return file;
}

std::string TgaRunLength(const TgaImage& image, uint8_t descriptor)
{
    std::string file = TgaHeader(10, static_cast<uint16_t>(image.width), static_cast<uint16_t>(image.height),
                                 static_cast<uint8_t>(image.depth), descriptor);
    const size_t bytes = image.depth / 8;
    const size_t count = image.pixels.size() / bytes;
    // Compares whole pixels, alpha included at depth 32.
    auto same = [&](size_t a, size_t b) {
        return std::equal(&image.pixels[a * bytes], &image.pixels[a * bytes] + bytes, &image.pixels[b * bytes]);
    };
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        // A packet holds at most 128 pixels, so 300 equal ones become runs of 128, 128 and 44. Row
        // ends are not looked at, so a packet may cross them.
        while (i + run < count && run < 128 && same(i, i + run))
            ++run;
        if (run > 1) {
            file += TgaRunPacket(&image.pixels[i * bytes], static_cast<int>(run), image.depth);
            i += run;
            continue;
        }
        // Literal pixels up to the next pair of equal ones.
        size_t literal = 1;
        // Stops before a pixel that equals its successor, leaving the pair to the run branch: A B
        // B C gives raw A, a run of two B, raw C. The last pixel has no successor and is taken as
        // a literal.
        while (i + literal < count && literal < 128 && !(i + literal + 1 < count && same(i + literal, i + literal + 1)))
            ++literal;
        file += TgaRawPacket(&image.pixels[i * bytes], static_cast<int>(literal), image.depth);
        i += literal;
    }
    return file;
}

bool WriteTga(const std::string& path, const TgaImage& image, bool runLength)
{
    return WriteFile(path, runLength ? TgaRunLength(image) : TgaUncompressed(image));
}
