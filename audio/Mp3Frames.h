// A walk over the frames of an MPEG audio file: is it MPEG audio at all, and where does it end early.
// Used by SoundMgr::LoadMusic before the mixer gets an ".mp3" file, and by the data checker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the walk found. Offsets are in bytes from the start of the file.
struct Mp3Scan {
    size_t frames = 0;        // whole frames found from the start (after an ID3v2 tag)
    bool truncated = false;   // the last frame runs past the end of the file
    bool trailingJunk = false;// bytes after the last frame are neither a frame nor an ID3v1 tag
    size_t stopOffset = 0;    // where the walk stopped: the end, the cut frame or the junk
};

// Walks `size` bytes: an optional ID3v2 tag, then MPEG-1/2/2.5 layer I-III frames, then an optional
// 128-byte ID3v1 tag. False when not one frame header is found (the bytes are not MPEG audio);
// `reason` then says why. A cut or trailing junk still returns true: the mixer plays up to there.
// Keeps no pointer.
bool ScanMp3(const uint8_t* bytes, size_t size, Mp3Scan& scan, std::string& reason);

// True when the mixer recognises the bytes as a format of its own by their first bytes (Ogg Vorbis,
// MIDI, WAVE, AIFF, FLAC), so they are not to be judged as MPEG audio.
bool HasOtherMusicMagic(const uint8_t* bytes, size_t size);
