// The reader's error notice, shown through the log.
#include "render/MessageBox.h"

#include <string>

#include "app/Log.h"

namespace {
std::string lastText;
std::string lastCaption;
} // namespace

void ShowMessageBox(const char* text, const char* caption, const char* path)
{
    // A null pointer is stored as an empty string, since std::string cannot be assigned from null.
    lastText = text ? text : "";
    lastCaption = caption ? caption : "";
    if (path)
        Log("%s: %s [%s]\n", caption ? caption : "", text ? text : "", path);
    else
        Log("%s: %s\n", caption ? caption : "", text ? text : "");
}

const char* LastMessageBoxText()
{
    // The pointer refers to the stored string, so the next ShowMessageBox may invalidate it.
    return lastText.c_str();
}

const char* LastMessageBoxCaption()
{
    return lastCaption.c_str();
}
