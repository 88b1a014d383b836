// The space backdrop in a real GL context: the sky box's faces and corners, the billboard's square,
// the stars' table, and a whole frame's backdrop (sky, Earth, sun, stars) read back as pixels.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "app/App.h"
#include "app/Log.h"
#include "render/Backdrop.h"
#include "render/Camera.h"
#include "tests/support/GlContext.h"
#include "tests/support/SceneData.h"
#include "tests/support/TempDir.h"

namespace {

const int kWidth = 1024, kHeight = 768;

// One vertex as feedback reports it, mapped back through an orthographic box of half size `half`
// centred on the origin: world x, y, z and the texture coordinate (rounded, so sets compare).
using FedVertex = std::tuple<long, long, long, long, long>;

std::vector<GLfloat> Feedback(GLenum type, void (*draw)())
{
    std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), type, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    buffer.resize(used > 0 ? used : 0);
    return buffer;
}

// Polygon vertices of a GL_3D_COLOR_TEXTURE feedback, in world units of glOrtho(+-half), times
// `scale` for rounding.
std::set<FedVertex> PolygonVertices(const std::vector<GLfloat>& fb, double half, double scale)
{
    std::set<FedVertex> vertices;
    const int size = 3 + 4 + 4;
    for (size_t i = 0; i < fb.size();) {
        const GLint token = static_cast<GLint>(fb[i++]);
        if (token != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        const int count = static_cast<int>(fb[i++]);
        for (int v = 0; v < count; ++v) {
            const GLfloat* p = &fb[i + v * size];
            const double x = (p[0] / kWidth * 2 - 1) * half;
            const double y = (p[1] / kHeight * 2 - 1) * half;
            const double z = -(p[2] * 2 - 1) * half;
            vertices.insert({std::lround(x * scale), std::lround(y * scale), std::lround(z * scale),
                             std::lround(p[7]), std::lround(p[8])});
        }
        i += count * size;
    }
    return vertices;
}

// The frame's state before the backdrop: the game frame's own, over the whole window.
void FrameState()
{
    glViewport(0, 0, kWidth, kHeight);
    PrepareFrame();
}

// The back buffer as RGB rows, row 0 at the top.
struct Pixels {
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * kWidth + x) * 3]; }
};

Pixels Read()
{
    std::vector<unsigned char> raw(static_cast<size_t>(kWidth) * kHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    Pixels pixels;
    pixels.rgb.resize(raw.size());
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(&raw[static_cast<size_t>(kHeight - 1 - y) * kWidth * 3], kWidth * 3,
                    &pixels.rgb[static_cast<size_t>(y) * kWidth * 3]);
    return pixels;
}

bool Near(const unsigned char* p, const std::array<unsigned char, 3>& c, int tolerance = 6)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(p[i] - c[i]) > tolerance)
            return false;
    return true;
}

bool Grey(const unsigned char* p, int atLeast)
{
    return p[0] >= atLeast && std::abs(p[0] - p[1]) <= 3 && std::abs(p[1] - p[2]) <= 3;
}

// A free camera at `position` with the angles, applied twice so its axes match its angles too.
Camera FreeCamera(float pitch, float yaw, const btVector3& position = {0, 0, 0})
{
    Camera camera;
    camera.pitch = pitch;
    camera.yaw = yaw;
    camera.position = position;
    camera.Apply();
    camera.Apply();
    return camera;
}

class BackdropTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGlContext(kWidth, kHeight));
        ASSERT_FALSE(dir.Path().empty());
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        LogInit(dir.File("log.txt").c_str(), "T", "1");
        InitGL();
        ASSERT_TRUE(WriteSceneData(dir.Path(), colours));
    }
    void TearDown() override
    {
        LogClose();
        if (!previous.empty())
            std::filesystem::current_path(previous);
    }
    void LoadSkyBox(Texture faces[6])
    {
        const char* const names[6] = {"ft", "bk", "lf", "rt", "up", "dn"};
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(LoadTexture(std::string("textures/sky_space") + names[i] + ".tga", faces[i]));
    }

    TempDir dir;
    std::filesystem::path previous;
    SceneColours colours;
};

TEST_F(BackdropTest, SkyBoxCornersAndTextureCoordinatesAsTabulated)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    const auto fb = Feedback(GL_3D_COLOR_TEXTURE, [] {
        static Texture none[6];
        DrawSkyBox(btVector3(0.5f, -0.25f, 0.25f), 0.5f, none);   // translated, then scaled
    });
    // Each face's corners (x, y, z on the unit cube) with (s, t), from the face table.
    const int table[6][4][5] = {
        {{-1, 1, -1, 1, 0}, {-1, 1, 1, 1, 1}, {1, 1, 1, 0, 1}, {1, 1, -1, 0, 0}},          // up
        {{-1, -1, -1, 1, 0}, {-1, -1, 1, 1, 1}, {1, -1, 1, 0, 1}, {1, -1, -1, 0, 0}},      // down
        {{-1, -1, 1, 1, 1}, {-1, 1, 1, 0, 1}, {-1, 1, -1, 0, 0}, {-1, -1, -1, 1, 0}},      // right
        {{1, -1, 1, 1, 1}, {1, 1, 1, 0, 1}, {1, 1, -1, 0, 0}, {1, -1, -1, 1, 0}},          // left
        {{1, -1, 1, 0, 0}, {1, 1, 1, 1, 0}, {-1, 1, 1, 1, 1}, {-1, -1, 1, 0, 1}},          // front
        {{1, -1, -1, 0, 0}, {1, 1, -1, 1, 0}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 0, 1}},      // back
    };
    std::set<FedVertex> expected;
    for (const auto& face : table)
        for (const auto& c : face)   // centre (0.5, -0.25, 0.25) + 0.5 * corner, in quarters
            expected.insert({2 + 2 * c[0], -1 + 2 * c[1], 1 + 2 * c[2], c[3], c[4]});
    EXPECT_EQ(PolygonVertices(fb, 2.0, 4.0), expected);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));   // lighting is on again after the box
}

TEST_F(BackdropTest, SkyBoxShowsEachFaceWhereItLooksAndFollowsTheCamera)
{
    Texture faces[6];
    LoadSkyBox(faces);
    struct Case {
        const char* label;
        float pitch, yaw;
        int face;   // front, back, left, right, up, down
    };
    const Case table[] = {
        {"along -z", 0, 0, 1},   {"along +z", 0, 180, 0}, {"along +x", 0, 90, 2},
        {"along -x", 0, -90, 3}, {"up", -90, 0, 4},       {"down", 90, 0, 5},
    };
    for (const Case& c : table) {
        for (const btVector3& at : {btVector3(0, 0, 0), btVector3(30000, -20000, 45000)}) {
            SCOPED_TRACE(std::string(c.label) + (at.isZero() ? " at the origin" : " far away"));
            const Camera camera = FreeCamera(c.pitch, c.yaw, at);
            FrameState();
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_LIGHTING);
            DrawSkyBox(camera.GetPosition(), 50000, faces);
            const Pixels pixels = Read();
            for (int x : {kWidth / 4, kWidth / 2, 3 * kWidth / 4})
                for (int y : {kHeight / 4, kHeight / 2, 3 * kHeight / 4})
                    EXPECT_TRUE(Near(pixels.At(x, y), colours.sky[c.face]))
                        << x << "," << y << ": " << int(pixels.At(x, y)[0]) << " "
                        << int(pixels.At(x, y)[1]) << " " << int(pixels.At(x, y)[2]);
        }
    }
}

TEST_F(BackdropTest, BillboardWithTheIdentityProjectionCoversItsSquare)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    const auto fb = Feedback(GL_3D_COLOR_TEXTURE,
                             [] { DrawBillboard(btVector3(0.1f, 0.2f, 0.0f), 0.5f, 0); });
    // In tenths: (0, 0) at the lower left, (1, 1) at the upper right.
    const std::set<FedVertex> expected = {
        {-4, -3, 0, 0, 0}, {6, -3, 0, 1, 0}, {6, 7, 0, 1, 1}, {-4, 7, 0, 0, 1}};
    EXPECT_EQ(PolygonVertices(fb, 1.0, 10.0), expected);
}

TEST_F(BackdropTest, BillboardFacesTheViewerAndWritesNoDepth)
{
    const std::pair<float, float> views[] = {{0.0f, 0.0f}, {30.0f, 90.0f}, {-60.0f, 200.0f}};
    for (const auto& [pitch, yaw] : views) {
        SCOPED_TRACE(std::to_string(pitch) + " " + std::to_string(yaw));
        const Camera camera = FreeCamera(pitch, yaw, {10, 20, 30});
        const btVector3 centre = camera.GetPosition() + 100 * camera.GetViewDir();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        static btVector3 at;
        at = centre;
        const auto fb = Feedback(GL_3D_COLOR_TEXTURE, [] { DrawBillboard(at, 10, 0); });
        // An upright square on the screen, centred, (0, 0) at its lower left.
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        std::vector<std::array<double, 4>> corners;
        for (size_t i = 0; i < fb.size();) {
            ASSERT_EQ(static_cast<GLint>(fb[i++]), GL_POLYGON_TOKEN);
            const int count = static_cast<int>(fb[i++]);
            for (int v = 0; v < count; ++v, i += 11) {
                corners.push_back({fb[i], fb[i + 1], fb[i + 7], fb[i + 8]});
                minX = std::min<double>(minX, fb[i]);
                maxX = std::max<double>(maxX, fb[i]);
                minY = std::min<double>(minY, fb[i + 1]);
                maxY = std::max<double>(maxY, fb[i + 1]);
            }
        }
        ASSERT_FALSE(corners.empty());
        EXPECT_NEAR((minX + maxX) / 2, kWidth / 2, 1.0);
        EXPECT_NEAR((minY + maxY) / 2, kHeight / 2, 1.0);
        EXPECT_NEAR(maxX - minX, maxY - minY, 2.0);
        for (const auto& c : corners) {
            EXPECT_NEAR(c[0], c[2] > 0.5 ? maxX : minX, 0.5);
            EXPECT_NEAR(c[1], c[3] > 0.5 ? maxY : minY, 0.5);
        }
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    }

    // Drawn for real over a cleared depth buffer, with the depth test on: no depth is written, and
    // the depth mask and texture binding are as they were.
    FreeCamera(0, 0);   // a perspective looking along -z
    FrameState();
    GLuint bound = 0;
    glGenTextures(1, &bound);
    glBindTexture(GL_TEXTURE_2D, bound);
    DrawBillboard(btVector3(0, 0, -50), 10, 0);
    GLfloat depth = 0;
    glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 1.0f);
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE);
    GLint binding = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    EXPECT_EQ(static_cast<GLuint>(binding), bound);
    glDeleteTextures(1, &bound);
}

// The stars' feedback points: world x, y, z (through glOrtho(+-12000)) and the grey level.
std::vector<std::array<float, 4>> StarPoints(const std::vector<GLfloat>& fb)
{
    std::vector<std::array<float, 4>> points;
    const double half = 12000;
    for (size_t i = 0; i < fb.size();) {
        const GLint token = static_cast<GLint>(fb[i++]);
        if (token != GL_POINT_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        const GLfloat* p = &fb[i];
        EXPECT_NEAR(p[3], p[4], 1e-6);   // white light of some brightness
        EXPECT_NEAR(p[4], p[5], 1e-6);
        points.push_back({static_cast<float>((p[0] / kWidth * 2 - 1) * half),
                          static_cast<float>((p[1] / kHeight * 2 - 1) * half),
                          static_cast<float>(-(p[2] * 2 - 1) * half), p[3]});
        i += 3 + 4;
    }
    return points;
}

void OrthoStarView(float shiftX)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-12000, 12000, -12000, 12000, -12000, 12000);
    glTranslatef(-shiftX, 0, 0);   // the viewer moved by shiftX
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

TEST_F(BackdropTest, StarsAreThreeHundredFixedPointsAboveTheGround)
{
    glDisable(GL_DEPTH_TEST);
    OrthoStarView(0);
    const auto first = StarPoints(Feedback(GL_3D_COLOR, DrawStars));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    glDisable(GL_LIGHTING);
    const auto second = StarPoints(Feedback(GL_3D_COLOR, DrawStars));
    OrthoStarView(1000);
    const auto moved = StarPoints(Feedback(GL_3D_COLOR, DrawStars));

    ASSERT_EQ(first.size(), 300u);
    ASSERT_EQ(second.size(), 300u);
    ASSERT_EQ(moved.size(), 300u);
    float darkest = 1, brightest = 0;
    int negativeX = 0, negativeZ = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        const auto& s = first[i];
        EXPECT_LE(std::fabs(s[0]), 10000.5f);
        EXPECT_GE(s[1], -0.5f);
        EXPECT_LE(s[1], 10000.5f);
        EXPECT_LE(std::fabs(s[2]), 10000.5f);
        negativeX += s[0] < 0;
        negativeZ += s[2] < 0;
        darkest = std::min(darkest, s[3]);
        brightest = std::max(brightest, s[3]);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(second[i][k], s[k]) << "star " << i;   // the same table every time
        // They stay where they are in the world while the viewer moves.
        EXPECT_NEAR(moved[i][0], s[0] - 1000, 0.5f);
        EXPECT_NEAR(moved[i][1], s[1], 0.5f);
    }
    EXPECT_GT(negativeX, 90);   // both signs, about half each
    EXPECT_LT(negativeX, 210);
    EXPECT_GT(negativeZ, 90);
    EXPECT_LT(negativeZ, 210);
    EXPECT_LT(darkest, 0.1f);
    EXPECT_GT(brightest, 0.9f);
    EXPECT_GE(darkest, 0.0f);
    EXPECT_LT(brightest, 1.0f);
}

// A whole frame's backdrop, drawn twice so the lights the first one sets shine on the second.
Pixels Frame(const Camera& camera)
{
    App.camera = camera;
    for (int i = 0; i < 2; ++i) {
        FrameState();
        DrawBackdrop();
    }
    return Read();
}

class FrameBackdropTest : public BackdropTest {
protected:
    void SetUp() override
    {
        BackdropTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(earth.LoadMesh("meshes/earth.3ds"));
        LoadSkyBox(skyBox);
        ASSERT_NE(App.textures.Load("sun.tga"), 0u);
    }
    bool EarthColoured(const unsigned char* p) const
    {
        return p[1] > p[0] + 30 && p[1] > p[2] + 20;
    }
    bool SunColoured(const unsigned char* p) const { return p[0] > 200 && p[1] > 150 && p[2] < 120; }
};

TEST_F(FrameBackdropTest, SkyAboveTheEarthsCurveWithStars)
{
    const Pixels pixels = Frame(FreeCamera(0, 0));
    // The first Earth row from the top in a column, or kHeight when the column shows none.
    auto horizon = [&](int x) {
        for (int y = 0; y < kHeight; ++y)
            if (EarthColoured(pixels.At(x, y)))
                return y;
        return kHeight;
    };
    std::vector<int> horizons(kWidth);
    for (int x = 0; x < kWidth; ++x)
        horizons[x] = horizon(x);
    const int centre = horizons[kWidth / 2], left = horizons[2], right = horizons[kWidth - 3];
    // The horizon lies in the lower part, highest in the middle and falling to both sides.
    EXPECT_GT(centre, kHeight / 2);
    EXPECT_LT(centre, kHeight - 20);
    EXPECT_GT(left, centre + 10);
    EXPECT_GT(right, centre + 10);
    EXPECT_NEAR(left, right, 3);

    int sky = 0, stars = 0, sun = 0, aboveEarth = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char* p = pixels.At(x, y);
            sun += SunColoured(p);
            if (y >= horizons[x] - 1)
                continue;
            ++aboveEarth;
            sky += Near(p, colours.sky[1]);   // looking along -z: the back face
            stars += Grey(p, 90);
        }
    }
    EXPECT_GT(sky, aboveEarth * 99 / 100);
    EXPECT_GE(stars, 3);      // a few dozen stars lie in this view, most of them bright enough
    EXPECT_EQ(sun, 0);        // the sun is high up behind the left shoulder
    // Below the horizon only the Earth.
    int earthRows = 0;
    for (int x = 0; x < kWidth; x += 8)
        earthRows += EarthColoured(pixels.At(x, kHeight - 5));
    EXPECT_EQ(earthRows, kWidth / 8);
}

TEST_F(FrameBackdropTest, TurnedTowardsTheSunWhereverTheCameraIs)
{
    // The sun sits at the camera + (-5000, 10000, -10000): 15000 units away, up 41.8 degrees and
    // 26.6 to the left of -z. Its 10000-unit disc spans 2 atan(1/3) of the 45-degree view.
    const float pitch = static_cast<float>(-std::asin(2.0 / 3.0) * 180 / 3.14159265358979);
    const float yaw = static_cast<float>(-std::atan(0.5) * 180 / 3.14159265358979);
    const double expectedRows = std::tan(std::atan(1.0 / 3.0)) / std::tan(22.5 * 3.14159265358979 / 180) * kHeight;
    int rowsAt[2] = {0, 0};
    int n = 0;
    for (const btVector3& at : {btVector3(0, 0, 0), btVector3(8000, -3000, 20000)}) {
        SCOPED_TRACE(at.isZero() ? "at the origin" : "far away");
        const Pixels pixels = Frame(FreeCamera(pitch, yaw, at));
        EXPECT_TRUE(SunColoured(pixels.At(kWidth / 2, kHeight / 2)));
        int top = kHeight, bottom = -1, earthPixels = 0;
        for (int y = 0; y < kHeight; ++y) {
            if (SunColoured(pixels.At(kWidth / 2, y))) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
            for (int x = 0; x < kWidth; x += 16)
                earthPixels += EarthColoured(pixels.At(x, y));
        }
        rowsAt[n++] = bottom - top + 1;
        EXPECT_NEAR(bottom - top + 1, expectedRows, expectedRows * 0.04);
        EXPECT_NEAR((top + bottom) / 2.0, kHeight / 2.0, 6);
        EXPECT_EQ(earthPixels, 0);   // the view's lower edge is still 19 degrees above the horizon
        static Pixels saved;
        if (n == 1)
            saved = pixels;
        else   // the sky and the sun move with the camera: most pixels are the same
        {
            int same = 0;
            for (size_t i = 0; i < pixels.rgb.size(); i += 3)
                same += std::equal(&pixels.rgb[i], &pixels.rgb[i] + 3, &saved.rgb[i]);
            EXPECT_GT(same, kWidth * kHeight * 99 / 100);
        }
    }
    EXPECT_NEAR(rowsAt[0], rowsAt[1], 2);
}

} // namespace
