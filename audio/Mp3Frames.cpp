// The MPEG audio frame walk (see audio/Mp3Frames.h).
#include "audio/Mp3Frames.h"

#include <algorithm>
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

// libmad's input buffer (as SDL_mixer sizes it), the farthest it looks for a free-format frame's end.
constexpr size_t kDecoderBuffer = 5 * 8192;

// A frame header as libmad's decode_header reads it.
struct Header {
    int layer = 0;          // 1, 2 or 3
    bool lsf = false;       // MPEG-2 or 2.5: half the slots per layer III frame
    int sampleRate = 0;
    long bitRate = 0;       // bits a second; 0 for free format
    int padding = 0;
    int headerBytes = 4;    // 6 with a CRC
};

bool Sync(const uint8_t* p)
{
    return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0;
}

// The header at `p` (a sync word there, four bytes readable); false where libmad refuses it.
bool ReadHeader(const uint8_t* p, Header& header)
{
    const int version = (p[1] >> 3) & 3;   // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
    const int layerBits = (p[1] >> 1) & 3; // 1 layer III, 2 layer II, 3 layer I
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (version == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    header.lsf = version != 3;
    header.layer = 4 - layerBits;
    header.bitRate = kBitrates[header.lsf ? 1 : 0][header.layer - 1][bitrateIndex] * 1000L;
    header.sampleRate = kSampleRates[rateIndex] >> (version == 2 ? 1 : version == 0 ? 2 : 0);
    header.padding = (p[2] >> 1) & 1;
    header.headerBytes = (p[1] & 1) ? 4 : 6;
    return true;
}

int SlotsPerFrame(const Header& header)
{
    return header.layer == 3 && header.lsf ? 72 : 144;
}

size_t FrameLength(const Header& header, long bitRate)
{
    if (header.layer == 1)
        return static_cast<size_t>((12 * bitRate / header.sampleRate + header.padding) * 4);
    return static_cast<size_t>(SlotsPerFrame(header) * bitRate / header.sampleRate + header.padding);
}

// A free-format frame's bit rate as libmad's free_bitrate finds it: from the distance to the next
// header of the same layer and sample rate that gives at least 8 kbit/s, within its input buffer.
// 0 when there is none, or when a layer III rate comes out above 640 kbit/s.
long FreeBitRate(const uint8_t* bytes, size_t size, size_t at, const Header& header)
{
    const size_t end = std::min(size, at + kDecoderBuffer);
    long kbps = 0;
    for (size_t pos = at + static_cast<size_t>(header.headerBytes); pos + 4 <= end; ++pos) {
        Header next;
        if (!Sync(bytes + pos) || !ReadHeader(bytes + pos, next) || next.layer != header.layer ||
            next.sampleRate != header.sampleRate)
            continue;
        const long distance = static_cast<long>(pos - at);
        kbps = header.layer == 1 ? header.sampleRate * (distance - 4 * header.padding + 4) / 48 / 1000
                                 : header.sampleRate * (distance - header.padding + 1) / SlotsPerFrame(header) / 1000;
        if (kbps >= 8)
            break;
    }
    if (kbps < 8 || (header.layer == 3 && kbps > 640))
        return 0;
    return kbps * 1000;
}

// What a search for the first frame met before it found one (or instead).
enum class FirstMiss { None, Cut, Alone };

// The first offset from `from` at which libmad, not yet locked on, takes a frame: a header it
// reads, a whole frame, and the sync word of another right after it. `size` when there is none;
// `miss` then says what the first header seen lacked. `freeRate` is the bit rate it found for a
// free-format frame.
size_t FindFirstFrame(const uint8_t* bytes, size_t size, size_t from, Header& header, long& freeRate, FirstMiss& miss)
{
    miss = FirstMiss::None;
    for (size_t pos = from; pos + 4 <= size; ++pos) {
        if (!Sync(bytes + pos) || !ReadHeader(bytes + pos, header))
            continue;
        long bitRate = header.bitRate;
        if (bitRate == 0 && (bitRate = FreeBitRate(bytes, size, pos, header)) == 0)
            continue;
        const size_t length = FrameLength(header, bitRate);
        if (length > size - pos) {
            if (miss == FirstMiss::None)
                miss = FirstMiss::Cut;
            continue;
        }
        if (size - pos - length < 2 || !Sync(bytes + pos + length)) {
            if (miss == FirstMiss::None)
                miss = FirstMiss::Alone;
            continue;
        }
        freeRate = header.bitRate == 0 ? bitRate : 0;
        return pos;
    }
    return size;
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
    // ID3v2 tags, one after another: "ID3", version, flags, a 28-bit size in four 7-bit bytes, and
    // maybe a footer. libmad knows no tags and searches through them; passing them here keeps a
    // picture in one from passing for a frame. A tag that runs past the end is searched too.
    bool tagPastEnd = false;
    while (size - pos >= 10 && std::memcmp(bytes + pos, "ID3", 3) == 0) {
        const uint8_t* tag = bytes + pos;
        const size_t body = (static_cast<size_t>(tag[6] & 0x7F) << 21) | ((tag[7] & 0x7F) << 14) |
                            ((tag[8] & 0x7F) << 7) | (tag[9] & 0x7F);
        const size_t length = 10 + body + ((tag[5] & 0x10) ? 10 : 0);
        if (length > size - pos) {
            tagPastEnd = true;
            break;
        }
        pos += length;
    }
    Header header;
    long freeRate = 0;
    FirstMiss miss = FirstMiss::None;
    pos = FindFirstFrame(bytes, size, pos, header, freeRate, miss);
    if (pos == size) {
        reason = size == 0                 ? "the file is empty"
                 : tagPastEnd              ? "its ID3 tag runs past the end of the file"
                 : miss == FirstMiss::Cut   ? "it ends inside its first MPEG audio frame"
                 : miss == FirstMiss::Alone ? "no two MPEG audio frames follow each other in it"
                                            : "no MPEG audio frame in it";
        scan.truncated = miss == FirstMiss::Cut;
        scan.stopOffset = tagPastEnd ? size : 0;
        return false;
    }
    scan.firstFrame = pos;
    // Locked on, libmad takes frame after frame; where one is missing it searches again as at
    // the start and plays on from the next frame it takes.
    while (pos < size) {
        if (size - pos == 128 && std::memcmp(bytes + pos, "TAG", 3) == 0)
            break;   // the ID3v1 tag that closes many files
        if (size - pos < 4) {   // a cut frame header
            scan.truncated = true;
            break;
        }
        Header next;
        size_t length = 0;
        if (Sync(bytes + pos) && ReadHeader(bytes + pos, next)) {
            if (next.bitRate == 0 && freeRate == 0)
                freeRate = FreeBitRate(bytes, size, pos, next);
            const long bitRate = next.bitRate != 0 ? next.bitRate : freeRate;
            length = bitRate != 0 ? FrameLength(next, bitRate) : 0;
        }
        if (length == 0) {
            Header again;
            FirstMiss ignored;
            const size_t resume = FindFirstFrame(bytes, size, pos + 1, again, freeRate, ignored);
            if (resume == size) {
                scan.trailingJunk = true;
                break;
            }
            pos = resume;
            continue;
        }
        if (length > size - pos) {
            scan.truncated = true;
            break;
        }
        ++scan.frames;
        pos += length;
    }
    scan.stopOffset = pos;
    return true;
}
