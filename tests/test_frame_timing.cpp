// The frame loop's arithmetic: the frames-per-second counter and the 16 ms pacing.
#include <gtest/gtest.h>

#include <vector>

#include "app/FrameTiming.h"

TEST(FrameCounter, FirstCountAtTheFirstStampOfOneSecond)
{
    FrameCounter counter;
    int32_t fps = -7;
    // Iterations 16 ms apart from 0: the counter stays silent until nowTicks reaches 1000.
    uint32_t now = 0;
    int iterations = 0;
    while (!counter.Count(now, fps)) {
        ++iterations;
        now += 16;
        ASSERT_EQ(fps, -7);
    }
    EXPECT_EQ(now, 1008u);
    EXPECT_EQ(fps, iterations + 1);
    EXPECT_EQ(counter.fpsFrames, 0);
    EXPECT_EQ(counter.fpsStamp, 1008u);
}

TEST(FrameCounter, LateFirstFrameCountsOne)
{
    // Start-up took longer than a second: the very first iteration is counted alone.
    FrameCounter counter;
    int32_t fps = 0;
    EXPECT_TRUE(counter.Count(4321, fps));
    EXPECT_EQ(fps, 1);
    EXPECT_FALSE(counter.Count(4321 + 999, fps));
    EXPECT_TRUE(counter.Count(4321 + 1000, fps));
    EXPECT_EQ(fps, 2);
}

TEST(FrameCounter, CountsEachWholeSecondAcrossTickWrap)
{
    FrameCounter counter;
    counter.fpsStamp = 0xFFFFFF00u;   // 256 ms before the 32-bit tick counter wraps
    int32_t fps = 0;
    std::vector<uint32_t> stamps;
    for (uint32_t t = 0xFFFFFF00u + 20, i = 0; i < 200; ++i, t += 20)
        if (counter.Count(t, fps))
            stamps.push_back(t);
    ASSERT_GE(stamps.size(), 3u);
    EXPECT_EQ(stamps[0], 0xFFFFFF00u + 1000u);
    EXPECT_EQ(fps, 50);
}

TEST(PaceDelay, SleepsOutSixteenMillisecondsAndNeverMakesUpALateFrame)
{
    struct Case { uint32_t stamp, now; int32_t delay; };
    const Case cases[] = {
        {1000, 1000, 16},
        {1000, 1005, 11},
        {1000, 1016, 0},
        {1000, 1040, -24},                 // late: no sleep, nothing owed to the next frame
        {0xFFFFFFF8u, 0xFFFFFFFAu, 14},    // the stamp just before the wrap
        {0xFFFFFFF8u, 3u, 5},              // now just after it
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaceDelay(c.stamp, c.now), c.delay) << c.stamp << " " << c.now;
}
