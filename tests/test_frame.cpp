// The frame loop's iteration (RunFrame), the one the game, the autopilot and the frame benchmark run:
// its steps in order on picture and game iterations, where the autopilot's hook sits between the
// events and the held keys, the count and the pacing. On App's real objects (test data set, real
// Bullet world, real GL context), with a fake wall clock and sleep.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <SDL/SDL.h>

#include "app/App.h"
#include "app/Frame.h"
#include "game/Actor.h"
#include "tests/support/GameData.h"

namespace {

const char* StepName(FrameStep step)
{
    static const char* const names[] = {"events",  "keys", "picture", "backdrop", "objects",
                                        "physics", "hud",  "update",  "swap",     "paced"};
    static_assert(sizeof names / sizeof *names == static_cast<int>(FrameStep::kPaced) + 1, "a name a step");
    return names[static_cast<int>(step)];
}

void SetHeld(SDLKey key, bool down)
{
    SDL_GetKeyState(nullptr)[key] = down ? 1 : 0;
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnterTestGame());
        craft = App.player;
        craft->dead = false;
        craft->deathTime = static_cast<uint32_t>(-1);
        craft->mainBody->setLinearVelocity(btVector3(0, 0, 0));
        craft->mainBody->setAngularVelocity(btVector3(0, 0, 0));
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        App.pictureShown = false;
    }

    // A wall clock that reads `readings` in turn (the last one for ever after), a sleep that only
    // records, and a probe that writes every step (and the hook, and each sleep) into `steps`.
    FrameHooks Recording(std::deque<uint32_t> readings)
    {
        wall = std::move(readings);
        FrameHooks hooks;
        hooks.wallClock = [this] {
            const uint32_t now = wall.front();
            if (wall.size() > 1)
                wall.pop_front();
            return now;
        };
        hooks.sleep = [this](uint32_t ms) {
            steps.push_back("sleep " + std::to_string(ms));
            slept += ms;
        };
        hooks.beforeHeldKeys = [this] { steps.push_back("hook"); };
        hooks.probe = [this](FrameStep step) { steps.push_back(StepName(step)); };
        return hooks;
    }

    Actor* craft = nullptr;
    std::deque<uint32_t> wall;
    std::vector<std::string> steps;
    uint32_t slept = 0;
    FrameCounter counter;
    bool quit = false;
};

TEST_F(FrameTest, EachIterationRunsItsStepsInTheGamesOrder)
{
    struct Case {
        bool picture;
        std::vector<std::string> steps;
    } cases[] = {
        {true, {"events", "hook", "keys", "picture", "swap", "sleep 16", "paced"}},
        {false,
         {"events", "hook", "keys", "backdrop", "objects", "physics", "hud", "update", "swap", "sleep 16", "paced"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture ? "picture" : "game");
        App.pictureShown = c.picture;
        steps.clear();
        FrameHooks hooks = Recording({500});
        uint32_t stampAtHook = 0;
        hooks.beforeHeldKeys = [&] {
            stampAtHook = App.nowTicks;
            steps.push_back("hook");
        };
        RunFrame(counter, quit, hooks);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(stampAtHook, 500u);   // the stamp comes first, from the wall clock by default
        EXPECT_FALSE(quit);
    }
}

TEST_F(FrameTest, TheHookSeesTheEventsDrainedAndTheHeldKeysSeeTheHook)
{
    // Space on the intro, in the queue: the events are drained before the hook, and the iteration
    // chooses its frame after them, so this very iteration is a game frame.
    App.pictureShown = true;
    SDL_Event space{};
    space.type = SDL_KEYDOWN;
    space.key.type = SDL_KEYDOWN;
    space.key.state = SDL_PRESSED;
    space.key.keysym.sym = SDLK_SPACE;
    ASSERT_EQ(SDL_PushEvent(&space), 0);

    FrameHooks hooks = Recording({0});
    bool pictureAtHook = true;
    hooks.beforeHeldKeys = [&] {
        pictureAtHook = App.pictureShown;
        SetHeld(SDLK_EQUALS, true);   // thrust, as the autopilot holds it
    };
    btVector3 velocityAfterKeys(0, 0, 0);
    hooks.probe = [&](FrameStep step) {
        if (step == FrameStep::kHeldKeys)
            velocityAfterKeys = craft->mainBody->getLinearVelocity();
        steps.push_back(StepName(step));
    };
    RunFrame(counter, quit, hooks);
    SetHeld(SDLK_EQUALS, false);

    EXPECT_FALSE(pictureAtHook);
    EXPECT_GT(velocityAfterKeys.length(), 0.1) << "the held keys were polled before the hook held thrust";
    EXPECT_NE(std::find(steps.begin(), steps.end(), "backdrop"), steps.end()) << "not a game frame";
}

TEST_F(FrameTest, AQuitRequestLetsTheIterationRunToItsEnd)
{
    SDL_Event close{};
    close.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&close), 0);
    RunFrame(counter, quit, Recording({0}));
    EXPECT_TRUE(quit);
    const std::vector<std::string> whole = {"events",  "hook",   "keys", "backdrop", "objects", "physics",
                                            "hud",     "update", "swap", "sleep 16", "paced"};
    EXPECT_EQ(steps, whole);
}

TEST_F(FrameTest, TheEndShowsFromTheNextIteration)
{
    // The end check comes after the frame and its counter text: the ending iteration is drawn whole.
    craft->dead = true;
    craft->deathTime = 100;
    FrameHooks hooks = Recording({200});
    std::vector<bool> ended;   // App.pictureShown after the frame counter text, after EndFrame
    hooks.probe = [&](FrameStep step) {
        if (step == FrameStep::kHud || step == FrameStep::kUpdate)
            ended.push_back(App.pictureShown);
        steps.push_back(StepName(step));
    };
    RunFrame(counter, quit, hooks);
    EXPECT_EQ(ended, std::vector<bool>({false, true}));
    EXPECT_EQ(std::find(steps.begin(), steps.end(), "picture"), steps.end());
    steps.clear();
    RunFrame(counter, quit, hooks);
    EXPECT_NE(std::find(steps.begin(), steps.end(), "picture"), steps.end());
    craft->dead = false;
    craft->deathTime = static_cast<uint32_t>(-1);
}

TEST_F(FrameTest, PacingSleepsOutSixteenMillisecondsOfWallTimeFromTheTop)
{
    struct Case {
        const char* what;
        bool pace;
        bool gameClock;     // the stamp from a game clock far from the wall's (the autopilot's)
        uint32_t top, end;  // the wall clock at the top and after the swap
        uint32_t sleep;
    } cases[] = {
        {"quick", true, false, 100, 105, 11},
        {"on time", true, false, 100, 116, 0},
        {"late, not made up", true, false, 100, 140, 0},
        {"by the wall, not the stamp", true, true, 100, 104, 12},
        {"unpaced", false, false, 100, 105, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        slept = 0;
        FrameHooks hooks = Recording({c.top, c.end});
        hooks.pace = c.pace;
        if (c.gameClock)
            hooks.stamp = [] { return 5000u; };
        RunFrame(counter, quit, hooks);
        EXPECT_EQ(slept, c.sleep);
        EXPECT_EQ(App.nowTicks, c.gameClock ? 5000u : c.top);
    }
}

TEST_F(FrameTest, EveryIterationIsCountedOnItsStamp)
{
    // A fresh counter's first count comes at the first stamp of 1000 ms or more; picture
    // iterations count too. The wall clock stands still: the count goes by the stamps.
    FrameCounter fresh;
    App.fps = -1;
    const uint32_t stamps[] = {400, 998, 999, 1000};
    const int32_t fps[] = {-1, -1, -1, 4};
    for (size_t i = 0; i < 4; ++i) {
        App.pictureShown = i % 2 == 0;
        FrameHooks hooks = Recording({0});
        hooks.stamp = [&stamps, i] { return stamps[i]; };
        RunFrame(fresh, quit, hooks);
        EXPECT_EQ(App.fps, fps[i]) << "after the iteration stamped " << stamps[i];
    }
}

} // namespace
