// Autopilot: reads the craft and the satellite each frame and flies with the game's own controls.
#include "tools/pilot/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <SDL/SDL.h>

#include "app/App.h"
#include "game/Actor.h"

namespace {

const double kDegrees = 57.29579143313326;

// The fight's numbers, in world units, seconds and degrees.
const double kHoldRange = 1700;      // where the pilot stops closing in: its shots need 1.7 s, the
                                     // turrets lead their target by 1 s, so a weaving craft is missed
const double kFireRange = 2350;      // the gun's shots live 2.5 s at 1000 units/s
const double kCloseSpeed = 160;      // fastest approach, units/s
const double kWeaveSpeed = 170;      // the strafe stops adding speed beyond this, units/s
const double kTurnGain = 4.0;        // wanted turn rate per unit of aim error, 1/s
const double kMaxTurnRate = 70;      // degrees/s

Uint8* KeyState()
{
    return SDL_GetKeyState(nullptr);
}

void SendKey(SDLKey key, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.type = event.type;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    App.input.HandleEvent(event);
}

void SendMouse(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.xrel = static_cast<Sint16>(dx);
    event.motion.yrel = static_cast<Sint16>(dy);
    App.input.HandleEvent(event);
}

double Clamp(double v, double lo, double hi)
{
    return std::max(lo, std::min(hi, v));
}

const struct {
    PilotPlan plan;
    const char* name;
} kPlanNames[] = {
    {PilotPlan::kFight, "fight"},
    {PilotPlan::kIdle, "idle"},
    {PilotPlan::kStraight, "straight"},
    {PilotPlan::kHuman, "human"},
};

} // namespace

const char* PlanName(PilotPlan plan)
{
    for (const auto& entry : kPlanNames)
        if (entry.plan == plan)
            return entry.name;
    return "unknown";
}

bool ParsePlan(const char* name, PilotPlan& plan)
{
    for (const auto& entry : kPlanNames) {
        if (std::strcmp(entry.name, name) == 0) {
            plan = entry.plan;
            return true;
        }
    }
    return false;
}

Autopilot::Autopilot(PilotPlan plan, uint32_t seed) : plan(plan), rng(seed ? seed : 1), human(seed) {}

void Autopilot::Hold(int key, bool down)
{
    if (key <= 0 || key >= 512)
        return;
    Uint8* keys = KeyState();
    if (down) {
        keys[key] = 1;   // again every frame: a focus change lets SDL reload the state from X
        if (!held[key]) {
            held[key] = true;
            SendKey(static_cast<SDLKey>(key), true);
        }
    } else if (held[key]) {
        held[key] = false;
        keys[key] = 0;
        SendKey(static_cast<SDLKey>(key), false);
    }
}

void Autopilot::ReleaseAll()
{
    for (int key = 1; key < 512; ++key)
        Hold(key, false);
}

void Autopilot::Fly()
{
    if (App.pictureShown) {
        // Space on the intro starts the game; on an end picture the pilot's work is done.
        const bool dead = (App.player && App.player->dead) ||
                          (App.gameObjMgr.Satellite() && App.gameObjMgr.Satellite()->dead);
        if (!introLeft && !dead) {
            introLeft = true;
            Hold(SDLK_SPACE, true);
        } else {
            ReleaseAll();
        }
        return;
    }
    ++frames;
    Actor* craft = App.player;
    Actor* satellite = App.gameObjMgr.Satellite();
    if (plan == PilotPlan::kIdle || !craft || !craft->mainBody || craft->dead || !satellite || satellite->dead ||
        !satellite->mainBody) {
        ReleaseAll();
        return;
    }
    if (plan == PilotPlan::kHuman)
        HumanFrame();
    else
        FightFrame(plan == PilotPlan::kFight);
}

void Autopilot::HumanFrame()
{
    Actor& craft = *App.player;
    HumanSight sight;
    sight.position = craft.mainBody->getWorldTransform().getOrigin();
    sight.velocity = craft.mainBody->getLinearVelocity();
    sight.spin = craft.mainBody->getAngularVelocity();
    sight.gaze = craft.WorldGaze().normalized();
    sight.side = craft.WorldSide().normalized();
    sight.up = craft.WorldUp().normalized();
    sight.target = App.gameObjMgr.Satellite()->Position();
    const btVector3 line = sight.target - sight.position;
    range = line.length();
    closestRange = std::min(closestRange, range);
    aimError = std::acos(Clamp(line.normalized().dot(sight.gaze), -1.0, 1.0)) * kDegrees;

    const HumanHands hands = human.Act(sight);
    SendMouse(hands.mouseX, hands.mouseY);
    Hold(SDLK_UP, hands.keyUp);
    Hold(SDLK_DOWN, hands.keyDown);
    Hold(SDLK_LEFT, hands.keyLeft);
    Hold(SDLK_RIGHT, hands.keyRight);
    Hold(SDLK_KP4, hands.strafePlusX);
    Hold(SDLK_KP6, hands.strafeMinusX);
    Hold(SDLK_KP8, hands.strafePlusY);
    Hold(SDLK_KP2, hands.strafeMinusY);
    Hold(SDLK_BACKSPACE, hands.brake);
    Hold(SDLK_EQUALS, hands.thrust);
    Hold(SDLK_SPACE, hands.fire);
    const bool strafe = hands.strafePlusX || hands.strafeMinusX || hands.strafePlusY || hands.strafeMinusY;
    thrustFrames += hands.thrust ? 1 : 0;
    brakeFrames += hands.brake ? 1 : 0;
    strafeFrames += strafe ? 1 : 0;
    shotsTriggered += hands.fire ? 1 : 0;
}

void Autopilot::FightFrame(bool weaves)
{
    Actor& craft = *App.player;
    const btTransform& pose = craft.mainBody->getWorldTransform();
    const btVector3 position = pose.getOrigin();
    const btVector3 velocity = craft.mainBody->getLinearVelocity();
    const btVector3 spin = craft.mainBody->getAngularVelocity();
    const btVector3 gaze = craft.WorldGaze().normalized();
    const btVector3 side = craft.WorldSide().normalized();
    const btVector3 up = craft.WorldUp().normalized();
    const btVector3 target = App.gameObjMgr.Satellite()->Position();

    // Aim so that the shots, which leave the muzzle along the gaze, cross the satellite's centre.
    const btVector3 muzzle = pose * craft.gunPosition;
    const btVector3 line = target - muzzle;
    const btVector3 toTarget = (target - position).normalized();
    range = (target - position).length();
    closestRange = std::min(closestRange, range);
    const double lz = line.dot(gaze), lx = line.dot(side), ly = line.dot(up);
    const double yawError = std::atan2(lx, lz) * kDegrees;     // + : the target is to the right
    const double pitchError = std::atan2(ly, lz) * kDegrees;   // + : the target is above
    aimError = std::acos(Clamp(line.normalized().dot(gaze), -1.0, 1.0)) * kDegrees;

    // Turning by the mouse: the wanted turn rate about the up and side axes, less what the craft
    // already turns. A pixel changes the rate by the gain measured from the last frames' response.
    const double upRate = spin.dot(up) * kDegrees;
    const double sideRate = spin.dot(side) * kDegrees;
    if (std::abs(lastMouseX) >= 2) {   // a pixel's rounding says little
        const double change = upRate / 0.8 - lastUpRate;   // the update damps the spin by 20 %
        const double gain = -change / lastMouseX;
        if (gain > 0.05 && gain < 20)
            yawGain = 0.8 * yawGain + 0.2 * gain;
    }
    if (std::abs(lastMouseY) >= 2) {
        const double change = sideRate / 0.8 - lastSideRate;
        const double gain = change / lastMouseY;
        if (gain > 0.05 && gain < 20)
            pitchGain = 0.8 * pitchGain + 0.2 * gain;
    }
    // Nose right is a turn about +up; nose up is a turn about -side.
    const double wantUp = Clamp(kTurnGain * yawError, -kMaxTurnRate, kMaxTurnRate);
    const double wantSide = Clamp(-kTurnGain * pitchError, -kMaxTurnRate, kMaxTurnRate);
    const int mouseX = static_cast<int>(std::lround(Clamp(-(wantUp - upRate) / yawGain, -225, 225)));
    const int mouseY = static_cast<int>(std::lround(Clamp((wantSide - sideRate) / pitchGain, -225, 225)));
    SendMouse(mouseX, mouseY);
    lastMouseX = mouseX;
    lastMouseY = mouseY;
    lastUpRate = upRate;
    lastSideRate = sideRate;

    // Range: close in along the gaze while aimed, brake when too near or closing too fast.
    const double closing = velocity.dot(toTarget);
    const double wantClosing = Clamp((range - kHoldRange) * 0.5, -kCloseSpeed, kCloseSpeed);
    const bool aimed = aimError < 8.0;
    const bool thrust = aimed && closing < wantClosing - 10;
    const bool brake = !thrust && closing > wantClosing + 40;

    // The weave: a strafe in one of eight directions across the line of fire, changed every
    // 0.6 to 1.4 s, and only while the speed across the line is below the weave speed.
    if (--weaveFrames <= 0) {
        rng = rng * 1664525u + 1013904223u;
        const int direction = static_cast<int>((rng >> 16) % 8);
        const double angle = direction * 3.14159265358979 / 4;
        weave = btVector3(btScalar(std::cos(angle)), btScalar(std::sin(angle)), 0);
        rng = rng * 1664525u + 1013904223u;
        weaveFrames = 36 + static_cast<int>((rng >> 16) % 48);
    }
    const btVector3 across = velocity - toTarget * btScalar(closing);
    const btVector3 weaveWorld = side * weave.x() + up * weave.y();
    const bool strafe = weaves && !brake && across.dot(weaveWorld) < kWeaveSpeed;
    Hold(SDLK_KP4, strafe && weave.x() > 0.3);   // keypad 4: towards +x of the craft
    Hold(SDLK_KP6, strafe && weave.x() < -0.3);
    Hold(SDLK_KP8, strafe && weave.y() > 0.3);
    Hold(SDLK_KP2, strafe && weave.y() < -0.3);
    Hold(SDLK_BACKSPACE, brake);
    Hold(SDLK_EQUALS, thrust);
    thrustFrames += thrust ? 1 : 0;
    brakeFrames += brake ? 1 : 0;
    strafeFrames += strafe ? 1 : 0;

    // Fire while the shots would land on the satellite and reach it.
    const double spreadDegrees = std::atan2(90.0, range) * kDegrees;
    const bool fire = range < kFireRange && aimError < spreadDegrees;
    Hold(SDLK_SPACE, fire);
    if (fire)
        ++shotsTriggered;
}
