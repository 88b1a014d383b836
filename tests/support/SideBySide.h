// Runs the rows of an end-to-end table side by side, each in a game of its own; used by the
// bad-data and the control tables.
#pragma once

#include <cstddef>
#include <functional>

// Calls `play(i)` once for every row i below `count`, on a few threads at once, and returns when
// all have returned. Each call must keep to its own game (its X server, its run folder) and its own
// result slot. Makes Xlib thread-safe first; a caller that talks to X before must call
// XInitThreads itself before that.
void PlaySideBySide(size_t count, const std::function<void(size_t)>& play);
