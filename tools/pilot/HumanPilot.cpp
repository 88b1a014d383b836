// HumanPilot: flies on what it saw a reaction time ago, with hands that are quick but not exact.
#include "tools/pilot/HumanPilot.h"

#include <algorithm>
#include <cmath>

namespace {

const double kDegrees = 57.29579143313326;
const double kFrame = 1.0 / 60;
// The game damps an unsteered spin by 20 % a frame: a spin seen now still turns the nose by
// rate x 4 frames, and a pixel's change of rate turns it by gain x 5 frames in all.
const double kSpinFramesAhead = 4;
const double kPixelFrames = 5;

double Clamp(double v, double lo, double hi)
{
    return std::max(lo, std::min(hi, v));
}

} // namespace

HumanPilot::HumanPilot(uint32_t seed, const HumanLimits& limits) : limits(limits), gen(seed ? seed : 1)
{
    nextRest = static_cast<int64_t>(-std::log(1 - Uniform(0, 1)) * limits.fireRestEverySeconds * 60);
}

double HumanPilot::Uniform(double lo, double hi)
{
    // From the generator's raw numbers, so a seed repeats whatever the standard library.
    return lo + (hi - lo) * (gen() / 4294967296.0);
}

double HumanPilot::Normal(double spread)
{
    const double u = 1 - Uniform(0, 1), v = Uniform(0, 1);
    return spread * std::sqrt(-2 * std::log(u)) * std::cos(2 * 3.14159265358979 * v);
}

void HumanPilot::LearnMouse(const Memory& before, const Memory& seen)
{
    if (before.keyTurn || seen.keyTurn)
        return;   // a held arrow key stops the damping: the response says nothing of the mouse
    const double upBefore = before.sight.spin.dot(before.sight.up) * kDegrees;
    const double upSeen = seen.sight.spin.dot(seen.sight.up) * kDegrees;
    if (std::abs(before.mouseX) >= 2) {
        const double gain = -(upSeen / 0.8 - upBefore) / before.mouseX;
        if (gain > 0.05 && gain < 20)
            yawGain = 0.8 * yawGain + 0.2 * gain;
    }
    const double sideBefore = before.sight.spin.dot(before.sight.side) * kDegrees;
    const double sideSeen = seen.sight.spin.dot(seen.sight.side) * kDegrees;
    if (std::abs(before.mouseY) >= 2) {
        const double gain = (sideSeen / 0.8 - sideBefore) / before.mouseY;
        if (gain > 0.05 && gain < 20)
            pitchGain = 0.8 * pitchGain + 0.2 * gain;
    }
}

int HumanPilot::MouseAxis(double remainingDegrees, double degreesPerPixel, double overshoot)
{
    // Motion against the sign of the error turns the nose towards it, on both axes.
    double pixels = -remainingDegrees / degreesPerPixel * limits.mouseMoveShare * overshoot;
    pixels = pixels * (1 + Normal(limits.mouseNoiseShare)) + Normal(limits.mouseTremorPixels);
    return static_cast<int>(std::lround(Clamp(pixels, -limits.mousePixelsPerFrame, limits.mousePixelsPerFrame)));
}

void HumanPilot::Weave(const HumanSight& seen, double closing, HumanHands& hands)
{
    if (frame >= weaveEnd) {
        double seconds;
        if (Chance(limits.weavePauseChance)) {
            weaveX = weaveY = 0;
            seconds = Uniform(limits.pauseMin, limits.pauseMax);
        } else {
            const double angle = std::floor(Uniform(0, 8)) * 3.14159265358979 / 4;
            weaveX = std::cos(angle);
            weaveY = std::sin(angle);
            weaveSpeed = Uniform(limits.weaveSpeedMin, limits.weaveSpeedMax);
            seconds = Uniform(limits.weaveMin, limits.weaveMax);
        }
        weaveStart = frame + static_cast<int64_t>(Uniform(limits.reactionMin, limits.reactionMax) * 60);
        weaveEnd = frame + static_cast<int64_t>(seconds * 60);
    }
    if (frame < weaveStart || (weaveX == 0 && weaveY == 0) || hands.brake)
        return;
    const btVector3 toTarget = (seen.target - seen.position).normalized();
    const btVector3 across = seen.velocity - toTarget * btScalar(closing);
    const btVector3 direction = seen.side * btScalar(weaveX) + seen.up * btScalar(weaveY);
    if (across.dot(direction) >= weaveSpeed)
        return;
    hands.strafePlusX = weaveX > 0.3;
    hands.strafeMinusX = weaveX < -0.3;
    hands.strafePlusY = weaveY > 0.3;
    hands.strafeMinusY = weaveY < -0.3;
}

HumanHands HumanPilot::Act(const HumanSight& now)
{
    ++frame;
    const size_t delay = static_cast<size_t>(std::max(0L, std::lround(limits.reactionSeconds * 60)));
    memory.push_back(Memory{now});
    while (memory.size() > delay + 2)
        memory.pop_front();
    const size_t seenAt = memory.size() > delay ? memory.size() - 1 - delay : 0;
    if (seenAt > 0)
        LearnMouse(memory[seenAt - 1], memory[seenAt]);
    const HumanSight& seen = memory[seenAt].sight;
    HumanHands hands;

    // Where the satellite seems to be, seen from the cockpit (the crosshair is the nose's line).
    const btVector3 line = seen.target - seen.position;
    const double lz = line.dot(seen.gaze), lx = line.dot(seen.side), ly = line.dot(seen.up);
    const double yawError = std::atan2(lx, lz) * kDegrees;     // + : towards +side
    const double pitchError = std::atan2(ly, lz) * kDegrees;   // + : towards +up
    seenRange = line.length();

    // The aim error: new on each catch of the target, shrinking while it is held.
    const bool nowHolding = std::hypot(yawError, pitchError) < limits.holdDegrees;
    if (nowHolding && !holding) {
        biasYaw = Normal(limits.aimErrorDegrees);
        biasPitch = Normal(limits.aimErrorDegrees);
        if (Chance(limits.overshootChance))
            overshootUntil = frame + static_cast<int64_t>(limits.overshootSeconds * 60);
    } else if (nowHolding) {
        const double settle = std::exp(-kFrame / limits.aimSettleSeconds);
        biasYaw *= settle;
        biasPitch *= settle;
    }
    holding = nowHolding;
    const double yawAim = yawError + biasYaw, pitchAim = pitchError + biasPitch;
    seenAimError = std::hypot(yawAim, pitchAim);

    // Turning. A nose turn about +up lowers the yaw error, one about -side the pitch error.
    const double upRate = seen.spin.dot(seen.up) * kDegrees;
    const double downSideRate = -seen.spin.dot(seen.side) * kDegrees;
    double unseenX = 0, unseenY = 0;   // pixels moved since the sight
    for (size_t i = seenAt; i + 1 < memory.size(); ++i) {
        unseenX += memory[i].mouseX;
        unseenY += memory[i].mouseY;
    }
    const double yawPerPixel = yawGain * kPixelFrames * kFrame;     // degrees of nose turn a pixel
    const double pitchPerPixel = pitchGain * kPixelFrames * kFrame;
    const double yawComing = upRate * kSpinFramesAhead * kFrame - limits.handMemory * unseenX * yawPerPixel;
    const double pitchComing = downSideRate * kSpinFramesAhead * kFrame - limits.handMemory * unseenY * pitchPerPixel;

    if (!keyYaw && std::abs(yawAim) > limits.keyTurnDegrees)
        keyYaw = true;
    if (keyYaw && std::abs(yawAim - upRate * limits.keyLeadSeconds) < limits.keyReleaseDegrees)
        keyYaw = false;
    if (!keyPitch && std::abs(pitchAim) > limits.keyTurnDegrees)
        keyPitch = true;
    if (keyPitch && std::abs(pitchAim - downSideRate * limits.keyLeadSeconds) < limits.keyReleaseDegrees)
        keyPitch = false;
    // Left yaws about +up; Down pitches about -side.
    hands.keyLeft = keyYaw && yawAim > 0;
    hands.keyRight = keyYaw && yawAim <= 0;
    hands.keyDown = keyPitch && pitchAim > 0;
    hands.keyUp = keyPitch && pitchAim <= 0;
    const double overshoot = frame < overshootUntil ? limits.overshootFactor : 1.0;
    if (!keyYaw)
        hands.mouseX = MouseAxis(yawAim - yawComing, yawPerPixel, overshoot);
    if (!keyPitch)
        hands.mouseY = MouseAxis(pitchAim - pitchComing, pitchPerPixel, overshoot);

    // Range: close in along the nose while aimed, brake when too near or closing too fast.
    const btVector3 toTarget = line.normalized();
    const double closing = seen.velocity.dot(toTarget);
    const double wantClosing = Clamp((seenRange - limits.holdRange) * 0.5, -limits.closeSpeed, limits.closeSpeed);
    hands.thrust = seenAimError < 8.0 && closing < wantClosing - 10;
    hands.brake = !hands.thrust && closing > wantClosing + 40;

    Weave(seen, closing, hands);

    // Fire while the crosshair seems on the satellite, except while the finger rests.
    if (frame >= nextRest) {
        restUntil = frame + static_cast<int64_t>(Uniform(limits.fireRestMin, limits.fireRestMax) * 60);
        nextRest = restUntil + static_cast<int64_t>(-std::log(1 - Uniform(0, 1)) * limits.fireRestEverySeconds * 60);
    }
    const double cone = std::atan2(limits.fireRadius, seenRange) * kDegrees;
    hands.fire = frame >= restUntil && seenRange < limits.fireRange && seenAimError < cone;

    memory.back().mouseX = hands.mouseX;
    memory.back().mouseY = hands.mouseY;
    memory.back().keyTurn = keyYaw || keyPitch;
    return hands;
}
