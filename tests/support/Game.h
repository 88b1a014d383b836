// The real game binary for end-to-end tests: a run folder of its own, started in a private X server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/XServer.h"

// A game run: copies the generated data (when it exists) into a scratch run folder, starts a private
// X server, and launches the game there with SDL's dummy audio driver (or its disk driver, which
// records the sound). The swap-counting preload records every loop iteration in swaps.txt of the run
// folder.
class GameRun {
public:
    // `withData` false leaves the run folder empty (the game then stops: it has no objects to make).
    // Without a generated data set to copy, Start fails and says so.
    explicit GameRun(bool withData = true);

    // Starts the game with `answer` on standard input (the full-screen question). A `launcher`
    // (a program's absolute path and its arguments, valgrind say) runs the game, whose path goes last.
    bool Start(const std::string& answer = "n\n", const ProcessOptions& extra = {},
               const std::vector<std::string>& launcher = {});

    // Before Start: the game plays its sound through SDL's disk driver into sound.raw of the run
    // folder, as the mixer opened the device (22050 Hz, signed 16-bit, stereo), one mixer chunk
    // of 2048 frames about every 90 ms, a little faster than it is heard, so that the recording
    // keeps up with the wall clock; the file grows by whole chunks as they are mixed.
    void RecordSound() { recordSound = true; }
    // Sample frames (a left and a right sample each) recorded so far.
    long RecordedFrames() const;
    // The recording so far, left and right samples interleaved.
    std::vector<int16_t> Recording() const;
    XWindowId WaitForWindow(double seconds = 20);   // the "Skyvane" window, 0 when it never appears
    bool Wait(double seconds, int& exitCode) { return game.Wait(seconds, exitCode); }
    std::string Log() const { return ReadFile(dir.File("log.txt")); }

    // The swap counter: iterations so far and the seconds between the first and the last.
    bool Swaps(long& count, double& seconds) const;
    // Waits until the loop has run `count` iterations in all; false after `seconds`.
    bool WaitForSwaps(long count, double seconds = 60) const;
    // As a player does: waits for the loop to show its first picture frames, presses Space and
    // waits for `frames` more iterations. Counted in iterations, so a loaded machine is waited for.
    bool LeaveIntro(long frames = 30);

    const bool withData;
    TempDir dir;       // the run folder (working directory of the game)
    XServer x;
    Process game;

private:
    bool recordSound = false;
};

// The generated data set of the build, or empty when it has not been generated.
std::string GeneratedDataDir();
