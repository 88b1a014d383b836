// A private X server (Xvfb, software-rendered GL) for tests, and the X calls an end-to-end test
// needs: find the game's window, read its pixels, and drive it with real key and mouse events (XTEST).
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

typedef struct _XDisplay Display;
typedef unsigned long XWindowId;

// An RGB picture read back from the screen or a window; row 0 is the top row.
struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;   // width * height * 3 bytes
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    bool SavePng(const std::string& path) const;
};

class XServer {
public:
    XServer() = default;
    ~XServer();                          // closes the connection and stops the server
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb on a free display with a `width` x `height` x 24 screen and connects to it.
    bool Start(int width = 1280, int height = 1024);
    const std::string& DisplayName() const { return display; }   // ":N"
    std::string DisplayEnv() const { return "DISPLAY=" + display; }

    // The top-level window whose name is `title`, waiting up to `seconds`; 0 when none appears.
    XWindowId WaitForWindow(const std::string& title, double seconds);
    bool WindowSize(XWindowId window, int& width, int& height);
    bool Screenshot(Image& image);                    // the whole screen
    bool Grab(XWindowId window, Image& image);        // one window's contents

    void MovePointerTo(XWindowId window, int x, int y); // absolute, inside the window
    void MovePointerBy(int dx, int dy);                 // relative motion
    void KeyDown(const std::string& keysym);            // X keysym names: "space", "Escape", "Up", "c"
    void KeyUp(const std::string& keysym);
    void TapKey(const std::string& keysym, double holdSeconds = 0.05);
    void ResizeWindow(XWindowId window, int width, int height);
    void CloseWindow(XWindowId window);                 // a window manager's WM_DELETE_WINDOW
    void Sync();

private:
    pid_t serverPid = -1;
    Display* connection = nullptr;
    std::string display;
};

// Makes sure this process has a display for in-process GL tests: keeps $DISPLAY when it is set
// (make test runs under xvfb-run), else starts a private server for the rest of the process.
bool EnsureDisplay();
