// The generated data set's costs: how long the generator takes for the whole set, and what the
// generated backdrop (sky faces, Earth and haze) costs a frame in the software renderer.
// Run by `make bench` under Xvfb.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <GL/gl.h>

#include "app/App.h"
#include "app/Log.h"
#include "game/GameObj.h"
#include "render/Backdrop.h"
#include "render/Texture.h"
#include "tests/support/Game.h"
#include "tests/support/GlContext.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

const std::string kGenerator = std::string(SKYVANE_BUILD_DIR) + "/tools/datagen/skyvane-datagen";

// The whole data set into a fresh folder, as the build makes it (one process per run).
void BM_GenerateDataSet(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TempDir dir;
        state.ResumeTiming();
        Process generator;
        int code = -1;
        if (!generator.Start({kGenerator, dir.File("data")}) || !generator.Wait(120, code) || code != 0) {
            state.SkipWithError("the generator failed");
            return;
        }
    }
}
BENCHMARK(BM_GenerateDataSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The generated sky faces and Earth, loaded from the build's run folder once per process.
struct GeneratedBackdrop {
    GeneratedBackdrop()
    {
        if (GeneratedDataDir().empty() || !EnsureGlContext())
            return;
        LogInit(dir.File("log.txt").c_str(), "bench", "1");
        InitGL();
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(GeneratedDataDir());
        const char* const names[6] = {"ft", "bk", "lf", "rt", "up", "dn"};
        bool faces = true;
        for (int i = 0; i < 6; ++i)
            faces = LoadTexture(std::string("textures/sky_space") + names[i] + ".tga", sky[i]) && faces;
        ready = faces && globe.LoadMesh("meshes/earth.3ds");
        std::filesystem::current_path(previous);
        globe.SetDrawOffset(btVector3(0, -1000, 0));
    }
    TempDir dir;
    Texture sky[6];
    GameObj globe;
    bool ready = false;
};

GeneratedBackdrop& Backdrop()
{
    static GeneratedBackdrop backdrop;
    return backdrop;
}

// A level view from the origin at 1024 x 768, the frame state of a game frame, lighting and depth
// testing off as the backdrop is drawn; finished before the clock stops.
void LevelView()
{
    glViewport(0, 0, 1024, 768);
    App.camera = Camera();
    App.camera.Apply();
    App.camera.Apply();
    PrepareFrame();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
}

void BM_GeneratedSkyBox(benchmark::State& state)
{
    if (!Backdrop().ready) {
        state.SkipWithError("no GL context or generated data");
        return;
    }
    LevelView();
    for (auto _ : state) {
        DrawSkyBox(btVector3(0, 0, 0), 50000, Backdrop().sky);
        glFinish();
    }
}
BENCHMARK(BM_GeneratedSkyBox)->Unit(benchmark::kMillisecond);

// The Earth and its haze (1472 and 1600 faces) with their lists built, 1000 units below the eye.
void BM_GeneratedEarth(benchmark::State& state)
{
    if (!Backdrop().ready) {
        state.SkipWithError("no GL context or generated data");
        return;
    }
    LevelView();
    Backdrop().globe.Draw();   // compiles the lists
    for (auto _ : state) {
        Backdrop().globe.Draw();
        glFinish();
    }
}
BENCHMARK(BM_GeneratedEarth)->Unit(benchmark::kMillisecond);

} // namespace
