// The game's music: a slow march in D minor, composed here, synthesised and encoded to MP3 with
// LAME so that it loops without a gap in the beat. Used by the generator's main routine.
#pragma once

#include <string>
#include <vector>

// The loop as it should sound: `Music::kLoopSamples` samples at 22050 Hz, silent for its first
// `Music::kLeadIn` samples (the decoder's start-up), ending at rest.
std::vector<float> ComposeDeathMarch();

// Encodes `loop` (22050 Hz mono) as a constant-bit-rate MP3 whose decoded length is exactly the
// loop's, so that a player that restarts the file at its end keeps the beat. False (with a message
// on stderr) when LAME fails or the file cannot be written.
bool WriteLoopMp3(const std::string& path, const std::vector<float>& loop);

namespace Music {
constexpr int kBeatSamples = 20160;        // 65.6 beats a minute; 35 MP3 frames of 576 samples
constexpr int kBeatsPerLoop = 32;          // eight bars of four
constexpr int kLoopSamples = kBeatSamples * kBeatsPerLoop;
constexpr int kDecoderDelay = 576 + 529;   // LAME's encoder delay plus the decoder's
constexpr int kLeadIn = kDecoderDelay + 256;   // where the first beat falls
} // namespace Music
