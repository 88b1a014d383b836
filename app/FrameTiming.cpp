// The frame counter and pacing arithmetic of the frame loop.
#include "app/FrameTiming.h"

bool FrameCounter::Count(uint32_t nowTicks, int32_t& fps)
{
    ++fpsFrames;
    if (nowTicks - fpsStamp < 1000u)
        return false;
    fps = fpsFrames;
    fpsFrames = 0;
    fpsStamp = nowTicks;
    return true;
}

int32_t PaceDelay(uint32_t frameStamp, uint32_t now, uint32_t minimumMs)
{
    return static_cast<int32_t>(frameStamp + minimumMs - now);
}
