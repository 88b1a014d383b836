// Control tests: the InputDispatcher's events and held keys on App's real craft (test data set, real
// Bullet world, real GL context, SDL_mixer on the dummy driver).
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include "app/App.h"
#include "game/Actor.h"
#include "game/Emitter.h"
#include "tests/support/GameData.h"

namespace {

// SDL_Event is a union whose first byte is the type, so event.type and event.key.type name the
// same storage. The zeroed start leaves modifiers, scancode and unicode at 0; just the key symbol
// tells one key event from another here.
SDL_Event KeyEvent(Uint8 type, SDLKey sym)
{
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = sym;
    return event;
}

// Fills in the relative motion alone; the absolute position and the button state stay 0, so a
// handler has just dx and dy to work from.
SDL_Event Motion(Sint16 dx, Sint16 dy)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    return event;
}

int EffectCount()
{
    int count = 0;
    for (Emitter* e = App.gameObjMgr.FirstEffect(); e; e = e->nextEffect.get())
        ++count;
    return count;
}

int ParticleCount(const Emitter& emitter)
{
    int count = 0;
    for (const Particle* p = emitter.firstParticle.get(); p; p = p->nextParticle.get())
        ++count;
    return count;
}

// The tests share one App, so the fixture puts back by hand what they change: the craft's pose and
// motion, the key array, the sound channels and the effect list. A test that alters other App
// state has to restore it itself.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here returns from SetUp with craft still null. GoogleTest then skips the test
        // body but still runs TearDown, which must therefore not use craft.
        ASSERT_TRUE(EnterTestGame());
        craft = App.player;
        // At rest, unturned, an identity inertia: angular velocity equals the torque impulse.
        btTransform start;
        start.setIdentity();
        start.setOrigin(btVector3(0, 0, -2000));
        craft->mainBody->setWorldTransform(start);
        craft->mass = 1;   // the factors of thrust and strafe
        craft->mainBody->setMassProps(1, btVector3(1, 1, 1));
        // setMassProps changes the local inertia only. Bullet applies torque impulses through the
        // world tensor, which would keep its old value without this call. Being the identity, it
        // also stays right when a test turns the craft.
        craft->mainBody->updateInertiaTensor();
        craft->mainBody->setLinearVelocity(btVector3(0, 0, 0));
        craft->mainBody->setAngularVelocity(btVector3(0, 0, 0));
        craft->braking = false;
        craft->steering = 0;
        App.pictureShown = false;
        // The flag and the camera's target change together: clearing the flag alone would leave
        // the camera following nothing.
        if (App.freeCamera) {
            App.freeCamera = false;
            App.camera.SetTarget(craft);
        }
        ReleaseAll();
        // Channel -1 means every channel, so a later Mix_Playing check can't be met by a sound
        // from an earlier test.
        Mix_HaltChannel(-1);
    }

    void TearDown() override
    {
        ReleaseAll();
        // Takes the head afresh on each turn instead of walking nextEffect, which would mean
        // reading an emitter after its removal. The loop ends because each call takes one emitter
        // off the list.
        while (Emitter* e = App.gameObjMgr.FirstEffect())
            App.gameObjMgr.RemoveEffectEmitter(e);
    }

    // Held keys are SDL's own state array, written as the event loop would.
    static void Hold(std::initializer_list<SDLKey> keys)
    {
        // SDL 1.2 hands out its internal array, indexed by key symbol, so these writes are what
        // PollKeys sees. Hold only adds keys: call ReleaseAll first when a case needs exactly its
        // own set.
        Uint8* state = SDL_GetKeyState(nullptr);
        for (SDLKey key : keys)
            state[key] = 1;
    }
    static void ReleaseAll()
    {
        int count = 0;
        Uint8* state = SDL_GetKeyState(&count);
        for (int i = 0; i < count; ++i)
            state[i] = 0;
    }

    btVector3 Spin() const { return craft->mainBody->getAngularVelocity(); }
    btVector3 Velocity() const { return craft->mainBody->getLinearVelocity(); }

    Actor* craft = nullptr;
};

TEST_F(InputTest, ReleasingAnyKeyClearsSteeringAndStopsTheGun)
{
    for (SDLKey key : {SDLK_SPACE, SDLK_UP, SDLK_a, SDLK_F1, SDLK_KP4}) {
        SCOPED_TRACE(key);
        craft->steering = 1;
        craft->Fire();
        // Proves the gun channel was sounding before the release; otherwise the silence checked
        // below would show nothing.
        ASSERT_EQ(Mix_Playing(SoundMgr::kGunChannel), 1);
        App.input.HandleEvent(KeyEvent(SDL_KEYUP, key));
        EXPECT_EQ(craft->steering, 0);
        EXPECT_EQ(Mix_Playing(SoundMgr::kGunChannel), 0);
    }
}

TEST_F(InputTest, MouseMotionTurnsTheCraftClampedAndUnsteered)
{
    // Pixels / 5, clamped to +-45, times 10: sideways motion yaws the other way, three times stronger.
    struct Case {
        Sint16 dx, dy;
        // dy turns about x with factor 200, dx about y with factor 600 and the sign reversed. For
        // dx = 400: 400 / 5 = 80, clamped to 45, times 10 is 450, times 600 gives -270000.
        btVector3 spin;
    } cases[] = {
        {400, 0, btVector3(0, -450 * 600, 0)},   // clamped: the same as 225
        {225, 0, btVector3(0, -450 * 600, 0)},
        {5, 0, btVector3(0, -10 * 600, 0)},
        {-3, 0, btVector3(0, 6 * 600, 0)},
        {0, -10, btVector3(-20 * 200, 0, 0)},
        {0, 1000, btVector3(450 * 200, 0, 0)},
        {10, 10, btVector3(20 * 200, -20 * 600, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        // Impulses add to the spin already there, so each case has to start from rest.
        craft->mainBody->setAngularVelocity(btVector3(0, 0, 0));
        App.input.HandleEvent(Motion(c.dx, c.dy));
        // Near 270000 neighbouring floats are 1/32 apart, so for the clamped yaw cases this
        // tolerance asks for the exact value.
        EXPECT_NEAR(Spin().distance(c.spin), 0, 1e-2);
        EXPECT_EQ(craft->steering, 0);
    }

    // In the free camera the mouse turns the camera instead, in degrees.
    App.input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_c));
    // Read after the switch, so that the differences below come from the mouse alone: 400 / 5 is
    // clamped to 45, and -20 / 5 is -4.
    const float yaw = App.camera.yaw, pitch = App.camera.pitch;
    craft->mainBody->setAngularVelocity(btVector3(0, 0, 0));
    App.input.HandleEvent(Motion(400, -20));
    EXPECT_FLOAT_EQ(App.camera.yaw, yaw + 45);
    EXPECT_FLOAT_EQ(App.camera.pitch, pitch - 4);
    EXPECT_EQ(Spin(), btVector3(0, 0, 0));
}

TEST_F(InputTest, CTwiceReturnsToTheChaseWithTheCraftHidden)
{
    ASSERT_EQ(App.camera.GetTarget(), craft);
    ASSERT_FALSE(craft->visible);
    App.input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_c));
    EXPECT_TRUE(App.freeCamera);
    EXPECT_EQ(App.camera.GetTarget(), nullptr);
    EXPECT_TRUE(craft->visible);
    App.input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_c));
    EXPECT_FALSE(App.freeCamera);
    EXPECT_EQ(App.camera.GetTarget(), craft);
    EXPECT_FALSE(craft->visible);
}

TEST_F(InputTest, FSetsOffASizeThreeExplosionNearTheOrigin)
{
    const int before = EffectCount();
    App.input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_f));
    // One explosion adds two emitters, and the sparks are the later one, which is why LastEffect
    // finds them.
    ASSERT_EQ(EffectCount(), before + 2);
    const Emitter* sparks = App.gameObjMgr.LastEffect();
    EXPECT_EQ(sparks->lifetime, 150);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_GE(sparks->origin[axis], 0);
        EXPECT_LT(sparks->origin[axis], 100);
    }
    // Other keys do nothing on the way down.
    App.input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_g));
    EXPECT_EQ(EffectCount(), before + 2);
}

TEST_F(InputTest, HeldKeysActInTheirOrder)
{
    // Brake comes after strafe and before thrust in the poll.
    struct Case {
        // An initializer_list doesn't own its elements. The key arrays live as long as cases
        // because the braces initialise it directly; a Case copied out of this function would
        // point at dead storage.
        std::initializer_list<SDLKey> keys;
        // The later action wins. With Backspace and Equals held, the brake sets the flag and the
        // thrust then clears it; a strafe is polled before the brake and so can't undo it.
        bool braking;
    } cases[] = {{{SDLK_BACKSPACE}, true},
                 {{SDLK_BACKSPACE, SDLK_EQUALS}, false},
                 {{SDLK_KP8, SDLK_BACKSPACE}, true},
                 {{SDLK_KP2, SDLK_KP4, SDLK_BACKSPACE}, true}};
    for (const Case& c : cases) {
        craft->mainBody->setLinearVelocity(btVector3(0, 0, 20));
        craft->braking = false;
        ReleaseAll();
        Hold(c.keys);
        App.input.PollKeys();
        EXPECT_EQ(craft->braking, c.braking);
    }
}

TEST_F(InputTest, TurningKeysSteerAndCountAsSteering)
{
    struct Case {
        SDLKey key;
        // A key gives one fixed impulse per poll. Left's 6000 equals a mouse motion of dx = -5: -5
        // / 5 = -1, times 10 is -10, times -600 is 6000.
        btVector3 spin;
    } cases[] = {{SDLK_COMMA, btVector3(0, 0, -2000)}, {SDLK_PERIOD, btVector3(0, 0, 2000)},
                 {SDLK_LEFT, btVector3(0, 6000, 0)},   {SDLK_RIGHT, btVector3(0, -6000, 0)},
                 {SDLK_UP, btVector3(2000, 0, 0)},     {SDLK_DOWN, btVector3(-2000, 0, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        craft->mainBody->setAngularVelocity(btVector3(0, 0, 0));
        craft->steering = 0;
        ReleaseAll();
        Hold({c.key});
        App.input.PollKeys();
        EXPECT_NEAR(Spin().distance(c.spin), 0, 1e-2);
        EXPECT_EQ(craft->steering, 1);
        // Update must follow the poll, which has just set steering to 1; that flag is what keeps
        // the spin undamped here.
        craft->Update();   // held: no damping
        EXPECT_NEAR(Spin().distance(c.spin), 0, 1e-2);
    }
}

TEST_F(InputTest, EveryStrafeGetsAFreshVector)
{
    // Turned a quarter about y, local +x is world -z: two polls of keypad 4 add the same change.
    btTransform turned = craft->mainBody->getWorldTransform();
    turned.setRotation(btQuaternion(btVector3(0, 1, 0), btScalar(SIMD_HALF_PI)));
    craft->mainBody->setWorldTransform(turned);
    Hold({SDLK_KP4});
    App.input.PollKeys();
    App.input.PollKeys();
    // Each poll adds 0.125 along -z. If the second poll turned the first one's already turned
    // vector again, it would push along -x and the sum would be (-0.125, 0, -0.125).
    EXPECT_NEAR(Velocity().distance(btVector3(0, 0, -0.25)), 0, 1e-5);

    // Opposite keys in one poll cancel; up and down likewise.
    craft->mainBody->setLinearVelocity(btVector3(0, 0, 0));
    ReleaseAll();
    Hold({SDLK_KP4, SDLK_KP6, SDLK_KP8, SDLK_KP2});
    App.input.PollKeys();
    EXPECT_NEAR(Velocity().length(), 0, 1e-5);

    ReleaseAll();
    Hold({SDLK_KP8});
    // The craft is still turned about y, but that turn leaves the up axis alone, so the push is
    // plain +y.
    App.input.PollKeys();
    EXPECT_NEAR(Velocity().distance(btVector3(0, 0.125, 0)), 0, 1e-5);
}

TEST_F(InputTest, SpaceFiresAndThrustAndCameraKeysAct)
{
    craft->weapon.triggerCount = 0;
    // Counted beforehand, so particles left from earlier shots don't upset the check for exactly
    // one more.
    const int shots = ParticleCount(craft->weapon);
    Hold({SDLK_SPACE, SDLK_EQUALS});
    App.input.PollKeys();
    EXPECT_EQ(ParticleCount(craft->weapon), shots + 1);
    EXPECT_EQ(Mix_Playing(SoundMgr::kGunChannel), 1);
    EXPECT_NEAR(Velocity().distance(btVector3(0, 0, 0.65)), 0, 1e-5);   // thrust along the gaze

    // W, S, A and D move the camera by its step along its axes.
    ReleaseAll();
    App.camera.Apply();
    const btVector3 start = App.camera.GetPosition();
    const btVector3 view = App.camera.GetViewDir();
    const btVector3 side = App.camera.GetSide();
    struct Case {
        SDLKey key;
        btVector3 move;
    } cases[] = {{SDLK_w, view * 5}, {SDLK_s, -view * 5}, {SDLK_a, -side * 5}, {SDLK_d, side * 5}};
    for (const Case& c : cases) {
        // Puts the camera back before each key; otherwise the moves would add up from case to
        // case.
        App.camera.position = start;
        ReleaseAll();
        Hold({c.key});
        App.input.PollKeys();
        EXPECT_NEAR(App.camera.GetPosition().distance(start + c.move), 0, 1e-3) << c.key;
    }
}

TEST_F(InputTest, OnAPictureOnlySpaceAndEscapeAct)
{
    App.pictureShown = true;
    Hold({SDLK_UP, SDLK_SPACE});
    App.input.PollKeys();
    // Exact comparison is fine: the spin was set to zero and nothing may touch it while a picture
    // is shown.
    EXPECT_EQ(Spin(), btVector3(0, 0, 0));
    App.input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_c));
    App.input.HandleEvent(Motion(100, 100));
    App.input.HandleEvent(KeyEvent(SDL_KEYUP, SDLK_c));
    EXPECT_FALSE(App.freeCamera);
    EXPECT_EQ(Spin(), btVector3(0, 0, 0));
    // Space on the intro starts the game.
    App.input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_SPACE));
    EXPECT_FALSE(App.pictureShown);
}

TEST_F(InputTest, TheGameEndsEightSecondsAfterADeath)
{
    Actor* satellite = App.gameObjMgr.Satellite();
    struct Case {
        bool craftDead, satelliteDead;
        uint32_t now;        // ms; the deaths are at 1000, so their deathTime is 9000
        bool ended;
    } cases[] = {{false, false, 100000, false}, {false, true, 9000, false}, {false, true, 9001, true},
                 {true, false, 9000, false},    {true, false, 9001, true},  {true, true, 9001, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.craftDead << c.satelliteDead << " at " << c.now);
        for (Actor* actor : {craft, satellite}) {
            const bool dead = actor == craft ? c.craftDead : c.satelliteDead;
            actor->dead = dead;
            // -1 stands for no death. The first case, with the clock far past it, checks that a
            // living actor's -1 isn't taken for a time already gone by.
            actor->deathTime = dead ? 9000 : -1;
        }
        EXPECT_EQ(GameEnded(c.now), c.ended);
        // GameEnded gets the time as an argument, but EndFrame takes none, so the clock in App has
        // to be set to match.
        App.nowTicks = c.now;
        App.pictureShown = false;
        EndFrame();
        EXPECT_EQ(App.pictureShown, c.ended);
    }
    // SetUp doesn't itself reset these fields, so a death left here could end the game in a later
    // test.
    for (Actor* actor : {craft, satellite}) {
        actor->dead = false;
        actor->deathTime = -1;
    }
    App.pictureShown = false;
}

void ReportCameraMode()
{
    std::fprintf(stderr, "freeCamera=%d\n", App.freeCamera ? 1 : 0);
}

// C, Escape, C through the frame loop's event drain; exits 3 if Escape did not end the program.
void DrainEscapeBetweenTwoCs()
{
    // Exit handlers run inside std::exit, so the mode is printed even when the code under test
    // ends the process. It goes to stderr because that is the output EXPECT_EXIT matches.
    std::atexit(ReportCameraMode);
    SDL_Event events[] = {KeyEvent(SDL_KEYDOWN, SDLK_c), KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE),
                          KeyEvent(SDL_KEYDOWN, SDLK_c)};
    for (SDL_Event& event : events)
        SDL_PushEvent(&event);
    bool quit = false;
    PollEvents(quit);
    // Reached only if the drain returned. The 3 keeps that apart from the 0 of a proper quit.
    std::exit(3);
}

// Space on the death picture, 1 ms after the craft's death time.
void SpaceOnTheEndPicture()
{
    App.player->dead = true;
    App.player->deathTime = 1000;
    // The end needs a clock strictly past deathTime: 1001 > 1000 holds, so Space quits here,
    // whereas with nobody dead it starts the game.
    App.nowTicks = 1001;
    App.pictureShown = true;
    App.input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_SPACE));
    std::exit(3);
}

TEST_F(InputTest, EscapeQuitsFromTheMiddleOfTheQueue)
{
    // The threadsafe style runs the test binary anew for each child instead of continuing from a
    // bare fork, which matters once a library such as SDL has started threads. The child therefore
    // goes through SetUp again.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The C before Escape is handled, the one after it never is: the child ends in free camera.
    EXPECT_EXIT(DrainEscapeBetweenTwoCs(), testing::ExitedWithCode(0), "freeCamera=1");
    EXPECT_EXIT(SpaceOnTheEndPicture(), testing::ExitedWithCode(0), "");
}

} // namespace
