// Camera: the view of every frame, riding in the craft (chase mode) or flying free. Owned by App
// (App.camera); the controls steer it, the backdrop, the billboards and the HUD read it.
#pragma once

#include <LinearMath/btVector3.h>

class GameObj;

// The whole view (perspective, rotation and translation) lives in the OpenGL projection matrix;
// the model-view matrix is left to object transforms. Chase mode while a target is set, free mode
// otherwise. Main thread only; every call that touches GL needs the game's context current.
// Fields are public for the controls' and the tests' reading; write them through the operations.
class Camera {
public:
    // Free mode at the origin, looking along -z, with the field of view and planes below.
    Camera();

    // Follows `obj` (not owned; it must outlive the chase) and hides it, so the view is from its
    // cockpit. A null `obj` changes nothing.
    void SetTarget(GameObj* obj);
    // The followed object, or null in free mode.
    GameObj* GetTarget() const { return target; }
    // Leaves chase mode: shows the object again, moves 100 units to its right and above it, turns
    // roughly towards it and loads that pure rotation into the projection matrix. Nothing in free
    // mode. GL context current.
    void Detach();

    // Free-mode angles, degrees. The controls feed them the clamped mouse motion.
    void AddPitch(float degrees) { pitch += degrees; }
    void AddYaw(float degrees) { yaw += degrees; }

    // One step of `moveStep` units along the view (forward, backward) or the side (left, right)
    // direction of the last update. In chase mode the next Apply puts the eye back on the target.
    void MoveForward() { position += viewDir * moveStep; }
    void MoveBackward() { position -= viewDir * moveStep; }
    void MoveLeft() { position -= side * moveStep; }
    void MoveRight() { position += side * moveStep; }

    btVector3 GetPosition() const { return position; }   // eye, world units
    btVector3 GetViewDir() const { return viewDir; }     // unit forward
    btVector3 GetSide() const { return side; }           // unit right

    // Recomputes viewDir, up and side: the target's world axes in chase mode; in free mode the
    // normalised rows of the projection matrix's rotation block, as the last Apply or Detach left
    // it (so they follow the angles one frame late). GL context current in free mode.
    void UpdateAxes();
    // Loads next frame's projection: the axes are updated, then the perspective (constant aspect
    // 1.33), then the chase eye 14 units along the target's gaze and 0.7 up, or the free rotation
    // (pitch about x, then yaw about y) and translation. Once per frame, after the objects' update.
    // GL context current.
    void Apply();
    // True while the projection matrix holds the perspective view the last Apply loaded: false
    // before the first, after Detach's pure rotation and after ForgetView. Callers that rely on
    // the view surrounding the eye (the frame's sky box) check it.
    bool ViewLoaded() const { return viewLoaded; }
    // For whoever replaces the projection or the context under the camera (a new video mode).
    void ForgetView() { viewLoaded = false; }

    float fieldOfView;      // vertical, degrees
    float nearPlane;        // world units
    float farPlane;         // world units
    GameObj* target;        // followed object; null in free mode; not owned
    btVector3 position;     // eye, world units
    btVector3 viewDir;      // unit forward
    btVector3 up;           // unit up
    btVector3 side;         // unit right
    float moveStep;         // world units per key move
    float pitch;            // free mode: about the x axis, degrees
    float yaw;              // free mode: about the y axis, degrees

private:
    bool viewLoaded = false;
    // The target's body gives the chase its place; an object without one (its mesh had no node of
    // the main body's name) leaves the camera where it was rather than read a body that is not there.
    bool TargetHasBody() const;
};

// Row `row` of the upper-left 3x3 block of a projection matrix as glGetFloatv stores it
// (column-major), normalised: the view's right (0), up (1) or forward (2) axis in world space, the
// perspective's scaling divided out. A zero row stays zero.
btVector3 ProjectionAxis(const float m[16], int row);
