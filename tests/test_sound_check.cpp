// The sound header check run before the mixer loads a sound: a table of WAVE, AIFF, 8SVX, VOC, Ogg
// Vorbis and FLAC files with the verdict and reason for each, and the same files through SDL_mixer
// itself in child processes, where every file the check lets through loads or fails without
// crashing and the refused crash cases do crash. The Ogg and FLAC files are encoded here by
// libvorbisenc and libFLAC, then given the header under test.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <FLAC/stream_encoder.h>
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <vorbis/vorbisenc.h>

#include "audio/SoundCheck.h"

namespace {

// Little-endian, as RIFF and VOC store numbers: the low byte goes first and bits above the
// sixteenth are dropped, so 0x010a is appended as 0a 01.
void Put16(std::string& out, unsigned v)
{
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

// Built from two Put16 calls, low half first, which makes the whole number little-endian: 22050
// (0x5622) becomes 22 56 00 00.
void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// The size field counts the body alone, not the 8 bytes of id and size. No pad byte is added after
// an odd body, so a chunk that others follow must be given an even one, as the callers here do;
// BeChunk is the variant that pads.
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
    // Bytes per second, computed in 32 bits and allowed to wrap: at 3000000000 Hz with 2-byte
    // frames the product 6000000000 is stored as 1705032704.
    Put32(body, rate * blockAlign);
    Put16(body, blockAlign);
    Put16(body, bits);
    return body + extra;
}

// The RIFF size covers everything after itself, which is the 4 bytes of "WAVE" plus the chunks;
// the leading 8 bytes are left out.
std::string Riff(const std::string& chunks)
{
    std::string out = "RIFF";
    Put32(out, static_cast<uint32_t>(chunks.size() + 4));
    return out + "WAVE" + chunks;
}

// PCM of `frames` silent frames.
std::string Pcm(unsigned channels, uint32_t rate, unsigned bits = 16, size_t frames = 2205)
{
    // Bytes per frame: 2 channels of 16 bits give 4. With 0 channels this is 0 and goes into the
    // header as such.
    const unsigned blockAlign = channels * bits / 8;
    // When the frame size is 0, the data is sized at 2 bytes a frame instead, so that the
    // 0-channel file still has samples and its only defect is the channel count. Silence is 0x80
    // in 8-bit WAVE, whose samples are unsigned, and 0 in 16-bit.
    return Riff(Chunk("fmt ", Fmt(1, channels, rate, blockAlign, bits)) +
                Chunk("data", std::string(frames * (blockAlign ? blockAlign : 2), bits == 8 ? '\x80' : '\0')));
}

// IMA ADPCM: cbSize 2 and the samples per block; `blocks` blocks of silence.
std::string Ima(unsigned channels, unsigned blockAlign, unsigned samplesPerBlock, unsigned bits = 4, int blocks = 8)
{
    // The sample count has to fit the block: mono blocks of 256 bytes have a 4-byte header holding
    // one sample, then 252 bytes of two samples each, 1 + 504 = 505. Stereo doubles both header
    // and data, so 512 bytes also give 505 per channel. Callers pass other counts to make a
    // mismatch.
    std::string extra;
    Put16(extra, 2);
    Put16(extra, samplesPerBlock);
    // A block alignment of 0 is written to the header unchanged, while the data falls back to 256
    // bytes per block so that there is something to decode.
    return Riff(Chunk("fmt ", Fmt(0x11, channels, 22050, blockAlign, bits, extra)) +
                Chunk("data", std::string(static_cast<size_t>(blockAlign ? blockAlign : 256) * blocks, '\0')));
}

// MS ADPCM with the seven standard coefficient pairs; blocks of silence whose predictors are 0.
std::string MsAdpcm(unsigned channels, unsigned blockAlign, unsigned samplesPerBlock, unsigned coefficients = 7)
{
    // A mono block of 256 bytes has a 7-byte header that carries two samples, then 249 bytes of
    // two samples each: 2 + 498 = 500. A stereo block of 512 bytes has a 14-byte header and comes
    // to the same 500 per channel.
    std::string extra;
    // cbSize counts what follows it: 2 bytes of samples per block, 2 of coefficient count and 4
    // for each pair, so 32 for seven pairs and 28 for six.
    Put16(extra, 4 + 4 * coefficients);
    Put16(extra, samplesPerBlock);
    Put16(extra, coefficients);
    const int pairs[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    for (unsigned i = 0; i < coefficients; ++i) {
        // The coefficients are signed, and the mask keeps the low half of the two's complement
        // value: -256 is stored as 0xff00.
        Put16(extra, static_cast<unsigned>(pairs[i % 7][0]) & 0xffff);
        Put16(extra, static_cast<unsigned>(pairs[i % 7][1]) & 0xffff);
    }
    // As in Ima, a zero alignment stays in the header only and the data is built from 256-byte
    // blocks.
    std::string block(blockAlign ? blockAlign : 256, '\0');
    // A block starts with one predictor byte per channel, then a 16-bit delta per channel, so the
    // low delta byte is at 1 for mono and at 2 and 4 for stereo. The size condition is slightly
    // stricter than the index needs, which keeps the write inside even a small block.
    for (unsigned c = 0; c < channels && 2 * channels + c < block.size(); ++c)
        block[channels + 2 * c] = 16;   // iDelta: the decoder's least step
    std::string data;
    for (int i = 0; i < 8; ++i)
        data += block;
    return Riff(Chunk("fmt ", Fmt(2, channels, 22050, blockAlign, 4, extra)) + Chunk("data", data));
}

// The high byte goes first, the opposite of Put16, because AIFF and 8SVX are big-endian. Mixing up
// the two families would give sizes and rates with their bytes swapped.
void PutBe16(std::string& out, unsigned v)
{
    out += static_cast<char>((v >> 8) & 0xff);
    out += static_cast<char>(v & 0xff);
}

void PutBe32(std::string& out, uint32_t v)
{
    PutBe16(out, v >> 16);
    PutBe16(out, v & 0xffff);
}

// The size leaves out the pad byte: a body of "odd" is given as 3 bytes long while the chunk takes
// 12 bytes in the file. A reader has to skip the pad to find the next chunk on an even offset.
std::string BeChunk(const std::string& id, const std::string& body)
{
    std::string chunk = id;
    PutBe32(chunk, static_cast<uint32_t>(body.size()));
    chunk += body;
    if (body.size() % 2)
        chunk += '\0';   // the pad byte
    return chunk;
}

// An 80-bit extended number, as AIFF keeps its sample rate.
std::string Extended(double value)
{
    std::string out;
    // Zero needs its own path: frexp returns exponent 0 for it, and the formula below would then
    // write a nonzero exponent field, whereas extended zero is all zero bits.
    if (value == 0)
        return std::string(10, '\0');
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);   // |value| = fraction * 2^exponent
    // The format wants a significand from 1 up to 2, but frexp gives one from 0.5 up to 1, so the
    // exponent is one less before the bias of 16383 is added. For 22050 frexp gives exponent 15
    // and the field is 16397, 0x400d. The top bit is the sign, so -8000 starts with 0xc00b.
    PutBe16(out, static_cast<unsigned>(16383 + exponent - 1) | (value < 0 ? 0x8000u : 0u));
    // The fraction is at least 0.5 and below 1, so scaling by 2^64 sets the top bit, which this
    // format stores explicitly, and still fits in 64 bits. For 22050 the mantissa starts with
    // 0xac44 and the rest is zero.
    const uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
    PutBe32(out, static_cast<uint32_t>(mantissa >> 32));
    PutBe32(out, static_cast<uint32_t>(mantissa));
    return out;
}

// As in Riff, the size counts the 4-byte kind and the chunks but not the first 8 bytes; here it is
// big-endian.
std::string Form(const std::string& kind, const std::string& chunks)
{
    std::string out = "FORM";
    PutBe32(out, static_cast<uint32_t>(chunks.size() + 4));
    return out + kind + chunks;
}

// The body is 18 bytes: 2 for channels, 4 for frames, 2 for bits and 10 for the rate. The frame
// count is written as given and is not compared with any SSND chunk, so a caller can make the two
// disagree.
std::string Comm(unsigned channels, uint32_t frames, unsigned bits, double rate)
{
    std::string body;
    PutBe16(body, channels);
    PutBe32(body, frames);
    PutBe16(body, bits);
    return BeChunk("COMM", body + Extended(rate));
}

// The 8 zero bytes are the chunk's offset and block size fields, so the samples start right after
// them; `bytes` counts the samples alone.
std::string Ssnd(size_t bytes)
{
    return BeChunk("SSND", std::string(8, '\0') + std::string(bytes, '\0'));
}

// AIFF of `frames` silent frames.
std::string Aiff(unsigned channels, double rate, unsigned bits = 16, uint32_t frames = 2204)
{
    // The product is widened to size_t before multiplying. The default of 2204 frames matters with
    // 6 channels, where 2205 frames is a refused case.
    return Form("AIFF", Comm(channels, frames, bits, rate) + Ssnd(static_cast<size_t>(frames) * channels * bits / 8));
}

// An Amiga 8SVX sound: its VHDR (rate in 16 bits) and BODY.
std::string Svx(unsigned rate, size_t samples = 2205)
{
    // Twelve zero bytes stand for the three sample counts that come before the rate. With the rate
    // and the 6 bytes after it the header is 20 bytes long.
    std::string vhdr(12, '\0');
    PutBe16(vhdr, rate);
    // The length is passed explicitly because the literal contains zero bytes and would otherwise
    // end after its first one. The bytes are one octave, no compression and a 16.16 fixed-point
    // volume of 1.0.
    vhdr += std::string("\1\0\0\1\0\0", 6);
    return Form("8SVX", BeChunk("VHDR", vhdr) + BeChunk("BODY", std::string(samples, '\0')));
}

// A Creative VOC file: its header, then the blocks given, then the terminator.
std::string Voc(const std::string& blocks)
{
    // The 20 bytes are 19 of text and the 0x1a. Three 16-bit fields follow, the first being the
    // offset of the first block: 20 + 6 = 26, the byte position that the expected reasons name for
    // a first block.
    std::string out("Creative Voice File\x1a", 20);
    Put16(out, 26);
    Put16(out, 0x010a);
    Put16(out, 0x1129);
    return out + blocks + std::string(1, '\0');
}

// The block length is 24 bits, little-endian: two bytes from Put16, then the third by hand. It
// counts the body and not the 4 bytes of type and length, so a block takes 4 + body bytes.
std::string VocBlock(int type, const std::string& body)
{
    std::string block(1, static_cast<char>(type));
    Put16(block, body.size() & 0xffff);
    block += static_cast<char>((body.size() >> 16) & 0xff);
    return block + body;
}

// Block 1: 8-bit mono samples at 1000000 / (256 - timeConstant) Hz.
std::string VocData(unsigned timeConstant, size_t samples = 2205)
{
    // The second byte is the packing, 0 for plain 8-bit samples. Time constant 211 gives 1000000 /
    // 45 = 22222 Hz; 250 gives 166666 Hz, which keeps only 166666 - 131072 = 35594 in 16 bits.
    return VocBlock(1, std::string(1, static_cast<char>(timeConstant)) + std::string(1, '\0') +
                           std::string(samples, '\x80'));
}

// Block 9: samples with their rate, bits and channels.
std::string VocData16(uint32_t rate, unsigned bits, unsigned channels, size_t frames = 2205)
{
    std::string body;
    Put32(body, rate);
    body += static_cast<char>(bits);
    body += static_cast<char>(channels);
    // The format code has to agree with the bits: 4 for signed 16-bit samples, 0 for unsigned
    // 8-bit. Four reserved bytes follow, so 12 bytes come before the samples.
    Put16(body, bits == 16 ? 4 : 0);
    Put32(body, 0);
    return VocBlock(9, body + std::string(frames * channels * bits / 8, bits == 8 ? '\x80' : '\0'));
}

// Block 3: `period` samples of silence at a time constant.
std::string VocSilence(unsigned period, unsigned timeConstant)
{
    std::string body;
    Put16(body, period);
    body += static_cast<char>(timeConstant);
    return VocBlock(3, body);
}

// Block 8: the rate (65536 - 256000000 / (channels x rate)) and channels of the data block after it.
std::string VocExtended(unsigned timeConstant, bool stereo)
{
    std::string body;
    // For stereo the constant is made from both channels together: 65536 - 256000000 / 44100 =
    // 59732 stands for about 22050 Hz on each channel. The zero byte after it says the samples are
    // not packed.
    Put16(body, timeConstant);
    body += '\0';
    body += static_cast<char>(stereo ? 1 : 0);
    return VocBlock(8, body);
}

// The CRC libogg checks a page by.
uint32_t OggCrc(const std::string& page)
{
    // This is the plain form of CRC-32: it starts at 0, takes the top bit first and does not
    // invert the result, so the common zlib CRC would not match.
    uint32_t crc = 0;
    for (size_t i = 0; i < page.size(); ++i) {
        // Bytes 22 to 25 are the page's own checksum field and count as zero, so the result is the
        // same whatever they hold and the caller need not clear them first. The cast through
        // uint8_t stops a byte above 0x7f from spreading its sign bit over the CRC.
        crc ^= static_cast<uint32_t>(static_cast<uint8_t>(i >= 22 && i < 26 ? 0 : page[i])) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// A tenth of a second of silence encoded by libvorbisenc; then, if `rate` is given, the rate in its
// identification header replaced and the page's CRC made to match (or not, if `badCrc`).
std::string Ogg(int channels, long encodedRate, int64_t rate = -1, bool badCrc = false)
{
    vorbis_info info;
    vorbis_info_init(&info);
    std::string out;
    // If the encoder refuses the settings the result is an empty string. The check refuses that as
    // an empty file, so a case expecting anything else fails visibly.
    if (vorbis_encode_init_vbr(&info, channels, encodedRate, 0.1f) != 0)
        return out;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // The serial number is fixed.
    ogg_stream_init(&stream, 1);
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // The page points into the stream's own storage, which later calls may reuse, so its bytes are
    // copied out before the next one is asked for.
    auto take = [&](const ogg_page& p) {
        out.append(reinterpret_cast<const char*>(p.header), static_cast<size_t>(p.header_len));
        out.append(reinterpret_cast<const char*>(p.body), static_cast<size_t>(p.body_len));
    };
    // Flushing forces the pages out even when they are not full. The identification header gets
    // the first page to itself, which the rate change below relies on, and the audio packets start
    // on a fresh page as Vorbis requires.
    while (ogg_stream_flush(&stream, &page))
        take(page);
    const int frames = static_cast<int>(encodedRate / 10);
    float** buffer = vorbis_analysis_buffer(&dsp, frames);
    for (int c = 0; c < channels; ++c)
        std::memset(buffer[c], 0, sizeof(float) * static_cast<size_t>(frames));
    vorbis_analysis_wrote(&dsp, frames);
    // Submitting 0 samples marks the end of the stream; without it the encoder would hold back the
    // last blocks, waiting for more input.
    vorbis_analysis_wrote(&dsp, 0);
    ogg_packet packet;
    // Analysis gives blocks, each block gives packets through the bitrate manager, and packets
    // gather into pages. Each inner loop drains its stage before the next block, and pageout gives
    // a page only once enough data has collected.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page))
                take(page);
        }
    }
    // The remaining packets are too few to fill a page, so they have to be flushed.
    while (ogg_stream_flush(&stream, &page))
        take(page);
    // Released in the reverse of the order they were set up: the block depends on the dsp state,
    // and that on the info, so the info goes last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // The default of -1 means no change, because 0 is itself a rate under test. The 64-bit
    // parameter lets 3000000000 through without turning negative.
    if (rate >= 0) {
        // The first page holds the identification header alone: 27 + 1 bytes, then 30.
        std::string ident;
        Put32(ident, static_cast<uint32_t>(rate));
        // The page header is 27 bytes plus one segment entry, and the packet has 12 bytes before
        // the rate: type 1, "vorbis" 6, version 4, channels 1. The rate is therefore at byte 40.
        out.replace(28 + 12, 4, ident);
        std::string crc;
        // The CRC covers the rate, so it is computed after the rate has been replaced, over the
        // whole 58-byte page. Adding 1 is enough to make it wrong.
        Put32(crc, OggCrc(out.substr(0, 28 + 30)) + (badCrc ? 1 : 0));
        out.replace(22, 4, crc);
    }
    return out;
}

// A tenth of a second of 16-bit silence encoded by libFLAC; then, if `rate` is not 0, STREAMINFO's
// rate replaced, and if `counted` is not 0, the samples it counts.
std::string Flac(unsigned channels, unsigned encodedRate, uint32_t rate = 0, uint32_t counted = 0)
{
    std::string out;
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(encoder, channels);
    FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
    FLAC__stream_encoder_set_sample_rate(encoder, encodedRate);
    const unsigned frames = encodedRate / 10;
    // There is no seek callback below, so the encoder cannot go back to correct STREAMINFO at the
    // end; the total it writes at the start comes from this estimate and has to be the exact
    // count.
    FLAC__stream_encoder_set_total_samples_estimate(encoder, frames);
    // The lambda captures nothing so that it can convert to the C function pointer libFLAC takes;
    // the output string reaches it through the client data pointer instead.
    auto write = [](const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t, uint32_t,
                    void* data) {
        static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), bytes);
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    };
    if (FLAC__stream_encoder_init_stream(encoder, write, nullptr, nullptr, nullptr, &out) ==
        FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        std::vector<FLAC__int32> samples(static_cast<size_t>(frames) * channels, 0);
        FLAC__stream_encoder_process_interleaved(encoder, samples.data(), frames);
        // Finishing encodes the samples still buffered as a last, shorter frame, so it has to come
        // before the string is used.
        FLAC__stream_encoder_finish(encoder);
    }
    FLAC__stream_encoder_delete(encoder);
    // The size test covers an encoder that failed and left the string empty.
    if (rate != 0 && out.size() > 22) {
        // STREAMINFO from byte 8: the rate in the 20 bits after its first 10 bytes.
        out[18] = static_cast<char>(rate >> 12);
        out[19] = static_cast<char>(rate >> 4);
        // The last 4 bits of the rate share this byte with the channel count and the top bit of
        // the sample size, so the low half is kept. A rate of 1 gives bytes 00, 00 and a high half
        // of 1.
        out[20] = static_cast<char>(((rate & 15) << 4) | (static_cast<uint8_t>(out[20]) & 15));
    }
    if (counted != 0 && out.size() > 26) {
        // The total is 36 bits: the low half of byte 21, then bytes 22 to 25. Clearing that half
        // leaves the 32-bit count as the whole value, and the high half is kept because it belongs
        // to the sample size.
        out[21] = static_cast<char>(static_cast<uint8_t>(out[21]) & 0xf0);
        std::string total;
        PutBe32(total, counted);
        out.replace(22, 4, total);
    }
    return out;
}

// One row drives both tests: the first compares verdict and reason with the check's, the second
// uses `bytes` and `crashesTheMixer` on the real mixer. `what` only labels failures.
struct Case {
    const char* what;
    std::string bytes;
    // True also for files that SDL turns down by itself with its own error; it means that the
    // check does not object, not that the sound plays.
    bool accepted;
    // Compared exactly, so it is "" for accepted files and has to follow any change to the check's
    // wording.
    const char* reason;   // the check's, when refused
    // A refused row with false here is not loaded in the mixer at all, so false makes no claim
    // about what SDL does with it.
    bool crashesTheMixer; // SDL_mixer dies on it (shown in a child process)
};

std::vector<Case> WaveCases()
{
    const std::string mono = Pcm(1, 22050);
    // The format and data chunks are kept apart so that rows can put other chunks before, between
    // or in place of them. The 4410 data bytes are 2205 frames of 2 bytes.
    const std::string fmtMono = Chunk("fmt ", Fmt(1, 1, 22050, 2, 16));
    const std::string data = Chunk("data", std::string(4410, '\0'));
    // The rate rows come in pairs around a ratio of 1024 to the mixer's 22050 Hz. 22050 / 22 is
    // about 1002, nine whole doublings, but 22050 / 21 is 1050, which takes ten. Upwards, 22579200
    // / 22050 is exactly 1024, ten halvings, and one Hz less leaves nine.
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

std::vector<Case> OtherCases()
{
    // Counts 2205 mono frames of 16 bits, 4410 bytes, which matches Ssnd(4410); the rows with
    // other sizes break that match on purpose.
    const std::string comm = Comm(1, 2205, 16, 22050);
    // Its 3-byte body is odd, so the next chunk is found only by a reader that skips the pad byte.
    const std::string name = BeChunk("NAME", "odd");
    const std::string data8 = VocData(211);
    const std::string flac = Flac(2, 44100);   // silence: the frame sync appears at the frames only
    // The search starts after "fLaC", the 4-byte block header and the 34 bytes of STREAMINFO, 42
    // in all, so that nothing in those fields can pass for a frame's sync code.
    const size_t firstFrame = flac.find("\xff\xf8", 42);
    // A second frame exists because 4410 samples are more than one encoder block, 4096 by default.
    // The row that drops the first frame needs it: its stream then starts at a later sample than
    // 0.
    const size_t secondFrame = flac.find("\xff\xf8", firstFrame + 1);
    // Byte positions in the reasons follow from the builders: an empty VocData block takes 4 + 2
    // bytes, so the next starts at 26 + 6 = 32, and 100 samples in block 9 take 4 + 12 + 100, so
    // the next starts at 142. For 6-channel AIFF, 26460 bytes masked with ~(12 - 1) give 26452,
    // while 2204 frames, 26448 bytes, come through the mask unchanged.
    return {
        // AIFF and 8SVX, which SDL reads in big-endian samples.
        {"AIFF 16-bit stereo at 44100 Hz", Aiff(2, 44100), true, "", false},
        {"AIFF 8-bit mono at 11025 Hz", Aiff(1, 11025, 8), true, "", false},
        {"AIFF 6 channels, frames a multiple of 4", Aiff(6, 22050, 16, 2204), true, "", false},
        {"AIFF with an odd chunk and its pad byte first", Form("AIFF", name + comm + Ssnd(4410)), true, "", false},
        {"AIFF with SSND before COMM", Form("AIFF", Ssnd(4410) + comm), true, "", false},
        {"8SVX at 8363 Hz", Svx(8363), true, "", false},
        {"AIFF-C, which SDL does not read", Form("AIFC", comm + Ssnd(4410)), true, "", false},
        {"AIFF of 24 bits", Aiff(1, 22050, 24), true, "", false},
        {"AIFF with fewer samples than COMM counts", Form("AIFF", comm + Ssnd(100)), true, "", false},
        {"AIFF at a negative rate", Aiff(1, -8000.0), true, "", false},
        {"AIFF at 1 Hz, which SDL refuses", Aiff(1, 1), true, "", false},
        {"AIFF at 2e9 Hz, which SDL refuses", Aiff(1, 2e9), true, "", false},
        {"AIFF at 2 Hz", Aiff(1, 2), false, "its sample rate of 2 Hz is too far from the mixer's 22050 Hz to convert",
         true},
        {"AIFF at 1e9 Hz", Aiff(1, 1e9, 16, 20), false,
         "its sample rate of 1000000000 Hz is too far from the mixer's 22050 Hz to convert", true},
        {"AIFF with 0 channels, which SDL refuses", Form("AIFF", Comm(0, 2205, 16, 22050) + Ssnd(4410)), true, "",
         false},
        {"AIFF with 256 channels, 0 to SDL", Aiff(256, 22050, 16, 20), false, "it has 256 channels, more than SDL's 255",
         true},
        {"8SVX at 0 Hz", Svx(0), false, "its sample rate is 0 Hz", true},
        {"AIFF 6 channels, frames not a multiple of 4", Aiff(6, 22050, 16, 2205), false,
         "SDL would copy its 26460 bytes of samples into a buffer of 26452 (frames of 12 bytes)", false},
        {"AIFF 3 channels", Aiff(3, 22050), false, "SDL cannot convert its 3 channels to the mixer's 2", false},
        {"AIFF without SSND: SDL reads on for ever", Form("AIFF", comm), false, "it has no SSND chunk", true},
        {"AIFF cut inside COMM", Form("AIFF", comm).substr(0, 24), false, "it ends inside its \"COMM\" chunk", false},
        {"AIFF with a chunk longer than the file", Form("AIFF", BeChunk("NAME", "ab").substr(0, 6) + "\x10\0" + comm),
         false, "its \"NAME\" chunk at byte 12 runs past the end of the file", true},
        // Creative VOC, block by block as SDL reads them.
        {"VOC 8-bit mono, time constant 211", Voc(data8), true, "", false},
        {"VOC 16-bit stereo at 22050 Hz", Voc(VocData16(22050, 16, 2)), true, "", false},
        {"VOC 8-bit at 11025 Hz in block 9", Voc(VocData16(11025, 8, 1)), true, "", false},
        {"VOC with silence and a text block between data", Voc(data8 + VocSilence(500, 211) + VocBlock(5, "hi") + data8),
         true, "", false},
        {"VOC with a continuation block", Voc(data8 + VocBlock(2, std::string(300, '\x80'))), true, "", false},
        {"VOC stereo through an extended block", Voc(VocExtended(65536 - 256000000 / 44100, true) + VocData(0, 4410)),
         true, "", false},
        {"VOC with packed samples", Voc(VocBlock(1, std::string("\xd3\x01", 2) + std::string(100, '\0'))), true, "",
         false},
        {"VOC with no sound", Voc(VocBlock(5, "text")), true, "", false},
        {"VOC 16-bit with 0 channels", Voc(VocData16(22050, 16, 0)), false, "it has 0 channels", true},
        {"VOC at 1 Hz", Voc(VocData16(1, 16, 1, 20)), false,
         "its sample rate of 1 Hz is too far from the mixer's 22050 Hz to convert", true},
        {"VOC mono extended block", Voc(VocExtended(65536 - 256000000 / 22050, false) + VocData(0)), false,
         "SDL would divide by zero on its mono extended block at byte 26", true},
        {"VOC silence after a rate of 256", Voc(VocData16(256, 8, 1, 100) + VocSilence(100, 211)), false,
         "SDL would divide by zero on its silence block at byte 142 after a rate of 256", true},
        {"VOC empty data block before another", Voc(VocData(211, 0) + data8), false,
         "SDL would write the samples of its block at byte 32 past the end of its buffer", true},
        {"VOC starting with silence", Voc(VocSilence(500, 211)), false,
         "its first sound block at byte 26 is not a data block", true},
        {"VOC time constant 250: 166666 Hz, 35594 to SDL", Voc(VocData(250)), false,
         "its time constant gives a rate above 65535 Hz, which SDL cuts to 35594 Hz", false},
        {"VOC 3 channels", Voc(VocData16(22050, 16, 3)), false, "SDL cannot convert its 3 channels to the mixer's 2",
         false},
        {"VOC cut inside its data", Voc(data8).substr(0, 500), false,
         "its block at byte 26 runs past the end of the file", false},
        {"VOC cut inside a block header", Voc(VocData16(22050, 16, 2)).substr(0, 33), false,
         "it ends inside its block at byte 26", false},
        {"VOC whose first block lies past the end", std::string("Creative Voice File\x1a\xff\0", 22), false,
         "its first block at byte 255 lies past the end of the file", false},
        // Ogg Vorbis, decoded by libvorbisfile.
        {"Ogg Vorbis mono at 22050 Hz", Ogg(1, 22050), true, "", false},
        {"Ogg Vorbis stereo at 44100 Hz", Ogg(2, 44100), true, "", false},
        {"Ogg Vorbis at 0 Hz, which libvorbis refuses", Ogg(1, 8000, 0), true, "", false},
        {"Ogg Vorbis at 1 Hz, its page CRC broken", Ogg(1, 8000, 1, true), true, "", false},
        {"Ogg Vorbis at 1 Hz", Ogg(1, 8000, 1), false,
         "its sample rate of 1 Hz is too far from the mixer's 22050 Hz to convert", true},
        {"Ogg Vorbis at 3000000000 Hz", Ogg(1, 8000, 3000000000u), false,
         "its sample rate of 3000000000 Hz is out of range", false},
        {"Ogg Vorbis with 3 channels", Ogg(3, 22050), false, "SDL cannot convert its 3 channels to the mixer's 2",
         false},
        // FLAC, which SDL decodes in 16-bit stereo only.
        {"FLAC stereo at 44100 Hz", flac, true, "", false},
        {"FLAC mono", Flac(1, 22050), true, "", false},
        {"FLAC at 1 Hz", Flac(2, 8000, 1), false,
         "its sample rate of 1 Hz is too far from the mixer's 22050 Hz to convert", true},
        {"FLAC counting fewer samples than its frames hold", Flac(2, 44100, 0, 10), false,
         "its frames hold 4410 samples, more than the 10 its STREAMINFO counts", false},
        {"FLAC cut inside its first frame", flac.substr(0, firstFrame + 6), true, "", false},
        {"FLAC without its first frame", flac.substr(0, firstFrame) + flac.substr(secondFrame), false,
         "its first frame does not hold sample 0", true},
        {"FLAC without STREAMINFO", std::string("fLaC\x84\0\0\x04" "abcd", 12), false, "it has no STREAMINFO block first",
         false},
    };
}

// The table is built afresh on each call, encoding the Ogg and FLAC files again. The rows of the
// second list are moved rather than copied, which is fine because that vector is a temporary that
// lives until the loop ends.
std::vector<Case> Cases()
{
    std::vector<Case> cases = WaveCases();
    for (Case& c : OtherCases())
        cases.push_back(std::move(c));
    return cases;
}

TEST(SoundCheck, RefusesWhatTheMixerCannotSurviveOrPlaysWrongAndPassesTheRest)
{
    // The expected reasons speak of the mixer's 22050 Hz and 2 channels, so they hold only while
    // those are the defaults of MixerFormat; changing the defaults means changing the table.
    const SoundCheck check{MixerFormat()};
    for (const Case& c : Cases()) {
        // A new string for each case, so text left by one refusal cannot show up in the next
        // comparison.
        std::string reason;
        // The length is passed along with the pointer because the files contain zero bytes. EXPECT
        // rather than ASSERT lets the remaining cases run after a failure.
        EXPECT_EQ(check.Check(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), reason), c.accepted)
            << c.what << ": " << reason;
        EXPECT_EQ(reason, c.reason) << c.what;
    }
}

// The check follows the device: a mixer at 44100 Hz converts 22 Hz in ten steps, and a mono
// device takes 3 channels no better.
TEST(SoundCheck, JudgesTheConversionToTheMixersOwnFormat)
{
    MixerFormat format;
    format.rate = 44100;
    const SoundCheck check{format};
    std::string reason;
    // The table accepts this same file at 22050 Hz. Here 44100 / 22 is about 2004, ten whole
    // doublings, so the verdict turns on the device rate alone.
    const std::string slow = Pcm(2, 22);
    EXPECT_FALSE(check.Check(reinterpret_cast<const uint8_t*>(slow.data()), slow.size(), reason));
    EXPECT_EQ(reason, "its sample rate of 22 Hz is too far from the mixer's 44100 Hz to convert");
    const std::string cd = Pcm(2, 44100);
    EXPECT_TRUE(check.Check(reinterpret_cast<const uint8_t*>(cd.data()), cd.size(), reason));
}

// What SDL_mixer does with `bytes`: 0 loaded, 3 refused, anything else a crash (a signal, or the
// sanitizers' report and exit). A load still running after 10 s is a hang, killed: the child
// cannot time itself, SDL ignores SIGALRM once started.
int LoadInAChild(const std::string& bytes)
{
    // The child gets a copy of the parent's memory, so `bytes` can be read there without a
    // temporary file, and a crash ends only the child.
    const pid_t child = fork();
    if (child == 0) {
        // The dummy driver needs no sound hardware; the last argument overrides a driver already
        // set in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Opened at 22050 Hz in stereo to match the format the check assumes by default; with
        // another format its verdicts would not describe this mixer. Exit code 4 keeps a failed
        // set-up apart from a load that was refused.
        if (SDL_Init(SDL_INIT_AUDIO) < 0 || Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 2048) < 0)
            _exit(4);
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
        // _exit skips the exit handlers and the flushing of buffers inherited from the parent, so
        // the test's pending output is not printed twice.
        _exit(chunk ? 0 : 3);
    }
    if (child < 0)
        return -1;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, and then the loop sleeps 10 ms;
    // 1000 rounds make the 10 s limit.
    for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited) {
        if (waited == 1000) {
            kill(child, SIGKILL);
            // Waits without WNOHANG so that the killed child is reaped and `status` is filled in
            // before it is read below.
            waitpid(child, &status, 0);
            break;
        }
        usleep(10000);
    }
    // A signal becomes 128 plus its number, as in a shell: a segmentation fault is 139 and a
    // killed hang is 137, so neither can be mistaken for the child's own codes 0, 3 and 4.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SoundCheck, EveryFilePassedLoadsInTheRealMixerWithoutACrashAndTheRefusedCrashesDo)
{
    const SoundCheck check{MixerFormat()};
    for (const Case& c : Cases()) {
        std::string reason;
        const bool passed = check.Check(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), reason);
        // Leaves out the files refused because they play wrong or are malformed: the mixer may
        // well survive those, so there is nothing to assert about them.
        if (!passed && !c.crashesTheMixer)
            continue;
        const int result = LoadInAChild(c.bytes);
        // ASSERT ends the whole test here, since without an audio device the results of the other
        // cases would mean nothing either.
        ASSERT_NE(result, 4) << "no audio device from SDL's dummy driver";
        if (passed) {
            // A refusal by SDL counts as success, because the check deliberately passes files that
            // SDL rejects with its own message.
            EXPECT_TRUE(result == 0 || result == 3) << c.what << ": passed, and the mixer died (" << result << ")";
        }
        // Keeps the refusals honest: if SDL loads or cleanly rejects such a file, the row fails
        // and shows that the refusal no longer prevents a crash. A hang counts too, as with the
        // AIFF without SSND, which costs the full 10 s wait.
        if (c.crashesTheMixer) {
            EXPECT_TRUE(result != 0 && result != 3) << c.what << ": the mixer survived it (" << result << ")";
        }
    }
}

} // namespace
