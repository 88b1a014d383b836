// The old flush after each line of text, through the wrapped glCallLists (tests and benchmark only).
#include "tests/support/TextLineFlush.h"

#include <GL/gl.h>

namespace {
bool flushEachLine = false;
}

extern "C" void __real_glCallLists(GLsizei n, GLenum type, const GLvoid* lists);

extern "C" void __wrap_glCallLists(GLsizei n, GLenum type, const GLvoid* lists)
{
    __real_glCallLists(n, type, lists);
    if (flushEachLine)
        glFlush();
}

void SetTextLineFlush(bool on)
{
    flushEachLine = on;
}
