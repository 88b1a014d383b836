// libFuzzer target for the TGA reader: any bytes as a texture file, under ASan and UBSan.
// With SKYVANE_FUZZ_MAKE_SEEDS=DIR it first writes a few valid files of each kind into DIR.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "fuzz/FuzzSeeds.h"
#include "render/Texture.h"

namespace {

std::string Header(uint8_t type, uint16_t width, uint16_t height, uint8_t depth)
{
    std::string header(18, '\0');
    header[2] = static_cast<char>(type);
    header[12] = static_cast<char>(width & 0xff);
    header[13] = static_cast<char>(width >> 8);
    header[14] = static_cast<char>(height & 0xff);
    header[15] = static_cast<char>(height >> 8);
    header[16] = static_cast<char>(depth);
    return header;
}

std::string Pixel(int i, int depth)
{
    std::string pixel = {static_cast<char>(i * 3), static_cast<char>(i * 5 + 1), static_cast<char>(255 - i)};
    if (depth == 32)
        pixel += static_cast<char>(i * 7);
    return pixel;
}

void MakeSeeds(const std::string& dir)
{
    for (int depth : {24, 32}) {
        const std::string suffix = std::to_string(depth) + ".tga";
        std::string raw = Header(2, 3, 2, static_cast<uint8_t>(depth));
        for (int i = 0; i < 6; ++i)
            raw += Pixel(i, depth);
        WriteSeed(dir, "raw" + suffix, raw);

        // 4 x 3: a raw packet of 3, a run of 5, one-pixel raw and run packets, a run of 2.
        std::string rle = Header(10, 4, 3, static_cast<uint8_t>(depth));
        rle += '\x02' + Pixel(1, depth) + Pixel(2, depth) + Pixel(3, depth);
        rle += static_cast<char>(128 + 4) + Pixel(4, depth);
        rle += '\x00' + Pixel(5, depth);
        rle += static_cast<char>(128) + Pixel(6, depth);
        rle += static_cast<char>(128 + 1) + Pixel(7, depth);
        WriteSeed(dir, "rle" + suffix, rle);

        // One long run of 128 then a raw stretch: 130 pixels in two packets.
        std::string longRun = Header(10, 13, 10, static_cast<uint8_t>(depth));
        longRun += static_cast<char>(255) + Pixel(9, depth);
        longRun += '\x01' + Pixel(10, depth) + Pixel(11, depth);
        WriteSeed(dir, "longrun" + suffix, longRun);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    MakeSeedsWhenAsked(MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // fmemopen wants a writable buffer of at least one byte; an empty input is an empty stream.
    std::vector<unsigned char> copy(data, data + size);
    copy.push_back(0);
    std::FILE* file = fmemopen(copy.data(), size ? size : 1, "rb");
    if (!file)
        return 0;
    if (size == 0)
        std::fgetc(file);   // consume the placeholder byte

    Texture texture;
    const bool loaded = ReadTGA(texture, file, "fuzz.tga");
    std::fclose(file);
    if (!loaded) {
        if (texture.pixels)
            __builtin_trap();   // a failure keeps no pixels
        return 0;
    }
    const uint32_t bytesPerPixel = texture.bitsPerPixel / 8;
    if (!texture.pixels || texture.width == 0 || texture.height == 0 || (bytesPerPixel != 3 && bytesPerPixel != 4) ||
        texture.format != (bytesPerPixel == 3 ? GL_RGB : GL_RGBA))
        __builtin_trap();
    // Touch every byte the record claims, so ASan sees a buffer too small for its image.
    const size_t imageSize = static_cast<size_t>(texture.width) * texture.height * bytesPerPixel;
    volatile unsigned sum = 0;
    for (size_t i = 0; i < imageSize; ++i)
        sum = sum + texture.pixels[i];
    std::free(texture.pixels);
    return 0;
}
