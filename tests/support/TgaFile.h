// A TGA writer for test files: true-colour images, uncompressed or run-length, and hand-made packets.
// Used by the texture tests, the TGA fuzzer's seed corpus and any test that needs a picture on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An image in the game's byte order: rows in file order, each pixel R,G,B (and A when depth is 32).
struct TgaImage {
    int width = 0;
    int height = 0;
    int depth = 24;                      // 24 or 32 bits per pixel
    std::vector<unsigned char> pixels;   // width * height * depth / 8 bytes

    // A width x height image whose pixel i is R = i, G = 2i + 1, B = 255 - i (, A = 3i), mod 256.
    static TgaImage Pattern(int width, int height, int depth);
};

// The 18-byte header with ID length, colour map and origins 0: `type` 2 (uncompressed) or 10
// (run-length); `descriptor` bit 5 marks a top-left origin, which the game ignores. Tests poke
// other bytes of the result to build headers the game must refuse.
std::string TgaHeader(uint8_t type, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor = 0);

// One pixel as the file stores it: B,G,R(,A) from R,G,B(,A).
std::string TgaPixel(const unsigned char* rgba, int depth);

// Run-length packets: `count` (1..128) literal pixels, or one pixel repeated `count` (1..128) times.
std::string TgaRawPacket(const unsigned char* rgba, int count, int depth);
std::string TgaRunPacket(const unsigned char* rgba, int count, int depth);

// Whole files: type 2 with every pixel, or type 10 with runs of equal pixels and raw packets between.
std::string TgaUncompressed(const TgaImage& image, uint8_t descriptor = 0);
std::string TgaRunLength(const TgaImage& image, uint8_t descriptor = 0);

// Writes one of the above to `path`; false when the file cannot be written.
bool WriteTga(const std::string& path, const TgaImage& image, bool runLength);
