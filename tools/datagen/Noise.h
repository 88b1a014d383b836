// Smooth value noise in two and three dimensions, with an optional period so that textures tile.
// Used by the generator's textures (sky, nebulae, hull panels, the Earth) and its explosion sounds.
#pragma once

#include <cstdint>

class Noise {
public:
    // A lattice of random values drawn from `seed`; the object is small and cheap to copy.
    explicit Noise(uint64_t seed);

    // Value noise in [0, 1]. `period` > 0 makes the pattern repeat every `period` lattice cells
    // along x and y (z is never wrapped).
    float At(float x, float y, float z, int period = 0) const;
    // Fractal sum of `octaves` layers, each twice the frequency and `gain` times the amplitude of the
    // one before, normalised to [0, 1]. With a period the first layer repeats every `period` cells.
    float Fractal(float x, float y, float z, int octaves, float gain = 0.5f, int period = 0) const;

private:
    float Lattice(int x, int y, int z) const;
    uint8_t perm[512];
    float values[256];
};
