// The reader's error notice: Linux has no modal message box, so the text and caption go to the log
// with the broken file's path beside them. Used by the TGA reader (render/Texture.cpp).
#pragma once

// Shows one notice: writes "<caption>: <text> [<path>]\n" through Log. `text` and `caption` are
// written byte for byte (a trailing blank stays); `path` may be null, which drops the bracket.
// Borrows its arguments for the call only. Main thread, any time (silent before LogInit).
void ShowMessageBox(const char* text, const char* caption, const char* path);

// The text and caption of the last notice shown (empty before the first), for tools that report a
// reader's failure in their own words (the data checker). Main thread.
const char* LastMessageBoxText();
const char* LastMessageBoxCaption();
