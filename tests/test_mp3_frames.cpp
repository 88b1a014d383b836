// The MPEG audio frame walk that the music loader and the data checker run over an ".mp3" file.
#include <gtest/gtest.h>

#include "audio/Mp3Frames.h"

namespace {

// One frame: its four header bytes, then zeros up to its length.
std::string Frame(unsigned char b1, unsigned char b2, size_t length)
{
    // The zero fill keeps a stray 0xFF sync byte out of the frame body, and the fourth header byte
    // stays zero too. Bytes 0 to 2 are written unconditionally, so `length` must be at least 3.
    std::string frame(length, '\0');
    frame[0] = '\xff';
    frame[1] = static_cast<char>(b1);
    frame[2] = static_cast<char>(b2);
    return frame;
}
// MPEG-1 layer III, 128 kbit/s, 44.1 kHz: 144 * 128000 / 44100 = 417 bytes (418 with padding).
const std::string kMpeg1 = Frame(0xFB, 0x90, 417);
// 0x92 differs from 0x90 only in the padding bit (0x02), which makes the frame one byte longer.
const std::string kMpeg1Padded = Frame(0xFB, 0x92, 418);
// MPEG-2 layer III, 64 kbit/s, 22.05 kHz: 72 * 64000 / 22050 = 208 bytes.
const std::string kMpeg2 = Frame(0xF3, 0x80, 208);

// The size goes out as four 7-bit groups, highest first, and leaves out the 10-byte header: a body
// of 20 is written as 00 00 00 14 and the whole tag takes 30 bytes. `bodySize` must stay below
// 2^28.
std::string Id3v2(size_t bodySize)
{
    std::string tag = "ID3";
    // The explicit count keeps the two zero bytes; a plain C string would end after the 0x03.
    tag += std::string("\x03\x00\x00", 3);
    for (int shift : {21, 14, 7, 0})
        tag += static_cast<char>((bodySize >> shift) & 0x7F);
    return tag + std::string(bodySize, 'x');
}

} // namespace

// The same frames with the bit rate index 0: free format, whose length the decoder finds from the
// distance to the next header.
std::string FreeFormat(std::string frames)
{
    // The fixed step of 417 fits only unpadded kMpeg1 frames laid end to end. The mask clears the
    // high four bits of the third byte (0x90 becomes 0x00) and keeps the sample rate and padding
    // bits. A shorter tail is left alone.
    for (size_t at = 0; at + 417 <= frames.size(); at += 417)
        frames[at + 2] = static_cast<char>(frames[at + 2] & 0x0F);
    return frames;
}

TEST(Mp3Frames, FindsTheFirstFrameAsTheDecoderDoesAndWalksOnFromThere)
{
    const std::string text = "This is only text with an .mp3 name.\n";
    const std::string two = kMpeg1 + kMpeg1;
    const struct {
        const char* what;
        std::string bytes;
        bool audio;
        // `first` is a byte offset: two tags with bodies of 20 and 7 take 30 + 17 bytes, so the
        // frame starts at 47.
        size_t first, frames;
        // `junk` concerns only bytes after the last frame: text between frames does not set it,
        // nor does a closing ID3v1 tag.
        bool truncated, junk;
        // For accepted input this is the offset just past the last whole frame: 834 when two
        // frames are followed by 100 bytes of a third.
        size_t stop;
        const char* reason;
    } cases[] = {
        {"whole frames", kMpeg1 + kMpeg1Padded + kMpeg1, true, 0, 3, false, false, 417 * 2 + 418, ""},
        {"MPEG-2 frames", kMpeg2 + kMpeg2, true, 0, 2, false, false, 416, ""},
        {"ID3v2 before, ID3v1 after", Id3v2(20) + two + "TAG" + std::string(125, ' '), true, 30, 2, false, false,
         30 + 834, ""},
        {"two ID3v2 tags", Id3v2(20) + Id3v2(7) + two, true, 47, 2, false, false, 47 + 834, ""},
        {"100 zero bytes first", std::string(100, '\0') + two, true, 100, 2, false, false, 934, ""},
        {"text first", text + two, true, text.size(), 2, false, false, text.size() + 834, ""},
        {"a sync word alone in the text first", "\xff\xfb" + text + two, true, 2 + text.size(), 2, false, false,
         2 + text.size() + 834, ""},
        {"free format", FreeFormat(kMpeg1 + kMpeg1 + kMpeg1), true, 0, 3, false, false, 3 * 417, ""},
        {"junk between frames", two + text + two, true, 0, 4, false, false, 2 * 834 + text.size(), ""},
        {"cut inside a frame", two + kMpeg1.substr(0, 100), true, 0, 2, true, false, 834, ""},
        {"cut inside a header", kMpeg1 + kMpeg1.substr(0, 2), true, 0, 1, true, false, 417, ""},
        {"junk after the frames", two + text, true, 0, 2, false, true, 834, ""},
        {"text", text, false, 0, 0, false, false, 0, "no MPEG audio frame in it"},
        {"empty", "", false, 0, 0, false, false, 0, "the file is empty"},
        {"half a first frame", kMpeg1.substr(0, 200), false, 0, 0, true, false, 0,
         "it ends inside its first MPEG audio frame"},
        {"one frame and junk: the decoder never locks on", kMpeg1 + text, false, 0, 0, false, false, 0,
         "no two MPEG audio frames follow each other in it"},
        {"reserved version bits", Frame(0xEB, 0x90, 417) + Frame(0xEB, 0x90, 417), false, 0, 0, false, false, 0,
         "no MPEG audio frame in it"},
        {"free format with no next header", FreeFormat(kMpeg1) + std::string(500, '\0'), false, 0, 0, false, false, 0,
         "no MPEG audio frame in it"},
        {"an ID3 tag longer than the file", Id3v2(20).substr(0, 15), false, 0, 0, false, false, 15,
         "its ID3 tag runs past the end of the file"},
    };
    for (const auto& c : cases) {
        // Both results start fresh for each case, and the fields are compared after a refusal as
        // well, so a failed scan has to leave the expected values too.
        Mp3Scan scan;
        std::string reason;
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(ScanMp3(bytes, c.bytes.size(), scan, reason), c.audio) << c.what;
        EXPECT_EQ(scan.firstFrame, c.first) << c.what;
        EXPECT_EQ(scan.frames, c.frames) << c.what;
        EXPECT_EQ(scan.truncated, c.truncated) << c.what;
        EXPECT_EQ(scan.trailingJunk, c.junk) << c.what;
        EXPECT_EQ(scan.stopOffset, c.stop) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
    }
}

TEST(Mp3Frames, OtherFormatsAreKnownByTheirFirstBytes)
{
    // The length excludes the terminator, so four bytes must be enough to recognise each format.
    for (const char* magic : {"OggS", "MThd", "RIFF", "FORM", "fLaC"})
        EXPECT_TRUE(HasOtherMusicMagic(reinterpret_cast<const uint8_t*>(magic), 4)) << magic;
    EXPECT_FALSE(HasOtherMusicMagic(reinterpret_cast<const uint8_t*>(kMpeg1.data()), kMpeg1.size()));
    // A prefix shorter than the four-byte mark must not match.
    EXPECT_FALSE(HasOtherMusicMagic(reinterpret_cast<const uint8_t*>("Ogg"), 3));
}
