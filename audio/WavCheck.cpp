// The WAVE header check before SDL's loader and converter (see audio/WavCheck.h).
#include "audio/WavCheck.h"

#include <climits>
#include <cstring>

namespace {

constexpr uint16_t kPcm = 0x0001;
constexpr uint16_t kMsAdpcm = 0x0002;
constexpr uint16_t kImaAdpcm = 0x0011;
constexpr uint16_t kAudioU8 = 0x0008;
constexpr uint16_t kAudioS16Lsb = 0x8010;

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool Is(const uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

// A chunk id for a message: its four characters, '?' for any that is not printable.
std::string Id(const uint8_t* p)
{
    std::string id(reinterpret_cast<const char*>(p), 4);
    for (char& c : id)
        if (c < 0x20 || c > 0x7e)
            c = '?';
    return id;
}

// Whether the chunk at `pos` (its 8-byte header known to be there) lies inside the file.
bool ChunkFits(const uint8_t* bytes, size_t size, size_t pos, std::string& reason)
{
    if (Le32(bytes + pos + 4) <= size - pos - 8)
        return true;
    reason = Is(bytes + pos, "data") ? "its data chunk runs past the end of the file"
                                     : "its \"" + Id(bytes + pos) + "\" chunk at byte " + std::to_string(pos) +
                                           " runs past the end of the file";
    return false;
}

} // namespace

int WavCheck::ConverterSteps(uint16_t format, int channels, uint32_t rate, bool& channelsReached,
                             int& lengthFactor) const
{
    // SDL_BuildAudioCVT's choices, in its order: sample format, channels, then the rate by halving
    // or doubling only (whatever is left over is not converted). Each choice is one filter slot.
    int steps = 0;
    lengthFactor = 1;
    channelsReached = true;
    const uint16_t to = mixer.format;
    if ((format & 0x1000) != (to & 0x1000) && (format & 0xFF) != 8)
        ++steps;   // byte order
    if ((format & 0x8000) != (to & 0x8000))
        ++steps;   // sign
    if ((format & 0xFF) != (to & 0xFF)) {
        ++steps;   // 8 <-> 16 bits
        if ((to & 0xFF) == 16)
            lengthFactor *= 2;
    }
    int from = channels;
    const int dst = mixer.channels;
    if (from != dst) {
        auto step = [&](int factor) {
            ++steps;
            lengthFactor *= factor;
        };
        if (from == 1 && dst > 1) {
            step(2);
            from = 2;
        }
        if (from == 2 && dst == 6) {
            step(3);
            from = 6;
        }
        if (from == 2 && dst == 4) {
            step(2);
            from = 4;
        }
        while (from * 2 <= dst && steps <= kMaxSteps) {   // never ends for 0 channels
            step(2);
            from *= 2;
        }
        if (from == 6 && dst <= 2) {
            step(1);
            from = 2;
        }
        if (from == 6 && dst == 4) {
            step(1);
            from = 4;
        }
        while (from > 0 && from % 2 == 0 && from / 2 >= dst && steps <= kMaxSteps) {
            step(1);
            from /= 2;
        }
        channelsReached = from == dst;
    }
    const int64_t dstRate = mixer.rate;
    if (static_cast<int64_t>(rate) / 100 != dstRate / 100) {
        const bool down = rate > dstRate;
        int64_t low = down ? dstRate : rate;
        const int64_t high = down ? rate : dstRate;
        while (low * 2 / 100 <= high / 100 && steps <= kMaxSteps) {   // never ends from 0 Hz
            ++steps;
            if (!down)
                lengthFactor *= 2;
            low *= 2;
        }
    }
    return steps > kMaxSteps ? kMaxSteps + 1 : steps;
}

bool WavCheck::CheckFormat(uint16_t encoding, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t bits,
                           uint32_t samplesPerBlock, std::string& reason) const
{
    if (channels == 0) {
        reason = "it has 0 channels";
        return false;
    }
    if (channels > 255) {   // SDL keeps the count in a byte
        reason = "it has " + std::to_string(channels) + " channels, more than SDL's 255";
        return false;
    }
    if (rate == 0) {
        reason = "its sample rate is 0 Hz";
        return false;
    }
    if (rate > static_cast<uint32_t>(INT_MAX)) {
        reason = "its sample rate of " + std::to_string(rate) + " Hz is out of range";
        return false;
    }
    if (encoding != kPcm) {
        const std::string name = encoding == kImaAdpcm ? "IMA ADPCM" : "MS ADPCM";
        if (bits == 8) {   // SDL would take the decoded 16-bit samples for 8-bit ones
            reason = "its " + name + " claims 8 bits per sample";
            return false;
        }
        if (channels > 2) {
            reason = "its " + name + " has " + std::to_string(channels) + " channels; SDL decodes mono and stereo only";
            return false;
        }
        if (blockAlign == 0) {   // SDL divides by it
            reason = "its " + name + " block alignment is 0";
            return false;
        }
        // The bytes SDL's decoder reads for one block: the header, then the samples the format
        // chunk gives; it reads the next block from there, so they must fill the block exactly.
        const uint32_t header = (encoding == kImaAdpcm ? 4u : 7u) * channels;
        if (blockAlign < header) {
            reason = "its " + name + " blocks of " + std::to_string(blockAlign) + " bytes are shorter than their " +
                     std::to_string(header) + "-byte header";
            return false;
        }
        uint32_t read = header;
        if (encoding == kImaAdpcm && samplesPerBlock > 1)
            read += (samplesPerBlock - 1 + 7) / 8 * 4 * channels;
        if (encoding == kMsAdpcm && samplesPerBlock > 2)
            read += ((samplesPerBlock - 2) * channels + 1) / 2;
        if (read != blockAlign) {
            reason = "its " + name + " blocks of " + std::to_string(blockAlign) + " bytes do not hold the " +
                     std::to_string(samplesPerBlock) + " samples per block its format gives";
            return false;
        }
    }
    return true;
}

bool WavCheck::Check(const uint8_t* bytes, size_t size, std::string& reason) const
{
    // Every loader of the mixer knows its files by their first four bytes, read whatever is there.
    if (size < 4) {
        reason = size == 0 ? "the file is empty" : "it is too short for a sound (" + std::to_string(size) + " bytes)";
        return false;
    }
    // The mixer hands files that start "RIFF" or "WAVE" to SDL_LoadWAV_RW; others to other loaders.
    if (!Is(bytes, "RIFF") && !Is(bytes, "WAVE"))
        return true;
    if (size < 12) {
        reason = "it ends inside its RIFF header";
        return false;
    }
    size_t pos = 0;
    if (Is(bytes + 4, "WAVE"))
        pos = 8;   // SDL takes this for a header whose "RIFF" was read already
    else if (Is(bytes, "RIFF") && Is(bytes + 8, "WAVE"))
        pos = 12;
    else
        return true;   // SDL: "Unrecognized file type (not WAVE)"

    // SDL reads chunk after chunk, whole and without pad bytes, passing FACT and LIST chunks.
    for (;;) {
        if (size - pos < 8) {
            reason = "it ends before its fmt chunk";
            return false;
        }
        if (!ChunkFits(bytes, size, pos, reason))
            return false;
        if (!Is(bytes + pos, "fact") && !Is(bytes + pos, "LIST"))
            break;
        pos += 8 + Le32(bytes + pos + 4);
    }
    if (!Is(bytes + pos, "fmt "))
        return true;   // SDL: "Complex WAVE files not supported"
    const uint8_t* fmt = bytes + pos + 8;
    const uint32_t fmtLength = Le32(bytes + pos + 4);
    pos += 8 + fmtLength;
    auto tooShort = [&](const char* what, int needed) {
        reason = "its fmt chunk of " + std::to_string(fmtLength) + " bytes is too short for " + what + " (" +
                 std::to_string(needed) + ")";
        return false;
    };
    if (fmtLength < 16)
        return tooShort("a WAVE format", 16);
    const uint16_t encoding = Le16(fmt);
    const uint16_t channels = Le16(fmt + 2);
    const uint32_t rate = Le32(fmt + 4);
    const uint16_t blockAlign = Le16(fmt + 12);
    const uint16_t bits = Le16(fmt + 14);
    if (encoding != kPcm && encoding != kMsAdpcm && encoding != kImaAdpcm)
        return true;   // SDL names the encoding it does not know
    if (encoding == kPcm ? bits != 8 && bits != 16 : bits != 4 && bits != 8 && bits != 16)
        return true;   // SDL: "Unknown N-bit PCM data format"
    uint32_t samplesPerBlock = 0;
    if (encoding == kImaAdpcm) {
        if (fmtLength < 20)
            return tooShort("IMA ADPCM", 20);
        samplesPerBlock = Le16(fmt + 18);
    } else if (encoding == kMsAdpcm) {
        if (fmtLength < 22)
            return tooShort("MS ADPCM", 22);
        if (Le16(fmt + 20) != 7)
            return true;   // SDL: "Unknown set of MS_ADPCM coefficients"
        if (fmtLength < 22 + 7 * 4)
            return tooShort("MS ADPCM", 22 + 7 * 4);
        samplesPerBlock = Le16(fmt + 18);
    }
    if (!CheckFormat(encoding, channels, rate, blockAlign, bits, samplesPerBlock, reason))
        return false;

    for (;;) {
        if (size - pos < 8) {
            reason = "it has no data chunk";
            return false;
        }
        if (!ChunkFits(bytes, size, pos, reason))
            return false;
        if (Is(bytes + pos, "data"))
            break;
        pos += 8 + Le32(bytes + pos + 4);
    }

    // What the mixer converts: the samples (ADPCM decoded to 16 bits), in a buffer of int length.
    const uint16_t format = encoding == kPcm && bits == 8 ? kAudioU8 : kAudioS16Lsb;
    bool channelsReached = true;
    int lengthFactor = 1;
    const bool converted = format != mixer.format || channels != mixer.channels || rate != static_cast<uint32_t>(mixer.rate);
    if (converted) {
        const int steps = ConverterSteps(format, channels, rate, channelsReached, lengthFactor);
        if (!channelsReached) {
            reason = "SDL cannot convert its " + std::to_string(channels) + " channels to the mixer's " +
                     std::to_string(mixer.channels);
            return false;
        }
        if (steps > kMaxSteps) {
            reason = "its sample rate of " + std::to_string(rate) + " Hz is too far from the mixer's " +
                     std::to_string(mixer.rate) + " Hz to convert";
            return false;
        }
    }
    const uint64_t dataLength = Le32(bytes + pos + 4);
    const uint64_t samples =
        encoding == kPcm ? dataLength : dataLength / blockAlign * samplesPerBlock * channels * 2;
    if (samples * static_cast<uint64_t>(lengthFactor) > static_cast<uint64_t>(INT_MAX)) {
        reason = "it is too long for the mixer: " + std::to_string(samples * static_cast<uint64_t>(lengthFactor)) +
                 " bytes once converted";
        return false;
    }
    return true;
}
