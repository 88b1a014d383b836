// InputDispatcher: key presses, releases, mouse motion and the held-key poll of the frame loop.
#include "app/InputDispatcher.h"

#include "app/App.h"
#include "game/Actor.h"
#include "game/Emitter.h"

namespace {

const float kMouseClamp = 45.0f;     // largest mouse command per event, after the divisor
const float kKeyTurn = 10.0f;        // turning command of a held key, per iteration
const float kMouseTurn = 10.0f;      // turning command per unit of mouse motion
const float kDebugBlastRange = 100.0f;
const int kDebugBlastSize = 3;

float Clamp(float value)
{
    if (value > kMouseClamp)
        return kMouseClamp;
    if (value < -kMouseClamp)
        return -kMouseClamp;
    return value;
}

} // namespace

void InputDispatcher::HandleEvent(const SDL_Event& event)
{
    // While a picture shows, only key presses get through; mouse motion and key releases are
    // dropped here, so they neither turn the craft nor reach KeyUp.
    if (App.pictureShown) {
        if (event.type == SDL_KEYDOWN)
            PictureKey(event.key.keysym);
        return;
    }
    switch (event.type) {
    case SDL_KEYDOWN:
        KeyDown(event.key.keysym);
        break;
    case SDL_KEYUP:
        KeyUp();
        break;
    case SDL_MOUSEMOTION:
        MouseMotion(event.motion);
        break;
    default:
        break;
    }
}

void InputDispatcher::PictureKey(const SDL_keysym& key)
{
    if (key.sym == SDLK_ESCAPE)
        QuitApp(0);
    if (key.sym == SDLK_SPACE) {
        // Cleared before the end check: after the intro GameEnded is false and play begins in this
        // same iteration. After a death or victory picture it is true, so the space bar ends the
        // program instead.
        App.pictureShown = false;
        if (GameEnded(App.nowTicks))
            QuitApp(0);
    }
}

void InputDispatcher::KeyDown(const SDL_keysym& key)
{
    switch (key.sym) {
    case SDLK_ESCAPE:
        // No break is needed, since QuitApp never returns.
        QuitApp(0);
    case SDLK_c:
        App.freeCamera = !App.freeCamera;
        if (App.freeCamera) {
            // The craft was hidden while the camera rode in it, so the target is fetched and shown
            // again before Detach lets go of it.
            if (GameObj* target = App.camera.GetTarget())
                target->SetVisible(true);
            App.camera.Detach();
        } else {
            App.camera.SetTarget(App.player);
            if (App.player)
                App.player->SetVisible(false);
        }
        break;
    case SDLK_f: {
        // Drawn into named locals because C++ leaves the evaluation order of function arguments
        // open; this fixes which draw feeds which axis, the third going to x and the first to z.
        const double r1 = Random01();
        const double r2 = Random01();
        const double r3 = Random01();
        App.gameObjMgr.SpawnExplosion(btVector3(btScalar(kDebugBlastRange * r3), btScalar(kDebugBlastRange * r2),
                                                btScalar(kDebugBlastRange * r1)),
                                      kDebugBlastSize);
        break;
    }
    default:
        break;
    }
}

// Runs for the release of any key, even if a turning key is still down. PollKeys follows the
// events in the same iteration and sets steering back to 1 for a turn still held.
void InputDispatcher::KeyUp()
{
    if (App.player && App.player->IsLoaded()) {
        App.player->steering = 0;
        App.soundMgr.Stop("none");
    }
}

void InputDispatcher::MouseMotion(const SDL_MouseMotionEvent& motion)
{
    // With the starting divisor of 5, a 10-pixel move gives 2 and so a Yaw of -20; 300 pixels give
    // 60, cut to 45, so -450. The limit holds per event, not per frame. The divisor must not be
    // zero.
    const float dx = Clamp(motion.xrel * (1.0f / App.mouseDivisor));
    const float dy = Clamp(motion.yrel * (1.0f / App.mouseDivisor));
    if (App.freeCamera) {
        if (dx != 0)
            App.camera.AddYaw(dx);
        if (dy != 0)
            App.camera.AddPitch(dy);
        return;
    }
    Actor* craft = App.player;
    if (!craft)
        return;
    // Mouse turns do not count as steering: the spin is damped as soon as the mouse stops.
    if (dy != 0)
        craft->Pitch(dy * kMouseTurn);
    if (dx != 0)
        craft->Yaw(dx * -kMouseTurn);
}

// Must run after PollEvents, whose event polling refreshes SDL's key table. Commands repeat every
// iteration while a key is down, so their rate follows the frame rate.
void InputDispatcher::PollKeys()
{
    if (App.pictureShown)
        return;
    const Uint8* keys = SDL_GetKeyState(nullptr);
    if (!keys)
        return;

    if (keys[SDLK_w])
        App.camera.MoveForward();
    if (keys[SDLK_s])
        App.camera.MoveBackward();
    if (keys[SDLK_a])
        App.camera.MoveLeft();
    if (keys[SDLK_d])
        App.camera.MoveRight();

    Actor* craft = App.player;
    if (!craft)
        return;
    // The press that dismisses the intro also arrives here, if still held, because PictureKey has
    // already cleared pictureShown.
    if (keys[SDLK_SPACE])
        craft->Fire();
    // Opposite keys are tested separately, so holding both issues both commands and still marks
    // the craft as steering.
    if (keys[SDLK_COMMA]) {
        craft->Roll(kKeyTurn);
        craft->steering = 1;
    }
    if (keys[SDLK_PERIOD]) {
        craft->Roll(-kKeyTurn);
        craft->steering = 1;
    }
    if (keys[SDLK_LEFT]) {
        craft->Yaw(kKeyTurn);
        craft->steering = 1;
    }
    if (keys[SDLK_RIGHT]) {
        craft->Yaw(-kKeyTurn);
        craft->steering = 1;
    }
    if (keys[SDLK_UP]) {
        craft->Pitch(kKeyTurn);
        craft->steering = 1;
    }
    if (keys[SDLK_DOWN]) {
        craft->Pitch(-kKeyTurn);
        craft->steering = 1;
    }
    // Strafe overwrites its argument: every call gets a vector of its own.
    if (keys[SDLK_KP4]) {
        btVector3 left(1, 0, 0);
        craft->Strafe(left);
    }
    if (keys[SDLK_KP6]) {
        btVector3 right(-1, 0, 0);
        craft->Strafe(right);
    }
    if (keys[SDLK_KP8]) {
        btVector3 up(0, 1, 0);
        craft->Strafe(up);
    }
    if (keys[SDLK_KP2]) {
        btVector3 down(0, -1, 0);
        craft->Strafe(down);
    }
    if (keys[SDLK_BACKSPACE])
        craft->Brake();
    if (keys[SDLK_EQUALS])
        craft->Thrust();
}
