// TGA type 2 and type 10 files from the generator's floating-point pictures.
#include "tools/datagen/TgaWriter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tools/datagen/DataFile.h"
namespace {

// Builds a whole TGA file in memory, header first and then the pixels row by row, and hands the
// bytes to WriteDataFile in one go. Each pixel is packed into one 32-bit value with blue lowest,
// so both the raw and the run-length path emit it low byte first. A channel is clamped and
// rounded: 0.5 gives 128, 1.0 gives 255.
uint8_t Byte(float v)
{
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// A run of identical pixels is worth a run packet from two pixels on; raw packets take the rest.
void EncodeRow(const std::vector<uint32_t>& row, int bytesPerPixel, std::vector<uint8_t>& out)
{
    auto put = [&](uint32_t p) {
        for (int i = 0; i < bytesPerPixel; ++i)
            out.push_back(uint8_t(p >> (8 * i)));
    };
    size_t i = 0;
    while (i < row.size()) {
        // The low seven bits of a packet's first byte hold its length less one, hence the limit of
        // 128. The pixels A A A B C C become 0x82 A, 0x00 B, 0x81 C.
        size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 2) {
            out.push_back(uint8_t(0x80 | (run - 1)));
            put(row[i]);
            i += run;
            continue;
        }
        // Pixel i is known to differ from its successor here, so the raw packet starts at one and
        // stops just before the next equal pair.
        size_t raw = 1;
        while (i + raw < row.size() && raw < 128 &&
               !(i + raw + 1 < row.size() && row[i + raw] == row[i + raw + 1]))
            ++raw;
        out.push_back(uint8_t(raw - 1));
        for (size_t k = 0; k < raw; ++k)
            put(row[i + k]);
        i += raw;
    }
}

} // namespace

bool WriteTga(const std::string& path, const Image& image, TgaForm form)
{
    const bool alpha = form == TgaForm::Raw32 || form == TgaForm::Rle32;
    const bool rle = form == TgaForm::Rle24 || form == TgaForm::Rle32;
    const int bpp = alpha ? 4 : 3;
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = rle ? 10 : 2;
    // Sizes are 16-bit, low byte first: a width of 1024 is stored as 0, 4.
    bytes[12] = uint8_t(image.Width());
    bytes[13] = uint8_t(image.Width() >> 8);
    bytes[14] = uint8_t(image.Height());
    bytes[15] = uint8_t(image.Height() >> 8);
    bytes[16] = uint8_t(bpp * 8);
    bytes[17] = alpha ? 8 : 0;   // alpha bits; origin bottom-left
    std::vector<uint32_t> row(size_t(image.Width()));
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Rgba& p = image.At(x, y);
            // Stored B, G, R, A.
            row[size_t(x)] = uint32_t(Byte(p.b)) | uint32_t(Byte(p.g)) << 8 | uint32_t(Byte(p.r)) << 16 |
                             (alpha ? uint32_t(Byte(p.a)) << 24 : 0u);
        }
        if (rle) {
            // Called once a row, so no packet crosses from one row into the next.
            EncodeRow(row, bpp, bytes);
        } else {
            for (uint32_t p : row)
                for (int i = 0; i < bpp; ++i)
                    bytes.push_back(uint8_t(p >> (8 * i)));
        }
    }
    return WriteDataFile(path, bytes.data(), bytes.size());
}
