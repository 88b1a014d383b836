// The human pilot's limits, frame by frame on made-up sights (no game): it reacts a reaction time
// late, its mouse stays within a hand's speed, big turns go to the keys, its aim error shrinks
// while it holds the target, its finger rests, its weave pauses, and a seed repeats a flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "tools/pilot/HumanPilot.h"

namespace {

const double kRadians = 3.14159265358979 / 180;

// The craft at rest at the origin, nose along +z, the satellite `range` away, `yaw` degrees towards
// +side and `pitch` towards +up.
HumanSight Sight(double yaw, double pitch = 0, double range = 1700)
{
    HumanSight s;
    s.position = btVector3(0, 0, 0);
    s.velocity = btVector3(0, 0, 0);
    s.spin = btVector3(0, 0, 0);
    s.gaze = btVector3(0, 0, 1);
    s.side = btVector3(1, 0, 0);
    s.up = btVector3(0, 1, 0);
    const double y = yaw * kRadians, p = pitch * kRadians;
    s.target = btVector3(btScalar(range * std::sin(y) * std::cos(p)), btScalar(range * std::sin(p)),
                         btScalar(range * std::cos(y) * std::cos(p)));
    return s;
}

bool Strafes(const HumanHands& h)
{
    return h.strafePlusX || h.strafeMinusX || h.strafePlusY || h.strafeMinusY;
}

TEST(HumanPilot, ReactsOneReactionTimeLateAndNoSooner)
{
    // On target for 100 frames, then the satellite is 10 degrees off the nose: the hand's first
    // deliberate move (past the tremor) comes 15 frames later, a quarter of a second.
    for (double yaw : {10.0, -10.0}) {
        HumanPilot pilot(7);
        int firstMove = -1;
        for (int frame = 1; frame <= 200 && firstMove < 0; ++frame) {
            const HumanHands h = pilot.Act(Sight(frame <= 100 ? 0 : yaw));
            if (std::abs(h.mouseX) > 10)
                firstMove = frame;
            if (frame > 100 && firstMove > 0) {
                EXPECT_EQ(h.mouseX < 0, yaw > 0) << "the nose turns towards the target";
            }
        }
        EXPECT_EQ(firstMove, 101 + 15) << "yaw " << yaw;
    }
}

TEST(HumanPilot, TurnsWithinAHandsSpeedAndGoesToTheKeysForBigTurns)
{
    struct Case {
        double yaw, pitch;
        bool keyLeft, keyRight, keyUp, keyDown;   // held once the pilot has seen the target
    };
    const std::vector<Case> cases = {
        {8, 0, false, false, false, false},    // the mouse only
        {40, 0, true, false, false, false},    // +side: Left
        {-40, 0, false, true, false, false},   // Right
        {0, 40, false, false, false, true},    // +up: Down
        {0, -40, false, false, true, false},   // Up
    };
    for (const Case& c : cases) {
        HumanPilot pilot(3);
        HumanHands h;
        int fastest = 0;
        for (int frame = 0; frame < 30; ++frame) {
            h = pilot.Act(Sight(c.yaw, c.pitch));
            fastest = std::max({fastest, std::abs(h.mouseX), std::abs(h.mouseY)});
        }
        EXPECT_LE(fastest, pilot.Limits().mousePixelsPerFrame);
        EXPECT_EQ(h.keyLeft, c.keyLeft) << c.yaw << " " << c.pitch;
        EXPECT_EQ(h.keyRight, c.keyRight) << c.yaw << " " << c.pitch;
        EXPECT_EQ(h.keyUp, c.keyUp) << c.yaw << " " << c.pitch;
        EXPECT_EQ(h.keyDown, c.keyDown) << c.yaw << " " << c.pitch;
        if (c.keyLeft || c.keyRight)
            EXPECT_EQ(h.mouseX, 0) << "a key turn leaves the mouse still on its axis";
        else if (c.keyUp || c.keyDown)
            EXPECT_EQ(h.mouseY, 0);
        else
            EXPECT_EQ(fastest, pilot.Limits().mousePixelsPerFrame) << "the hand at its top speed";
    }
}

TEST(HumanPilot, AimErrorShrinksWhileTheTargetIsHeldAndIsNewOnEachCatch)
{
    HumanPilot pilot(11);
    pilot.Act(Sight(0));
    for (int frame = 0; frame < 15; ++frame)
        pilot.Act(Sight(0));
    const double caught = pilot.SeenAimError();   // the target dead ahead: all of it is the pilot's
    for (int frame = 0; frame < 240; ++frame)
        pilot.Act(Sight(0));
    const double held = pilot.SeenAimError();
    EXPECT_GT(caught, 0.5);
    EXPECT_LT(held, caught / 3) << "four seconds on the target";

    for (int frame = 0; frame < 30; ++frame)   // lost (30 degrees off), then caught again
        pilot.Act(Sight(30));
    for (int frame = 0; frame < 16; ++frame)
        pilot.Act(Sight(0));
    EXPECT_GT(pilot.SeenAimError(), held * 3) << "a new error after a new catch";
}

TEST(HumanPilot, FiresOnTheTargetWithRestsAndWeavesWithPauses)
{
    // A minute with the satellite dead ahead at 1700 units and the craft at rest.
    HumanPilot pilot(5);
    int fireFrames = 0, rests = 0, longestCalm = 0, calm = 0;
    bool firing = false;
    std::set<int> directions;
    for (int frame = 0; frame < 3600; ++frame) {
        const HumanHands h = pilot.Act(Sight(0));
        fireFrames += h.fire ? 1 : 0;
        rests += firing && !h.fire ? 1 : 0;
        firing = h.fire;
        calm = Strafes(h) ? 0 : calm + 1;
        longestCalm = std::max(longestCalm, calm);
        directions.insert(h.strafePlusX + 2 * h.strafeMinusX + 4 * h.strafePlusY + 8 * h.strafeMinusY);
        EXPECT_FALSE(h.thrust && h.brake);
    }
    EXPECT_GT(fireFrames, 3600 * 0.7);
    EXPECT_GE(rests, 5) << "the finger rests now and then";
    EXPECT_GE(directions.size(), 6u) << "eight directions and none";
    EXPECT_GE(longestCalm, 60) << "a weave that stops for a second or more";

    // Out of range it holds its fire.
    HumanPilot far(5);
    for (int frame = 0; frame < 120; ++frame)
        EXPECT_FALSE(far.Act(Sight(0, 0, 3000)).fire);
}

TEST(HumanPilot, ASeedRepeatsItsFlight)
{
    auto flight = [](uint32_t seed) {
        HumanPilot pilot(seed);
        std::vector<int> record;
        for (int frame = 0; frame < 1200; ++frame) {
            const HumanHands h = pilot.Act(Sight(5 * std::sin(frame * 0.01), 3 * std::cos(frame * 0.013)));
            record.push_back(h.mouseX * 1000 + h.mouseY);
            record.push_back(h.fire + 2 * Strafes(h) + 4 * h.strafePlusX + 8 * h.strafePlusY);
        }
        return record;
    };
    EXPECT_EQ(flight(4), flight(4));
    EXPECT_NE(flight(4), flight(5));
}

} // namespace
