// The flush after every line of text that earlier builds had, put back for the pixel test of the
// HUD and the frame benchmark's old path. Works only in a program linked with
// -Wl,--wrap=glCallLists: the text's glyph lists are the game's only glCallLists.
#pragma once

// From now on each glCallLists is followed by a glFlush (`on`), or not. Main thread.
void SetTextLineFlush(bool on);
