// SplitMix64 and the derived draws used by the data generator.
#include "tools/datagen/Rng.h"

#include <cmath>

uint64_t Rng::Next()
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Rng::Uniform()
{
    return double(Next() >> 11) * (1.0 / 9007199254740992.0);
}

double Rng::Range(double low, double high)
{
    return low + (high - low) * Uniform();
}

int Rng::Below(int count)
{
    return int(Next() % uint64_t(count));
}

double Rng::Normal()
{
    // 1 - Uniform() lies in (0, 1], so the logarithm is finite.
    const double u = 1.0 - Uniform();
    const double v = Uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
}
