// Autopilot: a test pilot that flies the craft through the game's own controls. Used by the
// autopilot scenarios (tests/e2e/test_autopilot.cpp, through skyvane-autopilot) and the frame benchmark.
#pragma once

#include <cstdint>

#include <LinearMath/btVector3.h>

#include "tools/pilot/HumanPilot.h"

// What the pilot does with the craft.
enum class PilotPlan {
    kFight,      // turns to the satellite, closes in, weaves against the turrets and fires until it wins
    kIdle,       // leaves the intro and then touches nothing
    kStraight,   // kFight without the weave: closes in and fires, nothing else
    kHuman,      // a person's play: HumanPilot, on what it saw a reaction time ago
};

// The plan's name on the command line and in the report ("fight", "idle", "straight", "human"),
// and back; false for an unknown name.
const char* PlanName(PilotPlan plan);
bool ParsePlan(const char* name, PilotPlan& plan);

// One pilot for one game, in the process that runs it (App is global). Each loop iteration it reads
// the game state (the craft's position, velocity and axes, the satellite's position) and acts only
// as a player can: it holds and releases keys in SDL's key state, which the game's
// InputDispatcher::PollKeys reads, sends the matching key presses and releases, and mouse motion,
// through InputDispatcher::HandleEvent. So every command reaches the craft as Pitch, Yaw, Roll,
// Thrust, Brake, Strafe and Fire by the controls' own paths. Keeps no pointer into the game
// between calls. Main thread only.
class Autopilot {
public:
    // `seed` varies the weave, and everything the human pilot draws (their own generators; the
    // game's rand() is left alone).
    explicit Autopilot(PilotPlan plan, uint32_t seed = 1);

    // Once per loop iteration, after the SDL events are drained and before App.input.PollKeys:
    // presses Space on the intro, then flies by its plan while the game frames run; on the end
    // pictures it lets go of every key and does nothing more.
    void Fly();

    // Lets go of every key it holds (a release event for each). Fly does it on the end pictures.
    void ReleaseAll();

    PilotPlan Plan() const { return plan; }
    int64_t Frames() const { return frames; }   // game frames flown (intro and pictures not counted)

    // The pilot's last reading, for the record.
    double range = 0;        // craft to satellite, world units
    double aimError = 0;     // degrees between the craft's gaze and the line to the satellite
    double closestRange = 1e30;   // the nearest it came to the satellite, world units
    int64_t shotsTriggered = 0;   // game frames it held the fire key
    int64_t thrustFrames = 0;     // ... the thrust key
    int64_t brakeFrames = 0;      // ... the brake key
    int64_t strafeFrames = 0;     // ... a strafe key

private:
    void FightFrame(bool weaves);
    void HumanFrame();
    void Hold(int key, bool down);   // an SDLKey; presses or releases it when its state changes

    PilotPlan plan;
    uint32_t rng;                    // the weave's own generator state
    HumanPilot human;                // flies kHuman
    int64_t frames = 0;
    bool introLeft = false;
    bool held[512] = {};             // keys this pilot holds down, by SDLKey
    btVector3 weave{0, 0, 0};        // this stretch's strafe command, in the craft's frame
    int weaveFrames = 0;             // frames left in this stretch
    // The mouse's measured effect: change in turn rate per pixel, degrees/s, and last frame's
    // motion and turn rates about the up and side axes (degrees/s).
    double yawGain = 0.8, pitchGain = 0.4;   // first guesses; measured in flight
    int lastMouseX = 0, lastMouseY = 0;
    double lastUpRate = 0, lastSideRate = 0;
};
