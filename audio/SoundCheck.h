// The check of a sound file's header before SDL_mixer 1.2 loads and converts it: Mix_LoadWAV_RW
// reads RIFF WAVE, AIFF and 8SVX, Creative VOC, Ogg Vorbis and FLAC, and its loaders and SDL's
// converter crash on some headers (a rate of 0 or 1, no channels, ADPCM blocks of 0 bytes, VOC
// blocks that divide by zero) and garble others. Used by SoundMgr before the mixer gets a sound,
// and by the data checker.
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

// Reads the file as the mixer's loader for its first four bytes reads it (for WAVE: the RIFF
// header, FACT and LIST chunks skipped before `fmt `, every chunk up to `data` read whole; for
// AIFF: the chunks up to COMM and SSND; for VOC: every block, as the loader fills its buffer; for
// Ogg: the Vorbis identification header; for FLAC: STREAMINFO), works out the samples the loader
// hands over and what SDL_BuildAudioCVT would build from them to `mixer`. Holds no state but the
// mixer's format; any thread.
class SoundCheck {
public:
    explicit SoundCheck(const MixerFormat& mixer) : mixer(mixer) {}

    // False, with `reason` (a phrase such as "its sample rate is 0 Hz"), when the bytes are a file
    // of a format the mixer reads that is cut or malformed, or that SDL would crash on or play
    // wrong, or fewer than the four by which the mixer tells formats apart. True for every other
    // file, also for files of no format the mixer knows and for what its loaders refuse by
    // themselves: the mixer then gives its own reason. Reads only `size` bytes; keeps no pointer.
    bool Check(const uint8_t* bytes, size_t size, std::string& reason) const;

    // The steps SDL 1.2's converter takes from a sound of `format`, `channels` and `rate` to the
    // mixer's format, at most kMaxSteps + 1 (it has room for kMaxSteps); 0 when none is needed.
    // `channelsReached` is false when the converter would leave the channels unconverted, and
    // `lengthFactor` is how many times its input length the converter's buffer is.
    int ConverterSteps(uint16_t format, int channels, uint32_t rate, bool& channelsReached, int& lengthFactor) const;

    static constexpr int kMaxSteps = 9;   // ten filter slots, the last for the end mark

    // What a loader gives Mix_LoadWAV_RW: the samples' SDL format, channels and rate as the file
    // has them (SDL keeps the channels in a byte and the rate in an int), and their length in bytes.
    struct Samples {
        uint16_t format = 0;
        uint32_t channels = 0;
        uint32_t rate = 0;
        uint64_t length = 0;
    };

private:
    bool CheckWave(const uint8_t* bytes, size_t size, std::string& reason) const;
    bool CheckAiff(const uint8_t* bytes, size_t size, std::string& reason) const;
    bool CheckVoc(const uint8_t* bytes, size_t size, std::string& reason) const;
    bool CheckOgg(const uint8_t* bytes, size_t size, std::string& reason) const;
    bool CheckFlac(const uint8_t* bytes, size_t size, std::string& reason) const;
    bool CheckAdpcm(uint16_t encoding, uint16_t channels, uint16_t blockAlign, uint16_t bits,
                    uint32_t samplesPerBlock, std::string& reason) const;
    // The rule for every format: channels and rate SDL can hold, and a conversion to the mixer's
    // format that fits the converter's slots and the buffer Mix_LoadWAV_RW gives it.
    static bool CheckSpec(uint32_t channels, uint32_t rate, std::string& reason);
    bool CheckConversion(const Samples& samples, std::string& reason) const;

    MixerFormat mixer;
};
