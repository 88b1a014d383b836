// The one global App: the long-lived subsystems in their fixed order, start-up and the frame's steps.
// Every subsystem reaches the others through `App`; main (app/main.cpp) runs the loop, whose
// iteration (app/Frame.h) calls the steps below.
#pragma once

#include <cstdint>

#include <LinearMath/btQuickprof.h>

#include "app/FrameTiming.h"
#include "app/InputDispatcher.h"
#include "game/GameObj.h"
#include "render/Camera.h"
#include "render/Font.h"
#include "render/Texture.h"
#include "physics/PhysicsMgr.h"
#include "game/Actor.h"
#include "game/GameObjMgr.h"
#include "hud/Hud.h"
#include "audio/SoundMgr.h"

// The application object. Built before main runs and destroyed after exit() in the reverse order of
// the members below, so their order is part of the contract: later members may rely on earlier ones.
// Everything here is touched from the main thread only.
class AppState {
public:
    AppState();

    uint32_t videoFlags;    // SDL video-mode flags: 0x17 (hw surface, OpenGL, async blit, resizable) [+ full screen]
    int32_t videoWidth;     // window width asked for at start-up, pixels
    int32_t videoHeight;    // window height asked for at start-up, pixels
    int32_t videoBpp;       // bits per pixel asked for; 0 takes the display's depth
    float mouseDivisor;     // mouse motion in pixels is divided by this before it steers
    CFont appFont;          // general text font, size 10, white; built by InitializeApp
    Hud hud;                // the cockpit overlay; InitializeApp loads it and gives it the craft

    bool pictureShown;      // a full-window picture replaces the game frame; true at start: the intro
    uint32_t nowTicks;      // SDL_GetTicks() at the top of this loop iteration, milliseconds
    int32_t fps;            // iterations counted in the last whole second

    btClock frameClock;     // starts with the App; the first game frame reads it once for the time step
    PhysicsMgr physicsMgr;  // the rigid-body world; created by InitializeApp, stepped once per game frame;
                            // its contacts follow the game's contact rule (game/ContactRule.h) from the start
    GameObjMgr gameObjMgr;  // owner of the game objects and the effect emitters; after physicsMgr, so
                            // shots and bodies leave the world before it goes
    Camera camera;          // the view; InitializeApp sets it on the craft, EndFrame applies it
    Actor* player;          // the craft (gameObjMgr.Player()), set by InitializeApp; not owned
    InputDispatcher input;  // the controls; stateless

    bool freeCamera;        // false: the camera rides in the craft; true: it flies free
    TextureMgr textures;    // the game's textures by file name: pictures, sun, sprites, mesh materials

    SoundMgr soundMgr;      // music and effects; InitializeApp opens the device and starts the music
};

extern AppState App;

// The Earth: a plain object holding "meshes/earth.3ds", loaded by InitializeApp and drawn by each
// game frame 1000 units below the camera. It never gets bodies. Built right after App.
extern GameObj earth;

// The frame counter's font: "fonts/VeraMono.ttf" at size 12, black, built by StartUp (the game goes
// on without it) and drawn by each game frame. Built right after the Earth, before the debug
// drawer's bitmap font (debug/BitmapFont.h); destroyed in the reverse order.
extern CFont fpsFont;

// The sky box's faces in the order front, back, left, right, up, down, loaded by InitializeApp
// from "textures/sky_space{ft,bk,lf,rt,up,dn}.tga"; a face that failed to load draws untextured.
extern Texture skyBox[6];

// Start-up: log, SDL, the full-screen question, the window, the fixed GL state, the frame counter's
// font, the random seed.
// Ends the program with code 1 on a failure it cannot go on from.
void StartUp();

// Sets the GL attributes and opens the video mode. Sizes in pixels. False when SDL gives no surface.
bool InitVideo(int width, int height, int bpp, unsigned flags);

// The fixed OpenGL state: depth test, smooth shading, light 0, the front material. Always true.
bool InitGL();

// Loads every subsystem and data file. False (after its own message) only when the game cannot be
// played: no physics world or no game objects. Missing textures, meshes, sounds and fonts are
// logged by their loaders and the game goes on. The arguments are accepted and ignored.
bool InitializeApp(int argc, char** argv);

// Drains SDL's event queue: a quit request or a quit signal (QuitSignals.h) sets `quit` (the
// iteration still runs to its end), every other event goes to the input dispatcher, but for the
// motion of the pointer's own recentring (PointerCentre.h). The resizes of one poll become one
// ResizeVideo with the last size, after the other events.
void PollEvents(bool& quit);

// Follows the window to `width` x `height` pixels (each at least 1): the video mode is set again,
// at 16 bits per pixel, when the size differs from the current one, and the viewport covers the
// window. videoWidth and videoHeight keep the start-up size. Ends the program with code 1 when
// SDL gives no surface.
void ResizeVideo(int width, int height);

// Whether the sky box hides the whole window: the camera's perspective view is loaded (not before
// the first game frame's, nor after a detach or a new video mode) and all six faces are loaded from
// images without alpha. Drawn around the eye with depth testing off, far inside the far plane, its
// texels then replace every pixel whatever the alpha test and blending (alpha 1), from any view.
bool SkyHidesClear();

// DrawFrame's first step (app/Frame.h): clears the depth buffer, and the colours too unless the sky
// box the frame draws next hides them all (SkyHidesClear); sets the grey clear colour and the
// frame's state (depth test, lighting, light 0, texturing, blending, alpha test, white colour,
// identity model-view).
void PrepareFrame();

// DrawFrame's physics step: one sub-step of App.physicsMgr with the contact walk. The first call
// fixes the time step for the rest of the game (everything since start-up, so always one sub-step).
void StepPhysics();

// Where the backdrop sits around the camera, world units: the sky box's edge, the Earth's drop
// below the eye, the sun billboard's size.
constexpr float kSkyBoxSize = 50000.0f;
constexpr float kEarthBelow = 1000.0f;
constexpr float kSunSize = 5000.0f;

// DrawFrame's backdrop and lights, in the frame's state (identity model-view, texturing, blending
// and alpha test on): the sky box around the camera, the Earth 1000 units below it, the sun
// billboard, the stars, then light 0 from the sun's side and light 1 from below. Leaves depth
// testing and lighting on and the identity in the model-view matrix.
void DrawBackdrop();

// After the frame: objects update, the camera sets next frame's projection, and the end check.
void EndFrame();

// The end check: the craft, or else the satellite, is dead and `nowTicks` (ms) is past its
// deathTime. Both need App's objects made (a missing one counts as alive).
bool GameEnded(uint32_t nowTicks);

// Has the sound manager report what it held back, closes the log, shuts SDL down and exits with
// `code` (0 for an ordinary end, 1 for a failure).
// Never returns; the global objects are destroyed by exit().
[[noreturn]] void QuitApp(int code);
