// The picture screens in a real GL context: which picture the game's state calls for, where it lands
// in windows of any size, which way up it is, and that showing it for long costs nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "app/App.h"
#include "app/Screens.h"
#include "game/Actor.h"
#include "tests/support/GlContext.h"
#include "tests/support/TempDir.h"
#include "tests/support/TgaFile.h"

namespace {

// The test window is larger than the game's, so a viewport of either size fits in it.
const int kWindowWidth = 1280;
const int kWindowHeight = 1024;

struct Rgb {
    int r, g, b;
};

Rgb ReadPixel(int x, int y)
{
    unsigned char p[3] = {0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

::testing::AssertionResult Near(const Rgb& got, const Rgb& want)
{
    const int tolerance = 12;   // 5-bit colour channels round to within 8
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << got.r << ", " << got.g << ", " << got.b
                                         << ") instead of (" << want.r << ", " << want.g << ", " << want.b << ")";
}

// A picture in four solid quarters, in file row order: the first half of the rows (the bottom of the
// screen, texture row 0) is `lowLeft` | `lowRight`, the second half `highLeft` | `highRight`.
TgaImage Quarters(Rgb lowLeft, Rgb lowRight, Rgb highLeft, Rgb highRight)
{
    TgaImage image;
    image.width = 64;
    image.height = 48;
    image.depth = 24;
    for (int row = 0; row < image.height; ++row)
        for (int column = 0; column < image.width; ++column) {
            const bool high = row >= image.height / 2, right = column >= image.width / 2;
            const Rgb& c = high ? (right ? highRight : highLeft) : (right ? lowRight : lowLeft);
            image.pixels.insert(image.pixels.end(), {static_cast<unsigned char>(c.r),
                                                     static_cast<unsigned char>(c.g),
                                                     static_cast<unsigned char>(c.b)});
        }
    return image;
}

TgaImage Solid(Rgb c)
{
    return Quarters(c, c, c, c);
}

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};
const Rgb kYellow{255, 255, 0}, kBlack{0, 0, 0}, kGrey{128, 128, 128};

// The three pictures registered in App.textures the way InitializeApp registers them, each a
// colour of its own: death red, victory green, the intro in quarters (its bottom-left yellow).
class Screens : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(EnsureGlContext(kWindowWidth, kWindowHeight));
        TempDir folder;
        std::filesystem::create_directories(folder.File("textures"));
        ASSERT_TRUE(WriteTga(folder.File("textures/death.tga"), Solid(kRed), false));
        ASSERT_TRUE(WriteTga(folder.File("textures/victory.tga"), Solid(kGreen), true));
        ASSERT_TRUE(WriteTga(folder.File("textures/intro1.tga"), Quarters(kYellow, kBlue, kWhite, kGrey), false));
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(folder.Path().c_str()), 0);
        for (const char* name : {kDeathPicture, kVictoryPicture, kIntroPicture})
            ASSERT_NE(App.textures.Load(name), 0u) << name;
        ASSERT_EQ(chdir(here), 0);
    }

    void SetUp() override
    {
        glViewport(0, 0, 1024, 768);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
    }
};

enum class State { kNone, kAlive, kDead };   // kNone: the actor was never created

struct PictureCase {
    const char* what;
    State craft;
    State satellite;
    Rgb shown;                // the colour at the centre of the lower-left quarter
};

class PictureChoice : public Screens, public testing::WithParamInterface<PictureCase> {};

TEST_P(PictureChoice, FollowsWhoHasDied)
{
    const PictureCase& c = GetParam();
    Actor craft, satellite;
    craft.dead = c.craft == State::kDead;
    satellite.dead = c.satellite == State::kDead;
    DrawPicture(ChoosePicture(c.craft != State::kNone ? &craft : nullptr,
                              c.satellite != State::kNone ? &satellite : nullptr));
    EXPECT_TRUE(Near(ReadPixel(256, 192), c.shown)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureChoice,
    testing::Values(PictureCase{"both alive: the intro", State::kAlive, State::kAlive, kYellow},
                    PictureCase{"the craft dead: death", State::kDead, State::kAlive, kRed},
                    PictureCase{"only the satellite dead: victory", State::kAlive, State::kDead, kGreen},
                    PictureCase{"both dead: death wins", State::kDead, State::kDead, kRed},
                    PictureCase{"no objects yet: the intro", State::kNone, State::kNone, kYellow},
                    PictureCase{"no craft, the satellite dead: victory", State::kNone, State::kDead, kGreen}),
    [](const testing::TestParamInfo<PictureCase>& info) { return "Case" + std::to_string(info.index); });

// Death is the actor's own flag, not its hit count: shot down to 0 it still flies.
TEST_F(Screens, ChoiceNamesTheRegisteredPictures)
{
    Actor craft, satellite;
    craft.hitPoints = satellite.hitPoints = 0;
    EXPECT_STREQ(ChoosePicture(&craft, &satellite), "intro1.tga");
    satellite.dead = true;
    EXPECT_STREQ(ChoosePicture(&craft, &satellite), "victory.tga");
    craft.dead = true;
    EXPECT_STREQ(ChoosePicture(&craft, &satellite), "death.tga");
}

// The frame loop's call reads the App's craft and the manager's satellite (none made here).
TEST_F(Screens, ScreenReadsTheAppsCraft)
{
    Actor craft;
    App.player = &craft;
    DrawPictureScreen();
    EXPECT_TRUE(Near(ReadPixel(256, 192), kYellow));
    craft.dead = true;
    DrawPictureScreen();
    EXPECT_TRUE(Near(ReadPixel(256, 192), kRed));
    App.player = nullptr;
    DrawPictureScreen();
    EXPECT_TRUE(Near(ReadPixel(256, 192), kYellow));
}

// Texture row 0 (the file's first row) is at the bottom, and the picture covers the game's
// 1024 x 768 from the lower-left corner: in a bigger window the rest shows the clear colour, which
// turns black from the second picture frame on (the first clears with what was set before).
TEST_F(Screens, PictureKeepsItsSizeAtTheLowerLeftOfABiggerWindow)
{
    for (int size : {0, 1}) {
        const int width = size ? kWindowWidth : 1024, height = size ? kWindowHeight : 768;
        glViewport(0, 0, width, height);
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);   // the game's grey, as a game frame leaves it

        DrawPicture(kIntroPicture);
        EXPECT_TRUE(Near(ReadPixel(256, 192), kYellow)) << width;
        EXPECT_TRUE(Near(ReadPixel(768, 192), kBlue)) << width;
        EXPECT_TRUE(Near(ReadPixel(256, 576), kWhite)) << width;
        EXPECT_TRUE(Near(ReadPixel(768, 576), kGrey)) << width;
        EXPECT_TRUE(Near(ReadPixel(20, 20), kYellow)) << width;
        EXPECT_TRUE(Near(ReadPixel(1004, 748), kGrey)) << width;
        if (size) {
            EXPECT_TRUE(Near(ReadPixel(1100, 300), kGrey)) << "the first clear is still grey";
            EXPECT_TRUE(Near(ReadPixel(300, 900), kGrey));
            DrawPicture(kIntroPicture);
            EXPECT_TRUE(Near(ReadPixel(1100, 300), kBlack));
            EXPECT_TRUE(Near(ReadPixel(300, 900), kBlack));
            EXPECT_TRUE(Near(ReadPixel(1030, 770), kBlack));
            EXPECT_TRUE(Near(ReadPixel(1004, 748), kGrey)) << "the picture's own corner";
            EXPECT_TRUE(Near(ReadPixel(256, 192), kYellow));
        }
    }
}

// The quad lies in front of whatever the depth buffer held: the picture clears depth itself and
// draws with depth testing on, as the game's frames leave it.
TEST_F(Screens, DrawsOverAnyDepthWithTheGamesDepthTest)
{
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glClearDepth(0.0);   // a depth buffer everything would fail against, unless cleared to 1
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    DrawPicture(kVictoryPicture);
    EXPECT_TRUE(Near(ReadPixel(512, 384), kGreen));
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glDisable(GL_DEPTH_TEST);
}

// A name nobody registered binds no texture: a plain white quad, and nothing is loaded for it.
TEST_F(Screens, UnregisteredPictureDrawsWhite)
{
    const size_t registered = App.textures.Count();
    DrawPicture("nothere.tga");
    EXPECT_TRUE(Near(ReadPixel(512, 384), kWhite));
    EXPECT_EQ(App.textures.Count(), registered);
}

// Hours on a picture make no textures and leave the matrix and attribute stacks, the projection,
// the enables, the colour and the bound texture as they were, with the projection matrix selected.
TEST_F(Screens, LongStayCreatesNothingAndRestoresTheStacks)
{
    auto textureNames = [] {
        int n = 0;
        for (GLuint name = 1; name < 4096; ++name)
            n += glIsTexture(name) ? 1 : 0;
        return n;
    };
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 100);   // some camera's projection
    GLfloat before[16], after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, before);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.2f, 0.4f, 0.6f, 0.8f);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLint projectionDepth = 0, modelviewDepth = 0, attribDepth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepth);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attribDepth);
    const int names = textureNames();
    const size_t registered = App.textures.Count();

    Actor craft;
    craft.dead = true;
    App.player = &craft;
    for (int frame = 0; frame < 1500; ++frame)   // 24 seconds of the loop
        DrawPictureScreen();
    App.player = nullptr;

    EXPECT_EQ(textureNames(), names);
    EXPECT_EQ(App.textures.Count(), registered);
    GLint depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, modelviewDepth);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, attribDepth);
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], before[i]) << i;
    GLint mode = 0, texture = -1;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ(texture, 0);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[1], 0.4f);
    EXPECT_FLOAT_EQ(colour[3], 0.8f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(Near(ReadPixel(512, 384), kRed));
    glDisable(GL_LIGHTING);
}

} // namespace
