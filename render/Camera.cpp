// Camera: chase and free modes, with the whole view written into the projection matrix.
#include "render/Camera.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "game/GameObj.h"

namespace {

const float kFieldOfView = 45.0f;
const float kNearPlane = 0.1f;
const float kFarPlane = 1e11f;          // far enough that nothing in the game is ever clipped
const double kAspect = 1.33;            // fixed: the view keeps its shape in any window
const float kChaseAhead = 14.0f;       // the chase eye sits this far out along the target's gaze...
const float kChaseAbove = 0.7f;         // ...and this far along its up axis
const float kDetachDistance = 100.0f;   // free mode starts this far to the right of and above it
const double kRadToDeg = 57.29579143313326;

} // namespace

btVector3 ProjectionAxis(const float m[16], int row)
{
    btVector3 v(m[row], m[row + 4], m[row + 8]);
    const btScalar length = v.length();
    if (length > 0)
        v /= length;
    return v;
}

Camera::Camera()
    : fieldOfView(kFieldOfView), nearPlane(kNearPlane), farPlane(kFarPlane), target(nullptr),
      position(0, 0, 0), viewDir(0, 0, -1), up(0, 1, 0), side(1, 0, 0), moveStep(5.0f),
      pitch(0.0f), yaw(0.0f)
{
}

void Camera::SetTarget(GameObj* obj)
{
    if (!obj)
        return;
    target = obj;
    target->SetVisible(false);   // the player sits inside it
}

bool Camera::TargetHasBody() const
{
    return target && target->mainBody;
}

void Camera::Detach()
{
    if (!target)
        return;
    target->SetVisible(true);
    if (TargetHasBody()) {
        const btVector3 objectPosition = target->Position();
        position = objectPosition + kDetachDistance * (side + up);
        btVector3 d = objectPosition - position;
        const btScalar length = d.length();
        if (length > 0)
            d /= length;
        // The components are taken as radians: the camera turns roughly towards the object.
        pitch = static_cast<float>(-d.y() * kRadToDeg);
        yaw = static_cast<float>(d.x() * kRadToDeg);
    }
    // A pure rotation, so the next UpdateAxes reads the free axes from it.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glRotatef(pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(yaw, 0.0f, 1.0f, 0.0f);
    viewLoaded = false;
    target = nullptr;
}

void Camera::UpdateAxes()
{
    if (target) {
        if (!TargetHasBody())
            return;
        side = target->WorldSide();
        up = target->WorldUp();
        viewDir = target->WorldGaze();
        return;
    }
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    side = ProjectionAxis(m, 0);
    up = ProjectionAxis(m, 1);
    viewDir = ProjectionAxis(m, 2);
}

void Camera::Apply()
{
    UpdateAxes();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fieldOfView, kAspect, nearPlane, farPlane);
    if (target) {
        if (TargetHasBody())
            position = target->Position() + kChaseAhead * viewDir + kChaseAbove * up;
        const btVector3 centre = position + viewDir;
        gluLookAt(position.x(), position.y(), position.z(), centre.x(), centre.y(), centre.z(),
                  up.x(), up.y(), up.z());
    } else {
        glRotatef(pitch, 1.0f, 0.0f, 0.0f);
        glRotatef(yaw, 0.0f, 1.0f, 0.0f);
        glTranslatef(-position.x(), -position.y(), -position.z());
    }
    viewLoaded = true;
}
