// Sound files for audio tests: PCM WAV files and MP3 files (encoded with libmp3lame), written by
// the test that needs them, and read back as samples (the game's WAV files, its music decoded as
// the mixer decodes it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A 16-bit PCM WAV of `seconds` of a sine tone at `toneHz`, `rate` samples a second, `channels`
// channels. False when the file cannot be written.
bool WriteWav(const std::string& path, double seconds, int rate = 22050, int channels = 2, double toneHz = 440);

// An MP3 (MPEG-1 layer III, 44100 Hz stereo, 128 kbit/s) of `seconds` of a sine tone, encoded by
// libmp3lame, which is loaded when first needed. False when the library is missing or the file
// cannot be written.
bool WriteMp3(const std::string& path, double seconds, double toneHz = 440);

// A 16-bit PCM WAV file's samples, interleaved, with its rate and channel count. False when the
// file cannot be read or is not 16-bit PCM.
bool ReadWav(const std::string& path, std::vector<int16_t>& samples, int& rate, int& channels);

// An MP3 file decoded with libmad as SDL_mixer decodes it (each sample rounded and clipped to 16
// bits): the first channel's samples, with the stream's rate and channel count. False when the
// file cannot be read or holds no frame.
bool DecodeMp3(const std::string& path, std::vector<int16_t>& samples, int& rate, int& channels);
