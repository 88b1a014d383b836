// Sound measures for tests: levels, octave-band spectra, and where a known sound starts in a
// recording. Used by the generated-sound level test and the recorded-game test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One channel of sound, full scale 1.0. Ranges below are [begin, end) in samples, clamped to the
// signal.
using Signal = std::vector<float>;

// Channel `channel` of interleaved 16-bit `samples` of `channels` channels, scaled to full scale 1.
Signal ToSignal(const std::vector<int16_t>& samples, int channels, int channel = 0);

double Rms(const Signal& s, size_t begin, size_t end);
double Peak(const Signal& s, size_t begin, size_t end);
// The RMS of the loudest `window` samples in a row (stepping by a tenth of the window): how loud
// a short sound is heard, whatever silence follows it. The whole signal's RMS when it is shorter.
double LoudestRms(const Signal& s, size_t window);
double Decibels(double level);   // 20 log10(level) (dBFS for a level of full scale 1), -200 for 0

// How many samples in [begin, end) sit at the 16-bit rails, where a mix that overflowed was cut.
size_t ClippedSamples(const Signal& s, size_t begin, size_t end);

// The levels (dB) of the octave bands centred on 63, 125, ..., 8000 Hz over [begin, end), from
// the averaged power spectra of Hann-windowed blocks of 2048 samples at `rate` Hz. Empty when the
// range is shorter than one block.
std::vector<double> BandLevels(const Signal& s, size_t begin, size_t end, int rate);

// The normalised correlation of `pattern` with `s` starting at every lag 0 ... s.size() -
// pattern.size(): 1 where `s` holds the pattern (at any gain) and nothing else, about 0 where it
// holds something unrelated, 0 where `s` is silent. Computed through FFTs.
std::vector<float> MatchAtEveryLag(const Signal& s, const Signal& pattern);

// The lags where `match` has a peak of at least `threshold`, each the highest within `spacing`
// of it, in order.
std::vector<size_t> Peaks(const std::vector<float>& match, float threshold, size_t spacing);

// The gain that best fits `pattern` to `s` from `lag` (least squares): 1 for the pattern itself.
double GainAt(const Signal& s, const Signal& pattern, size_t lag);

// The first `length` samples of `s` (all of it when shorter).
Signal Head(const Signal& s, size_t length);
