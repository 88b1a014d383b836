// The global App, start-up (StartUp, InitVideo, InitGL, InitializeApp) and the steps of a frame.
#include "app/App.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>

#include "app/Log.h"
#include "app/PointerCentre.h"
#include "app/QuitSignals.h"
#include "app/Screens.h"
#include "debug/BitmapFont.h"
#include "debug/ChunkPrinter.h"
#include "game/ContactRule.h"
#include "render/Backdrop.h"
#include "render/TexturePreload.h"

// Built before the App and destroyed after it: same file, earlier definition.
ChunkMeshCollector chunkCollector;
AppState App;
// Constructed right after App and destroyed right before it: the Earth below the camera.
GameObj earth;
// Then the frame counter's font, then the debug drawer's bitmap font (constant data, ready before
// any code runs, and destroyed first).
CFont fpsFont;
BitmapFont debugFont(&kDebugFontData);
Texture skyBox[6];

namespace {

const char* const kTitle = "Skyvane";
const char* const kVersion = "$Date: 2007-04-15 15:02:26 -0400 (Sun, 15 Apr 2007) $";
const uint32_t kWindowFlags = SDL_HWSURFACE | SDL_OPENGL | SDL_ASYNCBLIT | SDL_RESIZABLE;

// The surface of the last successful SDL_SetVideoMode; nothing draws to it directly.
SDL_Surface* screen = nullptr;

// Sets an environment variable SDL reads, unless the user has set it: the user's choice stands.
// True when this call set it.
bool DefaultForSdl(const char* name, const char* value)
{
    if (std::getenv(name))
        return false;
    return setenv(name, value, 0) == 0;
}

// Without SDL's own relative mouse mode PointerCentre keeps the pointer in the window's middle.
bool SdlMouseRelative()
{
    const char* value = std::getenv("SDL_MOUSE_RELATIVE");
    return value && std::atoi(value) != 0;
}

// Made by StartUp, once SDL's mouse mode is known.
PointerCentre* pointerCentre = nullptr;

// Seconds handed to every physics step; fixed by the first game frame (negative until then).
double physicsTimeStep = -1.0;

const char* const kSkyBoxFiles[6] = {
    "textures/sky_spaceft.tga", "textures/sky_spacebk.tga", "textures/sky_spacelf.tga",
    "textures/sky_spacert.tga", "textures/sky_spaceup.tga", "textures/sky_spacedn.tga",
};

// The App's sprites, loaded after the sky box.
const char* const kSprites[4] = {"sun.tga", "whitesmoke.tga", "fire.tga", "hitmark.tga"};

// The files InitializeApp reads by fixed names, in its order: read and built on workers while the
// meshes load.
std::vector<std::string> PreloadedTextures()
{
    std::vector<std::string> paths;
    for (const char* picture : {kDeathPicture, kVictoryPicture, kIntroPicture})
        paths.push_back(TextureFile(picture));
    paths.insert(paths.end(), kSkyBoxFiles, kSkyBoxFiles + 6);
    for (const char* sprite : kSprites)
        paths.push_back(TextureFile(sprite));
    return paths;
}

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
      pictureShown(true), nowTicks(0), fps(0), player(nullptr), freeCamera(false)
{
    // What a contact does to the game is the game's rule; the world only finds the contacts. Given
    // here, the world follows it whoever drives it: the game, its tests and benchmarks.
    physicsMgr.SetContactHandler(HandleContact);
}

void StartUp()
{
    App.videoFlags = kWindowFlags;
    App.videoWidth = 1024;
    App.videoHeight = 768;
    App.videoBpp = 0;

    LogInit("log.txt", kTitle, kVersion);
    CatchQuitSignals();   // before SDL_Init, which would otherwise take SIGINT and SIGTERM

    // OpenGL needs an X display. Left to itself SDL falls back to a text-terminal driver, which
    // takes over the terminal and then cannot give OpenGL anyway.
    const bool x11Chosen = DefaultForSdl("SDL_VIDEODRIVER", "x11");
    DefaultForSdl("SDL_MOUSE_RELATIVE", "0");
    static PointerCentre centre(!SdlMouseRelative());
    pointerCentre = &centre;

    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        Log("Couldn't initialize SDL: %s\n", SDL_GetError());
        if (x11Chosen) {
            const char* display = std::getenv("DISPLAY");
            if (display && *display)
                Log("Couldn't open the X display \"%s\" named by DISPLAY\n", display);
            else
                Log("Couldn't open an X display: DISPLAY is not set\n");
        }
        QuitApp(1);
    }

    if (AskFullScreen())
        App.videoFlags |= SDL_FULLSCREEN;

    if (!InitVideo(App.videoWidth, App.videoHeight, App.videoBpp, App.videoFlags)) {
        Log("Unable to create OGL Window: %s\n", SDL_GetError());
        QuitApp(1);
    }
    // Started once the window is open: workers running while the GL driver loads slow that down by
    // more than they gain, and the textures are not needed before the meshes are loaded.
    StartUpTextures().Start(PreloadedTextures());
    SDL_WM_SetCaption(kTitle, nullptr);

    if (!InitGL()) {
        Log("Unable to init OpenGL: %s\n", SDL_GetError());
        QuitApp(1);
    }

    fpsFont.Init("fonts/VeraMono.ttf", 12);   // without it the frame counter is not drawn
    fpsFont.SetColor(0.0f, 0.0f, 0.0f);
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
    if (!App.gameObjMgr.Init()) {
        Log("InitializeApp: failed to init game obj mgr\n");
        return false;
    }
    App.player = App.gameObjMgr.Player();
    App.camera.SetTarget(App.player);   // the game starts in the cockpit
    Log("start loading models and textues");
    earth.LoadMesh("meshes/earth.3ds");   // without it the game goes on over empty space
    for (const char* picture : {kDeathPicture, kVictoryPicture, kIntroPicture})
        App.textures.Load(picture);
    for (int face = 0; face < 6; ++face)
        LoadTexture(kSkyBoxFiles[face], skyBox[face]);
    for (const char* sprite : kSprites)
        App.textures.Load(sprite);

    App.hud.Init();
    App.hud.player = App.player;
    StartUpTextures().Stop();
    return true;
}

// Depth testing is off for the sky box, the Earth and the sun, so they hide nothing; the stars,
// drawn with it on, show in front of them.
void DrawBackdrop()
{
    const GLuint sunTexture = App.textures.Get("sun.tga");
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    const btVector3 eye = App.camera.GetPosition();
    DrawSkyBox(eye, kSkyBoxSize, skyBox);
    earth.SetDrawOffset(eye + btVector3(0, -kEarthBelow, 0));
    earth.Draw();
    const btVector3 sunPosition = eye + btVector3(-5000, 10000, -10000);
    DrawBillboard(sunPosition, kSunSize, sunTexture);

    glEnable(GL_DEPTH_TEST);
    DrawStars();
    glEnable(GL_LIGHTING);

    const GLfloat sun[] = {sunPosition.x(), sunPosition.y(), sunPosition.z(), 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    const GLfloat below[] = {0.0f, -10000.0f, 0.0f, 0.0f};
    const GLfloat glow[] = {0.8f, 0.8f, 1.0f, 1.0f};
    glLightfv(GL_LIGHT1, GL_POSITION, below);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, glow);
    glLightfv(GL_LIGHT1, GL_SPECULAR, glow);
    glLightfv(GL_LIGHT1, GL_AMBIENT, glow);
    glEnable(GL_LIGHT1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void PollEvents(bool& quit)
{
    // Only the last size of a poll is set: every mode set waits on the X server, and a size the
    // window has already left would pull the window back to it.
    SDL_Event event;
    bool resized = false;
    int width = 0, height = 0;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            quit = true;
            break;
        case SDL_VIDEORESIZE:
            resized = true;
            width = event.resize.w;
            height = event.resize.h;
            break;
        case SDL_MOUSEMOTION:
            if (pointerCentre && pointerCentre->IsOwnWarp(event.motion))
                break;   // the pointer brought back to the middle, not the player's hand
            App.input.HandleEvent(event);
            break;
        default:
            App.input.HandleEvent(event);
            break;
        }
    }
    if (QuitSignalled())
        quit = true;
    if (resized)
        ResizeVideo(width, height);
    if (pointerCentre)
        pointerCentre->Recentre();
}

namespace {

// The size the window has now, asked of the X server; false when it cannot be asked (another
// video driver). A resize event may be older than the window's size: setting a mode for it would
// pull the window back to a size the window system has already left.
bool CurrentWindowSize(int& width, int& height)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11)
        return false;
    XWindowAttributes attributes;
    info.info.x11.lock_func();
    const Status got = XGetWindowAttributes(info.info.x11.display, info.info.x11.wmwindow, &attributes);
    info.info.x11.unlock_func();
    if (!got)
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

} // namespace

void ResizeVideo(int width, int height)
{
    CurrentWindowSize(width, height);
    width = width < 1 ? 1 : width;
    height = height < 1 ? 1 : height;
    if (pointerCentre)
        pointerCentre->Forget();
    if (!screen || screen->w != width || screen->h != height) {
        // Reopened at 16 bits per pixel; videoWidth and videoHeight keep the start-up size.
        screen = SDL_SetVideoMode(width, height, 16, App.videoFlags);
        if (!screen) {
            Log("Could not get a surface after resize: %s\n", SDL_GetError());
            QuitApp(1);
        }
    }
    glMatrixMode(GL_PROJECTION);
    glViewport(0, 0, width, height);
    App.camera.ForgetView();   // a new mode may come with a new context
}

bool SkyHidesClear()
{
    if (!App.camera.ViewLoaded())
        return false;
    for (const Texture& face : skyBox) {
        if (face.textureId == 0 || face.format != GL_RGB)
            return false;
    }
    return true;
}

void PrepareFrame()
{
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);   // also the first picture's after play
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The window-filling clear is the dearer half in a software renderer; the sky box overwrites
    // every pixel of it when it can.
    glClear(SkyHidesClear() ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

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

void StepPhysics()
{
    // The first game frame fixes the step at everything since start-up (far over 1/60 s), so with
    // the world's one fixed sub-step per call every frame advances it by exactly 1/60 s.
    if (physicsTimeStep < 0)
        physicsTimeStep = static_cast<double>(App.frameClock.getTimeMicroseconds()) * 0.000001;
    App.physicsMgr.Step(physicsTimeStep);
}

void EndFrame()
{
    App.gameObjMgr.Update();
    App.camera.Apply();   // the projection the next frame is drawn with
    if (GameEnded(App.nowTicks))
        App.pictureShown = true;
}

bool GameEnded(uint32_t nowTicks)
{
    if (App.player && App.player->DeathTimePassed(nowTicks))
        return true;
    const Actor* satellite = App.gameObjMgr.Satellite();
    return satellite && satellite->DeathTimePassed(nowTicks);
}

void QuitApp(int code)
{
    App.soundMgr.ReportRepeats();
    LogClose();
    SDL_Quit();
    std::exit(code);
}
