// libFuzzer target for the sound header check the sound loader and the data checker run before the
// mixer: any bytes as a sound file, under ASan and UBSan, against the game's mixer format and a
// mono 44100 Hz one. With SKYVANE_FUZZ_MAKE_SEEDS=DIR it first writes a few small files of every
// format the mixer reads (WAVE PCM and both ADPCM kinds, a LIST chunk, a cut; AIFF, 8SVX, VOC
// blocks, an Ogg page, a FLAC STREAMINFO and frame) into DIR.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSeeds.h"
#include "audio/SoundCheck.h"

namespace {

void Put(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

std::string Chunk(const std::string& id, const std::string& body)
{
    std::string chunk = id;
    Put(chunk, static_cast<uint32_t>(body.size()), 4);
    return chunk + body;
}

std::string Wave(unsigned encoding, unsigned channels, uint32_t rate, unsigned blockAlign, unsigned bits,
                 const std::string& extra, const std::string& data, const std::string& before = "")
{
    std::string fmt;
    Put(fmt, encoding, 2);
    Put(fmt, channels, 2);
    Put(fmt, rate, 4);
    Put(fmt, rate * blockAlign, 4);
    Put(fmt, blockAlign, 2);
    Put(fmt, bits, 2);
    const std::string chunks = before + Chunk("fmt ", fmt + extra) + Chunk("data", data);
    std::string out = "RIFF";
    Put(out, static_cast<uint32_t>(chunks.size() + 4), 4);
    return out + "WAVE" + chunks;
}

void MakeSeeds(const std::string& dir)
{
    std::string ima, ms;
    Put(ima, 2, 2);
    Put(ima, 505, 2);
    Put(ms, 32, 2);
    Put(ms, 500, 2);
    Put(ms, 7, 2);
    for (int pair : {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232})
        Put(ms, static_cast<uint32_t>(pair) & 0xffff, 2);
    const std::string pcm = Wave(1, 1, 22050, 2, 16, "", std::string(400, '\0'));
    WriteSeed(dir, "pcm16", pcm);
    WriteSeed(dir, "pcm8", Wave(1, 2, 11025, 2, 8, "", std::string(400, '\x80')));
    WriteSeed(dir, "ima", Wave(0x11, 1, 22050, 256, 4, ima, std::string(512, '\0')));
    WriteSeed(dir, "msadpcm", Wave(2, 1, 22050, 256, 4, ms, std::string(512, '\0')));
    WriteSeed(dir, "list", Wave(1, 1, 8000, 2, 16, "", std::string(100, '\0'), Chunk("LIST", "INFOabcd")));
    WriteSeed(dir, "cut", pcm.substr(0, 60));

    // AIFF: COMM (mono, 16 bits, 22050 Hz as an 80-bit number) and SSND; 8SVX: VHDR and BODY.
    auto be = [](std::string& out, uint32_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    auto form = [&](const char* kind, const std::string& chunks) {
        std::string out = "FORM";
        be(out, static_cast<uint32_t>(chunks.size() + 4), 4);
        return out + kind + chunks;
    };
    std::string comm = "COMM";
    be(comm, 18, 4);
    for (const auto& [value, bytes] : {std::pair<uint32_t, int>{1, 2}, {100, 4}, {16, 2}, {0x400D, 2},
                                       {0xAC440000u, 4}, {0, 4}})
        be(comm, value, bytes);
    std::string ssnd = "SSND";
    be(ssnd, 8 + 200, 4);
    ssnd += std::string(8 + 200, '\0');
    WriteSeed(dir, "aiff", form("AIFF", comm + ssnd));
    std::string vhdr = "VHDR";
    be(vhdr, 20, 4);
    vhdr += std::string(12, '\0');
    be(vhdr, 8363, 2);
    vhdr += std::string("\1\0\0\1\0\0", 6);
    std::string body = "BODY";
    be(body, 100, 4);
    WriteSeed(dir, "8svx", form("8SVX", vhdr + body + std::string(100, '\0')));

    // VOC: an extended block, 8-bit data, silence, 16-bit data, text, the terminator.
    std::string voc("Creative Voice File\x1a\x1a\0\x0a\x01\x29\x11", 26);
    voc += std::string("\x08\x04\0\0\x4b\xe9\0\x01", 8);
    voc += std::string("\x01\x42\0\0\xd3\0", 6) + std::string(64, '\x80');
    voc += std::string("\x03\x03\0\0\x10\0\xd3", 7);
    voc += std::string("\x09\x4c\0\0\x22\x56\0\0\x10\x01\x04\0\0\0\0\0", 16) + std::string(64, '\0');
    voc += std::string("\x05\x03\0\0hi", 7) + '\0' + std::string(1, '\0');
    WriteSeed(dir, "voc", voc);

    // Ogg: one page holding a Vorbis identification header (mono, 22050 Hz), its CRC computed.
    std::string ident("\x01vorbis\0\0\0\0\x01\x22\x56\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xb8\x01", 30);
    std::string ogg("OggS\0\x02\0\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0\x01\x1e", 28);
    ogg += ident;
    uint32_t crc = 0;
    for (unsigned char byte : ogg) {
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i)
        ogg[22 + i] = static_cast<char>((crc >> (8 * i)) & 0xff);
    WriteSeed(dir, "ogg", ogg);

    // FLAC: STREAMINFO (stereo, 16 bits, 44100 Hz, 4096 samples, blocks of 4096) and a frame header.
    std::string flac("fLaC\x80\0\0\x22\x10\0\x10\0\0\0\0\0\0\0\x0a\xc4\x42\xf0\0\0\x10\0", 26);
    flac += std::string(16, '\0');
    flac += std::string("\xff\xf8\xc9\x18\0\xc2", 6) + std::string(16, '\0');
    WriteSeed(dir, "flac", flac);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    MakeSeedsWhenAsked(MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MixerFormat mono;
    mono.rate = 44100;
    mono.channels = 1;
    for (const MixerFormat& mixer : {MixerFormat(), mono}) {
        const SoundCheck check(mixer);
        std::string reason;
        // A refusal always says why; a file passed on says nothing.
        if (check.Check(data, size, reason) == reason.empty())
            continue;
        std::abort();
    }
    return 0;
}
