// The frame loop's clock arithmetic: the frames-per-second counter and the 16 ms pacing.
// Used by main's loop; kept apart from SDL so the arithmetic can be tested without a clock.
#pragma once

#include <cstdint>

// Counts loop iterations and publishes how many ran in each whole second.
struct FrameCounter {
    int32_t fpsFrames = 0;   // iterations since the last count
    uint32_t fpsStamp = 0;   // nowTicks of the last count (0 at start, so the first count comes at 1000 ms)

    // Counts one iteration stamped `nowTicks` (milliseconds). When 1000 ms or more have passed since
    // the last count (unsigned, so the tick counter may wrap) stores the count in `fps`, starts a new
    // second and returns true.
    bool Count(uint32_t nowTicks, int32_t& fps);
};

// Milliseconds to sleep so that an iteration stamped `frameStamp` lasts at least `minimumMs`,
// given the tick counter now reads `now`; 0 or less means the iteration is already late.
// Signed, so a slow iteration gives a negative delay rather than a huge one.
int32_t PaceDelay(uint32_t frameStamp, uint32_t now, uint32_t minimumMs = 16);
