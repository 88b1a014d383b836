// libFuzzer target for the WAVE header check the sound loader and the data checker run before the
// mixer: any bytes as a ".wav" file, under ASan and UBSan, against the game's mixer format and a
// mono 44100 Hz one. With SKYVANE_FUZZ_MAKE_SEEDS=DIR it first writes a few small files (PCM,
// both ADPCM kinds, a LIST chunk, a cut) into DIR.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

void WriteSeed(const std::string& dir, const std::string& name, const std::string& bytes)
{
    if (std::FILE* file = std::fopen((dir + "/" + name).c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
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
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    if (const char* dir = std::getenv("SKYVANE_FUZZ_MAKE_SEEDS"))
        MakeSeeds(dir);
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
