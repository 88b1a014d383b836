// The sound header check before SDL_mixer's loaders and SDL's converter (see audio/SoundCheck.h).
#include "audio/SoundCheck.h"

#include <climits>
#include <cstring>

namespace {

constexpr uint16_t kPcm = 0x0001;
constexpr uint16_t kMsAdpcm = 0x0002;
constexpr uint16_t kImaAdpcm = 0x0011;
constexpr uint16_t kAudioU8 = 0x0008;
constexpr uint16_t kAudioS8 = 0x8008;
constexpr uint16_t kAudioS16Lsb = 0x8010;
constexpr uint16_t kAudioS16Msb = 0x9010;

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Be16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t Be32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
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

std::string RunsPast(const uint8_t* chunk, size_t pos)
{
    return "its \"" + Id(chunk) + "\" chunk at byte " + std::to_string(pos) + " runs past the end of the file";
}

// Whether the RIFF chunk at `pos` (its 8-byte header known to be there) lies inside the file.
bool ChunkFits(const uint8_t* bytes, size_t size, size_t pos, std::string& reason)
{
    if (Le32(bytes + pos + 4) <= size - pos - 8)
        return true;
    reason = Is(bytes + pos, "data") ? "its data chunk runs past the end of the file" : RunsPast(bytes + pos, pos);
    return false;
}

// The sample rate SDL_mixer's AIFF loader takes from an 80-bit extended number: its own
// truncation, from 2 Hz up to 2^30; 0 (which it refuses) for any other.
uint32_t AiffRate(const uint8_t* sane)
{
    if ((sane[0] & 0x80) || sane[0] <= 0x3F || sane[0] > 0x40 || (sane[0] == 0x40 && sane[1] > 0x1C))
        return 0;
    const uint32_t top = (static_cast<uint32_t>(sane[2]) << 23) | (static_cast<uint32_t>(sane[3]) << 15) |
                         (static_cast<uint32_t>(sane[4]) << 7) | (static_cast<uint32_t>(sane[5]) >> 1);
    return top >> (29 - sane[1]);
}

// The CRC of an Ogg page, as libogg checks it (polynomial 0x04c11db7, no reflection), the CRC
// field counted as zero.
uint32_t OggCrc(const uint8_t* page, size_t length)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = i >= 22 && i < 26 ? 0 : page[i];
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// An Ogg page that libogg takes: its capture pattern, version 0, the segment table and body
// inside the file, and a CRC that matches.
struct OggPage {
    size_t pos = 0;
    size_t length = 0;
    uint8_t type = 0;
    uint64_t granule = 0;
    uint32_t serial = 0;
    const uint8_t* body = nullptr;
    size_t bodyLength = 0;
    size_t firstPacket = 0;   // the first packet's bytes, when it ends in this page; else 0
};

bool ReadOggPage(const uint8_t* bytes, size_t size, size_t pos, OggPage& page)
{
    if (size - pos < 27 || !Is(bytes + pos, "OggS") || bytes[pos + 4] != 0)
        return false;
    const size_t segments = bytes[pos + 26];
    if (size - pos - 27 < segments)
        return false;
    size_t body = 0;
    size_t first = 0;
    bool firstDone = false;
    for (size_t i = 0; i < segments; ++i) {
        const uint8_t lace = bytes[pos + 27 + i];
        body += lace;
        if (!firstDone)
            first += lace;
        if (lace < 255)
            firstDone = true;
    }
    const size_t header = 27 + segments;
    if (size - pos - header < body)
        return false;
    if (OggCrc(bytes + pos, header + body) != Le32(bytes + pos + 22))
        return false;
    page.pos = pos;
    page.length = header + body;
    page.type = bytes[pos + 5];
    page.granule = static_cast<uint64_t>(Le32(bytes + pos + 6)) | static_cast<uint64_t>(Le32(bytes + pos + 10)) << 32;
    page.serial = Le32(bytes + pos + 14);
    page.body = bytes + pos + header;
    page.bodyLength = body;
    page.firstPacket = firstDone ? first : 0;
    return true;
}

// The next page libogg finds from `pos`: it skips bytes up to a capture pattern that starts a page
// it takes.
bool NextOggPage(const uint8_t* bytes, size_t size, size_t pos, OggPage& page)
{
    for (; pos + 4 <= size; ++pos)
        if (bytes[pos] == 'O' && ReadOggPage(bytes, size, pos, page))
            return true;
    return false;
}

// A FLAC frame header at `p` as libFLAC takes it (sync code, no reserved values, its CRC-8): the
// first sample it holds and how many. `fixedBlock` turns a fixed-size stream's frame number into
// a sample number.
bool FlacFrame(const uint8_t* p, size_t n, uint64_t fixedBlock, uint64_t& first, uint64_t& count)
{
    if (n < 6 || p[0] != 0xFF || (p[1] & 0xFE) != 0xF8)
        return false;
    const int blockCode = p[2] >> 4, rateCode = p[2] & 15;
    if (blockCode == 0 || rateCode == 15 || (p[3] & 1) || (p[3] >> 4) > 10 || ((p[3] >> 1) & 7) == 3)
        return false;
    size_t pos = 4;
    uint64_t number = p[pos++];
    if (number & 0x80) {
        int more = 0;
        while (more < 7 && (number & (0x40u >> more)))
            ++more;
        if (more == 0 || more > 6)
            return false;
        number &= 0x3Fu >> more;
        for (int i = 0; i < more; ++i, ++pos) {
            if (pos >= n || (p[pos] & 0xC0) != 0x80)
                return false;
            number = number << 6 | (p[pos] & 0x3F);
        }
    }
    if (blockCode == 1)
        count = 192;
    else if (blockCode <= 5)
        count = 576u << (blockCode - 2);
    else if (blockCode >= 8)
        count = 256u << (blockCode - 8);
    const size_t extra = (blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0) + (rateCode == 12 ? 1 : rateCode >= 13 ? 2 : 0);
    if (n - pos < extra + 1)
        return false;
    if (blockCode == 6)
        count = p[pos] + 1u;
    else if (blockCode == 7)
        count = Be16(p + pos) + 1u;
    pos += extra;
    uint8_t crc = 0;
    for (size_t i = 0; i < pos; ++i) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    if (crc != p[pos])
        return false;
    first = p[1] & 1 ? number : number * fixedBlock;
    return true;
}

} // namespace

int SoundCheck::ConverterSteps(uint16_t format, int channels, uint32_t rate, bool& channelsReached,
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

bool SoundCheck::CheckSpec(uint32_t channels, uint32_t rate, std::string& reason)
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
    return true;
}

bool SoundCheck::CheckConversion(const Samples& samples, std::string& reason) const
{
    if (!CheckSpec(samples.channels, samples.rate, reason))
        return false;
    bool channelsReached = true;
    int lengthFactor = 1;
    const bool converted = samples.format != mixer.format || samples.channels != static_cast<uint32_t>(mixer.channels) ||
                           samples.rate != static_cast<uint32_t>(mixer.rate);
    if (converted) {
        const int steps = ConverterSteps(samples.format, static_cast<int>(samples.channels), samples.rate,
                                         channelsReached, lengthFactor);
        if (!channelsReached) {
            reason = "SDL cannot convert its " + std::to_string(samples.channels) + " channels to the mixer's " +
                     std::to_string(mixer.channels);
            return false;
        }
        if (steps > kMaxSteps) {
            reason = "its sample rate of " + std::to_string(samples.rate) + " Hz is too far from the mixer's " +
                     std::to_string(mixer.rate) + " Hz to convert";
            return false;
        }
    }
    // Mix_LoadWAV_RW gives the converter an int length, and a buffer for the length cut to whole
    // frames of a power-of-two size, into which it copies every byte the loader returned.
    const uint64_t convertedLength = samples.length * static_cast<uint64_t>(lengthFactor);
    if (convertedLength > static_cast<uint64_t>(INT_MAX)) {
        reason = "it is too long for the mixer: " + std::to_string(convertedLength) + " bytes once converted";
        return false;
    }
    const uint32_t frame = (samples.format & 0xFFu) / 8 * samples.channels;
    const uint64_t buffer = (samples.length & ~static_cast<uint64_t>(frame - 1)) * static_cast<uint64_t>(lengthFactor);
    if (buffer < samples.length) {
        reason = "SDL would copy its " + std::to_string(samples.length) + " bytes of samples into a buffer of " +
                 std::to_string(buffer) + " (frames of " + std::to_string(frame) + " bytes)";
        return false;
    }
    return true;
}

bool SoundCheck::CheckAdpcm(uint16_t encoding, uint16_t channels, uint16_t blockAlign, uint16_t bits,
                            uint32_t samplesPerBlock, std::string& reason) const
{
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
    return true;
}

bool SoundCheck::CheckWave(const uint8_t* bytes, size_t size, std::string& reason) const
{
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
    if (!CheckSpec(channels, rate, reason))
        return false;
    if (encoding != kPcm && !CheckAdpcm(encoding, channels, blockAlign, bits, samplesPerBlock, reason))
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

    // What the mixer converts: the samples (ADPCM decoded to 16 bits), cut to whole frames.
    Samples samples;
    samples.format = encoding == kPcm && bits == 8 ? kAudioU8 : kAudioS16Lsb;
    samples.channels = channels;
    samples.rate = rate;
    const uint64_t dataLength = Le32(bytes + pos + 4);
    const uint64_t length = encoding == kPcm ? dataLength : dataLength / blockAlign * samplesPerBlock * channels * 2;
    const uint64_t frame = (samples.format & 0xFFu) / 8 * channels;
    samples.length = length & ~(frame - 1);
    return CheckConversion(samples, reason);
}

bool SoundCheck::CheckAiff(const uint8_t* bytes, size_t size, std::string& reason) const
{
    // Mix_LoadAIFF_RW: "FORM", a length, "AIFF" or "8SVX" (or, read as a length, "FFIA", which it
    // takes for an AIFF whose "FORM" was read already), then chunks with big-endian lengths.
    if (size < 12) {
        reason = "it ends inside its FORM header";
        return false;
    }
    size_t pos = 12;
    bool aiff = Is(bytes + 8, "AIFF");
    if (Is(bytes + 4, "FFIA")) {
        aiff = true;
        pos = 8;
    } else if (!aiff && !Is(bytes + 8, "8SVX")) {
        return true;   // SDL: "Unrecognized file type (not AIFF nor 8SVX)"
    }
    // The chunks SDL reads on for; the others set the same fields when they come first.
    bool comm = false, ssnd = false, vhdr = false, body8svx = false;
    auto done = [&] { return aiff ? comm && ssnd : vhdr && body8svx; };
    uint32_t channels = 0, frames = 0, sampleBits = 0, rate = 0;
    uint64_t start = 0;
    // SDL reads on until both chunks are found, a chunk of length 0 stops it; past the end of the
    // file it would read values it never wrote, so every chunk it reads must be inside.
    size_t last = 0;   // the chunk before, for a message
    for (;;) {
        if (pos > size || size - pos < 8) {
            if (pos > size)
                reason = RunsPast(bytes + last, last);
            else if (aiff)
                reason = std::string("it has no ") + (ssnd ? "COMM" : "SSND") + " chunk";
            else
                reason = std::string("it has no ") + (vhdr ? "BODY" : "VHDR") + " chunk";
            return false;
        }
        const uint8_t* id = bytes + pos;
        const uint32_t length = Be32(bytes + pos + 4);
        if (length == 0)
            break;
        const uint8_t* body = bytes + pos + 8;
        const size_t left = size - pos - 8;
        auto cut = [&](size_t read) {
            if (left >= read)
                return false;
            reason = "it ends inside its \"" + Id(id) + "\" chunk";
            return true;
        };
        if (Is(id, "SSND")) {
            if (cut(8))
                return false;
            ssnd = true;
            start = pos + 16 + static_cast<uint64_t>(Be32(body));
        } else if (Is(id, "COMM")) {
            if (cut(18))
                return false;
            comm = true;
            channels = Be16(body);
            frames = Be32(body + 2);
            sampleBits = Be16(body + 6);
            rate = AiffRate(body + 8);
            if (rate == 0)
                return true;   // SDL: "Bad AIFF sample frequency"
        } else if (Is(id, "VHDR")) {
            if (cut(14))
                return false;
            vhdr = true;
            rate = Be16(body + 12);
            channels = 1;
            sampleBits = 8;
        } else if (Is(id, "BODY")) {
            body8svx = true;
            frames = length;
            start = pos + 8;
        }
        if (done())
            break;
        last = pos;
        pos += 8 + static_cast<size_t>(length) + (length & 1);
    }
    if (!done())
        return true;   // SDL: "Bad AIFF (no SSND chunk)" and the like
    if (sampleBits != 8 && sampleBits != 16)
        return true;   // SDL: "Unsupported AIFF samplesize"
    if (start > size) {
        reason = "its sound data starts past the end of the file";
        return false;
    }
    // The loader reads channels x frames x bytes per sample (in 32 bits) from the start, in one go.
    const uint32_t length = static_cast<uint32_t>(channels * frames * (sampleBits / 8));
    if (length == 0 || length > static_cast<uint32_t>(INT_MAX) || length > size - start)
        return true;   // SDL: "Unable to read audio data"
    Samples samples;
    samples.format = sampleBits == 8 ? kAudioS8 : kAudioS16Msb;
    samples.channels = channels;
    samples.rate = rate;
    samples.length = length & ~(sampleBits / 8 - 1);   // cut to whole samples only, not frames
    return CheckConversion(samples, reason);
}

bool SoundCheck::CheckVoc(const uint8_t* bytes, size_t size, std::string& reason) const
{
    // Mix_LoadVOC_RW, step by step: the blocks it reads, the rate and channels it sets on the way,
    // and the buffer it fills, which holds the lengths of the blocks read so far.
    static const char kSignature[] = "Creative Voice File\032";
    if (size < 20) {
        reason = "it ends inside its VOC header";
        return false;
    }
    if (std::memcmp(bytes, kSignature, 20) != 0)
        return true;   // SDL: "Unrecognized file type (not VOC)"
    if (size < 22) {
        reason = "it ends inside its VOC header";
        return false;
    }
    size_t pos = Le16(bytes + 20);
    if (pos > size) {
        reason = "its first block at byte " + std::to_string(pos) + " lies past the end of the file";
        return false;
    }
    constexpr uint32_t kNoRate = 0xFFFFFFFFu;
    uint32_t rate = kNoRate;    // the rate code or rate of the blocks so far
    uint32_t rest = 0;          // bytes left in the current block
    bool silent = false;
    bool extended = false;      // an extended block gave the rate of the data block after it
    int sampleSize = 0;         // 1 or 2 once a data block gave it; never set before
    int blockChannels = -1;     // the data blocks' channels; never set before
    uint32_t channels = 0;      // the channel count the loader keeps, zero until a block sets it
    int64_t rateHz = 0;
    bool rateWrapped = false;
    size_t block = pos;         // where the block being read starts, for a message

    enum class Got { Block, Refused, Cut };
    auto read = [&](size_t count, uint32_t& value) {
        if (size - pos < count) {
            pos = size;
            return false;
        }
        value = 0;
        for (size_t i = 0; i < count; ++i)
            value |= static_cast<uint32_t>(bytes[pos + i]) << (8 * i);
        pos += count;
        return true;
    };
    // voc_get_block: reads blocks until one has samples (or silence) to give, or the file ends.
    auto getBlock = [&]() -> Got {
        silent = false;
        while (rest == 0) {
            block = pos;
            if (pos >= size || bytes[pos] == 0)
                return Got::Block;   // the end of the file or its terminator
            const uint8_t type = bytes[pos++];
            uint32_t length = 0;
            if (!read(3, length))
                return Got::Block;
            uint32_t value = 0;
            switch (type) {
            case 1: {   // 8-bit data, with a time constant
                if (!read(1, value))
                    return Got::Cut;
                if (!extended) {
                    if (value == 0 || (rate != kNoRate && value != rate))
                        return Got::Refused;
                    rate = value;
                    const int hz = static_cast<int>(1000000.0 / (256 - rate));
                    rateHz = static_cast<uint16_t>(hz);   // SDL keeps it in 16 bits
                    rateWrapped = hz > 65535;
                    blockChannels = 1;
                }
                if (!read(1, value))
                    return Got::Cut;
                if (value != 0)
                    return Got::Refused;   // "VOC decoder only interprets 8-bit data"
                extended = false;
                rest = length - 2;
                sampleSize = 1;
                return Got::Block;
            }
            case 9: {   // data with a rate, bits and channels
                if (!read(4, value))
                    return Got::Cut;
                if (value == 0 || (rate != kNoRate && value != rate))
                    return Got::Refused;
                rate = value;
                rateHz = value;
                rateWrapped = false;
                if (!read(1, value))
                    return Got::Cut;
                if (value != 8 && value != 16)
                    return Got::Refused;
                sampleSize = static_cast<int>(value / 8);
                if (!read(1, value))
                    return Got::Cut;
                blockChannels = static_cast<int>(value);
                if (size - pos < 6) {
                    pos = size;
                    return Got::Cut;
                }
                pos += 6;
                rest = length - 12;
                return Got::Block;
            }
            case 2:   // more samples of the data before
                rest = length;
                return Got::Block;
            case 3: {   // silence
                uint32_t period = 0;
                if (!read(2, period) || !read(1, value))
                    return Got::Cut;
                if (value == 0)
                    return Got::Refused;
                if (rate != kNoRate && value != rate) {
                    // SDL scales the period by the two rate codes, dividing by 256 minus the first.
                    if (rate == 256) {
                        reason = "SDL would divide by zero on its silence block at byte " + std::to_string(block) +
                                 " after a rate of 256";
                        return Got::Cut;
                    }
                    period = static_cast<uint16_t>(static_cast<uint32_t>(period * (256 - value)) / (256u - rate));
                } else {
                    rate = value;
                }
                rest = period;
                silent = true;
                return Got::Block;
            }
            case 8: {   // extended: the rate and the channels of the data block after it
                extended = true;
                if (!read(2, value))
                    return Got::Cut;
                if (value == 0 || (rate != kNoRate && value != rate))
                    return Got::Refused;
                rate = value;
                uint32_t pack = 0, mode = 0;
                if (!read(1, pack))
                    return Got::Cut;
                if (pack != 0)
                    return Got::Refused;
                if (!read(1, mode))
                    return Got::Cut;
                if (mode)
                    channels = 2;
                if (channels == 0) {   // SDL divides the rate by the channels it has so far
                    reason = "SDL would divide by zero on its mono extended block at byte " + std::to_string(block);
                    return Got::Cut;
                }
                rateHz = 256000000 / (65536 - static_cast<int64_t>(rate)) / channels;
                rateWrapped = false;
                continue;
            }
            case 4:   // a marker: two bytes, then SDL skips the length again
                if (!read(2, value))
                    return Got::Cut;
                [[fallthrough]];
            default:   // text, repeats and anything else: skipped
                if (size - pos < length) {
                    pos = size;
                    return Got::Cut;
                }
                pos += length;
                continue;
            }
        }
        return Got::Block;
    };
    auto cut = [&]() {
        if (reason.empty())
            reason = "it ends inside its block at byte " + std::to_string(block);
        return false;
    };

    const Got first = getBlock();
    if (first == Got::Cut)
        return cut();
    if (first == Got::Refused || rate == kNoRate)
        return true;   // SDL names what it refused, or "VOC data had no sound!"
    if (sampleSize == 0 || (channels == 0 && blockChannels < 0)) {
        reason = "its first sound block at byte " + std::to_string(block) + " is not a data block";
        return false;
    }
    if (channels == 0)
        channels = static_cast<uint32_t>(blockChannels);
    uint64_t length = rest;     // the buffer's length, grown by each block
    uint64_t fill = 0;          // where the block being read is written
    for (;;) {
        // voc_read: the next block if this one is done, then its silence or its samples.
        if (rest == 0 && getBlock() != Got::Block) {
            if (!reason.empty())
                return false;
            break;
        }
        if (rest == 0)
            break;
        uint64_t done = rest;
        if (!silent) {
            if (rest > size - pos) {
                reason = "its block at byte " + std::to_string(block) + " runs past the end of the file";
                return false;
            }
            pos += rest;
        }
        if (fill + rest > length) {
            reason = "SDL would write the samples of its block at byte " + std::to_string(block) +
                     " past the end of its buffer";
            return false;
        }
        rest = 0;
        if (!silent && sampleSize == 2)
            done >>= 1;
        if (done == 0)
            break;
        const Got next = getBlock();
        if (next == Got::Cut)
            return cut();
        if (next == Got::Refused)
            return true;
        length = static_cast<uint32_t>(length + rest);
        fill = length - rest;
    }
    if (rateWrapped) {
        reason = "its time constant gives a rate above 65535 Hz, which SDL cuts to " + std::to_string(rateHz) + " Hz";
        return false;
    }
    Samples samples;
    samples.format = sampleSize == 2 ? kAudioS16Lsb : kAudioU8;
    samples.channels = channels;
    samples.rate = static_cast<uint32_t>(rateHz);
    const uint32_t frame = static_cast<uint32_t>(sampleSize) * (channels & 0xFF);
    samples.length = length & ~static_cast<uint64_t>(frame - 1);
    return CheckConversion(samples, reason);
}

bool SoundCheck::CheckOgg(const uint8_t* bytes, size_t size, std::string& reason) const
{
    // libvorbisfile takes the first stream whose first page holds a Vorbis identification header;
    // SDL_mixer converts from its channels and rate, for as many samples as its last page counts.
    OggPage page;
    size_t pos = 0;
    const uint8_t* ident = nullptr;
    uint32_t serial = 0;
    while (NextOggPage(bytes, size, pos, page)) {
        pos = page.pos + page.length;
        if (!(page.type & 0x02))
            return true;   // no Vorbis stream begins: "OGG bitstream is not valid Vorbis stream!"
        if (page.firstPacket >= 30 && page.body[0] == 1 &&
            std::memcmp(page.body + 1, "vorbis", 6) == 0) {
            ident = page.body;
            serial = page.serial;
            break;
        }
    }
    if (!ident)
        return true;   // libvorbisfile finds no Vorbis stream
    // The identification header as libvorbis takes it: version 0, channels and rate not 0, block
    // sizes from 64 to 8192, the short not above the long, and its framing bit.
    const uint32_t channels = ident[11];
    const uint32_t rate = Le32(ident + 12);
    const int shortBlock = ident[28] & 15, longBlock = ident[28] >> 4;
    if (Le32(ident + 7) != 0 || channels == 0 || rate == 0 || shortBlock < 6 || longBlock < shortBlock ||
        longBlock > 13 || !(ident[29] & 1))
        return true;   // libvorbis refuses the header
    uint64_t frames = 0;
    while (NextOggPage(bytes, size, pos, page)) {
        pos = page.pos + page.length;
        if (page.serial == serial && page.granule != ~uint64_t(0))
            frames = page.granule;
    }
    Samples samples;
    samples.format = kAudioS16Lsb;
    samples.channels = channels;
    samples.rate = rate;
    samples.length = static_cast<uint32_t>(frames * channels * 2) & ~static_cast<uint64_t>(channels * 2 - 1);
    return CheckConversion(samples, reason);
}

bool SoundCheck::CheckFlac(const uint8_t* bytes, size_t size, std::string& reason) const
{
    // SDL_mixer's FLAC loader takes its format from STREAMINFO, which comes first, and decodes
    // only 16-bit stereo: it refuses anything else at the first frame.
    if (size < 8 + 34 || (bytes[4] & 0x7F) != 0 || (static_cast<uint32_t>(bytes[5]) << 16 | Be16(bytes + 6)) < 34) {
        reason = "it has no STREAMINFO block first";
        return false;
    }
    const uint8_t* info = bytes + 8;
    const uint32_t rate = static_cast<uint32_t>(info[10]) << 12 | static_cast<uint32_t>(info[11]) << 4 | info[12] >> 4;
    const uint32_t channels = ((info[12] >> 1) & 7) + 1;
    const uint32_t bits = (((info[12] & 1) << 4) | (info[13] >> 4)) + 1;
    const uint64_t frames = static_cast<uint64_t>(info[13] & 15) << 32 | Be32(info + 14);
    if (frames == 0 || channels != 2 || bits != 16)
        return true;   // SDL: "does not specify its sample count", "only for 16 bit Stereo files"
    // SDL allocates for the samples STREAMINFO counts at the frame of sample 0, and writes every
    // frame decoded after it without a bound: the frames must start at 0 and end within the count.
    size_t pos = 4;
    for (bool last = false; !last;) {
        if (size - pos < 4) {
            reason = "it ends inside its metadata";
            return false;
        }
        last = bytes[pos] & 0x80;
        pos += 4 + (static_cast<size_t>(bytes[pos + 1]) << 16 | Be16(bytes + pos + 2));
        if (pos > size) {
            reason = "its metadata runs past the end of the file";
            return false;
        }
    }
    const uint64_t fixedBlock = Be16(info) == Be16(info + 2) ? Be16(info) : 0;
    uint64_t first = 0, count = 0;
    if (!FlacFrame(bytes + pos, size - pos, fixedBlock, first, count) || first != 0) {
        reason = "its first frame does not hold sample 0";
        return false;
    }
    for (size_t at = size - 1; at > pos; --at) {
        if (bytes[at] == 0xFF && FlacFrame(bytes + at, size - at, fixedBlock ? fixedBlock : count, first, count)) {
            if (first + count > frames) {
                reason = "its frames hold " + std::to_string(first + count) + " samples, more than the " +
                         std::to_string(frames) + " its STREAMINFO counts";
                return false;
            }
            break;
        }
    }
    Samples samples;
    samples.format = kAudioS16Lsb;
    samples.channels = channels;
    samples.rate = rate;
    samples.length = static_cast<uint32_t>(frames * 4);
    return CheckConversion(samples, reason);
}

bool SoundCheck::Check(const uint8_t* bytes, size_t size, std::string& reason) const
{
    reason.clear();
    // Mix_LoadWAV_RW knows its files by their first four bytes, read whatever is there.
    if (size < 4) {
        reason = size == 0 ? "the file is empty" : "it is too short for a sound (" + std::to_string(size) + " bytes)";
        return false;
    }
    if (Is(bytes, "RIFF") || Is(bytes, "WAVE"))
        return CheckWave(bytes, size, reason);
    if (Is(bytes, "FORM"))
        return CheckAiff(bytes, size, reason);
    if (Is(bytes, "Crea"))
        return CheckVoc(bytes, size, reason);
    if (Is(bytes, "OggS"))
        return CheckOgg(bytes, size, reason);
    if (Is(bytes, "fLaC"))
        return CheckFlac(bytes, size, reason);
    return true;   // SDL: "Unrecognized sound file type"
}
