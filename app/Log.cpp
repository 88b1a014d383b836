// The log file and its console echo: LogInit, Log, LogClose.
#include "app/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
// Null until LogInit opens the file and again after LogClose; Log writes nothing while it is null.
FILE* logStream = nullptr;
}

bool LogInit(const char* path, const char* name, const char* version)
{
    logStream = std::fopen(path, "w");
    if (!logStream) {
        std::perror("Can't init Logfile!\n");
        std::exit(1);
    }
    Log("%s V%s \n\n-- Log Init...\n\n", name, version);
    return true;
}

int Log(const char* format, ...)
{
    if (!logStream)
        return 0;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    std::vprintf(format, args);
    std::vfprintf(logStream, format, again);
    std::fflush(logStream);
    va_end(again);
    va_end(args);
    return 0;
}

void LogClose()
{
    Log("\n-- Closing Log...\n");
    if (logStream) {
        std::fclose(logStream);
        logStream = nullptr;
    }
}
