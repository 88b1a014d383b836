// The MPEG audio frame walk (see audio/Mp3Frames.h).
#include "audio/Mp3Frames.h"

#include <cstring>

namespace {

// Kilobits per second by [MPEG-1 or not][layer I, II, III][index]; 0 marks free format or a bad index.
const int kBitrates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};
const int kSampleRates[3] = {44100, 48000, 32000};   // MPEG-1; halved for MPEG-2, quartered for 2.5

// The length in bytes of the frame whose header starts at `p`, or 0 when it is no frame header
// (a free-format frame, whose length the header does not give, counts as none).
size_t FrameLength(const uint8_t* p)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (p[1] >> 3) & 3;   // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
    const int layerBits = (p[1] >> 1) & 3; // 1 layer III, 2 layer II, 3 layer I
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    if (version == 1 || layerBits == 0 || rateIndex == 3)
        return 0;
    const bool mpeg1 = version == 3;
    const int layer = 4 - layerBits;        // 1, 2 or 3
    const int kbps = kBitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex];
    if (kbps == 0)
        return 0;
    int rate = kSampleRates[rateIndex];
    if (version == 2)
        rate /= 2;
    else if (version == 0)
        rate /= 4;
    const long bitsPerSecond = kbps * 1000L;
    if (layer == 1)
        return static_cast<size_t>((12 * bitsPerSecond / rate + padding) * 4);
    if (layer == 3 && !mpeg1)
        return static_cast<size_t>(72 * bitsPerSecond / rate + padding);
    return static_cast<size_t>(144 * bitsPerSecond / rate + padding);
}

} // namespace

bool HasOtherMusicMagic(const uint8_t* bytes, size_t size)
{
    if (size < 4)
        return false;
    for (const char* magic : {"OggS", "MThd", "RIFF", "FORM", "fLaC"})
        if (std::memcmp(bytes, magic, 4) == 0)
            return true;
    return false;
}

bool ScanMp3(const uint8_t* bytes, size_t size, Mp3Scan& scan, std::string& reason)
{
    scan = Mp3Scan();
    size_t pos = 0;
    // An ID3v2 tag: "ID3", version, flags, a 28-bit size in four 7-bit bytes, and maybe a footer.
    if (size >= 10 && std::memcmp(bytes, "ID3", 3) == 0) {
        const size_t tag = (static_cast<size_t>(bytes[6] & 0x7F) << 21) | ((bytes[7] & 0x7F) << 14) |
                           ((bytes[8] & 0x7F) << 7) | (bytes[9] & 0x7F);
        pos = 10 + tag + ((bytes[5] & 0x10) ? 10 : 0);
        if (pos > size) {
            reason = "its ID3 tag runs past the end of the file";
            scan.stopOffset = size;
            return false;
        }
    }
    while (pos < size) {
        if (size - pos == 128 && std::memcmp(bytes + pos, "TAG", 3) == 0)
            break;   // the ID3v1 tag that closes many files
        if (size - pos < 4) {   // a cut frame header
            scan.truncated = true;
            break;
        }
        const size_t length = FrameLength(bytes + pos);
        if (length == 0) {
            if (scan.frames == 0) {
                reason = "no MPEG audio frame at its start";
                scan.stopOffset = pos;
                return false;
            }
            scan.trailingJunk = true;
            break;
        }
        if (length > size - pos) {
            scan.truncated = true;
            break;
        }
        ++scan.frames;
        pos += length;
    }
    scan.stopOffset = pos;
    if (scan.frames == 0) {
        reason = size == 0       ? "the file is empty"
                 : scan.truncated ? "it ends inside its first MPEG audio frame"
                                  : "no MPEG audio frame in it";
        return false;
    }
    return true;
}
