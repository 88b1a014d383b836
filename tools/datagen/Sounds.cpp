// Explosions and gunfire from filtered noise, pitched thumps and envelopes.
#include "tools/datagen/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/datagen/DataFile.h"
#include "tools/datagen/Rng.h"

namespace {

// Synthesises the game's gunfire and explosions as float samples and writes them as WAV files.
// Blast and Crackle make the raw layers, MixInto places them on a common timeline, and Normalise
// scales the finished mix to its peak. Normalising has to come last, because adding layers changes
// the loudest sample. Each layer has its own fixed seed, so the layers differ from one another but
// repeat from run to run.
constexpr float kPi = 3.14159265358979f;

// Appends the lowest `bytes` bytes of `value`, least significant first, as WAV requires on any
// machine.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// One blast: a noise burst through a falling low-pass, over a pitched thump that sinks.
// `seconds` long; `brightness` the starting cutoff (Hz); `thumpHz` the thump's start pitch.
std::vector<float> Blast(uint64_t seed, float seconds, float brightness, float decay, float thumpHz, float thumpGain)
{
    Rng rng(seed);
    const size_t n = size_t(seconds * float(kSampleRate));
    std::vector<float> out(n);
    // Two low-pass filters in series cut the highs more steeply than one.
    LowPass lp(brightness), lp2(brightness);
    float phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const float t = float(i) / float(kSampleRate);
        // A 4 ms rise from zero avoids a click at the start.
        const float attack = std::min(1.0f, t / 0.004f);
        const float env = attack * std::exp(-t * decay);
        // The cutoff sinks towards 60 Hz, so the blast grows duller as it fades. With brightness
        // 2600 and decay 1.1 it starts at 2660 Hz and is near 559 Hz after one second.
        lp.SetCutoff(60.0f + brightness * std::exp(-t * decay * 1.5f));
        lp2.SetCutoff(60.0f + brightness * std::exp(-t * decay * 1.5f));
        const float noise = lp2(lp(float(rng.Range(-1, 1))));
        const float pitch = thumpHz * (0.35f + 0.65f * std::exp(-t * 9.0f));
        // The phase is accumulated step by step because the pitch changes; computing it as pitch
        // times time would bend the tone wrongly. The pitch settles at 35% of its start, so 55 Hz
        // sinks to about 19 Hz.
        phase += 2 * kPi * pitch / float(kSampleRate);
        const float thump = std::sin(phase) * std::exp(-t * decay * 0.8f) * thumpGain;
        out[i] = (noise * 3.0f + thump) * env;
    }
    // Fade the last 20 ms so the file ends at rest.
    const size_t fade = std::min(n, size_t(kSampleRate / 50));
    // Runs backwards from the last sample, which is multiplied by 0. The minimum above keeps a
    // very short sound from being indexed before its start.
    for (size_t i = 0; i < fade; ++i)
        out[n - 1 - i] *= float(i) / float(fade);
    return out;
}

// Crackle: sparse short clicks through a band, for debris.
std::vector<float> Crackle(uint64_t seed, float seconds, float density)
{
    Rng rng(seed);
    const size_t n = size_t(seconds * float(kSampleRate));
    std::vector<float> out(n);
    LowPass lp(3500);
    float burst = 0;
    for (size_t i = 0; i < n; ++i) {
        const float t = float(i) / float(kSampleRate);
        // `density` is the rate of clicks per second at the start, turned into a chance per
        // sample, and it thins out with time. A density of 60 over 3 seconds gives about 40
        // clicks.
        if (rng.Uniform() < density * std::exp(-t * 1.5f) / float(kSampleRate))
            burst = float(rng.Range(0.4, 1.0));
        // The click's level halves about every 99 samples; a new click replaces whatever is left
        // of the old one.
        burst *= 0.993f;
        out[i] = lp(float(rng.Range(-1, 1)) * burst);
    }
    return out;
}

} // namespace

void MixInto(std::vector<float>& into, const std::vector<float>& part, size_t at, float gain)
{
    // Grows the target with silence when the part runs past its end and never shortens it, so an
    // empty vector is a valid start.
    if (into.size() < at + part.size())
        into.resize(at + part.size(), 0.0f);
    for (size_t i = 0; i < part.size(); ++i)
        into[at + i] += part[i] * gain;
}

void Normalise(std::vector<float>& samples, float peak)
{
    float top = 0;
    for (float s : samples)
        top = std::max(top, std::fabs(s));
    // Silent or empty input is left as it is, which avoids a division by zero.
    if (top > 0)
        for (float& s : samples)
            s *= peak / top;
}

bool WriteWav(const std::string& path, const std::vector<float>& samples)
{
    std::vector<uint8_t> bytes;
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out the first 8 bytes of the file: the 44-byte header minus 8 is 36.
    PutLe(bytes, 36 + dataBytes, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(bytes, 16, 4);
    PutLe(bytes, 1, 2);                 // PCM
    PutLe(bytes, 1, 2);                 // mono
    PutLe(bytes, kSampleRate, 4);
    PutLe(bytes, kSampleRate * 2, 4);   // bytes per second
    PutLe(bytes, 2, 2);                 // block align
    PutLe(bytes, 16, 2);                // bits per sample
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    PutLe(bytes, dataBytes, 4);
    for (float s : samples) {
        // Clamping first keeps loud samples from wrapping round in 16 bits; 1.0 becomes 32767 and
        // -1.0 becomes -32767.
        const int v = int(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        PutLe(bytes, uint32_t(uint16_t(int16_t(v))), 2);
    }
    return WriteDataFile(path, bytes.data(), bytes.size());
}

std::vector<float> SynthGunBurst()
{
    std::vector<float> out;
    // Shots 0.1 s apart; each a dull thud, its body under 1 kHz, gone within 70 ms.
    for (int shot = 0; shot < 3; ++shot) {
        std::vector<float> thud = Blast(0x6E0 + uint64_t(shot), 0.075f, 1400.0f, 55.0f, 120.0f, 0.7f);
        // The gains are 1, 0.65 and 0.5, so the burst falls away after its first shot.
        MixInto(out, thud, size_t(shot) * size_t(kSampleRate / 10), shot == 0 ? 1.0f : 0.8f - 0.15f * float(shot));
    }
    // A soft room tail after the last shot.
    std::vector<float> tail = Blast(0x6E9, 0.25f, 500.0f, 14.0f, 70.0f, 0.3f);
    // Placed 0.2 s in, where the third thud begins, so the tail sounds beneath it and carries the
    // burst on to about 0.45 s.
    MixInto(out, tail, size_t(kSampleRate / 5), 0.25f);
    Normalise(out, kGunPeak);
    return out;
}

std::vector<float> SynthBigExplosion()
{
    std::vector<float> out = Blast(0xB16, 4.0f, 2600.0f, 1.1f, 55.0f, 1.2f);
    // The later layers end by 3.2 s, inside the first blast's 4 seconds, so they do not lengthen
    // the sound.
    MixInto(out, Blast(0xB17, 2.5f, 1200.0f, 1.6f, 40.0f, 1.0f), size_t(0.45f * kSampleRate), 0.7f);
    MixInto(out, Blast(0xB18, 2.0f, 900.0f, 2.0f, 35.0f, 0.8f), size_t(1.2f * kSampleRate), 0.5f);
    MixInto(out, Crackle(0xB19, 3.0f, 60.0f), size_t(0.2f * kSampleRate), 0.25f);
    Normalise(out, kSatelliteExplosionPeak);
    return out;
}

std::vector<float> SynthCraftExplosion()
{
    std::vector<float> out = Blast(0xC1A, 2.2f, 4500.0f, 2.4f, 90.0f, 0.8f);
    // The debris starts just after the blast and ends at 2.05 s, before the blast's 2.2 s are
    // over.
    MixInto(out, Crackle(0xC1B, 2.0f, 120.0f), size_t(0.05f * kSampleRate), 0.45f);
    Normalise(out, kExplosionPeak);
    return out;
}

std::vector<float> SynthTurretExplosion()
{
    std::vector<float> out = Blast(0x7E1, 1.6f, 3200.0f, 3.0f, 75.0f, 1.1f);
    // A second, duller blast follows after 0.12 s, close enough to be heard as part of the first.
    MixInto(out, Blast(0x7E2, 0.9f, 1500.0f, 4.0f, 50.0f, 0.8f), size_t(0.12f * kSampleRate), 0.5f);
    MixInto(out, Crackle(0x7E3, 1.2f, 80.0f), 0, 0.3f);
    Normalise(out, kExplosionPeak);
    return out;
}
