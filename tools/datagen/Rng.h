// The data generator's own random numbers (SplitMix64): the same seed gives the same data set on
// every machine. Used by every texture, mesh, sound and music routine of tools/datagen.
#pragma once

#include <cstdint>

class Rng {
public:
    // A generator whose sequence depends only on `seed`.
    explicit Rng(uint64_t seed) : state(seed) {}

    uint64_t Next();                     // 64 random bits
    double Uniform();                    // [0, 1)
    double Range(double low, double high);  // [low, high)
    int Below(int count);                // 0 .. count - 1; count must be positive
    double Normal();                     // standard normal (Box-Muller, one value per call)

private:
    uint64_t state;
};
