// The WAVE header check run before the mixer loads a sound: a table of headers with the verdict and
// reason for each, and the same files through SDL_mixer itself in child processes, where every file
// the check lets through loads or fails without crashing and the refused crash cases do crash.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include "audio/WavCheck.h"

namespace {

// Appends the low 16 bits of v with the low byte first, the byte order of RIFF files. 22050 is
// 0x5622, so it goes out as 0x22, 0x56. Higher bits are dropped without an error, so a field value
// has to fit in 16 bits to survive.
void Put16(std::string& out, unsigned v)
{
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

// Little-endian as well: the low half goes first, and Put16 orders the bytes inside each half.
// 4410 is 0x113a and becomes 3a 11 00 00.
void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// The id must be exactly four characters, because nothing here pads or cuts it. The size counts
// the body alone, not the eight bytes of id and size. No pad byte follows an odd body, so an odd
// one belongs at the end of the file, as with the 2205 data bytes of the 8-bit case.
std::string Chunk(const std::string& id, const std::string& body)
{
    std::string chunk = id;
    Put32(chunk, static_cast<uint32_t>(body.size()));
    return chunk + body;
}

// A format chunk's body: the 16 common bytes, then `extra` (cbSize and what follows).
std::string Fmt(unsigned encoding, unsigned channels, uint32_t rate, unsigned blockAlign, unsigned bits,
                const std::string& extra = "")
{
    std::string body;
    Put16(body, encoding);
    Put16(body, channels);
    Put32(body, rate);
    // Bytes per second, in unsigned arithmetic that wraps at 32 bits: 3000000000 Hz with 2-byte
    // frames gives 6000000000, stored as 1705032704.
    Put32(body, rate * blockAlign);
    Put16(body, blockAlign);
    Put16(body, bits);
    return body + extra;
}

// The RIFF size leaves out its own eight-byte header but includes the four bytes of "WAVE", hence
// the + 4. For the mono file of Cases the chunks take 24 + 4418 = 4442 bytes, the field says 4446
// and the whole file is 4454 bytes long.
std::string Riff(const std::string& chunks)
{
    std::string out = "RIFF";
    Put32(out, static_cast<uint32_t>(chunks.size() + 4));
    return out + "WAVE" + chunks;
}

// PCM of `frames` silent frames.
std::string Pcm(unsigned channels, uint32_t rate, unsigned bits = 16, size_t frames = 2205)
{
    // Zero channels give a block alignment of 0, which goes into the header as it is. The data
    // below then falls back to 2 bytes a frame, so the file still has sound data and only its
    // header is odd.
    const unsigned blockAlign = channels * bits / 8;
    // Silence depends on the width: 8-bit WAVE samples are unsigned with their middle at 0x80,
    // while wider ones are signed with their middle at 0.
    return Riff(Chunk("fmt ", Fmt(1, channels, rate, blockAlign, bits)) +
                Chunk("data", std::string(frames * (blockAlign ? blockAlign : 2), bits == 8 ? '\x80' : '\0')));
}

// IMA ADPCM: cbSize 2 and the samples per block; `blocks` blocks of silence.
std::string Ima(unsigned channels, unsigned blockAlign, unsigned samplesPerBlock, unsigned bits = 4, int blocks = 8)
{
    // These four bytes bring the format chunk to 20. A mono block starts with a 4-byte header that
    // holds one sample, and each later byte holds two, so 256 bytes give (256 - 4) * 2 + 1 = 505
    // samples. Stereo needs 512 bytes for the same 505.
    std::string extra;
    Put16(extra, 2);
    Put16(extra, samplesPerBlock);
    return Riff(Chunk("fmt ", Fmt(0x11, channels, 22050, blockAlign, bits, extra)) +
                Chunk("data", std::string(static_cast<size_t>(blockAlign ? blockAlign : 256) * blocks, '\0')));
}

// MS ADPCM with the seven standard coefficient pairs; blocks of silence whose predictors are 0.
std::string MsAdpcm(unsigned channels, unsigned blockAlign, unsigned samplesPerBlock, unsigned coefficients = 7)
{
    // The first field counts the extension bytes after itself: 4 for the two counts and 4 for each
    // coefficient pair, so 32 with seven pairs. A mono block has a 7-byte header that holds two
    // samples, so 256 bytes give (256 - 7) * 2 + 2 = 500 samples.
    std::string extra;
    Put16(extra, 4 + 4 * coefficients);
    Put16(extra, samplesPerBlock);
    Put16(extra, coefficients);
    const int pairs[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    for (unsigned i = 0; i < coefficients; ++i) {
        // The mask keeps the two's complement low half of a negative coefficient: -256 is written
        // as 0xff00.
        Put16(extra, static_cast<unsigned>(pairs[i % 7][0]) & 0xffff);
        Put16(extra, static_cast<unsigned>(pairs[i % 7][1]) & 0xffff);
    }
    // A block opens with one predictor byte per channel, followed by a 16-bit iDelta per channel.
    // The low iDelta bytes therefore sit at channels + 2 * c: byte 1 in mono, bytes 2 and 4 in
    // stereo. The loop's size test keeps these writes inside a block too small for its channels.
    std::string block(blockAlign ? blockAlign : 256, '\0');
    for (unsigned c = 0; c < channels && 2 * channels + c < block.size(); ++c)
        block[channels + 2 * c] = 16;   // iDelta: the decoder's least step
    std::string data;
    for (int i = 0; i < 8; ++i)
        data += block;
    return Riff(Chunk("fmt ", Fmt(2, channels, 22050, blockAlign, 4, extra)) + Chunk("data", data));
}

// One row serves both table tests. An accepted row carries an empty reason, which is compared too,
// and acceptance only means the file may go on to SDL, which can still refuse it. crashesTheMixer
// is set only on refused rows.
struct Case {
    const char* what;
    std::string bytes;
    bool accepted;
    const char* reason;   // the check's, when refused
    bool crashesTheMixer; // SDL_mixer dies on it (shown in a child process)
};

// The rate rows sit on both sides of a limit of nine doublings or halvings for stereo. 22 Hz
// doubled nine times is 11264 and a tenth would pass 22050, while 21 Hz doubled ten times is 21504
// and still fits. From above, 22050 * 1024 = 22579200 is the first rate that needs ten halvings.
std::vector<Case> Cases()
{
    const std::string mono = Pcm(1, 22050);
    // Loose chunks, so that rows can reorder them, put others between them or leave one out.
    const std::string fmtMono = Chunk("fmt ", Fmt(1, 1, 22050, 2, 16));
    const std::string data = Chunk("data", std::string(4410, '\0'));
    // Literals with zero bytes inside are given an explicit length, since a std::string made from
    // a plain literal would end at the first zero.
    return {
        // Played as they are or converted by SDL: accepted.
        {"16-bit mono at 22050 Hz (the generated sounds)", mono, true, "", false},
        {"8-bit mono at 11025 Hz", Pcm(1, 11025, 8), true, "", false},
        {"16-bit stereo at 44100 Hz", Pcm(2, 44100), true, "", false},
        {"48000 Hz", Pcm(2, 48000), true, "", false},
        {"8000 Hz", Pcm(1, 8000), true, "", false},
        {"4 channels", Pcm(4, 22050), true, "", false},
        {"6 channels", Pcm(6, 44100), true, "", false},
        {"22 Hz stereo: nine converter steps", Pcm(2, 22), true, "", false},
        {"22579199 Hz stereo: nine halvings", Pcm(2, 22579199, 16, 20), true, "", false},
        {"a LIST chunk before the format", Riff(Chunk("LIST", "INFOabcd") + fmtMono + data), true, "", false},
        {"a chunk after the format before the data", Riff(fmtMono + Chunk("JUNK", "xyz!") + data), true, "", false},
        {"IMA ADPCM mono", Ima(1, 256, 505), true, "", false},
        {"IMA ADPCM stereo", Ima(2, 512, 505), true, "", false},
        {"MS ADPCM mono", MsAdpcm(1, 256, 500), true, "", false},
        {"MS ADPCM stereo", MsAdpcm(2, 512, 500), true, "", false},
        // Refused by SDL with a reason of its own: passed on.
        {"not RIFF at all", "This is not a sound.\n", true, "", false},
        {"a RIFF file of another kind", std::string("RIFF\x10\0\0\0AVI LIST\0\0\0\0", 20), true, "", false},
        {"a chunk SDL does not skip before the format", Riff(Chunk("JUNK", "abcd") + fmtMono + data), true, "", false},
        {"24-bit PCM", Riff(Chunk("fmt ", Fmt(1, 1, 22050, 3, 24)) + data), true, "", false},
        {"IEEE float", Riff(Chunk("fmt ", Fmt(3, 1, 22050, 4, 32)) + data), true, "", false},
        {"MS ADPCM with six coefficients", MsAdpcm(1, 256, 500, 6), true, "", false},
        {"IMA ADPCM of 3 bits", Ima(1, 256, 505, 3), true, "", false},
        // Refused here: what SDL crashes on ...
        {"a sample rate of 0", Pcm(1, 0), false, "its sample rate is 0 Hz", true},
        {"a sample rate of 1", Pcm(1, 1), false, "its sample rate of 1 Hz is too far from the mixer's 22050 Hz to convert",
         true},
        {"21 Hz stereo: ten converter steps", Pcm(2, 21), false,
         "its sample rate of 21 Hz is too far from the mixer's 22050 Hz to convert", true},
        {"22579200 Hz stereo: ten halvings", Pcm(2, 22579200, 16, 20), false,
         "its sample rate of 22579200 Hz is too far from the mixer's 22050 Hz to convert", true},
        {"0 channels", Pcm(0, 22050), false, "it has 0 channels", true},
        {"256 channels, 0 to SDL", Riff(Chunk("fmt ", Fmt(1, 256, 22050, 512, 16)) + data), false,
         "it has 256 channels, more than SDL's 255", true},
        {"IMA ADPCM, blocks of 0 bytes", Ima(1, 0, 505), false, "its IMA ADPCM block alignment is 0", true},
        {"MS ADPCM, blocks of 0 bytes", MsAdpcm(1, 0, 500), false, "its MS ADPCM block alignment is 0", true},
        // ... what it plays wrong ...
        {"3 channels", Pcm(3, 22050), false, "SDL cannot convert its 3 channels to the mixer's 2", false},
        {"IMA ADPCM claiming 8 bits", Ima(1, 256, 505, 8), false, "its IMA ADPCM claims 8 bits per sample", false},
        {"MS ADPCM with 4 channels", MsAdpcm(4, 1024, 500), false,
         "its MS ADPCM has 4 channels; SDL decodes mono and stereo only", false},
        {"IMA ADPCM blocks shorter than their header", Ima(2, 6, 1), false,
         "its IMA ADPCM blocks of 6 bytes are shorter than their 8-byte header", false},
        {"IMA ADPCM blocks that do not hold their samples", Ima(1, 256, 1017), false,
         "its IMA ADPCM blocks of 256 bytes do not hold the 1017 samples per block its format gives", false},
        {"MS ADPCM blocks with room to spare", MsAdpcm(1, 256, 300), false,
         "its MS ADPCM blocks of 256 bytes do not hold the 300 samples per block its format gives", false},
        {"a sample rate beyond SDL's int", Pcm(1, 3000000000u), false,
         "its sample rate of 3000000000 Hz is out of range", false},
        // ... and what is cut or malformed.
        {"empty", "", false, "the file is empty", false},
        {"shorter than any magic", "RIF", false, "it is too short for a sound (3 bytes)", false},
        {"cut inside the RIFF header", mono.substr(0, 10), false, "it ends inside its RIFF header", false},
        {"nothing after the RIFF header", mono.substr(0, 12), false, "it ends before its fmt chunk", false},
        {"a LIST chunk longer than the file", Riff(std::string("LIST\x64\0\0\0INFO", 12)), false,
         "its \"LIST\" chunk at byte 12 runs past the end of the file", false},
        {"a format chunk of 14 bytes", Riff(Chunk("fmt ", Fmt(1, 1, 22050, 2, 16).substr(0, 14)) + data), false,
         "its fmt chunk of 14 bytes is too short for a WAVE format (16)", false},
        {"IMA ADPCM without its samples per block", Riff(Chunk("fmt ", Fmt(0x11, 1, 22050, 256, 4)) + data), false,
         "its fmt chunk of 16 bytes is too short for IMA ADPCM (20)", false},
        {"no data chunk", Riff(fmtMono), false, "it has no data chunk", false},
        {"cut inside the data", mono.substr(0, mono.size() / 2), false, "its data chunk runs past the end of the file",
         false},
    };
}

// Compares the whole reason text, so a change of wording in the check needs the same change in the
// table.
TEST(WavCheck, RefusesWhatTheMixerCannotSurviveOrPlaysWrongAndPassesTheRest)
{
    // The default format has to agree with the 22050 Hz stereo device that LoadInAChild opens, and
    // the expected reasons quote both numbers.
    const WavCheck check{MixerFormat()};
    for (const Case& c : Cases()) {
        std::string reason;
        EXPECT_EQ(check.Check(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), reason), c.accepted)
            << c.what << ": " << reason;
        EXPECT_EQ(reason, c.reason) << c.what;
    }
}

// The check follows the device: a mixer at 44100 Hz converts 22 Hz in ten steps, and a mono
// device takes 3 channels no better.
TEST(WavCheck, JudgesTheConversionToTheMixersOwnFormat)
{
    MixerFormat format;
    format.rate = 44100;
    const WavCheck check{format};
    std::string reason;
    // Accepted in the table for 22050 Hz. At 44100 Hz a tenth doubling, to 22528, still fits below
    // the target, so the same bytes are now refused.
    const std::string slow = Pcm(2, 22);
    EXPECT_FALSE(check.Check(reinterpret_cast<const uint8_t*>(slow.data()), slow.size(), reason));
    EXPECT_EQ(reason, "its sample rate of 22 Hz is too far from the mixer's 44100 Hz to convert");
    const std::string cd = Pcm(2, 44100);
    EXPECT_TRUE(check.Check(reinterpret_cast<const uint8_t*>(cd.data()), cd.size(), reason));
}

// What SDL_mixer does with `bytes`: 0 loaded, 3 refused, anything else a crash (a signal, or the
// sanitizers' report and exit).
int LoadInAChild(const std::string& bytes)
{
    // The load runs in a forked copy, so a crash ends the child and leaves the test process to
    // report it.
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);   // a converter that never ends is a crash too
        // Has to be set before SDL_Init, which picks the audio driver; the dummy one needs no
        // sound hardware.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // _exit skips the exit handlers and the flushing of buffers that the child inherited from
        // the test process. Code 4 keeps a failed setup apart from a refused file.
        if (SDL_Init(SDL_INIT_AUDIO) < 0 || Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 2048) < 0)
            _exit(4);
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
        _exit(chunk ? 0 : 3);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    // A signal is reported as 128 plus its number, clear of the codes 0, 3 and 4: a segmentation
    // fault (11) gives 139 and the alarm (14) gives 142.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(WavCheck, EveryFilePassedLoadsInTheRealMixerWithoutACrashAndTheRefusedCrashesDo)
{
    const WavCheck check{MixerFormat()};
    for (const Case& c : Cases()) {
        std::string reason;
        // Uses the check's live verdict instead of the table's, so whatever the check really lets
        // through is tried on the mixer.
        const bool passed = check.Check(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), reason);
        // Refused rows that are merely malformed or played wrong make no claim about a crash, so
        // they cost no child process.
        if (!passed && !c.crashesTheMixer)
            continue;
        const int result = LoadInAChild(c.bytes);
        // Stops the whole test, because a 4 is neither 0 nor 3 and would otherwise count as a
        // crash below.
        ASSERT_NE(result, 4) << "no audio device from SDL's dummy driver";
        if (passed) {
            EXPECT_TRUE(result == 0 || result == 3) << c.what << ": passed, and the mixer died (" << result << ")";
        }
        // Shows that the refusal is still needed: if SDL_mixer comes to load or refuse such a file
        // by itself, this fails and the row needs another look.
        if (c.crashesTheMixer) {
            EXPECT_TRUE(result != 0 && result != 3) << c.what << ": the mixer survived it (" << result << ")";
        }
    }
}

} // namespace
