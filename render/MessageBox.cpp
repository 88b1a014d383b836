// The reader's error notice, shown through the log.
#include "render/MessageBox.h"

#include "app/Log.h"

void ShowMessageBox(const char* text, const char* caption, const char* path)
{
    if (path)
        Log("%s: %s [%s]\n", caption ? caption : "", text ? text : "", path);
    else
        Log("%s: %s\n", caption ? caption : "", text ? text : "");
}
