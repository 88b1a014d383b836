// Sound files for audio tests: PCM WAV files and MP3 files (encoded with libmp3lame), written by
// the test that needs them.
#pragma once

#include <string>

// A 16-bit PCM WAV of `seconds` of a sine tone at `toneHz`, `rate` samples a second, `channels`
// channels. False when the file cannot be written.
bool WriteWav(const std::string& path, double seconds, int rate = 22050, int channels = 2, double toneHz = 440);

// An MP3 (MPEG-1 layer III, 44100 Hz stereo, 128 kbit/s) of `seconds` of a sine tone, encoded by
// libmp3lame, which is loaded when first needed. False when the library is missing or the file
// cannot be written.
bool WriteMp3(const std::string& path, double seconds, double toneHz = 440);
