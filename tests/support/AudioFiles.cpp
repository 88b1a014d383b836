// WAV and MP3 writers and readers for audio tests. libmp3lame is opened at run time so that only
// the tests that write MP3 files depend on it; libmad is the decoder SDL_mixer itself uses.
#include "tests/support/AudioFiles.h"

#include <dlfcn.h>
#include <lame/lame.h>
#include <mad.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// Sine tones are generated in memory and written either as a WAV with a hand-built header or as an
// MP3 through libmp3lame, and files of both kinds are turned back into 16-bit samples. The WAV
// code moves numbers byte by byte, low byte first, so the host's byte order does not matter. MP3
// writing goes through one table of function pointers, filled on first use and shared by later
// calls. Decoding feeds the whole file to libmad and converts its fixed-point output one frame at
// a time.
std::vector<int16_t> Tone(double seconds, int rate, int channels, double toneHz)
{
    const std::size_t frames = static_cast<std::size_t>(seconds * rate);
    std::vector<int16_t> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        // The phase comes from the frame index, so no rounding error builds up. The peak of 12000
        // stays well inside the 16-bit limit of 32767.
        const double value = 12000.0 * std::sin(2.0 * M_PI * toneHz * static_cast<double>(i) / rate);
        for (int c = 0; c < channels; ++c)
            samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = static_cast<int16_t>(value);
    }
    return samples;
}

void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void Put16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

// The few libmp3lame entry points the writer needs.
struct Lame {
    // decltype takes the signature from lame.h without calling the function, so the test binary
    // needs no link to the library.
    decltype(&lame_init) init = nullptr;
    decltype(&lame_set_in_samplerate) setInRate = nullptr;
    decltype(&lame_set_num_channels) setChannels = nullptr;
    decltype(&lame_set_brate) setBitRate = nullptr;
    decltype(&lame_set_bWriteVbrTag) setVbrTag = nullptr;
    decltype(&lame_init_params) initParams = nullptr;
    decltype(&lame_encode_buffer_interleaved) encode = nullptr;
    decltype(&lame_encode_flush) flush = nullptr;
    decltype(&lame_close) close = nullptr;
    bool ok = false;
};

template <typename F> bool Bind(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

const Lame& GetLame()
{
    // The static runs this once, so a failed load is remembered too and not tried again. The
    // library handle is never closed, which keeps the pointers valid.
    static const Lame lame = [] {
        Lame l;
        void* library = dlopen("libmp3lame.so.0", RTLD_NOW);
        if (!library)
            return l;
        // The chain stops at the first missing symbol and leaves the later pointers null, so
        // callers must check ok before using one.
        l.ok = Bind(library, "lame_init", l.init) && Bind(library, "lame_set_in_samplerate", l.setInRate) &&
               Bind(library, "lame_set_num_channels", l.setChannels) && Bind(library, "lame_set_brate", l.setBitRate) &&
               Bind(library, "lame_set_bWriteVbrTag", l.setVbrTag) && Bind(library, "lame_init_params", l.initParams) &&
               Bind(library, "lame_encode_buffer_interleaved", l.encode) && Bind(library, "lame_encode_flush", l.flush) &&
               Bind(library, "lame_close", l.close);
        return l;
    }();
    return lame;
}

uint32_t Get32(const std::string& in, size_t at)
{
    uint32_t v = 0;
    // The cast to unsigned char stops bytes from 0x80 up from being sign-extended into the higher
    // bits.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(in[at + static_cast<size_t>(i)]);
    return v;
}

uint16_t Get16(const std::string& in, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(in[at]) | (static_cast<unsigned char>(in[at + 1]) << 8));
}

// SDL_mixer's rounding of one libmad sample to 16 bits.
int16_t Scale(mad_fixed_t sample)
{
    // Adds half an output step before clipping, so a sample that rounds up to full scale is still
    // caught. With 28 fraction bits, 0.5 is 1 << 27 and comes out as 16384, and 1.0 is clipped to
    // 32767.
    sample += 1L << (MAD_F_FRACBITS - 16);
    if (sample >= MAD_F_ONE)
        sample = MAD_F_ONE - 1;
    else if (sample < -MAD_F_ONE)
        sample = -MAD_F_ONE;
    return static_cast<int16_t>(sample >> (MAD_F_FRACBITS + 1 - 16));
}

} // namespace

bool WriteWav(const std::string& path, double seconds, int rate, int channels, double toneHz)
{
    const std::vector<int16_t> samples = Tone(seconds, rate, channels, toneHz);
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36. One second at 22050 Hz stereo has 88200 data bytes, so 88236 is
    // stored.
    Put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);   // PCM
    Put16(out, static_cast<uint16_t>(channels));
    Put32(out, static_cast<uint32_t>(rate));
    Put32(out, static_cast<uint32_t>(rate * channels * 2));
    Put16(out, static_cast<uint16_t>(channels * 2));
    Put16(out, 16);
    out += "data";
    Put32(out, dataBytes);
    for (int16_t s : samples)
        Put16(out, static_cast<uint16_t>(s));
    return WriteFile(path, out);
}

bool WriteMp3(const std::string& path, double seconds, double toneHz)
{
    const Lame& lame = GetLame();
    if (!lame.ok)
        return false;
    const int rate = 44100;
    std::vector<int16_t> samples = Tone(seconds, rate, 2, toneHz);
    lame_t encoder = lame.init();
    if (!encoder)
        return false;
    lame.setInRate(encoder, rate);
    lame.setChannels(encoder, 2);
    lame.setBitRate(encoder, 128);
    // With the tag on, LAME reserves the first frame for a header to be filled in after encoding,
    // which is not done here.
    lame.setVbrTag(encoder, 0);
    std::vector<unsigned char> mp3(samples.size() * 2 + 7200 * 4);
    int used = -1;
    if (lame.initParams(encoder) >= 0) {
        // LAME counts samples per channel, so the interleaved total is halved.
        used = lame.encode(encoder, samples.data(), static_cast<int>(samples.size() / 2), mp3.data(), static_cast<int>(mp3.size()));
        if (used >= 0) {
            // Flush writes the frames LAME still holds, directly behind the encoded bytes.
            const int tail = lame.flush(encoder, mp3.data() + used, static_cast<int>(mp3.size()) - used);
            used = tail < 0 ? -1 : used + tail;
        }
    }
    lame.close(encoder);
    return used > 0 && WriteFile(path, std::string(reinterpret_cast<const char*>(mp3.data()), static_cast<std::size_t>(used)));
}

bool ReadWav(const std::string& path, std::vector<int16_t>& samples, int& rate, int& channels)
{
    const std::string in = ReadFile(path);
    if (in.size() < 12 || in.compare(0, 4, "RIFF") != 0 || in.compare(8, 4, "WAVE") != 0)
        return false;
    bool format = false;
    for (size_t at = 12; at + 8 <= in.size();) {
        const std::string id = in.substr(at, 4);
        const size_t size = Get32(in, at + 4);
        const size_t body = at + 8;
        // The size comes from the file, so it is checked before anything in the body is read.
        if (body + size > in.size())
            return false;
        // The 16 bytes cover every field read below, up to the bit depth at offset 14.
        if (id == "fmt " && size >= 16) {
            channels = Get16(in, body + 2);
            rate = static_cast<int>(Get32(in, body + 4));
            format = Get16(in, body) == 1 && Get16(in, body + 14) == 16 && channels > 0;
        } else if (id == "data" && format) {
            samples.resize(size / 2);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<int16_t>(Get16(in, body + 2 * i));
            return true;
        }
        // Chunks are padded to even length: a 5-byte body moves the position on by 8 + 5 + 1 = 14.
        at = body + size + (size & 1);
    }
    return false;
}

bool DecodeMp3(const std::string& path, std::vector<int16_t>& samples, int& rate, int& channels)
{
    std::string bytes = ReadFile(path);
    if (bytes.empty())
        return false;
    bytes.append(MAD_BUFFER_GUARD, '\0');   // lets libmad decode the last frame, as the mixer does
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
    mad_stream_init(&stream);
    mad_frame_init(&frame);
    mad_synth_init(&synth);
    // libmad keeps a pointer into bytes, which must not change or go away while decoding runs.
    mad_stream_buffer(&stream, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    samples.clear();
    int frames = 0;
    for (;;) {
        if (mad_frame_decode(&frame, &stream) != 0) {
            // After a recoverable error, such as lost sync, the next call carries on further into
            // the stream.
            if (MAD_RECOVERABLE(stream.error))
                continue;
            break;   // MAD_ERROR_BUFLEN at the end, or a fatal error
        }
        mad_synth_frame(&synth, &frame);
        if (frames++ == 0) {
            rate = static_cast<int>(synth.pcm.samplerate);
            channels = synth.pcm.channels;
        }
        // Only channel 0 is kept, so a stereo frame of 1152 samples adds 1152 values although
        // channels says 2.
        for (unsigned i = 0; i < synth.pcm.length; ++i)
            samples.push_back(Scale(synth.pcm.samples[0][i]));
    }
    mad_synth_finish(&synth);
    mad_frame_finish(&frame);
    mad_stream_finish(&stream);
    return frames > 0;
}
