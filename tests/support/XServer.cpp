// A private Xvfb and the X calls of end-to-end tests.
#include "tests/support/XServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <png.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/Process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Searches depth first: each child's own name is tested before its descendants, and the first
// match ends the search. `root` itself is not tested. Each level frees the child list that
// XQueryTree allocated for it.
XWindowId FindByName(Display* dpy, Window root, const std::string& title)
{
    Window rootReturn, parentReturn;
    Window* children = nullptr;
    unsigned count = 0;
    // A window may vanish between being listed and being queried; it then counts as having no
    // match, and the caller goes on to its next sibling.
    if (!XQueryTree(dpy, root, &rootReturn, &parentReturn, &children, &count))
        return 0;
    XWindowId found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(dpy, children[i], &name) && name) {
            if (title == name)
                found = children[i];
            XFree(name);
        }
        if (!found)
            found = FindByName(dpy, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

// Leaves `image` untouched when the window cannot be read. The shifts take the pixel as 0xRRGGBB,
// which suits the 24-bit screen that Start asks for: 0x336699 becomes 51, 102, 153.
bool ReadImage(Display* dpy, Window window, int width, int height, Image& image)
{
    XImage* xi = XGetImage(dpy, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!xi)
        return false;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned long p = XGetPixel(xi, x, y);
            unsigned char* out = &image.rgb[(static_cast<size_t>(y) * width + x) * 3];
            out[0] = (p >> 16) & 0xff;
            out[1] = (p >> 8) & 0xff;
            out[2] = p & 0xff;
        }
    // Frees the pixel data along with the structure.
    XDestroyImage(xi);
    return true;
}

} // namespace

bool Image::SavePng(const std::string& path) const
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng's default error handler jumps back here with a non-zero value when any later call
    // fails, so this one branch releases the structures and the file for all of them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgb[static_cast<size_t>(y) * width * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

XServer::~XServer()
{
    // The connection goes first: Xlib ends the whole process when it finds its server gone.
    if (connection)
        XCloseDisplay(connection);
    if (serverPid > 0) {
        kill(serverPid, SIGTERM);
        // Reaps the child, so no zombie is left behind.
        waitpid(serverPid, nullptr, 0);
    }
}

// Forks Xvfb, waits on a pipe for the display number it picked, then connects. The server reports
// the number once it is ready, so no polling or fixed delay is needed.
bool XServer::Start(int width, int height)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // Xvfb writes the display number it chose to the descriptor given by -displayfd.
    char fdText[16];
    std::snprintf(fdText, sizeof fdText, "%d", fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // The child only writes; the read end belongs to the parent.
        close(fds[0]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);   // never outlive a test that crashed
        execlp("Xvfb", "Xvfb", "-displayfd", fdText, "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        // Reached only when Xvfb could not be run. _exit skips the exit handlers and the buffered
        // output copied from the parent; the pipe then closes, and the parent reads end of file.
        _exit(127);
    }
    // The parent must drop its own copy of the write end, or the read below would never see end of
    // file when Xvfb dies early, and would block for good.
    close(fds[1]);
    char buffer[32] = {0};
    ssize_t got = 0, n;
    // The number may arrive in pieces, so reading goes on to the newline. At most 31 bytes are
    // taken, which leaves the buffer's last zero as terminator.
    while (got < 31 && (n = read(fds[0], buffer + got, 31 - got)) > 0) {
        got += n;
        if (std::memchr(buffer, '\n', got))
            break;
    }
    close(fds[0]);
    if (got <= 0) {
        kill(pid, SIGKILL);
        return false;
    }
    // "5\n" becomes ":5".
    display = ":" + std::string(buffer, std::strcspn(buffer, "\n"));
    // Windows come and go while tests look for them: an X error is not a reason to end the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    connection = XOpenDisplay(display.c_str());
    if (!connection) {
        kill(pid, SIGKILL);
        return false;
    }
    // No auto-repeat: a key the test holds down stays one press. Under load SDL may fail to pair
    // a repeat's release with its press and report the key pressed again.
    XAutoRepeatOff(connection);
    // Waits until the server has handled the request, so auto-repeat is off before Start returns.
    XSync(connection, False);
    // Set only on success: after a failed start it stays -1 and the destructor signals nobody.
    serverPid = pid;
    return true;
}

XWindowId XServer::WaitForWindow(const std::string& title, double seconds)
{
    XWindowId found = 0;
    Process::WaitFor(seconds, [&] {
        // Each call searches the tree afresh, so a window that is created or named later is still
        // found.
        found = FindByName(connection, DefaultRootWindow(connection), title);
        return found != 0;
    });
    return found;
}

bool XServer::WindowSize(XWindowId window, int& width, int& height)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(connection, window, &attributes))
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool XServer::Screenshot(Image& image)
{
    Window root = DefaultRootWindow(connection);
    int width = DisplayWidth(connection, DefaultScreen(connection));
    int height = DisplayHeight(connection, DefaultScreen(connection));
    return ReadImage(connection, root, width, height, image);
}

bool XServer::Grab(XWindowId window, Image& image)
{
    int width, height;
    // The size is asked for at each grab, so a resized window is read at its current size. The
    // order matters: `width` and `height` are unset until WindowSize succeeds.
    return WindowSize(window, width, height) && ReadImage(connection, window, width, height, image);
}

void XServer::MovePointerTo(XWindowId window, int x, int y)
{
    // With None as the source window the pointer moves wherever it was before; x and y count from
    // the window's top-left corner.
    XWarpPointer(connection, None, window, 0, 0, 0, 0, x, y);
    // Xlib queues requests; without the flush the motion could wait in this process until a later
    // call.
    XFlush(connection);
}

void XServer::MovePointerBy(int dx, int dy)
{
    XTestFakeRelativeMotionEvent(connection, dx, dy, CurrentTime);
    XFlush(connection);
}

// XTEST takes key codes, so the name is turned into a keysym and that into the code of a key on
// the server's keyboard. A name with no key gives code 0 and sends nothing. No modifier is
// pressed: "A" and "a" press the same key.
static void SendKey(Display* dpy, const std::string& keysym, bool down)
{
    KeySym sym = XStringToKeysym(keysym.c_str());
    KeyCode code = XKeysymToKeycode(dpy, sym);
    if (code == 0)
        return;
    XTestFakeKeyEvent(dpy, code, down ? True : False, CurrentTime);
    XFlush(dpy);
}

void XServer::KeyDown(const std::string& keysym) { SendKey(connection, keysym, true); }
void XServer::KeyUp(const std::string& keysym) { SendKey(connection, keysym, false); }

void XServer::TapKey(const std::string& keysym, double holdSeconds)
{
    KeyDown(keysym);
    // Blocks the calling test for the whole hold.
    SleepSeconds(holdSeconds);
    KeyUp(keysym);
}

void XServer::ResizeWindow(XWindowId window, int width, int height)
{
    XResizeWindow(connection, window, width, height);
    XFlush(connection);
}

void XServer::CloseWindow(XWindowId window)
{
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    // Format 32 means the data is read as the longs in `l`.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // Asks the program to close by itself instead of destroying its window. With an empty event
    // mask the message goes to the client that created the window.
    XSendEvent(connection, window, False, NoEventMask, &event);
    XFlush(connection);
}

// Returns once the server has processed every request sent so far; False keeps events that have
// arrived in the queue.
void XServer::Sync() { XSync(connection, False); }

bool EnsureDisplay()
{
    const char* current = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset.
    if (current && *current)
        return true;
    // Lives until the process ends; the server stops with it.
    static XServer* privateServer = nullptr;
    if (!privateServer) {
        // Never deleted, so the destructor does not run; the death signal set up in Start is what
        // ends the server with this process.
        privateServer = new XServer();
        if (!privateServer->Start())
            return false;
    }
    setenv("DISPLAY", privateServer->DisplayName().c_str(), 1);
    return true;
}
