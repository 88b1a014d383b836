// The low-pass filter's coefficient.
#include "tools/datagen/LowPass.h"

#include <cmath>

#include "tools/datagen/Sounds.h"

// Turns a cutoff in hertz into the share of the gap to the input that each sample closes; for
// positive cutoffs it stays between 0 and 1, so the filter does not overshoot.
void LowPass::SetCutoff(float cutoff)
{
    k = 1.0f - std::exp(-2.0f * 3.14159265358979f * cutoff / float(kSampleRate));
}
