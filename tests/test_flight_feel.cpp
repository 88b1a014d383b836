// The flight feel of the game's data, measured with the real controls and the real physics, frame
// by frame as the game runs them: turn rates for held keys and the mouse, thrust, strafe, and what a
// turret's shot does to the craft. Needs the build's generated data set. Writes each test's figures
// to flight_feel_<test>.txt in the build folder.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <SDL/SDL.h>

#include "app/App.h"
#include "game/Actor.h"
#include "game/Emitter.h"
#include "tests/support/Game.h"
#include "tests/support/GameData.h"

namespace {

const double kDegrees = 57.29579143313326;

class FlightFeel : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(EnterTestGameFolder());   // the GL context and the sound set-up
        // The flight targets are the generated craft's: the stand-ins would measure some other craft.
        ASSERT_FALSE(GeneratedDataDir().empty()) << "no generated data in " << SKYVANE_DATA_DIR;
        ASSERT_EQ(chdir(GeneratedDataDir().c_str()), 0);
        ASSERT_TRUE(App.gameObjMgr.Init());
        App.player = App.gameObjMgr.Player();
        App.camera.SetTarget(App.player);
        App.pictureShown = false;   // past the intro: the held keys act
    }

    void SetUp() override
    {
        if (!report) {
            const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            report = std::fopen((std::string(SKYVANE_BUILD_DIR) + "/flight_feel_" + name + ".txt").c_str(), "w");
            if (report)
                std::fprintf(report, "Measured on the generated data:\n");
        }
        Reset();
    }

    void TearDown() override
    {
        if (report)
            std::fclose(report);
        report = nullptr;
    }

    // The craft at its start, at rest, no key held.
    void Reset()
    {
        craft = App.player;
        ASSERT_NE(craft, nullptr);
        btTransform start;
        start.setIdentity();
        start.setOrigin(btVector3(0, 0, -2000));
        craft->mainBody->setWorldTransform(start);
        craft->mainBody->setLinearVelocity(btVector3(0, 0, 0));
        craft->mainBody->setAngularVelocity(btVector3(0, 0, 0));
        craft->braking = false;
        craft->steering = 0;
        craft->hitPoints = 100;
        Release();
    }

    static void Report(const char* format, double value)
    {
        std::printf(format, value);
        if (report)
            std::fprintf(report, format, value);
    }

    // One game frame as the loop runs it: held keys, one physics step, the objects' update.
    static void Frame()
    {
        App.input.PollKeys();
        App.physicsMgr.Step(1.0);   // the game's step: far over 1/60 s, so exactly one sub-step
        App.gameObjMgr.Update();
    }

    static void Hold(SDLKey key) { SDL_GetKeyState(nullptr)[key] = 1; }
    static void Release()
    {
        int count = 0;
        Uint8* keys = SDL_GetKeyState(&count);
        for (int i = 0; i < count; ++i) {
            if (keys[i]) {
                keys[i] = 0;
                SDL_Event up{};
                up.type = SDL_KEYUP;
                up.key.keysym.sym = static_cast<SDLKey>(i);
                App.input.HandleEvent(up);
            }
        }
    }

    // Degrees between the gaze now and `before`.
    double TurnedFrom(const btVector3& before) const
    {
        const double dot = std::max(-1.0, std::min(1.0, static_cast<double>(craft->WorldGaze().dot(before))));
        return std::acos(dot) * kDegrees;
    }

    // Degrees the craft turns after a mouse motion of `dx`, `dy` pixels, once it has come to rest.
    double MouseTurn(Sint16 dx, Sint16 dy)
    {
        const btVector3 before = craft->WorldGaze();
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.xrel = dx;
        motion.motion.yrel = dy;
        App.input.HandleEvent(motion);
        for (int i = 0; i < 120; ++i)
            Frame();
        return TurnedFrom(before);
    }

    static FILE* report;
    Actor* craft = nullptr;
};

FILE* FlightFeel::report = nullptr;

TEST_F(FlightFeel, AHeldPitchKeyTurnsTwentyToNinetyDegreesASecondAndStopsWithinHalfASecond)
{
    const btVector3 before = craft->WorldGaze();
    Hold(SDLK_UP);
    for (int i = 0; i < 60; ++i)
        Frame();
    const double turned = TurnedFrom(before);
    Release();
    int frames = 0;
    while (craft->mainBody->getAngularVelocity().length() * kDegrees > 1.0 && frames < 600) {
        Frame();
        ++frames;
    }
    Report("pitch key held 1 s: %.1f degrees\n", turned);
    Report("spin after release below 1 degree/s in %.0f frames\n", frames);
    EXPECT_GE(turned, 20.0);
    EXPECT_LE(turned, 90.0);
    EXPECT_LE(frames, 30);

    // Yaw and roll for the record.
    for (SDLKey key : {SDLK_LEFT, SDLK_COMMA}) {
        Reset();
        const btVector3 gaze = craft->WorldGaze();
        const btVector3 up = craft->WorldUp();
        Hold(key);
        for (int i = 0; i < 60; ++i)
            Frame();
        Release();
        const double angle = key == SDLK_LEFT ? TurnedFrom(gaze)
                                              : std::acos(std::max(-1.0, std::min(1.0, double(craft->WorldUp().dot(up))))) * kDegrees;
        Report(key == SDLK_LEFT ? "yaw key held 1 s: %.1f degrees\n" : "roll key held 1 s: %.1f degrees\n", angle);
    }
}

TEST_F(FlightFeel, AHundredPixelMouseMoveTurnsOneToTenDegrees)
{
    const double pitch = MouseTurn(0, 100);
    Reset();
    const double yaw = MouseTurn(100, 0);
    Report("mouse 100 px up/down: %.2f degrees\n", pitch);
    Report("mouse 100 px sideways: %.2f degrees\n", yaw);
    for (double turn : {pitch, yaw}) {
        EXPECT_GE(turn, 1.0);
        EXPECT_LE(turn, 10.0);
    }
}

TEST_F(FlightFeel, ThrustAndStrafeReachTheirSpeeds)
{
    Hold(SDLK_EQUALS);
    for (int i = 0; i < 180; ++i)
        Frame();
    Release();
    const double thrust = craft->mainBody->getLinearVelocity().length();

    Reset();
    Hold(SDLK_KP8);
    for (int i = 0; i < 60; ++i)
        Frame();
    Release();
    const double strafe = craft->mainBody->getLinearVelocity().length();

    Reset();
    craft->mainBody->setLinearVelocity(btVector3(0, 0, 100));
    Hold(SDLK_BACKSPACE);
    int frames = 0;
    Frame();
    Release();
    while (craft->braking && frames < 600) {
        Frame();
        ++frames;
    }
    Report("thrust held 3 s: %.1f units/s\n", thrust);
    Report("strafe held 1 s: %.1f units/s\n", strafe);
    Report("brake from 100 units/s to below 1: %.0f frames\n", frames + 1);
    EXPECT_GE(thrust, 60.0);
    EXPECT_LE(thrust, 300.0);
    EXPECT_GE(strafe, 30.0);
    EXPECT_LE(strafe, 300.0);
}

TEST_F(FlightFeel, WhatATurretShotDoesToTheCraft)
{
    // A turret's shot (mass 5, 1000 units/s), fired from 300 units ahead at the craft's centre and
    // at a point 20 units to the side of it.
    for (double offset : {0.0, 20.0}) {
        Reset();
        Emitter gun;
        gun.flags = kEmitProjectile;
        gun.lifeBase = 200;
        gun.directionSpread = 0;
        gun.speedBase = 5000;
        gun.maxParticles = 100;
        gun.origin = btVector3(btScalar(offset), 0, -1700);
        gun.direction = btVector3(0, 0, -1);
        gun.Trigger();
        int frames = 0;
        while (craft->HitPoints() == 100 && frames < 60) {
            App.physicsMgr.Step(1.0);
            ++frames;
        }
        if (offset == 0) {
            ASSERT_LT(craft->HitPoints(), 100) << "the shot missed the craft";
        }
        if (craft->HitPoints() == 100)
            continue;   // a slim craft: the side shot passes it
        // The solver has pushed the craft on the step of the hit; one more step settles it.
        App.physicsMgr.Step(1.0);
        if (offset == 0) {
            Report("turret shot at the centre: craft pushed to %.1f units/s\n",
                   craft->mainBody->getLinearVelocity().length());
            Report("  hit points lost: %.0f\n", 100 - craft->HitPoints());
        } else {
            Report("turret shot 20 units off centre: spin %.1f degrees/s\n",
                   craft->mainBody->getAngularVelocity().length() * kDegrees);
        }
        while (Emitter* e = App.gameObjMgr.FirstEffect())
            App.gameObjMgr.RemoveEffectEmitter(e);
    }
    Report("satellite hit points: %.0f\n", App.gameObjMgr.Satellite()->HitPoints());
    Report("  seconds of steady hits at one shot every 7 frames: %.1f\n",
           App.gameObjMgr.Satellite()->HitPoints() * 7.0 / 60.0);
}

TEST_F(FlightFeel, TheTurretsKillAnIdleCraftAtItsStartWithinAMinute)
{
    // The whole game frame but the backdrop: objects and shots drawn and stepped, physics, update.
    craft->hitPoints = App.gameObjMgr.GetActorDesc(0).hp;
    int frames = 0;
    while (!craft->dead && frames < 60 * 90) {
        App.gameObjMgr.Draw();
        App.physicsMgr.Step(1.0);
        App.gameObjMgr.Update();
        ++frames;
    }
    Report("an idle craft at its start dies after %.1f s\n", frames / 60.0);
    EXPECT_TRUE(craft->dead);
    EXPECT_LE(frames, 60 * 60);
}

} // namespace
