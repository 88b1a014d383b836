// The real binary draws its frame counter: black digits in the window's lower-left corner.
#include <gtest/gtest.h>

#include <cstdlib>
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
    if (!run.LeaveIntro(90))
        return false;
    SleepSeconds(1.1);       // past the first whole second of the count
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

// One of the backdrop's white point stars, which every run scatters anew.
bool PointStar(const unsigned char* p)
{
    return std::abs(p[0] - p[1]) <= 4 && std::abs(p[1] - p[2]) <= 4;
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

    // Dark pixels the font adds: inside a box of a few 12-point digits at the corner, none beside it
    // along the bottom. Higher up the two runs differ anyway: their shots and stars are random.
    int inCorner = 0, elsewhere = 0;
    for (int y = with.height - 40; y < with.height; ++y) {
        for (int x = 0; x < with.width; ++x) {
            if (!Dark(with.At(x, y)) || Dark(without.At(x, y)) || PointStar(without.At(x, y)))
                continue;
            const bool corner = x < 40 && y >= with.height - 14;
            (corner ? inCorner : elsewhere) += 1;
        }
    }
    EXPECT_GE(inCorner, 15);
    EXPECT_LE(elsewhere, 4);   // a shot may differ between the two runs
}

} // namespace
