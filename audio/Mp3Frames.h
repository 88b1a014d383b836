// A walk over the frames of an MPEG audio file as the mixer's decoder (libmad) takes them: can it
// play the file at all, and where does it end early. Used by SoundMgr::LoadMusic before the mixer
// gets an ".mp3" file, and by the data checker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the walk found. Offsets are in bytes from the start of the file.
struct Mp3Scan {
    size_t firstFrame = 0;    // where the decoder takes its first frame
    size_t frames = 0;        // whole frames it takes from there
    bool truncated = false;   // the last frame runs past the end of the file
    bool trailingJunk = false;// bytes after the last frame are neither a frame nor an ID3v1 tag
    size_t stopOffset = 0;    // where the walk stopped: the end, the cut frame or the junk
};

// Walks `size` bytes: any number of ID3v2 tags, then MPEG-1/2/2.5 layer I-III frames (free format
// too), then an optional 128-byte ID3v1 tag. Like libmad, it looks for the first frame through
// whatever comes before (zeros, junk), and takes a frame there only when the next one's sync word
// follows it; where the frames break off it looks again and goes on. The search runs to the end
// of the file, at a bounded cost a byte: a free-format frame's end is looked for within libmad's
// 40960-byte input buffer. False when the decoder would find no frame to play; `reason` then says
// why. A cut or trailing junk still returns true: the mixer plays up to there. Keeps no pointer.
bool ScanMp3(const uint8_t* bytes, size_t size, Mp3Scan& scan, std::string& reason);

// True when the mixer recognises the bytes as a format of its own by their first bytes (Ogg Vorbis,
// MIDI, WAVE, AIFF, FLAC), so they are not to be judged as MPEG audio.
bool HasOtherMusicMagic(const uint8_t* bytes, size_t size);
