// What a player sees of each effect preset, frame by frame: smoke puffs and fire balls grow and then
// fade, sparks streak along their flight. One particle at a time, drawn with the game's own textures
// on black in a real GL context, judged by the lit pixels of each frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>

#include "app/App.h"
#include "game/Emitter.h"
#include "game/GameObjMgr.h"
#include "tests/support/Game.h"
#include "tests/support/GlContext.h"

namespace {

constexpr int kSide = 512;      // the pictures are kSide x kSide pixels
constexpr int kLit = 8;         // a channel above this is lit; the background is black

// What one picture shows.
struct Look {
    int lit = 0;                // lit pixels
    int height = 0;             // rows holding lit pixels: a streak's length, as it points up
    int width = 0;              // columns holding lit pixels
    int peak = 0;               // the brightest channel
    double r = 0, g = 0, b = 0; // the lit pixels' mean colour

    double Extent() const { return std::sqrt(static_cast<double>(lit)); }
    double Thickness() const { return height ? static_cast<double>(lit) / height : 0.0; }
};

Look Measure()
{
    std::vector<unsigned char> rgb(static_cast<size_t>(kSide) * kSide * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSide, kSide, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    Look look;
    int top = -1, bottom = -1, left = kSide, right = -1;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const unsigned char* p = &rgb[(static_cast<size_t>(y) * kSide + x) * 3];
            const int brightest = std::max({p[0], p[1], p[2]});
            if (brightest <= kLit)
                continue;
            ++look.lit;
            look.peak = std::max(look.peak, brightest);
            look.r += p[0];
            look.g += p[1];
            look.b += p[2];
            bottom = bottom < 0 ? y : bottom;
            top = y;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    if (look.lit) {
        look.r /= look.lit;
        look.g /= look.lit;
        look.b /= look.lit;
        look.height = top - bottom + 1;
        look.width = right - left + 1;
    }
    return look;
}

// A view of `target` from its side, `motion` pointing up the picture, `pxPerUnit` pixels a world
// unit. Orthographic, so a particle's size on screen does not depend on how far it has flown. Like
// the game's camera, the view sits in the projection matrix (the billboards read their axes there).
void Watch(const btVector3& target, const btVector3& motion, double pxPerUnit)
{
    glViewport(0, 0, kSide, kSide);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double half = kSide / 2.0 / pxPerUnit;
    glOrtho(-half, half, -half, half, 10.0, 10000.0);
    const btVector3 up = motion.normalized();
    const btVector3 across = std::fabs(up.z()) < 0.9f ? btVector3(0, 0, 1) : btVector3(1, 0, 0);
    const btVector3 eye = target + up.cross(across).normalized() * 1000.0f;
    gluLookAt(eye.x(), eye.y(), eye.z(), target.x(), target.y(), target.z(), up.x(), up.y(), up.z());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

enum class Hue { kNeutral, kWarm, kYellow };

// One preset as a player sees it. Frames count from 1, the effect's first.
struct Preset {
    const char* name;
    Emitter* (*spawn)(GameObjMgr& mgr);     // makes the effect; returns the emitter to watch
    bool (*typical)(const Particle& p);     // the particle to watch, one that lives long enough to judge
    double pxPerUnit;
    Hue hue;
    bool streak;                // a line (its thickness grows) or a square (its lit extent grows)
    int growFrom, growTo;       // two frames to compare the particle's size in
    double growMin, growMax;    // the range of the size's ratio between them
    int fullThrough;            // seen at full brightness from growFrom through this frame
    int visibleAt;              // still seen in this frame, dimmed
    int goneBy;                 // nothing left in this frame
    double lengthMin, lengthMax;    // streaks: world units from tail to head while fully bright
};

Emitter* Sparks(GameObjMgr& mgr)
{
    btVector3 dir(1, 1, 0);
    return mgr.SpawnSparks(btVector3(10, 20, 30), dir);
}

Emitter* Smoke(GameObjMgr& mgr)
{
    btVector3 dir(0, 0, 1);
    return mgr.SpawnSmoke(btVector3(10, 20, 30), dir, nullptr);
}

// The explosion of a turret or of the player's craft (size 2): the fire balls, or its sparks.
Emitter* FireBalls(GameObjMgr& mgr)
{
    Emitter* sparks = mgr.SpawnExplosion(btVector3(-50, 0, 20), 2);
    Emitter* balls = sparks->prevEffect;
    mgr.RemoveEffectEmitter(sparks);
    return balls;
}

Emitter* ExplosionSparks(GameObjMgr& mgr)
{
    Emitter* sparks = mgr.SpawnExplosion(btVector3(-50, 0, 20), 2);
    mgr.RemoveEffectEmitter(sparks->prevEffect);
    return sparks;
}

// The table: what each preset's particle does on screen, in the ranges its settings imply. The
// particle watched has a middling life, so that a fade starting early or ending late shows.
// Columns after the hue: streak, grow from / to frame, growth range, full through, visible at,
// gone by, streak length range (world units).
const Preset kPresets[] = {
    // A hit's sparks: thin yellow streaks of the 4.5 to 7.5 units they fly a frame, bright for their
    // first frames, dimming over their last few; watched, one of 9 or 10 frames, 1 pixel wide.
    {"Sparks", Sparks,
     [](const Particle& p) { return p.life >= 9 && p.life <= 10 && p.size >= 0.8f && p.size < 1.3f; },
     10.0, Hue::kYellow, true, 2, 5, 0.5, 1.6, 5, 8, 16, 4.0, 8.0},
    // Smoke: a grey-white puff that about doubles in four frames, dimming over its last few;
    // watched, one of 9 to 11 frames.
    {"Smoke", Smoke, [](const Particle& p) { return p.life >= 9 && p.life <= 11; },
     8.0, Hue::kNeutral, false, 1, 5, 1.6, 2.6, 5, 8, 16, 0.0, 0.0},
    // An explosion's fire balls: half as big again in 40 frames, bright for the first half of their
    // 90 to 110 frames, then fading, gone with the emitter after 100.
    {"ExplosionFireBalls", FireBalls, [](const Particle&) { return true; },
     1.2, Hue::kWarm, false, 1, 40, 1.25, 1.8, 40, 80, 101, 0.0, 0.0},
    // An explosion's sparks: yellow streaks of about 6 units a frame that thicken as they fly;
    // watched, one that starts 3 pixels wide or more.
    {"ExplosionSparks", ExplosionSparks, [](const Particle& p) { return p.size >= 2.5f; },
     10.0, Hue::kYellow, true, 2, 80, 1.3, 3.0, 40, 80, 101, 4.0, 8.0},
};

void PrintTo(const Preset& preset, std::ostream* out)
{
    *out << preset.name;
}

// Runs `load` with the working folder at `dir`, as the game loads from its run folder.
template <typename Load>
bool InFolder(const std::string& dir, Load load)
{
    std::vector<char> cwd(4096);
    if (!getcwd(cwd.data(), cwd.size()) || chdir(dir.c_str()) != 0)
        return false;
    load();
    return chdir(cwd.data()) == 0;
}

class EffectLook : public testing::TestWithParam<Preset> {
protected:
    static void SetUpTestSuite()
    {
        const std::string run = GeneratedDataDir();
        if (!EnsureGlContext() || run.empty() || App.textures.Get("whitesmoke.tga"))
            return;
        InFolder(run, [] {
            App.textures.Load("whitesmoke.tga");
            App.textures.Load("fire.tga");
        });
    }

    void SetUp() override
    {
        ASSERT_TRUE(EnsureGlContext());
        ASSERT_FALSE(GeneratedDataDir().empty()) << "no generated data in " << SKYVANE_DATA_DIR;
        ASSERT_NE(App.textures.Get("whitesmoke.tga"), 0u) << "whitesmoke.tga did not load";
        ASSERT_NE(App.textures.Get("fire.tga"), 0u) << "fire.tga did not load";
    }
};

TEST_P(EffectLook, GrowsFadesAndStreaksAsItsPresetSays)
{
    const Preset& preset = GetParam();
    std::srand(2024);
    GameObjMgr mgr;
    Emitter* e = preset.spawn(mgr);
    // A burst of as many of the preset's particles as it allows; one typical particle is kept, so
    // its own size and brightness are measured.
    e->Spawn(100);
    Particle* watched = nullptr;
    for (Particle* p = e->firstParticle.get(); p;) {
        if (!watched && preset.typical(*p)) {
            watched = p;
            p = p->nextParticle.get();
        } else {
            p = e->RemoveParticle(p);
        }
    }
    ASSERT_NE(watched, nullptr) << "no typical particle in the burst";

    // Each frame as the game draws it, on black, the view on the particle's head.
    std::vector<Look> seen(static_cast<size_t>(preset.goneBy) + 1);
    btVector3 at = watched->position, motion = watched->direction;
    for (int frame = 1; frame <= preset.goneBy; ++frame) {
        if (const Particle* p = e->firstParticle.get()) {
            at = p->position;
            motion = p->direction;
        }
        PrepareFrame();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Watch(at, motion, preset.pxPerUnit);
        e->StepAndDraw();
        glFinish();
        seen[static_cast<size_t>(frame)] = Measure();
    }
    auto seenIn = [&](int frame) -> const Look& { return seen[static_cast<size_t>(frame)]; };
    // A square's size is its lit extent, a line's its thickness.
    auto sizeIn = [&](int frame) {
        return preset.streak ? seenIn(frame).Thickness() : seenIn(frame).Extent();
    };

    // Seen, in its colour.
    const Look first = seenIn(preset.growFrom);
    ASSERT_GT(first.lit, 20) << "nothing drawn in frame " << preset.growFrom;
    EXPECT_GT(first.peak, 150);
    switch (preset.hue) {
    case Hue::kNeutral:
        EXPECT_LT(std::max(first.r, first.b) - std::min(first.r, first.b), 0.1 * first.r)
            << "not grey-white: " << first.r << " " << first.g << " " << first.b;
        EXPECT_LT(std::fabs(first.g - first.r), 0.1 * first.r)
            << "not grey-white: " << first.r << " " << first.g << " " << first.b;
        break;
    case Hue::kWarm:
        EXPECT_TRUE(first.r > first.g && first.g > first.b && first.b < 0.6 * first.r)
            << "not fire-coloured: " << first.r << " " << first.g << " " << first.b;
        break;
    case Hue::kYellow:
        EXPECT_TRUE(first.g > 0.85 * first.r && first.b < 0.15 * first.r)
            << "not yellow: " << first.r << " " << first.g << " " << first.b;
        break;
    }

    // Grows, at full brightness.
    const double from = sizeIn(preset.growFrom), to = sizeIn(preset.growTo);
    EXPECT_GE(to / from, preset.growMin)
        << "frame " << preset.growFrom << " " << from << " px, frame " << preset.growTo << " " << to << " px";
    EXPECT_LE(to / from, preset.growMax)
        << "frame " << preset.growFrom << " " << from << " px, frame " << preset.growTo << " " << to << " px";

    // Fades: full brightness at first, dimmed in the last frame it is seen, then gone.
    for (int frame = preset.growFrom; frame <= preset.fullThrough; ++frame)
        EXPECT_GE(seenIn(frame).peak, 0.85 * first.peak) << "dimmed already in frame " << frame;
    int last = 0;
    for (int frame = 1; frame <= preset.goneBy; ++frame)
        if (seenIn(frame).lit)
            last = frame;
    EXPECT_GE(last, preset.visibleAt) << "gone after frame " << last;
    EXPECT_LT(last, preset.goneBy) << "still seen in frame " << preset.goneBy;
    if (last) {
        EXPECT_LE(seenIn(last).peak, 0.6 * first.peak) << "not dimmed in its last frame, " << last;
    }

    // Streaks: a line up the picture, along the motion, as long as one frame's flight.
    if (preset.streak) {
        for (int frame = preset.growFrom; frame <= preset.fullThrough; ++frame) {
            const Look& streak = seenIn(frame);
            const double length = streak.height / preset.pxPerUnit;
            EXPECT_GE(length, preset.lengthMin) << "frame " << frame;
            EXPECT_LE(length, preset.lengthMax) << "frame " << frame;
            EXPECT_LT(streak.Thickness() * 4, streak.height) << "not a line in frame " << frame;
            EXPECT_LE(streak.width, streak.Thickness() + 2) << "off the line of flight in frame " << frame;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Presets, EffectLook, testing::ValuesIn(kPresets),
                         [](const testing::TestParamInfo<Preset>& info) { return info.param.name; });

} // namespace
