// Sound measures for tests, with a plain radix-2 FFT for the spectra and the correlations.
#include "tests/support/SoundMatch.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

using Spectrum = std::vector<std::complex<double>>;

// In place; `x.size()` a power of two. `inverse` leaves the result unscaled.
void Fft(Spectrum& x, bool inverse)
{
    const size_t n = x.size();
    // Reorders the input so that each index trades places with its bit-reversed one, which lets
    // the passes below work in place. j counts upwards with its bits reversed: for n = 8, i = 1,
    // 2, 3 gives j = 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    // Each pass joins neighbouring transforms of length / 2 into transforms of `length`; w walks
    // round the unit circle in steps of one `length`-th of a turn.
    for (size_t length = 2; length <= n; length <<= 1) {
        const double angle = 2 * M_PI / static_cast<double>(length) * (inverse ? 1 : -1);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += length) {
            std::complex<double> w(1);
            for (size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> a = x[i + k], b = x[i + k + length / 2] * w;
                x[i + k] = a + b;
                x[i + k + length / 2] = a - b;
                w *= step;
            }
        }
    }
}

size_t PowerOfTwoAtLeast(size_t n)
{
    size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// Cuts end first, then begin, so a range that is reversed or past the signal becomes empty. For
// 100 samples, [80, 200) becomes [80, 100) and [150, 200) becomes [100, 100).
void Clamp(const Signal& s, size_t& begin, size_t& end)
{
    end = std::min(end, s.size());
    begin = std::min(begin, end);
}

} // namespace

Signal ToSignal(const std::vector<int16_t>& samples, int channels, int channel)
{
    Signal out;
    if (channels <= 0 || channel < 0 || channel >= channels)
        return out;
    out.reserve(samples.size() / static_cast<size_t>(channels));
    for (size_t i = static_cast<size_t>(channel); i < samples.size(); i += static_cast<size_t>(channels))
        out.push_back(static_cast<float>(samples[i]) / 32768.0f);
    return out;
}

double Rms(const Signal& s, size_t begin, size_t end)
{
    Clamp(s, begin, end);
    if (begin == end)
        return 0;
    double sum = 0;
    for (size_t i = begin; i < end; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(end - begin));
}

double Peak(const Signal& s, size_t begin, size_t end)
{
    Clamp(s, begin, end);
    double top = 0;
    for (size_t i = begin; i < end; ++i)
        top = std::max(top, double(std::fabs(s[i])));
    return top;
}

double LoudestRms(const Signal& s, size_t window)
{
    if (window == 0 || s.size() <= window)
        return Rms(s, 0, s.size());
    double loudest = 0;
    // The step is at least one sample, otherwise a window shorter than 10 would never advance.
    for (size_t at = 0; at + window <= s.size(); at += std::max<size_t>(1, window / 10))
        loudest = std::max(loudest, Rms(s, at, at + window));
    return loudest;
}

double Decibels(double level)
{
    return level > 0 ? 20 * std::log10(level) : -200;
}

size_t ClippedSamples(const Signal& s, size_t begin, size_t end)
{
    Clamp(s, begin, end);
    // Exactly what ToSignal makes of 32767; a float holds it without rounding, so the comparison
    // is reliable.
    const float top = 32767.0f / 32768.0f;
    return static_cast<size_t>(std::count_if(s.begin() + long(begin), s.begin() + long(end),
                                             [&](float v) { return v >= top || v <= -1.0f; }));
}

std::vector<double> BandLevels(const Signal& s, size_t begin, size_t end, int rate)
{
    const size_t block = 2048;
    Clamp(s, begin, end);
    std::vector<double> bands;
    if (end - begin < block)
        return bands;
    const std::vector<double> centres = {63, 125, 250, 500, 1000, 2000, 4000, 8000};
    std::vector<double> power(centres.size(), 0.0);
    size_t blocks = 0;
    Spectrum x(block);
    // Blocks overlap by half, so 4096 samples give three, starting at 0, 1024 and 2048. Samples
    // after the last full block are not measured.
    for (size_t at = begin; at + block <= end; at += block / 2, ++blocks) {
        for (size_t i = 0; i < block; ++i)
            x[i] = s[at + i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(block)));
        Fft(x, false);
        // Bin 0 is the constant offset, and the bins above the middle mirror the lower ones for
        // real input.
        for (size_t bin = 1; bin < block / 2; ++bin) {
            // At 44100 Hz bin 46 is about 990.5 Hz, which falls in the 1000 Hz band, 707 to 1414
            // Hz.
            const double hz = double(bin) * rate / double(block);
            for (size_t b = 0; b < centres.size(); ++b)
                if (hz >= centres[b] / std::sqrt(2.0) && hz < centres[b] * std::sqrt(2.0))
                    power[b] += std::norm(x[bin]);
        }
    }
    // The small term keeps the logarithm finite, so an empty band reads -200 dB. Powers are not
    // scaled for block length or window, so levels compare with each other but are not dBFS.
    for (double p : power)
        bands.push_back(10 * std::log10(p / double(blocks) + 1e-20));
    return bands;
}

std::vector<float> MatchAtEveryLag(const Signal& s, const Signal& pattern)
{
    std::vector<float> match;
    if (pattern.empty() || s.size() < pattern.size())
        return match;
    // Room for both lengths, padded with zeros: the FFT treats its input as circular, and without
    // the padding the end of `s` would wrap round into other lags.
    const size_t n = PowerOfTwoAtLeast(s.size() + pattern.size());
    Spectrum a(n), b(n);
    for (size_t i = 0; i < s.size(); ++i)
        a[i] = s[i];
    for (size_t i = 0; i < pattern.size(); ++i)
        b[i] = pattern[i];
    Fft(a, false);
    Fft(b, false);
    // Multiplying by the conjugate gives correlation, not convolution: after the inverse, a[lag]
    // is n times the sum of s[lag + i] * pattern[i].
    for (size_t i = 0; i < n; ++i)
        a[i] *= std::conj(b[i]);
    Fft(a, true);

    double patternEnergy = 0;
    for (float v : pattern)
        patternEnergy += double(v) * v;
    // The energy of each stretch of `s` the pattern lies on, from running sums.
    std::vector<double> running(s.size() + 1, 0.0);
    for (size_t i = 0; i < s.size(); ++i)
        running[i + 1] = running[i] + double(s[i]) * s[i];
    const size_t lags = s.size() - pattern.size() + 1;
    match.resize(lags);
    for (size_t lag = 0; lag < lags; ++lag) {
        const double energy = running[lag + pattern.size()] - running[lag];
        // Fft leaves the inverse unscaled, hence the division by n.
        const double product = a[lag].real() / double(n);
        // A stretch of (rounding-level) silence matches nothing.
        match[lag] = energy * patternEnergy > 1e-12 && energy > 1e-9 * double(pattern.size())
                         ? float(product / std::sqrt(energy * patternEnergy))
                         : 0.0f;
    }
    return match;
}

std::vector<size_t> Peaks(const std::vector<float>& match, float threshold, size_t spacing)
{
    std::vector<size_t> peaks;
    for (size_t i = 0; i < match.size(); ++i) {
        if (match[i] < threshold)
            continue;
        const size_t from = i > spacing ? i - spacing : 0;
        const size_t to = std::min(match.size(), i + spacing + 1);
        // Among equal highest values within `spacing`, the first is kept and the later ones are
        // refused by the distance to the last peak.
        if (*std::max_element(match.begin() + long(from), match.begin() + long(to)) == match[i] &&
            (peaks.empty() || i - peaks.back() > spacing))
            peaks.push_back(i);
    }
    return peaks;
}

double GainAt(const Signal& s, const Signal& pattern, size_t lag)
{
    double product = 0, energy = 0;
    // Both sums stop where `s` ends, so a cut-off pattern does not lower the gain. Pattern {1, 2}
    // against {0.5, 1} gives 2.5 / 5 = 0.5. A silent pattern gives 0.
    for (size_t i = 0; i < pattern.size() && lag + i < s.size(); ++i) {
        product += double(s[lag + i]) * pattern[i];
        energy += double(pattern[i]) * pattern[i];
    }
    return energy > 0 ? product / energy : 0;
}

Signal Head(const Signal& s, size_t length)
{
    return Signal(s.begin(), s.begin() + long(std::min(length, s.size())));
}
