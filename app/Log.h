// The game's one reporting channel: every message goes to standard output and to "log.txt".
// Used by every subsystem; opened by StartUp and closed by QuitApp.
#pragma once

// Opens `path` for writing (replacing an earlier log) and writes the header
// "<name> V<version> \n\n-- Log Init...\n\n". On failure prints perror's text and exits with code 1;
// it never returns false. Call once, before anything else logs.
bool LogInit(const char* path, const char* name, const char* version);

// printf-style message to standard output and to the log, written exactly as formatted (no prefix,
// no line feed added); the log file is flushed after each message. Before LogInit and after
// LogClose nothing is written anywhere. Always returns 0.
int Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes "\n-- Closing Log...\n" and closes the file; later messages are dropped.
void LogClose();
