// The global App, start-up (StartUp, InitVideo, InitGL, InitializeApp) and the steps of a frame.
#include "app/App.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL/SDL.h>

#include "app/Log.h"
#include "debug/ChunkPrinter.h"

// Built before the App and destroyed after it: same file, earlier definition.
ChunkMeshCollector chunkCollector;
AppState App;

namespace {

const char* const kTitle = "Skyvane";
const char* const kVersion = "$Date: 2007-04-15 15:02:26 -0400 (Sun, 15 Apr 2007) $";
const uint32_t kWindowFlags = SDL_HWSURFACE | SDL_OPENGL | SDL_ASYNCBLIT | SDL_RESIZABLE;

// The surface of the last successful SDL_SetVideoMode; nothing draws to it directly.
SDL_Surface* screen = nullptr;

// The full-screen question: one character from standard input; "y" or "Y" selects full screen,
// anything else (end of input too) a window.
bool AskFullScreen()
{
    std::printf("Do you want to run in fullscreen? (y/n):  ");
    std::fflush(stdout);
    return std::tolower(std::getchar()) == 'y';
}

} // namespace

AppState::AppState()
    : videoFlags(0), videoWidth(0), videoHeight(0), videoBpp(0), mouseDivisor(5.0f),
      pictureShown(false), nowTicks(0), fps(0), freeCamera(false)
{
}

void StartUp()
{
    App.videoFlags = kWindowFlags;
    App.videoWidth = 1024;
    App.videoHeight = 768;
    App.videoBpp = 0;

    LogInit("log.txt", kTitle, kVersion);

    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        Log("Couldn't initialize SDL: %s\n", SDL_GetError());
        QuitApp(1);
    }

    if (AskFullScreen())
        App.videoFlags |= SDL_FULLSCREEN;

    if (!InitVideo(App.videoWidth, App.videoHeight, App.videoBpp, App.videoFlags)) {
        Log("Unable to create OGL Window: %s\n", SDL_GetError());
        QuitApp(1);
    }
    SDL_WM_SetCaption(kTitle, nullptr);

    if (!InitGL()) {
        Log("Unable to init OpenGL: %s\n", SDL_GetError());
        QuitApp(1);
    }

    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

bool InitVideo(int width, int height, int bpp, unsigned flags)
{
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    screen = SDL_SetVideoMode(width, height, bpp, flags);
    if (!screen)
        return false;

    Log("Using: %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    glMatrixMode(GL_PROJECTION);
    glViewport(0, 0, width, height);

    SDL_ShowCursor(SDL_DISABLE);
    SDL_WM_GrabInput(SDL_GRAB_ON);
    return true;
}

bool InitGL()
{
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);

    const GLfloat lightPosition[] = {0.0f, 10.0f, 0.0f, 0.0f};
    const GLfloat white[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat ambient[] = {0.1f, 0.1f, 0.4f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);

    glMaterialfv(GL_FRONT, GL_SPECULAR, white);
    glMaterialf(GL_FRONT, GL_SHININESS, 30.0f);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    return true;
}

bool InitializeApp(int /*argc*/, char** /*argv*/)
{
    // A missing font is not fatal: the game plays on without its text.
    if (!App.appFont.Init("fonts/VeraMono.ttf", 10))
        Log("InitializeApp: failed to init font class\n");
    else
        App.appFont.SetColor(1.0f, 1.0f, 1.0f);
    // Sound failures leave the game silent, never stopped.
    App.soundMgr.Init();
    if (App.soundMgr.LoadMusic("deathmarch.mp3"))
        App.soundMgr.PlayMusic(-1);   // loops for ever
    if (!App.physicsMgr.Init()) {
        Log("InitializeApp: failed to init physics!!\n");
        return false;
    }
    return true;
}

void PollEvents(bool& quit)
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            quit = true;
            break;
        case SDL_VIDEORESIZE:
            // Reopened at 16 bits per pixel; videoWidth and videoHeight keep the start-up size.
            screen = SDL_SetVideoMode(event.resize.w, event.resize.h, 16, App.videoFlags);
            if (!screen) {
                Log("Could not get a surface after resize: %s\n", SDL_GetError());
                QuitApp(1);
            }
            glMatrixMode(GL_PROJECTION);
            glViewport(0, 0, event.resize.w, event.resize.h);
            break;
        default:
            break;
        }
    }
}

void DrawFrame()
{
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glAlphaFunc(GL_GREATER, 0.1f);
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void EndFrame()
{
}

void QuitApp(int code)
{
    LogClose();
    SDL_Quit();
    std::exit(code);
}
