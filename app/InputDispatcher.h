// InputDispatcher: the game's keyboard and mouse controls. One instance, App.input; the frame loop
// hands it every SDL event it does not handle itself and asks it to poll the held keys.
#pragma once

#include <SDL/SDL.h>

// Stateless: everything it reads and changes lives in App (the picture flag, the camera mode, the
// mouse divisor, the craft and its `steering` flag), the camera and the sound manager. While a
// picture is shown only Escape and Space act. Main thread only, between the event poll and the
// frame. Escape and Space on an end picture end the program through QuitApp and do not return.
class InputDispatcher {
public:
    // One event: key presses, key releases and mouse motion; every other event is ignored.
    void HandleEvent(const SDL_Event& event);
    // The keys that act for as long as they are held, tested once per loop iteration in a fixed
    // order: camera moves (W S A D), fire (Space), roll (, .), yaw (Left Right), pitch (Up Down),
    // strafe (keypad 4 6 8 2), brake (Backspace), thrust (=). Nothing while a picture is shown.
    void PollKeys();

    // Escape quits at once; C toggles chase and free camera; F sets off a test explosion.
    void KeyDown(const SDL_keysym& key);
    // Any release: the craft stops counting as steered and the gun sound stops.
    void KeyUp();
    // Motion in pixels / App.mouseDivisor, clamped to +-45: turns the free camera (degrees) or
    // pitches and yaws the craft (x 10, the sideways motion reversed).
    void MouseMotion(const SDL_MouseMotionEvent& motion);
    // A key on a picture: Escape quits; Space leaves the intro, or ends the program on an end picture.
    void PictureKey(const SDL_keysym& key);
};
