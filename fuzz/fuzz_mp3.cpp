// libFuzzer target for the MPEG audio frame walk the music loader and the data checker run: any
// bytes as an ".mp3" file, under ASan and UBSan. With SKYVANE_FUZZ_MAKE_SEEDS=DIR it first writes
// a few small streams (tags, both MPEG versions, cuts) into DIR.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSeeds.h"
#include "audio/Mp3Frames.h"

namespace {

std::string Frame(unsigned char b1, unsigned char b2, size_t length)
{
    std::string frame(length, '\x55');
    frame[0] = '\xff';
    frame[1] = static_cast<char>(b1);
    frame[2] = static_cast<char>(b2);
    frame[3] = '\0';
    return frame;
}

void MakeSeeds(const std::string& dir)
{
    const std::string mpeg1 = Frame(0xFB, 0x90, 417);   // layer III, 128 kbit/s, 44.1 kHz
    const std::string mpeg2 = Frame(0xF3, 0x80, 208);   // layer III, 64 kbit/s, 22.05 kHz
    const std::string layer1 = Frame(0xFF, 0x90, 136);  // MPEG-1 layer I, 128 kbit/s, 44.1 kHz
    std::string id3 = std::string("ID3\x03\x00\x00\x00\x00\x00\x08", 10) + "abcdefgh";
    WriteSeed(dir, "mpeg1", mpeg1 + mpeg1 + mpeg1);
    WriteSeed(dir, "mpeg2", mpeg2 + mpeg2);
    WriteSeed(dir, "layer1", layer1 + layer1);
    WriteSeed(dir, "tags", id3 + mpeg1 + "TAG" + std::string(125, ' '));
    WriteSeed(dir, "cut", mpeg2 + mpeg2.substr(0, 50));
    WriteSeed(dir, "junk", mpeg1 + "not audio");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    MakeSeedsWhenAsked(MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mp3Scan scan;
    std::string reason;
    const bool audio = ScanMp3(data, size, scan, reason);
    // The walk never goes past the end, and a refusal always says why.
    if (scan.stopOffset > size || (!audio && reason.empty()) || (audio && scan.frames == 0))
        std::abort();
    HasOtherMusicMagic(data, size);
    return 0;
}
