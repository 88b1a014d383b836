// The frame benchmark's stand-in pilot: turn to the satellite, keep a fighting distance, fire.
#include "bench/frame/StandInPilot.h"

#include "app/App.h"

namespace {

const float kMaxTurn = 10.0f;        // the keys' turning command per frame
const float kFarDistance = 700.0f;   // thrust beyond this, world units
const float kNearDistance = 300.0f;  // brake inside this

} // namespace

void StandInPilot::Fly()
{
    Actor* craft = App.player;
    const Actor* satellite = App.gameObjMgr.Satellite();
    if (!craft || !satellite || craft->dead || satellite->dead || !craft->mainBody || !satellite->mainBody)
        return;
    btVector3 toTarget = satellite->Position() - craft->Position();
    const float distance = toTarget.length();
    if (distance < 1.0f)
        return;
    toTarget /= distance;
    // Left and up steer positive, as the Left and Up keys do.
    const float side = toTarget.dot(craft->WorldSide());
    const float up = toTarget.dot(craft->WorldUp());
    const float ahead = toTarget.dot(craft->WorldGaze());
    float yaw = -side * 2 * kMaxTurn;
    float pitch = up * 2 * kMaxTurn;
    if (ahead < 0 && side * side + up * up < 0.01f)
        yaw = kMaxTurn;   // straight behind: any turn will do
    yaw = btClamped(yaw, -kMaxTurn, kMaxTurn);
    pitch = btClamped(pitch, -kMaxTurn, kMaxTurn);
    if (yaw != 0.0f || pitch != 0.0f) {
        craft->Yaw(yaw);
        craft->Pitch(pitch);
        craft->steering = 1;
    }
    if (ahead > 0.9f)
        craft->Fire();
    if (distance > kFarDistance && ahead > 0.7f)
        craft->Thrust();
    else if (distance < kNearDistance)
        craft->Brake();
}
