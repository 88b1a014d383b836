// The HUD: its read-out lines and the marker's angle as numbers, then the overlay drawn in a real GL
// context with the real font and test sprites: colours, the crosshair, the marker and the GL state.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <btBulletDynamicsCommon.h>

#include "app/App.h"
#include "game/Actor.h"
#include "hud/Hud.h"
#include "tests/support/GameData.h"
#include "tests/support/GlContext.h"
#include "tests/support/TempDir.h"
#include "tests/support/TgaFile.h"

namespace {

const char* const kSystemFont = "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraMono.ttf";

// --- The read-out lines -------------------------------------------------------------------------

TEST(HudLines, PlacesAndFormatsTheEightReadouts)
{
    HudReadings r;
    r.viewDir = btVector3(0, 0, -1);
    r.side = btVector3(0.70710678f, -0.25f, 0.0f);
    r.speed = 12.5f;
    r.shield = 100;
    const auto lines = HudLines(r);
    struct Want {
        float x, y;
        const char* text;
    };
    const Want want[8] = {{5, 728, "VIEW DIR"},  {5, 708, "  { +0.000, +0.000, -1.000 }"},
                          {5, 668, "HORZ DIR"},  {5, 648, "  { +0.707, -0.250, +0.000 }"},
                          {824, 728, "VELOCITY:"}, {824, 708, "  12.500 km/h"},
                          {824, 678, "SHIELD:"}, {824, 658, "  100"}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(lines[i].x, want[i].x) << i;
        EXPECT_EQ(lines[i].y, want[i].y) << i;
        EXPECT_STREQ(lines[i].text, want[i].text) << i;
        EXPECT_FALSE(lines[i].warning) << i;
    }
}

TEST(HudLines, ShieldTurnsRedBelowTwentyFiveAndOnlyItsValue)
{
    const struct {
        int shield;
        bool warning;
        const char* text;
    } cases[] = {{100, false, "  100"}, {25, false, "  25"}, {24, true, "  24"},
                 {0, true, "  0"},      {-1, true, "  -1"}};
    for (const auto& c : cases) {
        HudReadings r;
        r.shield = c.shield;
        const auto lines = HudLines(r);
        EXPECT_EQ(lines[7].warning, c.warning) << c.shield;
        EXPECT_STREQ(lines[7].text, c.text);
        EXPECT_FALSE(lines[6].warning) << "\"SHIELD:\" stays green at " << c.shield;
    }
}

TEST(HudLines, HugeValuesStayWithinTheLine)
{
    HudReadings r;
    r.viewDir = btVector3(-3e38f, 3e38f, -3e38f);
    r.speed = 3e38f;
    const auto lines = HudLines(r);
    EXPECT_LT(std::strlen(lines[1].text), sizeof lines[1].text);
    EXPECT_EQ(std::string(lines[5].text).substr(0, 8), "  300000");
}

// --- The marker's angle -------------------------------------------------------------------------

btVector3 AtDegreesFromZ(double degrees)   // a unit vector in the y-z plane, `degrees` from +z
{
    const double r = degrees * 3.14159265358979323846 / 180.0;
    return btVector3(0.0f, static_cast<float>(std::sin(r)), static_cast<float>(std::cos(r)));
}

// 34.9999 is 35 degrees as closely as a float vector can stay at or inside it.
TEST(MarkerAngle, ShowsOnlyBeyondThirtyFiveDegrees)
{
    const btVector3 view(0, 0, 1);
    const struct {
        double degrees;
        bool shown;
    } cases[] = {{0.0, false}, {20.0, false}, {34.99, false}, {34.9999, false}, {35.001, true}, {90.0, true},
                 {179.0, true}, {180.0, true}};
    for (const auto& c : cases) {
        float phi = 1234.0f;
        EXPECT_EQ(MarkerAngle(AtDegreesFromZ(c.degrees) * 500.0f, view, phi), c.shown) << c.degrees;
    }
}

TEST(MarkerAngle, TurnsWithTheFlatAngle)
{
    const struct {
        const char* what;
        btVector3 d, v;
        bool shown;
        float phi;
    } cases[] = {
        {"view along -z, satellite to the side", btVector3(300, 0, 0), btVector3(0, 0, -1), true, 90.0f},
        {"view along -z, satellite up and behind", btVector3(0, 40, 10), btVector3(0, 0, -1), true, 90.0f},
        {"flat angle of 90 is not negated", btVector3(0, 5, 0), btVector3(1, 0, 0), true, 90.0f},
        {"flat angle beyond 90 is negated", btVector3(-1, 1, 0), btVector3(1, 0, 0), true, -135.0f},
        {"dead behind", btVector3(0, -7, 0), btVector3(0, 1, 0), true, -180.0f},
        {"dead behind, not unit length", btVector3(-0.6f, -0.8f, 0) * 3.0f, btVector3(0.6f, 0.8f, 0), true, -180.0f},
        {"view unnormalised", btVector3(0, 5, 0), btVector3(20, 0, 0), true, 90.0f},
        {"straight along z: the bar rests upright", btVector3(0, 0, 50), btVector3(0, 0, -1), true, 0.0f},
        {"straight along z, far off the view", btVector3(0, 0, -50), btVector3(1, 0, 0), true, 0.0f},
        {"satellite at the camera", btVector3(0, 0, 0), btVector3(0, 0, 1), false, 0.0f},
        {"no view direction", btVector3(1, 0, 0), btVector3(0, 0, 0), false, 0.0f},
    };
    for (const auto& c : cases) {
        float phi = 1234.0f;
        ASSERT_EQ(MarkerAngle(c.d, c.v, phi), c.shown) << c.what;
        if (c.shown) {
            EXPECT_NEAR(phi, c.phi, 0.05f) << c.what;
        }
    }
}

// --- The overlay in a real GL context -----------------------------------------------------------

struct Rgb {
    int r, g, b;
};

// The 1024 x 768 frame buffer, read once; rows from the bottom.
class Frame {
public:
    Frame() : pixels(1024 * 768 * 3)
    {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 1024, 768, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    }
    Rgb At(int x, int y) const
    {
        const unsigned char* p = &pixels[(static_cast<size_t>(y) * 1024 + x) * 3];
        return {p[0], p[1], p[2]};
    }
    // Pixels in [x0, x1) x [y0, y1) that are mostly `channel` (0 red, 1 green, 2 blue).
    int Count(int channel, int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Rgb c = At(x, y);
                const int v[3] = {c.r, c.g, c.b};
                if (v[channel] > 100 && v[(channel + 1) % 3] < 60 && v[(channel + 2) % 3] < 60)
                    ++n;
            }
        return n;
    }
    int CountAll(int channel) const { return Count(channel, 0, 0, 1024, 768); }

private:
    std::vector<unsigned char> pixels;
};

bool IsRed(const Rgb& c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool IsBlack(const Rgb& c) { return c.r < 20 && c.g < 20 && c.b < 20; }

// A HUD loaded from a scratch folder: the real font, a crosshair that is transparent but for an
// opaque blue middle square, and a solid red marker.
class HudDrawing : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(EnsureGlContext(1024, 768));
        ASSERT_TRUE(std::filesystem::exists(kSystemFont));
        TempDir folder;
        std::filesystem::create_directories(folder.File("fonts"));
        std::filesystem::create_directories(folder.File("textures"));
        std::filesystem::copy_file(kSystemFont, folder.File("fonts/VeraMono.ttf"));

        TgaImage crosshair;
        crosshair.width = crosshair.height = 64;
        crosshair.depth = 32;
        for (int row = 0; row < 64; ++row)
            for (int column = 0; column < 64; ++column) {
                const bool middle = row >= 16 && row < 48 && column >= 16 && column < 48;
                crosshair.pixels.insert(crosshair.pixels.end(),
                                        {0, 0, static_cast<unsigned char>(middle ? 255 : 0),
                                         static_cast<unsigned char>(middle ? 255 : 0)});
            }
        ASSERT_TRUE(WriteTga(folder.File("textures/crosshair.tga"), crosshair, false));
        TgaImage marker;
        marker.width = 16;
        marker.height = 4;
        for (int i = 0; i < 16 * 4; ++i)
            marker.pixels.insert(marker.pixels.end(), {255, 0, 0});
        ASSERT_TRUE(WriteTga(folder.File("textures/marker.tga"), marker, false));

        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(folder.Path().c_str()), 0);
        hud = new Hud;
        hud->Init();
        ASSERT_EQ(chdir(here), 0);
        ASSERT_NE(hud->font.listBase, 0u);
        ASSERT_NE(hud->sprites.Get("crosshair.tga"), 0u);
        ASSERT_NE(hud->sprites.Get("marker.tga"), 0u);
    }
    static void TearDownTestSuite()
    {
        delete hud;
        hud = nullptr;
    }

    // The state a game frame leaves for the HUD: depth test, alpha test and blending on, the
    // identity modelview, some camera's perspective in the projection matrix.
    void SetUp() override
    {
        glViewport(0, 0, 1024, 768);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.1f);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_LIGHTING);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.1, 0.1, -0.075, 0.075, 0.1, 1000);
    }
    void TearDown() override
    {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
    }

    static HudReadings Readings()
    {
        HudReadings r;
        r.viewDir = btVector3(0, 0, -1);
        r.side = btVector3(1, 0, 0);
        r.cameraPosition = btVector3(10, 20, 30);
        r.speed = 12.5f;
        r.shield = 100;
        r.hasSatellite = true;
        r.satellitePosition = r.cameraPosition + btVector3(0, 0, -800);   // dead ahead
        return r;
    }

    static Hud* hud;
};

Hud* HudDrawing::hud = nullptr;

// Shield 25 prints green, 24 red; the "SHIELD:" caption above it is green either way.
TEST_F(HudDrawing, ShieldValueIsGreenAtTwentyFiveAndRedBelow)
{
    for (int shield : {25, 24}) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        HudReadings r = Readings();
        r.shield = shield;
        hud->DrawReadings(r);
        const Frame frame;
        const int valueRed = frame.Count(0, 824, 652, 900, 672), valueGreen = frame.Count(1, 824, 652, 900, 672);
        const int captionRed = frame.Count(0, 824, 674, 900, 694), captionGreen = frame.Count(1, 824, 674, 900, 694);
        if (shield == 25) {
            EXPECT_GT(valueGreen, 10);
            EXPECT_EQ(valueRed, 0);
        } else {
            EXPECT_GT(valueRed, 10);
            EXPECT_EQ(valueGreen, 0);
        }
        EXPECT_GT(captionGreen, 10) << shield;
        EXPECT_EQ(captionRed, 0) << shield;
        EXPECT_GT(frame.Count(1, 5, 724, 120, 742), 10) << "VIEW DIR";
        EXPECT_GT(frame.Count(1, 824, 704, 1000, 720), 10) << "the speed";
    }
}

// The crosshair's middle fills the centre; its transparent rim lets nothing through; dead ahead
// there is no marker anywhere.
TEST_F(HudDrawing, CrosshairCentredAndNoMarkerDeadAhead)
{
    hud->DrawReadings(Readings());
    const Frame frame;
    EXPECT_GT(frame.At(512, 384).b, 200);
    EXPECT_GT(frame.At(390, 262).b, 200);
    EXPECT_GT(frame.At(634, 506).b, 200);
    EXPECT_TRUE(IsBlack(frame.At(378, 384)));
    EXPECT_TRUE(IsBlack(frame.At(512, 518)));
    EXPECT_TRUE(IsBlack(frame.At(300, 200)));
    EXPECT_EQ(frame.CountAll(0), 0) << "no marker";
}

// With the view along -z and the satellite off to the side the bar stands upright 235 pixels left
// of the centre; just beyond 35 degrees above the view it lies flat right above the centre.
TEST_F(HudDrawing, MarkerStandsWhereTheAngleSays)
{
    {
        HudReadings r = Readings();
        r.satellitePosition = r.cameraPosition + btVector3(900, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        hud->DrawReadings(r);
        const Frame frame;
        EXPECT_TRUE(IsRed(frame.At(277, 384)));
        EXPECT_TRUE(IsRed(frame.At(277, 340)));
        EXPECT_TRUE(IsRed(frame.At(277, 428)));
        EXPECT_FALSE(IsRed(frame.At(277, 440)));
        EXPECT_FALSE(IsRed(frame.At(290, 384)));
        EXPECT_NEAR(frame.CountAll(0), 100 * 10, 120);
        EXPECT_EQ(frame.Count(0, 0, 0, 1024, 330) + frame.Count(0, 0, 440, 1024, 768), 0);
    }
    for (double degrees : {35.5, 34.5}) {
        HudReadings r = Readings();
        r.viewDir = btVector3(0, 0, 1);
        r.satellitePosition = r.cameraPosition + AtDegreesFromZ(degrees) * 2000.0f;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        hud->DrawReadings(r);
        const Frame frame;
        if (degrees > 35) {
            // The flat angle is 90 here too (view along z): the bar stands at the left as well.
            EXPECT_TRUE(IsRed(frame.At(277, 384))) << degrees;
        } else {
            EXPECT_EQ(frame.CountAll(0), 0) << degrees;
        }
    }
    {
        HudReadings r = Readings();
        r.viewDir = btVector3(1, 0, 0);
        r.satellitePosition = r.cameraPosition + btVector3(1, 2, 0);   // flat angle about 63 degrees
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        hud->DrawReadings(r);
        const Frame frame;
        const double phi = std::acos(1 / std::sqrt(5.0));
        const int x = static_cast<int>(std::lround(512 - 235 * std::sin(phi)));
        const int y = static_cast<int>(std::lround(384 + 235 * std::cos(phi)));
        EXPECT_TRUE(IsRed(frame.At(x, y))) << x << ", " << y;
        EXPECT_FALSE(IsRed(frame.At(1024 - x, y)));
    }
}

// The overlay restores what it pushed: the stacks, the camera's projection, the enables and the
// colour, and returns with the projection matrix selected.
TEST_F(HudDrawing, LeavesTheStateAsItFoundIt)
{
    GLfloat projection[16], after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_MODELVIEW);
    GLint depths[3], stacks[3];
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depths[0]);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depths[1]);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depths[2]);

    HudReadings r = Readings();
    r.satellitePosition = r.cameraPosition + btVector3(0, 900, 0);   // with the marker
    for (int frame = 0; frame < 200; ++frame)
        hud->DrawReadings(r);

    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &stacks[0]);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &stacks[1]);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &stacks[2]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(stacks[i], depths[i]) << i;
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], projection[i]) << i;
    // The bound texture is not checked: Mesa does not restore a binding that a display list (a
    // glyph's) changed under a nested push of other groups.
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
    GLfloat modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(modelview[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Without a craft, or in free-camera mode (the camera follows nothing), there is no cockpit: not a
// pixel, and the attribute and matrix stacks stay as they were.
TEST_F(HudDrawing, NothingWithoutACraftOrInFreeCamera)
{
    Actor craft;
    ASSERT_EQ(App.camera.GetTarget(), nullptr);
    for (Actor* player : {static_cast<Actor*>(nullptr), &craft}) {
        hud->player = player;
        GLint depths[2], after[2];
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depths[0]);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depths[1]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        hud->Draw();
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &after[0]);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &after[1]);
        EXPECT_EQ(after[0], depths[0]);
        EXPECT_EQ(after[1], depths[1]);
        const Frame frame;
        EXPECT_EQ(frame.CountAll(0) + frame.CountAll(1) + frame.CountAll(2), 0);
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    }
    hud->player = nullptr;
}

// In the cockpit the readings come from the chase camera, the craft's body and the satellite; the
// overlay then draws over the game's own frame state.
TEST(HudInTheGame, ReadsTheCameraTheCraftAndTheSatellite)
{
    ASSERT_TRUE(EnterTestGameFolder());   // the test data set, App's world, a GL context
    ASSERT_TRUE(App.gameObjMgr.Init());
    Actor* craft = App.gameObjMgr.Player();
    ASSERT_NE(craft, nullptr);
    App.camera.SetTarget(craft);
    App.camera.Apply();   // the chase view: 14 ahead of the craft, 0.7 up, looking along +z
    Hud hud;
    hud.player = craft;
    craft->Body()->setLinearVelocity(btVector3(3.5f, 0, 12.0f));
    craft->hitPoints = 24;

    const HudReadings r = hud.Read();
    EXPECT_TRUE((r.viewDir - btVector3(0, 0, 1)).length() < 1e-4f);
    EXPECT_TRUE((r.side - btVector3(1, 0, 0)).length() < 1e-4f);
    EXPECT_TRUE((r.cameraPosition - btVector3(0, 0.7f, -2000 + 14)).length() < 1e-3f);
    EXPECT_FLOAT_EQ(r.speed, 12.5f);
    EXPECT_EQ(r.shield, 24);
    ASSERT_TRUE(r.hasSatellite);
    EXPECT_TRUE((r.satellitePosition - App.gameObjMgr.Satellite()->Position()).length() < 1e-6f);
    EXPECT_STREQ(HudLines(r)[5].text, "  12.500 km/h");

    GLint depth = 0, after = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    hud.Draw();   // with a target: drawn, and the stacks balanced
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &after);
    EXPECT_EQ(after, depth);
    App.camera.Detach();
    App.camera.SetTarget(nullptr);
    EXPECT_EQ(App.camera.GetTarget(), nullptr);
}

} // namespace
