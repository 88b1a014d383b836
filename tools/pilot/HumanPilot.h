// HumanPilot: the test autopilot's pilot with a person's limits (late sight, bounded and noisy hands,
// imperfect aim and weave). Autopilot (tools/pilot/Autopilot.cpp) feeds it the craft's state each
// game frame and sends the keys and mouse motion it asks for through the game's controls.
#pragma once

#include <cstdint>
#include <deque>
#include <random>

#include <LinearMath/btVector3.h>

// What a person's play is made of, each number with the part of play it stands for. Times are
// seconds, angles degrees, distances world units. The defaults are a steady, practised player.
struct HumanLimits {
    // Sight and reaction: a person acts on what the screen showed this long ago (seeing, deciding
    // and moving the hand take about a quarter of a second together).
    double reactionSeconds = 0.25;

    // The mouse. A hand moves at most this many pixels a frame (1800 pixels a second: a quick flick
    // across a mouse pad), and each frame it covers this share of the move it still means to make
    // (a movement lasts about a fifth of a second). Its motion is off by this share of itself plus
    // a tremor of this many pixels, at random each frame.
    double mousePixelsPerFrame = 30;
    double mouseMoveShare = 0.25;
    double mouseNoiseShare = 0.2;
    double mouseTremorPixels = 0.7;
    // What the hand just did but the eye has not yet seen counts only this much in the next move:
    // the reason a person overshoots a target that moves after the delay.
    double handMemory = 0.75;

    // Coarse turns with the arrow keys: when the target seems this far off the nose on one axis,
    // the key towards it is held, and let go once the nose seems to come within keyReleaseDegrees,
    // judged from the turn rate seen that long ahead. Late, so such turns overshoot.
    double keyTurnDegrees = 15;
    double keyReleaseDegrees = 6;
    double keyLeadSeconds = 0.12;

    // Aim: on catching the target the crosshair is this far off it on each axis (a random error
    // with this spread), and the error shrinks by e while the target stays within holdDegrees for
    // aimSettleSeconds. Losing the target makes a new error on the next catch.
    double aimErrorDegrees = 3.0;
    double aimSettleSeconds = 2.0;
    double holdDegrees = 6.0;
    // Now and then the catch is a flick past the target: with this chance the first moves after a
    // catch go this much too far, for overshootSeconds.
    double overshootChance = 0.3;
    double overshootFactor = 1.6;
    double overshootSeconds = 0.3;

    // Fire: held while the crosshair seems within fireRadius world units of the satellite's centre
    // and the satellite within fireRange. The finger rests now and then: on average every
    // fireRestEverySeconds, for fireRestMin to fireRestMax seconds.
    double fireRadius = 120;
    double fireRange = 2350;
    double fireRestEverySeconds = 4.0;
    double fireRestMin = 0.2;
    double fireRestMax = 0.8;

    // Range: closes in along the nose while aimed, to holdRange, at up to closeSpeed units/s.
    double holdRange = 1700;
    double closeSpeed = 160;

    // The weave across the line of fire with the strafe keys. A new direction (one of eight) comes
    // every weaveMin to weaveMax seconds, taken up late by reactionMin to reactionMax seconds; the
    // key is held while the sideways speed seems below a target speed drawn for each stretch
    // between weaveSpeedMin and weaveSpeedMax (uneven). With weavePauseChance a stretch is a pause
    // instead, pauseMin to pauseMax seconds with no strafe at all (busy aiming, or forgetting).
    double weaveMin = 0.5;
    double weaveMax = 2.0;
    double reactionMin = 0.1;
    double reactionMax = 0.4;
    double weaveSpeedMin = 90;
    double weaveSpeedMax = 190;
    double weavePauseChance = 0.2;
    double pauseMin = 1.0;
    double pauseMax = 2.0;
};

// One frame's reading of the game: the craft's state in world units and the satellite's centre.
struct HumanSight {
    btVector3 position, velocity, spin;   // spin in radians/s, world axes
    btVector3 gaze, side, up;             // the craft's axes in the world, unit length
    btVector3 target;                     // the satellite's centre
};

// What the hands do this frame: the keys held and the mouse motion in pixels (as SDL reports it).
struct HumanHands {
    bool keyUp = false, keyDown = false, keyLeft = false, keyRight = false;   // the arrow keys
    bool strafePlusX = false, strafeMinusX = false, strafePlusY = false, strafeMinusY = false;   // keypad 4/6/8/2
    bool thrust = false, brake = false, fire = false;
    int mouseX = 0, mouseY = 0;
};

// One pilot for one game. Act once per game frame with that frame's sight; it answers from the
// sight of reactionSeconds earlier. Every random choice comes from its own generator, seeded here,
// so the same seed and the same game repeat the same flight.
class HumanPilot {
public:
    explicit HumanPilot(uint32_t seed, const HumanLimits& limits = HumanLimits());

    HumanHands Act(const HumanSight& now);

    const HumanLimits& Limits() const { return limits; }
    double SeenRange() const { return seenRange; }       // what it read about reactionSeconds ago
    double SeenAimError() const { return seenAimError; }   // degrees, its own aim error included

private:
    struct Memory {
        HumanSight sight;
        int mouseX = 0, mouseY = 0;   // what the hand did right after this sight
        bool keyTurn = false;         // an arrow key was held then (the spin is not damped)
    };

    double Uniform(double lo, double hi);
    double Normal(double spread);
    bool Chance(double p) { return Uniform(0, 1) < p; }
    void LearnMouse(const Memory& before, const Memory& seen);
    int MouseAxis(double remainingDegrees, double degreesPerPixel, double overshoot);
    void Weave(const HumanSight& seen, double closing, HumanHands& hands);

    HumanLimits limits;
    std::mt19937 gen;
    std::deque<Memory> memory;   // the last reactionSeconds of sights, oldest first
    int64_t frame = 0;

    double seenRange = 0, seenAimError = 180;
    // The feel of the mouse: change in turn rate per pixel, degrees/s, learned from what it sees.
    double yawGain = 0.8, pitchGain = 0.4;
    bool holding = false;
    double biasYaw = 0, biasPitch = 0;   // its aim error now, degrees
    int64_t overshootUntil = -1;
    bool keyYaw = false, keyPitch = false;   // a coarse turn with the keys is under way
    int64_t restUntil = -1, nextRest = 0;
    // The weave: this stretch's direction in the craft's frame, its speed, when the key is taken up
    // and when the stretch ends; a pause has no direction.
    double weaveX = 0, weaveY = 0, weaveSpeed = 0;
    int64_t weaveStart = 0, weaveEnd = 0;
};
