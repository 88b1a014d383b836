// The real binary draws its frame counter: black digits in the window's lower-left corner.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/Game.h"

namespace {

const char* const kFontPath = "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraMono.ttf";

// The window's bottom rows after the game has run a couple of seconds (past its first count).
bool GrabRunningGame(bool withFont, Image& image, std::string& log)
{
    GameRun run;
    std::error_code ignored;
    const std::string font = run.dir.File("fonts/VeraMono.ttf");
    if (withFont && !std::filesystem::exists(font)) {
        std::filesystem::create_directories(run.dir.File("fonts"), ignored);
        std::filesystem::copy_file(kFontPath, font, ignored);
    }
    if (!withFont)
        std::filesystem::remove(font, ignored);
    if (!run.Start())
        return false;
    const XWindowId window = run.WaitForWindow();
    if (window == 0)
        return false;
    SleepSeconds(0.5);
    run.x.TapKey("space");   // leaves the intro picture where there is one
    SleepSeconds(2.0);
    const bool grabbed = run.x.Grab(window, image);
    run.x.CloseWindow(window);
    int code = -1;
    run.Wait(20, code);
    log = run.Log();
    return grabbed && code == 0;
}

bool Dark(const unsigned char* p)
{
    return p[0] < 48 && p[1] < 48 && p[2] < 48;
}

TEST(FrameCounter, DigitsAppearAtTheLowerLeftInBlack)
{
    Image with, without;
    std::string logWith, logWithout;
    ASSERT_TRUE(GrabRunningGame(true, with, logWith)) << logWith;
    ASSERT_TRUE(GrabRunningGame(false, without, logWithout)) << logWithout;
    ASSERT_EQ(with.width, 1024);
    ASSERT_EQ(with.height, 768);
    ASSERT_EQ(without.width, with.width);
    ASSERT_EQ(without.height, with.height);
    EXPECT_NE(logWithout.find("FT_New_Face failed"), std::string::npos);

    // Dark pixels the font adds: inside a box of a few 12-point digits at the corner, none further
    // along the bottom rows. Higher up the turrets turn and fire at their own pace in each run.
    int inCorner = 0, elsewhere = 0;
    for (int y = with.height - 14; y < with.height; ++y) {
        for (int x = 0; x < with.width; ++x) {
            if (!Dark(with.At(x, y)) || Dark(without.At(x, y)))
                continue;
            const bool corner = x < 40 && y >= with.height - 14;
            (corner ? inCorner : elsewhere) += 1;
        }
    }
    EXPECT_GE(inCorner, 15);
    EXPECT_LE(elsewhere, 4);   // a shot may differ between the two runs
}

} // namespace
