// Backdrop and mesh benchmarks: what a frame pays for the sky box, the Earth, the sun and the stars,
// what a mesh node costs once its display list exists against its first, compiling draw, and how
// fast the chunk check reads a mesh file before lib3ds does. Run by `make bench` under Xvfb.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include "app/App.h"
#include "app/Log.h"
#include "render/Backdrop.h"
#include "render/Chunks3ds.h"
#include "tests/support/GlContext.h"
#include "tests/support/SceneData.h"
#include "tests/support/TempDir.h"

namespace {

// The tests' backdrop data in a scratch folder, loaded the way InitializeApp loads it: the Earth
// (a 48 x 24 sphere, 2208 faces), the six sky faces and the sun. Once per process.
struct Scene {
    Scene()
    {
        if (!EnsureGlContext())
            return;
        LogInit(dir.File("log.txt").c_str(), "bench", "1");
        InitGL();
        if (!WriteSceneData(dir.Path()))
            return;
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        const char* const faces[6] = {"ft", "bk", "lf", "rt", "up", "dn"};
        for (int i = 0; i < 6; ++i)
            LoadTexture(std::string("textures/sky_space") + faces[i] + ".tga", skyBox[i]);
        App.textures.Load("sun.tga");
        ready = earth.LoadMesh("meshes/earth.3ds");
        std::filesystem::current_path(previous);
        earthFile = dir.File("meshes/earth.3ds");
    }
    TempDir dir;
    std::string earthFile;
    bool ready = false;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// One frame's backdrop at 1024 x 768 in the software renderer, finished before the clock stops.
void BM_BackdropFrame(benchmark::State& state)
{
    if (!TheScene().ready) {
        state.SkipWithError("no GL context or scene data");
        return;
    }
    App.camera = Camera();
    App.camera.Apply();
    App.camera.Apply();
    for (auto _ : state) {
        PrepareFrame();
        DrawBackdrop();
        glFinish();
    }
}
BENCHMARK(BM_BackdropFrame)->Unit(benchmark::kMillisecond);

// The Earth alone, with its list built: one glCallList for its one node.
void BM_EarthListedDraw(benchmark::State& state)
{
    if (!TheScene().ready) {
        state.SkipWithError("no GL context or scene data");
        return;
    }
    PrepareFrame();
    earth.Draw();   // builds the list if no frame has yet
    for (auto _ : state) {
        earth.Draw();
        glFinish();
    }
}
BENCHMARK(BM_EarthListedDraw)->Unit(benchmark::kMicrosecond);

// The Earth's first draw: normals, materials and texture look-ups compiled into a fresh list.
void BM_EarthFirstDraw(benchmark::State& state)
{
    if (!TheScene().ready) {
        state.SkipWithError("no GL context or scene data");
        return;
    }
    PrepareFrame();
    for (auto _ : state) {
        state.PauseTiming();
        for (Lib3dsNode* node = earth.meshFile->nodes; node; node = node->next) {
            if (node->user.d)
                glDeleteLists(node->user.d, 1);
            node->user.d = 0;
        }
        state.ResumeTiming();
        earth.Draw();
        glFinish();
    }
}
BENCHMARK(BM_EarthFirstDraw)->Unit(benchmark::kMicrosecond);

// The generated data set's Earth (with its haze), drawn from its lists, when the build made it.
void BM_GeneratedEarthDraw(benchmark::State& state)
{
    if (!TheScene().ready) {
        state.SkipWithError("no GL context or scene data");
        return;
    }
    static GameObj generated;
    static bool loaded = false;
    if (!loaded) {
        const std::filesystem::path previous = std::filesystem::current_path();
        std::error_code error;
        std::filesystem::current_path(SKYVANE_DATA_DIR, error);
        loaded = !error && generated.LoadMesh("meshes/earth.3ds");
        std::filesystem::current_path(previous);
    }
    if (!loaded) {
        state.SkipWithError("the data set has not been generated in this build");
        return;
    }
    int faces = 0;
    for (Lib3dsMesh* mesh = generated.meshFile->meshes; mesh; mesh = mesh->next)
        faces += static_cast<int>(mesh->faces);
    state.counters["faces"] = faces;
    App.camera = Camera();
    App.camera.Apply();
    App.camera.Apply();
    PrepareFrame();
    generated.SetDrawOffset(btVector3(0, -1000, 0));
    generated.Draw();   // builds the lists
    for (auto _ : state) {
        generated.Draw();
        glFinish();
    }
}
BENCHMARK(BM_GeneratedEarthDraw)->Unit(benchmark::kMillisecond);

// The check every mesh passes before lib3ds reads it, on the Earth's bytes.
void BM_MeshCheck(benchmark::State& state)
{
    if (!TheScene().ready) {
        state.SkipWithError("no GL context or scene data");
        return;
    }
    std::vector<uint8_t> bytes;
    Chunk3dsError error;
    if (!ReadFile3ds(TheScene().earthFile.c_str(), bytes, error)) {
        state.SkipWithError("cannot read the Earth's file");
        return;
    }
    for (auto _ : state) {
        const bool accepted = CheckMesh3ds(bytes.data(), bytes.size(), error);
        benchmark::DoNotOptimize(accepted);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_MeshCheck)->Unit(benchmark::kMicrosecond);

} // namespace
