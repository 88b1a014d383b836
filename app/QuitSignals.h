// The signals that end the game the way a window close does (terminate, interrupt, hang-up);
// StartUp catches them, the frame loop's event poll asks whether one came.
#pragma once

// Catches SIGTERM, SIGINT and SIGHUP, each only if it still has its default action (a signal the
// caller ignores, as nohup does for SIGHUP, stays ignored). Call once, before SDL_Init, so SDL
// leaves them to us. A caught signal only sets a flag: the loop then ends at the end of its
// iteration and QuitApp(0) closes the log.
void CatchQuitSignals();

// True once one of those signals has arrived. Main thread; safe at any time.
bool QuitSignalled();
