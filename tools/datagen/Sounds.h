// The game's sound effects, synthesised, and the WAV writer (22050 Hz, 16-bit, mono).
// Used by the generator's main routine; the music shares the synthesis helpers (Music.cpp).
#pragma once

#include <string>
#include <vector>

#include "tools/datagen/LowPass.h"

constexpr int kSampleRate = 22050;

// Peaks that leave the mix headroom: the game plays the music at full volume, the gun at 42/128
// and the explosions at full volume on top, and the mixer cuts off what adds up past full scale.
// Music, the gun and one explosion together stay below it (0.38 + 0.45 x 42/128 + 0.48 = 1.0,
// less what the music's encoding takes off its peak).
constexpr float kMusicPeak = 0.38f;
constexpr float kGunPeak = 0.45f;
constexpr float kExplosionPeak = 0.45f;
constexpr float kSatelliteExplosionPeak = 0.48f;   // the biggest blast, a little louder

// Writes `samples` (-1..1, clipped) as a 16-bit mono PCM WAV file. False when it cannot.
bool WriteWav(const std::string& path, const std::vector<float>& samples);

// "muffed_mgun.wav": a burst of three muffled shots. The first has died away within 2048 samples
// (the mixer's chunk), so a restart every frame always finds the sound at rest: no click.
std::vector<float> SynthGunBurst();
// "kaboom.wav": the satellite's long, deep explosion with rumbling after-blasts.
std::vector<float> SynthBigExplosion();
// "jetexplo.wav": the craft's sharp blast and crackling debris.
std::vector<float> SynthCraftExplosion();
// "bigboom.wav": a turret's punchy explosion.
std::vector<float> SynthTurretExplosion();

// Shared synthesis pieces.
// Mixes `part` into `into` from sample `at`, scaled by `gain`, growing `into` as needed.
void MixInto(std::vector<float>& into, const std::vector<float>& part, size_t at, float gain);
// Scales `samples` so that its peak is `peak`.
void Normalise(std::vector<float>& samples, float peak);
