// A simple pilot for the frame benchmark: keeps the craft turning towards the satellite, closing in
// and firing, with the same Actor calls the controls make. Used until the test autopilot lands.
#pragma once

// Reads App.player and the satellite each frame; keeps no pointer between frames.
class StandInPilot {
public:
    // One frame of flying: call between the event poll and PollKeys, like held keys. Nothing
    // when the craft or the satellite is missing or dead.
    void Fly();
};
