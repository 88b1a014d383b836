// The check of a RIFF WAVE file's header before SDL 1.2 loads and converts it: the loader and its
// converter crash on some headers (a rate of 0, no channels, ADPCM blocks of 0 bytes) and garble
// others. Used by SoundMgr before the mixer gets a sound, and by the data checker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The format every sound is converted to when the mixer loads it: its open device's (Mix_QuerySpec).
struct MixerFormat {
    int rate = 22050;          // samples a second
    uint16_t format = 0x8010;  // an SDL audio format: AUDIO_S16LSB
    int channels = 2;
};

// Walks the file as SDL_LoadWAV_RW reads it (the RIFF header, FACT and LIST chunks skipped before
// `fmt `, no pad bytes, every chunk up to `data` read whole) and works out what SDL_BuildAudioCVT
// would build from the format to `mixer`. Holds no state but the mixer's format; any thread.
class WavCheck {
public:
    explicit WavCheck(const MixerFormat& mixer) : mixer(mixer) {}

    // False, with `reason` (a phrase such as "its sample rate is 0 Hz"), when the bytes are a WAVE
    // file that is cut or malformed, or that SDL would crash on or play wrong, or fewer than the
    // four by which the mixer tells formats apart. True for every other file, also for files that
    // are not RIFF WAVE and for encodings SDL refuses by itself: the mixer then gives its own
    // reason. Reads only `size` bytes; keeps no pointer.
    bool Check(const uint8_t* bytes, size_t size, std::string& reason) const;

    // The steps SDL 1.2's converter takes from a sound of `format`, `channels` and `rate` to the
    // mixer's format, at most kMaxSteps + 1 (it has room for kMaxSteps); 0 when none is needed.
    // `channelsReached` is false when the converter would leave the channels unconverted, and
    // `lengthFactor` is how many times its input length the converter's buffer is.
    int ConverterSteps(uint16_t format, int channels, uint32_t rate, bool& channelsReached, int& lengthFactor) const;

    static constexpr int kMaxSteps = 9;   // ten filter slots, the last for the end mark

private:
    bool CheckFormat(uint16_t encoding, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t bits,
                     uint32_t samplesPerBlock, std::string& reason) const;

    MixerFormat mixer;
};
