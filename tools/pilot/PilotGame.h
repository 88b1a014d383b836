// The real game in this process for the autopilot: start-up and the frame loop's iteration, unpaced
// on a game clock. Used by skyvane-autopilot (tools/pilot/main.cpp).
#pragma once

#include <cstdint>

class Autopilot;

// Where the loop stands, read after each iteration.
enum class PilotScreen { kIntro, kPlaying, kDeath, kVictory };

// The game's start-up as main runs it, in the current working folder (which must hold the data
// folders; log.txt is written there): StartUp (its full-screen question answered "n" without reading
// standard input; a real 1024 x 768 window on $DISPLAY), InitializeApp.
// Then reseeds rand() with `seed`, so a run repeats. False (the log says why) when InitializeApp
// fails; a failure in StartUp ends the process with code 1, as in the game. Once per process.
bool StartPilotGame(uint32_t seed);

// One iteration of the game's frame loop (RunFrame, app/Frame.h) with two differences: App.nowTicks
// comes from a game clock that advances 1000/60 ms an iteration, so 8 s of end delay is 480 frames
// however fast the machine draws, and there is no sleep unless `paced` (then the loop sleeps out 16 ms
// of wall time, as the game does). `pilot`, when not null, flies between the events and the held keys.
// Sets `quit` as the game's loop would (window closed). Returns the screen after the iteration.
PilotScreen RunPilotIteration(Autopilot* pilot, bool& quit, bool paced = false);

// Iterations run so far, and the game clock in milliseconds (App.nowTicks of the last iteration).
int64_t PilotIterations();
uint32_t PilotClockMs();

// The screen the game shows now: the picture the loop would draw, or kPlaying.
PilotScreen CurrentPilotScreen();
