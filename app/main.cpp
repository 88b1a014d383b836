// Skyvane's entry point: start-up, then the frame loop. Read it top to bottom; one iteration of the
// loop is RunFrame (app/Frame.cpp), which calls the frame's steps in the game's order.
#include "app/App.h"
#include "app/Frame.h"
#include "app/FrameTiming.h"
#include "app/Log.h"

int main(int argc, char** argv)
{
    StartUp();   // log, SDL, the full-screen question, the window, GL, the frame counter's font, srand
    if (!InitializeApp(argc, argv)) {
        Log("Failed to init app, exiting...");
        QuitApp(1);
    }

    FrameCounter frameCounter;
    bool quit = false;
    while (!quit)
        RunFrame(frameCounter, quit);   // events, held keys, picture or game frame, swap, count, pacing
    QuitApp(0);
}
