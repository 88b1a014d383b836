// The faster drawing draws the same pictures, byte for byte off the whole window: meshes compiled in
// runs of faces against the face-by-face compilation, effects drawn in batches against particle by
// particle, the HUD without its flushes against the HUD flushed after every text line, the crosshair
// inside its cover against the whole square.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>

#include "app/App.h"
#include "game/Emitter.h"
#include "render/Backdrop.h"
#include "render/Texture.h"
#include "game/GameObj.h"
#include "game/GameObjMgr.h"
#include "hud/Hud.h"
#include "hud/SpriteCover.h"
#include "physics/PhysicsMgr.h"
#include "tests/support/Game.h"
#include "tests/support/GlContext.h"
#include "tests/support/Mesh3ds.h"
#include "tests/support/PerFaceMesh.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLineFlush.h"
#include "tests/support/TgaFile.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

using Picture = std::vector<unsigned char>;

Picture Grab()
{
    glFinish();
    Picture rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

size_t Differing(const Picture& a, const Picture& b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

bool InFolder(const std::string& dir, const std::function<void()>& body)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::error_code error;
    std::filesystem::current_path(dir, error);
    if (error)
        return false;
    body();
    std::filesystem::current_path(previous);
    return true;
}

// The view into the projection matrix as the game's camera has it, the identity in the model-view.
void Look(const btVector3& eye, const btVector3& at, float nearPlane, float farPlane)
{
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, double(kWidth) / kHeight, nearPlane, farPlane);
    const btVector3 up = std::abs((at - eye).normalized().y()) > 0.9f ? btVector3(0, 0, 1) : btVector3(0, 1, 0);
    gluLookAt(eye.x(), eye.y(), eye.z(), at.x(), at.y(), at.z(), up.x(), up.y(), up.z());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The game's frame state and lights (the backdrop is drawn as the frame draws it) with `body` on
// top; without the backdrop, on black.
Picture Frame(const std::function<void()>& body, bool backdrop = true)
{
    PrepareFrame();
    if (backdrop)
        DrawBackdrop();
    body();
    return Grab();
}

// A mesh loaded twice, once compiled face by face, once in runs.
struct MeshPair {
    GameObj perFace, runs;

    bool Load(const std::string& path)
    {
        if (!perFace.LoadMesh(path.c_str()) || !runs.LoadMesh(path.c_str()))
            return false;
        const MeshCompiler game = SetMeshCompiler(CompileMeshPerFace);
        perFace.Draw();   // lists compile at the first draw
        SetMeshCompiler(game);
        runs.Draw();
        return true;
    }
};

// The mesh's points' centre and radius.
void Bounds(const GameObj& obj, btVector3& centre, float& radius)
{
    btVector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (Lib3dsMesh* mesh = obj.meshFile->meshes; mesh; mesh = mesh->next)
        for (Lib3dsDword i = 0; i < mesh->points; ++i) {
            const btVector3 p(mesh->pointL[i].pos[0], mesh->pointL[i].pos[1], mesh->pointL[i].pos[2]);
            lo.setMin(p);
            hi.setMax(p);
        }
    centre = (lo + hi) * 0.5f;
    radius = std::max(0.5f * (hi - lo).length(), 1.0f);
}

// Front, side, above, below, and slant views; every picture must show the mesh.
const btVector3 kViews[] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0.2f}, {-0.6f, 0.5f, -0.6f}};

void ExpectSameFromEveryView(MeshPair& pair, const char* name)
{
    btVector3 centre;
    float radius = 0;
    Bounds(pair.runs, centre, radius);
    for (const btVector3& direction : kViews) {
        SCOPED_TRACE(std::string(name) + " from " + std::to_string(direction.x()) + "," +
                     std::to_string(direction.y()) + "," + std::to_string(direction.z()));
        const btVector3 eye = centre + direction.normalized() * (2.2f * radius);
        Look(eye, centre, 0.05f * radius, 100.0f * radius + 200000.0f);
        const Picture empty = Frame([] {});
        for (bool lit : {true, false}) {   // the game draws the Earth unlit, in its texture and colour
            auto draw = [lit](GameObj& obj) {
                return Frame([&] {
                    if (!lit)
                        glDisable(GL_LIGHTING);
                    obj.Draw();
                });
            };
            const Picture old = draw(pair.perFace);
            EXPECT_GT(Differing(old, empty), old.size() / 200) << "the mesh hardly shows; lit " << lit;
            EXPECT_EQ(Differing(old, draw(pair.runs)), 0u) << "lit " << lit;
        }
    }
}

class SamePixels : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGlContext(kWidth, kHeight));
        run = GeneratedDataDir();
        ASSERT_FALSE(run.empty()) << "no generated data in " << SKYVANE_DATA_DIR;
        InitGL();
    }
    std::string run;
};

TEST_F(SamePixels, GeneratedMeshesInRunsOfFacesAsFaceByFace)
{
    for (const char* name : {"fighter", "satellite", "turret", "earth", "bullet"}) {
        MeshPair pair;
        bool loaded = false;
        ASSERT_TRUE(InFolder(run, [&] { loaded = pair.Load("meshes/" + std::string(name) + ".3ds"); }));
        ASSERT_TRUE(loaded) << name;
        ExpectSameFromEveryView(pair, name);
    }
}

// Two textured materials, faces without a material between them (they keep the texture bound before
// them, in face order), a material without a map (the binding carries over), one whose map never
// loaded (texture 0), and the caller's own texture before the first face.
TEST_F(SamePixels, MaterialRunsAndCarriedTextureBindingsAsFaceByFace)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("textures"));
    auto texture = [&](const char* file, std::array<unsigned char, 3> a, std::array<unsigned char, 3> b) {
        TgaImage image;
        image.width = image.height = 8;
        for (int i = 0; i < 64; ++i) {
            const auto& c = ((i / 8 + i % 8) / 2) % 2 ? a : b;
            image.pixels.insert(image.pixels.end(), c.begin(), c.end());
        }
        return WriteTga(dir.File(std::string("textures/") + file), image, false);
    };
    ASSERT_TRUE(texture("stripes.tga", {230, 200, 20}, {20, 60, 200}));
    ASSERT_TRUE(texture("checks.tga", {30, 220, 90}, {200, 30, 160}));

    TestScene scene;
    TestMaterial striped, checked, plain, lost;
    striped.name = "Striped";
    striped.textureMap = "stripes.tga";
    checked.name = "Checked";
    checked.textureMap = "checks.tga";
    checked.diffuse = {0.9f, 0.6f, 0.3f};
    plain.name = "Plain";
    plain.diffuse = {0.2f, 0.8f, 0.9f};
    plain.shininess = 0.6f;
    lost.name = "Lost";
    lost.textureMap = "absent.tga";
    scene.materials = {striped, checked, plain, lost};
    TestMesh mesh;
    mesh.name = "Strip";
    const std::vector<std::string> materials = {"", "Striped", "Striped", "", "", "Checked", "",
                                                "Plain", "", "Striped", "Lost", "", "Unknown", "Checked"};
    for (size_t f = 0; f < materials.size(); ++f) {
        const float x = static_cast<float>(f % 7) * 2.0f - 7.0f, y = f < 7 ? 0.5f : -2.5f;
        const uint16_t base = static_cast<uint16_t>(mesh.points.size());
        mesh.points.insert(mesh.points.end(), {{x, y, 0}, {x + 1.8f, y, 0.3f}, {x + 0.4f, y + 1.8f, -0.2f}});
        mesh.texels.insert(mesh.texels.end(), {{0, 0}, {1, 0}, {0, 1}});
        mesh.faces.push_back({base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
    }
    mesh.faceMaterials = materials;
    scene.meshes = {mesh};
    scene.nodes = {{"Strip", 0, -1, {0, 0, 0}}};
    const std::string path = dir.File("strip.3ds");
    ASSERT_TRUE(WriteMesh3ds(path, scene));

    MeshPair pair;
    bool loaded = false;
    ASSERT_TRUE(InFolder(dir.Path(), [&] { loaded = pair.Load(path); }));
    ASSERT_TRUE(loaded);

    // The caller's texture, which the first faces keep: plain red.
    const GLuint red = MakeSolidTexture(255, 0, 0);
    for (const btVector3& direction : {btVector3(0, 0, 1), btVector3(0.3f, -0.4f, 1)}) {
        Look(direction.normalized() * 14.0f, btVector3(0, 0, 0), 0.1f, 200000.0f);
        auto draw = [&](GameObj& obj) {
            return Frame([&] {
                glBindTexture(GL_TEXTURE_2D, red);
                obj.Draw();
            });
        };
        const Picture old = draw(pair.perFace);
        EXPECT_EQ(Differing(old, draw(pair.runs)), 0u);
        EXPECT_GT(Differing(old, Frame([] {})), old.size() / 50) << "the strip hardly shows";
    }
    glDeleteTextures(1, &red);
}

// Fire balls and sparks of two explosions, sparks (some too thin to set a width) and smoke, from
// one seed: at each frame the
// effects drawn particle by particle and in batches, the one after the other, on black and over the
// backdrop in turn.
TEST_F(SamePixels, EffectsInBatchesAsParticleByParticle)
{
    ASSERT_TRUE(InFolder(run, [] {
        App.textures.Load("whitesmoke.tga");
        App.textures.Load("fire.tga");
    }));
    ASSERT_NE(App.textures.Get("fire.tga"), 0u);
    ASSERT_NE(App.textures.Get("whitesmoke.tga"), 0u);
    GameObjMgr managers[2];
    for (GameObjMgr& mgr : managers) {
        std::srand(23);
        btVector3 up(0, 1, 0), side(1, 0.2f, 0);
        mgr.SpawnExplosion(btVector3(0, 0, 0), 2);
        mgr.SpawnExplosion(btVector3(40, 10, -30), 1);
        mgr.SpawnSparks(btVector3(-20, 0, 10), side);
        mgr.SpawnSparks(btVector3(20, 5, 0), side)->sizeSpread = 5.0f;   // widths of 0 and below too
        mgr.SpawnSmoke(btVector3(10, -20, 0), up, nullptr);
    }
    Look(btVector3(30, 40, 150), btVector3(0, 0, 0), 1.0f, 200000.0f);
    const Picture empty = Frame([] {}, false);
    Frame([] {});   // the stars are made now, off the effects' random numbers
    const bool batched = Emitter::batched;
    for (int frame = 1; frame <= 40; ++frame) {
        Picture pictures[2];
        for (int k = 0; k < 2; ++k) {
            Emitter::batched = k == 1;
            std::srand(1000 + frame);
            pictures[k] = Frame([&] { managers[k].DrawEffects(); }, frame % 2 == 0);
        }
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_EQ(Differing(pictures[0], pictures[1]), 0u);
        if (frame % 8 == 1) {
            EXPECT_GT(Differing(pictures[0], empty), pictures[0].size() / 200) << "the effects hardly show";
        }
    }
    Emitter::batched = batched;
}

// A volley of shots in flight, each frame drawn with batching off and then on from the same places
// (the draw reads each shot's body into its position).
TEST_F(SamePixels, ShotsTheSameWithBatchingOn)
{
    ASSERT_TRUE(App.physicsMgr.World() || App.physicsMgr.Init());
    Emitter gun;
    gun.flags = kEmitProjectile;
    gun.direction = btVector3(0, 0, 1);
    gun.directionSpread = 40;
    gun.positionSpread = 40;
    gun.speedBase = 500;
    gun.lifeBase = 500;
    gun.burstSize = 40;
    gun.interval = 1000;
    gun.color[1] = 0.5f;
    gun.color[2] = 0.2f;
    std::srand(5);
    gun.Trigger();
    Look(btVector3(-60, 120, -80), btVector3(0, 0, 40), 1.0f, 200000.0f);
    const Picture empty = Frame([] {}, false);
    const bool batched = Emitter::batched;
    for (int frame = 1; frame <= 6; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        App.physicsMgr.Step(1.0f / 60.0f);
        struct Kept {
            btVector3 previous;
            int32_t life;
        };
        std::vector<Kept> kept;
        for (const Particle* p = gun.firstParticle.get(); p; p = p->nextParticle.get())
            kept.push_back({p->position, p->life});
        Emitter::batched = false;
        const Picture old = Frame([&] { gun.StepAndDraw(); }, false);
        size_t i = 0;
        for (Particle* p = gun.firstParticle.get(); p; p = p->nextParticle.get(), ++i) {
            p->position = kept[i].previous;
            p->life = kept[i].life;
        }
        Emitter::batched = true;
        const Picture now = Frame([&] { gun.StepAndDraw(); }, false);
        EXPECT_EQ(Differing(old, now), 0u);
        EXPECT_GT(Differing(old, empty), 100u) << "the shots hardly show";
    }
    Emitter::batched = batched;
}

// Every read-out green, then the shield red, the marker off to a side: the same HUD as when each
// text line was flushed.
TEST_F(SamePixels, HudWithoutItsFlushesAsFlushedLineByLine)
{
    Hud hud;
    ASSERT_TRUE(InFolder(run, [&] { hud.Init(); }));
    ASSERT_NE(hud.font.listBase, 0u);
    for (int shield : {100, 12}) {
        HudReadings r;
        r.viewDir = btVector3(0.3f, -0.1f, -1).normalized();
        r.side = btVector3(1, 0, 0.3f).normalized();
        r.cameraPosition = btVector3(-123.5f, 45.25f, 987.0f);
        r.speed = 41.75f;
        r.shield = shield;
        r.hasSatellite = true;
        r.satellitePosition = r.cameraPosition + btVector3(500, 300, 100);
        Look(btVector3(0, 0, 100), btVector3(0, 0, 0), 1.0f, 200000.0f);
        Picture pictures[2];
        for (int k = 0; k < 2; ++k) {
            SetTextLineFlush(k == 0);
            pictures[k] = Frame([&] { hud.DrawReadings(r); });
        }
        SetTextLineFlush(false);
        EXPECT_EQ(Differing(pictures[0], pictures[1]), 0u) << shield;
        EXPECT_GT(Differing(pictures[0], Frame([] {})), 1000u) << "the HUD hardly shows";
    }
}

// A window of random colours, so that the additive sprites meet every kind of pixel, saturated
// ones among them.
void DrawNoise(unsigned seed)
{
    std::vector<unsigned char> noise(static_cast<size_t>(kWidth) * kHeight * 4);
    for (unsigned char& byte : noise) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(seed >> 23);
    }
    glPushAttrib(GL_ENABLE_BIT | GL_TRANSFORM_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, kWidth, 0, kHeight);
    glRasterPos2i(0, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, noise.data());
    glPopMatrix();
    glPopAttrib();
}

// The crosshair drawn only inside its cover's rectangles is the crosshair drawn whole, over two
// windows of noise: the game's own, and sprites a modder might give it (magnified, minified, not
// square, with texels at the edges that linear filtering wraps round to the far side, faint ones
// just over the alpha test and under it, one without alpha, none at all).
TEST_F(SamePixels, CrosshairInItsCoverAsTheWholeSquare)
{
    auto sprite = [](int width, int height, int depth, const std::vector<std::array<int, 3>>& texels) {
        TgaImage image;
        image.width = width;
        image.height = height;
        image.depth = depth;
        image.pixels.assign(static_cast<size_t>(width) * height * depth / 8, 0);
        for (size_t i = 0; i < image.pixels.size(); i += depth / 8) {   // colour everywhere, alpha 0
            image.pixels[i] = static_cast<unsigned char>(i * 7);
            image.pixels[i + 1] = 200;
            image.pixels[i + 2] = static_cast<unsigned char>(255 - i);
        }
        for (const auto& t : texels)   // x, y, alpha
            image.pixels[(static_cast<size_t>(t[1]) * width + t[0]) * depth / 8 + 3] = static_cast<unsigned char>(t[2]);
        return image;
    };
    struct Case {
        const char* name;
        bool generated;     // the game's own crosshair
        bool present;
        TgaImage image;
        double mostArea;    // the cover's share of the square at most
    };
    std::vector<std::array<int, 3>> ring;
    for (int a = 0; a < 360; a += 3)
        ring.push_back({512 + static_cast<int>(300 * std::cos(a * 0.01745)), 512 + static_cast<int>(300 * std::sin(a * 0.01745)), 255});
    std::vector<std::array<int, 3>> dots;
    for (int i = 0; i < 60; ++i)
        dots.push_back({(i * 389 + 17) % 1024, (i * 151 + 5) % 256, 255});
    const Case cases[] = {
        {"the generated crosshair", true, true, {}, 0.25},
        {"32 x 32, magnified", false, true, sprite(32, 32, 32, {{16, 16, 255}, {31, 0, 255}, {0, 20, 90}, {8, 8, 1}}), 0.6},
        {"1024 x 1024, minified", false, true, sprite(1024, 1024, 32, ring), 0.6},
        {"1024 x 256, minified one way and magnified the other", false, true, sprite(1024, 256, 32, dots), 0.6},
        {"256 x 64, not square", false, true, sprite(256, 64, 32, {{255, 63, 40}, {100, 30, 255}, {3, 0, 30}}), 0.6},
        {"without alpha", false, true, sprite(64, 64, 24, {}), 1.0},
        {"missing", false, false, {}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(symlink((run + "/fonts").c_str(), dir.File("fonts").c_str()), 0);
        std::filesystem::create_directories(dir.File("textures"));
        std::error_code error;
        std::filesystem::copy_file(run + "/textures/marker.tga", dir.File("textures/marker.tga"), error);
        ASSERT_FALSE(error);
        if (c.generated) {
            std::filesystem::copy_file(run + "/textures/crosshair.tga", dir.File("textures/crosshair.tga"), error);
            ASSERT_FALSE(error);
        } else if (c.present) {
            ASSERT_TRUE(WriteTga(dir.File("textures/crosshair.tga"), c.image, false));
        }
        Hud hud;
        ASSERT_TRUE(InFolder(dir.Path(), [&] { hud.Init(); }));
        EXPECT_EQ(hud.crosshairCover.Partial(), c.mostArea < 1.0);
        PixelBox square;
        square.x = 256;
        square.y = 128;
        square.width = square.height = 512;
        double area = 0;
        for (const PixelBox& box : hud.crosshairCover.Rectangles(square))
            area += double(box.width) * box.height;
        EXPECT_LE(area, c.mostArea * 512 * 512) << "the cover hardly leaves anything out";

        HudReadings r;   // no marker: the crosshair alone with the read-outs
        r.viewDir = btVector3(0, 0, -1);
        r.side = btVector3(1, 0, 0);
        Look(btVector3(0, 0, 100), btVector3(0, 0, 0), 1.0f, 200000.0f);
        for (unsigned seed : {1u, 77u}) {
            Picture pictures[2];
            for (int k = 0; k < 2; ++k) {
                hud.clipCrosshair = k == 1;
                pictures[k] = Frame(
                    [&] {
                        DrawNoise(seed);
                        hud.DrawReadings(r);
                    },
                    false);
            }
            EXPECT_EQ(Differing(pictures[0], pictures[1]), 0u) << "seed " << seed;
            EXPECT_GT(Differing(pictures[0], Frame([&] { DrawNoise(seed); }, false)), 200u) << "the HUD hardly shows";
        }
    }
}

// With the six sky faces loaded and the camera's view in place the frame leaves the colours
// uncleared: from every side of the free camera, and in a view the camera did not load, the frame
// over a window of another colour is the frame over a window cleared grey, and the faces drawn
// without blending, their texture replacing the white, are the faces blended and modulated. A face
// missing, or one with an alpha channel, and the clear is back.
TEST_F(SamePixels, SkyBoxHidesTheColourClearFromEveryView)
{
    const char* const files[6] = {"textures/sky_spaceft.tga", "textures/sky_spacebk.tga", "textures/sky_spacelf.tga",
                                  "textures/sky_spacert.tga", "textures/sky_spaceup.tga", "textures/sky_spacedn.tga"};
    App.camera.Apply();
    EXPECT_FALSE(SkyHidesClear()) << "no sky loaded";
    App.camera.ForgetView();
    bool loaded = true;
    ASSERT_TRUE(InFolder(run, [&] {
        for (int face = 0; face < 6; ++face)
            loaded = LoadTexture(files[face], skyBox[face]) && loaded;
    }));
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(SkyHidesClear()) << "no view of the camera's loaded yet";
    // The free camera turned about: pitch and yaw steps, degrees, each view loaded by Apply as the
    // frame before it does; then a projection the camera did not load (as before the first game
    // frame, or after a detach), where the clear must stay.
    const float turns[][2] = {{0, 0}, {0, 90}, {0, 90}, {0, 90}, {90, 0}, {180, 0}, {45, 45}, {-100, 30}, {20, 200}};
    for (int view = 0; view <= 9; ++view) {
        SCOPED_TRACE("view " + std::to_string(view));
        if (view < 9) {
            App.camera.AddPitch(turns[view][0]);
            App.camera.AddYaw(turns[view][1]);
            App.camera.Apply();
            EXPECT_TRUE(SkyHidesClear());
        } else {
            Look(btVector3(0, 0, 0), btVector3(0, 0, -1), 0.1f, 10.0f);   // the sky box beyond its far plane
            App.camera.ForgetView();
            EXPECT_FALSE(SkyHidesClear());
        }
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const Picture uncleared = Frame([] {});
        const Picture cleared = Frame([] {
            glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            DrawBackdrop();
        });
        EXPECT_EQ(Differing(uncleared, cleared), 0u);
        skyFacesReplace = false;   // every face blended and modulated, as earlier builds drew it
        const Picture blended = Frame([] {});
        skyFacesReplace = true;
        EXPECT_EQ(Differing(uncleared, blended), 0u) << "the opaque faces drawn unblended";
    }
    App.camera.Apply();
    skyBox[2].format = GL_RGBA;
    EXPECT_FALSE(SkyHidesClear()) << "a face with alpha";
    skyBox[2].format = GL_RGB;
    const GLuint kept = skyBox[4].textureId;
    skyBox[4].textureId = 0;
    EXPECT_FALSE(SkyHidesClear()) << "a face missing";
    skyBox[4].textureId = kept;

    // A face with an alpha channel keeps the frame's blending over the grey clear, and the blending
    // is back after the box for the sun drawn over it: the same frames as with every face blended.
    TempDir dir;
    Texture translucent;
    ASSERT_TRUE(WriteTga(dir.File("translucent.tga"), TgaImage::Pattern(64, 64, 32), false));
    ASSERT_TRUE(LoadTexture(dir.File("translucent.tga"), translucent));
    ASSERT_TRUE(InFolder(run, [&] { App.textures.Load("sun.tga"); }));
    const Texture opaque = skyBox[2];
    skyBox[2] = translucent;
    for (int view = 0; view < 8; ++view) {
        SCOPED_TRACE("turned view " + std::to_string(view));
        App.camera.AddPitch(view == 4 ? 35.0f : 0.0f);
        App.camera.AddYaw(view == 4 ? 0.0f : 90.0f);
        App.camera.Apply();
        Picture pictures[2];
        for (int k = 0; k < 2; ++k) {
            skyFacesReplace = k == 0;
            pictures[k] = Frame([] {});
        }
        skyFacesReplace = true;
        EXPECT_EQ(Differing(pictures[0], pictures[1]), 0u);
    }
    // The faces' texture replaces their white; whatever texture function the caller had (the
    // objects after the box are lit and coloured) is back after the box.
    for (const GLint callerMode : {GL_MODULATE, GL_DECAL, GL_BLEND}) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, callerMode);
        DrawSkyBox(App.camera.GetPosition(), kSkyBoxSize, skyBox);
        GLint after = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &after);
        EXPECT_EQ(after, callerMode);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    skyBox[2] = opaque;
    for (Texture& face : skyBox)
        face.textureId = 0;   // the other tests clear their frames
    App.camera.ForgetView();
}

} // namespace
