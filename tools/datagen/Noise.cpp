// Value noise over a hashed integer lattice with smoothstep blending.
#include "tools/datagen/Noise.h"

#include <cmath>

#include "tools/datagen/Rng.h"

// Builds smooth pseudo-random fields from one seed. The constructor fills a table of 256 random
// values and a shuffled permutation, Lattice hashes integer coordinates through both, At blends
// the eight lattice values around a point, and Fractal sums At at doubling frequencies. The tables
// do not change after construction, so equal seeds and coordinates give equal noise.
Noise::Noise(uint64_t seed)
{
    Rng rng(seed);
    for (int i = 0; i < 256; ++i) {
        perm[i] = uint8_t(i);
        values[i] = float(rng.Uniform());
    }
    for (int i = 255; i > 0; --i) {
        const int j = rng.Below(i + 1);
        const uint8_t t = perm[i];
        perm[i] = perm[j];
        perm[j] = t;
    }
    // The second copy lets Lattice add a masked coordinate to a hash without masking again: 255 +
    // 255 = 510 is still inside the table.
    for (int i = 0; i < 256; ++i)
        perm[256 + i] = perm[i];
}

float Noise::Lattice(int x, int y, int z) const
{
    return values[perm[perm[perm[x & 255] + (y & 255)] + (z & 255)]];
}

namespace {
float Smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}
int Wrap(int i, int period)
{
    if (period <= 0)
        return i;
    // A C++ remainder keeps the sign, so -1 with period 4 gives -1 and is moved up to 3.
    const int m = i % period;
    return m < 0 ? m + period : m;
}
}

float Noise::At(float x, float y, float z, int period) const
{
    const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const int ix = int(fx), iy = int(fy), iz = int(fz);
    const float tx = Smooth(x - fx), ty = Smooth(y - fy), tz = Smooth(z - fz);
    const int x0 = Wrap(ix, period), x1 = Wrap(ix + 1, period);
    const int y0 = Wrap(iy, period), y1 = Wrap(iy + 1, period);
    float c[2];
    for (int k = 0; k < 2; ++k) {
        const int zz = iz + k;
        const float a = Lattice(x0, y0, zz) + (Lattice(x1, y0, zz) - Lattice(x0, y0, zz)) * tx;
        const float b = Lattice(x0, y1, zz) + (Lattice(x1, y1, zz) - Lattice(x0, y1, zz)) * tx;
        c[k] = a + (b - a) * ty;
    }
    return c[0] + (c[1] - c[0]) * tz;
}

float Noise::Fractal(float x, float y, float z, int octaves, float gain, int period) const
{
    float sum = 0, amplitude = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * At(x, y, z + 17.0f * float(i), period);
        total += amplitude;
        amplitude *= gain;
        x *= 2;
        y *= 2;
        z *= 2;
        // The coordinates have doubled, so the period must double as well or the finer layers
        // would not tile.
        if (period > 0)
            period *= 2;
    }
    // Two octaves at gain 0.5 are divided by 1.5. `octaves` must be at least 1, or this is 0 / 0.
    return sum / total;
}
