// The march: lead brass, low strings, bass, timpani and snare, with a short circular echo.
#include "tools/datagen/Music.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <lame/lame.h>

#include "tools/datagen/DataFile.h"
#include "tools/datagen/Rng.h"
#include "tools/datagen/Sounds.h"

namespace {

constexpr float kPi = 3.14159265358979f;

float MidiHz(int note)
{
    return 440.0f * std::pow(2.0f, float(note - 69) / 12.0f);
}

struct Note {
    int pitch;       // MIDI note
    float beat;      // start, beats from the loop's first beat
    float length;    // beats
};

// Adds `part` to the loop at sample `at`, wrapping round its end.
void AddWrapped(std::vector<float>& loop, const std::vector<float>& part, long at, float gain)
{
    const long n = long(loop.size());
    for (size_t i = 0; i < part.size(); ++i)
        loop[size_t(((at + long(i)) % n + n) % n)] += part[i] * gain;
}

size_t Samples(float beats)
{
    return size_t(beats * float(Music::kBeatSamples));
}

// A brass-like tone: a band-limited sawtooth through a low-pass that opens with the attack.
std::vector<float> Brass(int pitch, float beats)
{
    const float hz = MidiHz(pitch);
    const size_t hold = Samples(beats) - Samples(0.08f), n = hold + size_t(0.35f * kSampleRate);
    std::vector<float> out(n);
    LowPass lp(800), lp2(800);
    for (size_t i = 0; i < n; ++i) {
        const float t = float(i) / float(kSampleRate);
        const float vib = 1.0f + 0.004f * std::sin(2 * kPi * 5.2f * t) * std::min(1.0f, t / 0.4f);
        float saw = 0;
        for (int h = 1; h <= 10 && hz * float(h) < 6000.0f; ++h)
            saw += std::sin(2 * kPi * hz * vib * float(h) * t) / float(h);
        const float attack = std::min(1.0f, t / 0.05f);
        const float release = i < hold ? 1.0f : std::exp(-float(i - hold) / float(kSampleRate) * 12.0f);
        const float env = attack * (0.8f + 0.2f * std::exp(-t * 3.0f)) * release;
        const float cutoff = 500.0f + 2200.0f * env;
        lp.SetCutoff(cutoff);
        lp2.SetCutoff(cutoff);
        out[i] = lp2(lp(saw)) * env;
    }
    return out;
}

// Low strings: three detuned saws with a slow swell.
std::vector<float> Strings(int pitch, float beats)
{
    const float hz = MidiHz(pitch);
    const size_t hold = Samples(beats), n = hold + size_t(0.5f * kSampleRate);
    std::vector<float> out(n);
    LowPass lp(1200);
    for (size_t i = 0; i < n; ++i) {
        const float t = float(i) / float(kSampleRate);
        float s = 0;
        for (float detune : {-0.003f, 0.0f, 0.0035f}) {
            const float phase = std::fmod(hz * (1 + detune) * t, 1.0f);
            s += 2 * phase - 1;
        }
        const float attack = std::min(1.0f, t / 0.25f);
        const float release = i < hold ? 1.0f : std::exp(-float(i - hold) / float(kSampleRate) * 8.0f);
        out[i] = lp(s / 3) * attack * release;
    }
    return out;
}

std::vector<float> Bass(int pitch, float beats)
{
    const float hz = MidiHz(pitch);
    const size_t hold = Samples(beats) - Samples(0.1f), n = hold + size_t(0.2f * kSampleRate);
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
        const float t = float(i) / float(kSampleRate);
        const float attack = std::min(1.0f, t / 0.01f);
        const float release = i < hold ? 1.0f : std::exp(-float(i - hold) / float(kSampleRate) * 20.0f);
        const float env = attack * (0.6f + 0.4f * std::exp(-t * 4.0f)) * release;
        out[i] = (std::sin(2 * kPi * hz * t) + 0.35f * std::sin(4 * kPi * hz * t) +
                  0.12f * std::sin(6 * kPi * hz * t)) * env;
    }
    return out;
}

std::vector<float> Timpani(float strength)
{
    Rng rng(0x71A);
    const size_t n = size_t(1.2f * kSampleRate);
    std::vector<float> out(n);
    LowPass lp(400);
    float phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const float t = float(i) / float(kSampleRate);
        phase += 2 * kPi * (48.0f + 30.0f * std::exp(-t * 20.0f)) / float(kSampleRate);
        const float body = std::sin(phase) * std::exp(-t * 3.2f);
        const float skin = lp(float(rng.Range(-1, 1))) * std::exp(-t * 18.0f) * 2.0f;
        out[i] = (body + skin) * std::min(1.0f, t / 0.003f) * strength;
    }
    return out;
}

std::vector<float> Snare(uint64_t seed, float strength)
{
    Rng rng(seed);
    const size_t n = size_t(0.22f * kSampleRate);
    std::vector<float> out(n);
    LowPass lp(6000), body(2000);
    float phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const float t = float(i) / float(kSampleRate);
        const float white = float(rng.Range(-1, 1));
        const float noise = lp(white) - body(white) * 0.5f;   // a band round the snares' rattle
        phase += 2 * kPi * 190.0f / float(kSampleRate);
        const float tone = std::sin(phase) * std::exp(-t * 30.0f);
        out[i] = (noise * 1.6f * std::exp(-t * 22.0f) + tone * 0.6f) * std::min(1.0f, t / 0.002f) * strength;
    }
    return out;
}

// MPEG audio frame length in bytes from its header, or 0 when `p` is no frame header.
size_t FrameLength(const uint8_t* p, size_t left)
{
    if (left < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (p[1] >> 3) & 3;   // 3: MPEG-1, 2: MPEG-2
    const int layer = (p[1] >> 1) & 3;     // 1: layer III
    const int bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
    if (layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 || (version != 3 && version != 2))
        return 0;
    static const int kbps1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kbps2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int rates1[] = {44100, 48000, 32000}, rates2[] = {22050, 24000, 16000};
    if (version == 3)
        return size_t(144000 * kbps1[bitrateIndex] / rates1[rateIndex] + padding);
    return size_t(72000 * kbps2[bitrateIndex] / rates2[rateIndex] + padding);
}

} // namespace

std::vector<float> ComposeDeathMarch()
{
    std::vector<float> loop(size_t(Music::kLoopSamples), 0.0f);
    const long start = Music::kLeadIn;
    auto at = [&](float beat) { return start + long(Samples(beat)); };

    const Note melody[] = {
        {62, 0, 1}, {62, 1, 0.75f}, {62, 1.75f, 0.25f}, {62, 2, 2},
        {65, 4, 1}, {64, 5, 0.75f}, {64, 5.75f, 0.25f}, {62, 6, 1}, {61, 7, 1},
        {62, 8, 1}, {67, 9, 0.75f}, {67, 9.75f, 0.25f}, {70, 10, 1.5f}, {69, 11.5f, 0.5f},
        {69, 12, 1}, {67, 13, 0.75f}, {65, 13.75f, 0.25f}, {64, 14, 2},
        {62, 16, 1}, {65, 17, 0.75f}, {69, 17.75f, 0.25f}, {74, 18, 2},
        {74, 20, 1}, {72, 21, 0.75f}, {70, 21.75f, 0.25f}, {69, 22, 1}, {65, 23, 1},
        {67, 24, 1}, {70, 25, 0.75f}, {69, 25.75f, 0.25f}, {67, 26, 1}, {64, 27, 1},
        {62, 28, 3},
    };
    for (const Note& n : melody)
        AddWrapped(loop, Brass(n.pitch, n.length), at(n.beat), 0.22f);

    struct Chord {
        float beat, length;
        int notes[3];
    };
    const Chord chords[] = {
        {0, 4, {50, 53, 57}},  {4, 2, {50, 53, 57}},  {6, 2, {49, 52, 57}},  {8, 4, {50, 55, 58}},
        {12, 4, {49, 52, 57}}, {16, 4, {50, 53, 57}}, {20, 4, {46, 50, 53}}, {24, 2, {50, 55, 58}},
        {26, 2, {49, 52, 57}}, {28, 3, {50, 53, 57}},
    };
    for (const Chord& c : chords)
        for (int note : c.notes)
            AddWrapped(loop, Strings(note, c.length), at(c.beat), 0.07f);

    const Note bass[] = {
        {38, 0, 2},  {33, 2, 2},  {38, 4, 2},  {33, 6, 2},  {31, 8, 2},  {38, 10, 2}, {33, 12, 2}, {40, 14, 2},
        {38, 16, 2}, {33, 18, 2}, {34, 20, 2}, {41, 22, 2}, {31, 24, 2}, {33, 26, 2}, {38, 28, 2},
    };
    for (const Note& n : bass)
        AddWrapped(loop, Bass(n.pitch, n.length), at(n.beat), 0.28f);

    for (int bar = 0; bar < 8; ++bar) {
        const float b = float(bar) * 4;
        AddWrapped(loop, Timpani(1.0f), at(b), 0.45f);
        if (bar < 7)
            AddWrapped(loop, Timpani(0.7f), at(b + 2), 0.45f);
        // The march's snare: a strong backbeat, a dotted figure and a ruff into the next bar.
        const float pattern[] = {1.0f, 1.75f, 3.0f, 3.5f, 3.75f};
        const float accent[] = {1.0f, 0.55f, 1.0f, 0.5f, 0.65f};
        for (int k = 0; k < 5; ++k)
            AddWrapped(loop, Snare(0x5A0 + uint64_t(bar * 8 + k), accent[k]), at(b + pattern[k]), 0.16f);
        if (bar == 7)
            for (int k = 0; k < 3; ++k)   // a roll that leads back to the top
                AddWrapped(loop, Snare(0x5F0 + uint64_t(k), 0.4f + 0.15f * float(k)), at(b + 3.125f + 0.125f * float(k)),
                           0.16f);
    }

    // A short echo, applied round the loop so that its tail carries over the join.
    std::vector<float> dry = loop;
    const long n = long(loop.size());
    const long taps[] = {3300, 7100, 11900};
    const float gains[] = {0.22f, 0.13f, 0.07f};
    for (long i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            loop[size_t(i)] += dry[size_t(((i - taps[k]) % n + n) % n)] * gains[k];

    Normalise(loop, kMusicPeak);
    // The decoder's start-up is silence; fade in after it and out before the end, so the join
    // has no step in it.
    for (long i = 0; i < n; ++i) {
        float g = 1.0f;
        if (i < Music::kDecoderDelay)
            g = 0.0f;
        else if (i < Music::kDecoderDelay + 200)
            g = float(i - Music::kDecoderDelay) / 200.0f;
        if (i > n - 400)
            g *= float(n - i) / 400.0f;
        loop[size_t(i)] *= g;
    }
    return loop;
}

bool WriteLoopMp3(const std::string& path, const std::vector<float>& loop)
{
    lame_global_flags* gf = lame_init();
    if (!gf) {
        std::fprintf(stderr, "skyvane-datagen: LAME does not start\n");
        return false;
    }
    lame_set_in_samplerate(gf, kSampleRate);
    lame_set_out_samplerate(gf, kSampleRate);
    lame_set_num_channels(gf, 1);
    lame_set_mode(gf, MONO);
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, 64);
    lame_set_quality(gf, 3);
    lame_set_bWriteVbrTag(gf, 0);          // no info frame: it would decode as a frame of silence
    lame_set_disable_reservoir(gf, 1);     // every frame stands alone, so the tail can be cut
    lame_set_write_id3tag_automatic(gf, 0);
    if (lame_init_params(gf) < 0 || lame_get_framesize(gf) != 576 || lame_get_encoder_delay(gf) != 576) {
        std::fprintf(stderr, "skyvane-datagen: LAME refuses the music's settings\n");
        lame_close(gf);
        return false;
    }
    // The decoded stream lags the input by the two delays: feed the loop from that point on.
    std::vector<short> pcm;
    for (size_t i = size_t(Music::kDecoderDelay); i < loop.size(); ++i)
        pcm.push_back(short(std::lround(std::clamp(loop[i], -1.0f, 1.0f) * 32767.0f)));
    std::vector<unsigned char> mp3(pcm.size() * 5 / 4 + 7200 + 16384);
    int written = lame_encode_buffer(gf, pcm.data(), pcm.data(), int(pcm.size()), mp3.data(), int(mp3.size()));
    int flushed = written >= 0 ? lame_encode_flush(gf, mp3.data() + written, int(mp3.size()) - written) : -1;
    lame_close(gf);
    if (written < 0 || flushed < 0) {
        std::fprintf(stderr, "skyvane-datagen: LAME failed to encode the music\n");
        return false;
    }
    mp3.resize(size_t(written + flushed));
    // Keep exactly the frames that decode to the loop's length; the rest is LAME's padding.
    const size_t frames = size_t(Music::kLoopSamples / 576);
    size_t pos = 0, kept = 0;
    while (kept < frames) {
        const size_t len = FrameLength(mp3.data() + pos, mp3.size() - pos);
        if (len == 0 || pos + len > mp3.size()) {
            std::fprintf(stderr, "skyvane-datagen: the encoded music is %zu frames short\n", frames - kept);
            return false;
        }
        pos += len;
        ++kept;
    }
    mp3.resize(pos);
    return WriteDataFile(path, mp3.data(), mp3.size());
}
