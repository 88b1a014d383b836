// HUD and turret benchmarks: what the cockpit overlay costs a frame in the software renderer (with
// and without the marker), and what a frame's Update of the satellite's turrets costs while they
// aim and fire at the craft. Run by `make bench` under Xvfb.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <btBulletDynamicsCommon.h>

#include "app/App.h"
#include "game/Actor.h"
#include "game/Turret.h"
#include "hud/Hud.h"
#include "tests/support/Game.h"
#include "tests/support/GameData.h"
#include "tests/support/GlContext.h"
#include "tests/support/TempDir.h"

namespace {

// A HUD loaded from the generated data when the build has it, else from the system font alone.
struct HudBench {
    HudBench()
    {
        if (!EnsureGlContext())
            return;
        const std::string data = GeneratedDataDir();
        const std::filesystem::path previous = std::filesystem::current_path();
        if (!data.empty())
            std::filesystem::current_path(data);
        else {
            std::filesystem::create_directories(dir.File("fonts"));
            std::filesystem::copy_file("/usr/share/fonts/truetype/ttf-bitstream-vera/VeraMono.ttf",
                                       dir.File("fonts/VeraMono.ttf"));
            std::filesystem::current_path(dir.Path());
        }
        hud.Init();
        std::filesystem::current_path(previous);
        ready = hud.font.listBase != 0;
    }
    TempDir dir;
    Hud hud;
    bool ready = false;
};

HudBench& TheHud()
{
    static HudBench bench;
    return bench;
}

void BM_HudOverlay(benchmark::State& state)
{
    HudBench& b = TheHud();
    if (!b.ready) {
        state.SkipWithError("no GL context or no font");
        return;
    }
    HudReadings r;
    r.viewDir = btVector3(0, 0, 1);
    r.side = btVector3(1, 0, 0);
    r.speed = 123.456f;
    r.shield = state.range(0) ? 20 : 100;
    r.hasSatellite = true;
    r.satellitePosition = state.range(0) ? btVector3(2000, 0, 0) : btVector3(0, 0, 2000);
    glViewport(0, 0, 1024, 768);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        b.hud.DrawReadings(r);
        glFinish();   // the software renderer's work, not only the calls
    }
    state.SetLabel(state.range(0) ? "marker shown, shield red" : "satellite ahead, no marker");
}
BENCHMARK(BM_HudOverlay)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Turrets on a satellite at the origin, ringed 200 units out and all in reach of a craft 1000
// units above, each aiming and firing every frame (a gun keeps at most 100 shots).
void BM_TurretsAim(benchmark::State& state)
{
    if (!EnsureGlContext() || (!App.physicsMgr.World() && !App.physicsMgr.Init())) {
        state.SkipWithError("no world");
        return;
    }
    TempDir dir;
    if (!WriteTestGameData(dir.Path())) {
        state.SkipWithError("no test data");
        return;
    }
    auto makeActor = [&](int kind, const char* mesh, const char* node) {
        ActorDesc desc;
        desc.hp = 100;
        desc.mass = 10;
        desc.kinematic = kind == 1;
        desc.kind = kind;
        std::strcpy(desc.meshPath, dir.File(mesh).c_str());
        std::strcpy(desc.mainBodyName, node);
        auto actor = std::make_unique<Actor>();
        if (actor->Init(desc))
            App.physicsMgr.AddObject(actor.get());
        return actor;
    };
    auto satellite = makeActor(1, "meshes/satellite.3ds", "core");
    auto craft = makeActor(0, "meshes/craft.3ds", "craft");
    btTransform above;
    above.setIdentity();
    above.setOrigin(btVector3(0, 1000, 0));
    craft->Body()->setWorldTransform(above);
    craft->Body()->setLinearVelocity(btVector3(50, 0, 0));
    App.player = craft.get();

    std::vector<std::unique_ptr<Turret>> turrets;
    for (int i = 0; i < state.range(0); ++i) {
        TurretDesc desc;
        desc.meshPath = dir.File("meshes/turret.3ds");
        desc.mainBodyName = "base";
        desc.secBodyName = "barrel";
        desc.gazeAxis = btVector3(0, 0, 1);
        desc.sideAxis = btVector3(1, 0, 0);
        desc.upAxis = btVector3(0, 1, 0);
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(state.range(0));
        desc.startPosition = btVector3(200 * std::cos(angle), 20, 200 * std::sin(angle));
        auto turret = std::make_unique<Turret>();
        if (turret->Init(desc, satellite.get())) {
            App.physicsMgr.AddObject(turret.get());
            turrets.push_back(std::move(turret));
        }
    }
    for (auto _ : state) {
        for (auto& turret : turrets)
            turret->Update();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(turrets.size()));
    for (auto& turret : turrets)
        App.physicsMgr.RemoveObject(turret.get());
    turrets.clear();
    App.physicsMgr.RemoveObject(craft.get());
    App.physicsMgr.RemoveObject(satellite.get());
    App.player = nullptr;
}
BENCHMARK(BM_TurretsAim)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

} // namespace
