// A one-pole low-pass filter for the generator's synthesised sounds and music (Sounds.cpp, Music.cpp).
#pragma once

// Filters one sample at a time at 22050 Hz; `cutoff` in Hz, changeable between samples.
class LowPass {
public:
    explicit LowPass(float cutoff) { SetCutoff(cutoff); }
    void SetCutoff(float cutoff);
    float operator()(float x)
    {
        state += k * (x - state);
        return state;
    }

private:
    float k = 0;
    float state = 0;
};

