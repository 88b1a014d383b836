// PointerCentre on a real SDL window in an X server of its own (the pointer is one per server, and
// other tests' windows grab it), the pointer moved with real X events, SDL's relative mouse mode
// off as the game runs it.
#include <cstdlib>

#include <gtest/gtest.h>
#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>

#include "app/PointerCentre.h"
#include "tests/support/GlContext.h"
#include "tests/support/Process.h"
#include "tests/support/XServer.h"

namespace {

const int kSize = 400;   // the window's side; its middle is (200, 200)

// The motion events SDL reports within `seconds`, each also shown to `centre`: how many of them
// it took for its own warp's.
struct Motions {
    int count = 0, ownWarps = 0;
    int lastX = -1, lastY = -1;
};
Motions Drain(PointerCentre& centre, double seconds)
{
    Motions seen;
    const double end = NowSeconds() + seconds;
    while (NowSeconds() < end) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type != SDL_MOUSEMOTION)
                continue;
            ++seen.count;
            seen.ownWarps += centre.IsOwnWarp(event.motion) ? 1 : 0;
            seen.lastX = event.motion.x;
            seen.lastY = event.motion.y;
        }
        SleepSeconds(0.01);
    }
    return seen;
}

class PointerCentreTest : public testing::Test {
protected:
    void SetUp() override
    {
        static XServer* server = nullptr;   // lives as long as the process and its SDL window
        if (!server) {
            server = new XServer();
            ASSERT_TRUE(server->Start());
            setenv("DISPLAY", server->DisplayName().c_str(), 1);
        }
        x = server;
        setenv("SDL_MOUSE_RELATIVE", "0", 1);
        ASSERT_TRUE(EnsureGlContext(kSize, kSize));
        SDL_ShowCursor(SDL_DISABLE);
        SDL_WM_GrabInput(SDL_GRAB_ON);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_EQ(SDL_GetWMInfo(&info), 1);
        window = info.info.x11.window;
    }
    void PointerTo(int px, int py) { x->MovePointerTo(window, px, py); }
    void PointerBy(int dx, int dy) { x->MovePointerBy(dx, dy); }

    XServer* x = nullptr;
    XWindowId window = 0;
};

} // namespace

// Far from the middle the pointer is brought back, and the one motion that brings it is the
// game's, not the player's; the player's next move is his again.
TEST_F(PointerCentreTest, BringsAStrayPointerBackAndTakesOnlyItsOwnMotion)
{
    PointerCentre centre(true);
    PointerTo(10, 390);
    Motions stray = Drain(centre, 0.3);
    ASSERT_EQ(stray.lastX, 10);
    ASSERT_EQ(stray.lastY, 390);
    EXPECT_EQ(stray.ownWarps, 0);

    centre.Recentre();
    Motions back = Drain(centre, 0.3);
    EXPECT_EQ(back.count, 1);
    EXPECT_EQ(back.ownWarps, 1);
    EXPECT_EQ(back.lastX, kSize / 2);
    EXPECT_EQ(back.lastY, kSize / 2);

    // The player moves off and back onto the middle: both moves are his.
    PointerBy(3, 0);
    PointerBy(-3, 0);
    Motions player = Drain(centre, 0.3);
    EXPECT_EQ(player.count, 2);
    EXPECT_EQ(player.ownWarps, 0);
}

// Within a quarter of the window from the middle nothing is warped; nor when the game left SDL's
// own relative mode on.
TEST_F(PointerCentreTest, LeavesAPointerNearTheMiddleAndDoesNothingWhenDisabled)
{
    PointerCentre centre(true);
    PointerTo(kSize / 2 + kSize / 4, kSize / 2 - kSize / 4);
    ASSERT_GE(Drain(centre, 0.3).count, 1);
    centre.Recentre();
    EXPECT_EQ(Drain(centre, 0.3).count, 0);

    PointerCentre disabled(false);
    PointerTo(0, 0);
    ASSERT_GE(Drain(disabled, 0.3).count, 1);
    disabled.Recentre();
    EXPECT_EQ(Drain(disabled, 0.3).count, 0);
}
