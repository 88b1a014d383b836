// The test game data set: definition files and box meshes for the craft, the satellite and a turret.
#include "tests/support/GameData.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/App.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/GlContext.h"
#include "tests/support/Mesh3ds.h"
#include "tests/support/TempDir.h"

namespace {

// Writes a small data set to disk and brings up the game's managers on it inside the test process.
// The steps build on each other: files first, then the change of working directory that makes the
// relative paths below resolve, then physics and sound, and last the game objects. Progress is
// kept in a static state and in the global App, so tests in one process share a single set-up.
const char* const kActors =
    "BEGIN PLAYER\n"
    "  MESH meshes/fighter.3ds\n"
    "  HP 100\n"
    "  MAX_ACCELER 10\n"
    "  MASS 32\n"
    "  CAMERAPOS 0 2 -10\n"
    "  TEXTURE textures/craft.tga\n"
    "  KINEMATIC 0\n"
    "  MAIN_BODY craft\n"
    "  GUNPOS 8 -5 80\n"
    "END\n"
    "BEGIN ENEMY\n"
    "  MESH meshes/satellite.3ds\n"
    "  HP 1000\n"
    "  MASS 100\n"
    "  TEXTURE textures/satellite.tga\n"
    "  KINEMATIC 1\n"
    "  MAIN_BODY core\n"
    "END\n";

const char* const kProjectiles =
    "BEGIN BULLET\n"
    "  MESH meshes/bullet.3ds\n"
    "  HP 1\n"
    "  DAMAGE 1\n"
    "  MASS 5\n"
    "  MAIN_BODY bullet\n"
    "END\n";

// The body names must match the meshes "base" and "barrel" written to turret.3ds. Height 20 is the
// top face of the satellite's box, which spans -20 to 20, and the base mesh starts at its own y =
// 0.
const char* const kTurrets =
    "BEGIN TURRENT\n"
    "  MESH meshes/turret.3ds\n"
    "  HP 100\n"
    "  MAIN_BODY base\n"
    "  SEC_BODY barrel\n"
    "  POSITION 0 20 0\n"
    "  GAZE 0 0 1\n"
    "  SIDE 1 0 0\n"
    "  UP 0 1 0\n"
    "  GAZEROT 0\n"
    "  SIDEROT 0\n"
    "  UPROT 0\n"
    "END\n";

// Mesh and node carry the same name, which is what ties the node to its mesh; the node stays
// top-level at the origin.
TestScene OneBox(const std::string& name, const std::array<float, 3>& lo, const std::array<float, 3>& hi)
{
    TestScene scene;
    scene.meshes.push_back(BoxMesh(name, lo, hi));
    TestNode node;
    node.name = name;
    node.id = 0;
    scene.nodes.push_back(node);
    return scene;
}

} // namespace

bool WriteTestGameData(const std::string& dir)
{
    // The error_code overloads report failure without throwing. The code is not examined, because
    // a missing folder makes the writes below fail.
    std::error_code error;
    std::filesystem::create_directories(dir + "/actors", error);
    std::filesystem::create_directories(dir + "/meshes", error);

    TestScene turret;
    turret.meshes.push_back(BoxMesh("base", {-5, 0, -5}, {5, 5, 5}));
    turret.meshes.push_back(BoxMesh("barrel", {-1, -1, -10}, {1, 1, 10}));
    TestNode base;
    base.name = "base";
    base.id = 0;
    TestNode barrel;
    barrel.name = "barrel";
    barrel.id = 1;
    // Both nodes keep the default parent of -1, so the barrel is not a child of the base.
    turret.nodes = {base, barrel};

    // The chain stops at the first failure, leaving the files already written. The mesh inside
    // fighter.3ds is named "craft" because MAIN_BODY in the actor definitions asks for that name.
    return WriteFile(dir + "/actors/actors.txt", kActors) &&
           WriteFile(dir + "/actors/projectiles.txt", kProjectiles) &&
           WriteFile(dir + "/actors/turrent.txt", kTurrets) &&
           WriteMesh3ds(dir + "/meshes/craft.3ds", OneBox("craft", {-2, -1, -4}, {2, 1, 4})) &&
           WriteMesh3ds(dir + "/meshes/fighter.3ds", OneBox("craft", {-40, -6, -75}, {40, 6, 75})) &&
           WriteMesh3ds(dir + "/meshes/satellite.3ds", OneBox("core", {-20, -20, -20}, {20, 20, 20})) &&
           WriteMesh3ds(dir + "/meshes/turret.3ds", turret);
}

bool EnterTestGameFolder()
{
    static int state = 0;   // 0 not tried, 1 ready, -1 failed
    if (state != 0)
        return state > 0;
    // Failure is recorded before the work begins, so every early return below leaves -1 and later
    // calls fail at once without retrying.
    state = -1;
    // The final 0 keeps a driver already set in the environment. This has to come before the sound
    // manager's Init.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!EnsureGlContext())
        return false;
    // Kept for the whole process: the tests read meshes and sounds from it at any time.
    static std::unique_ptr<TempDir> folder = std::make_unique<TempDir>();
    if (!WriteTestGameData(folder->Path()))
        return false;
    std::error_code error;
    std::filesystem::create_directories(folder->File("sounds"), error);
    // Lengths tell the effects apart on a channel (Mix_GetChunk(channel)->alen).
    const struct {
        const char* name;
        double seconds;
    } sounds[] = {{"muffed_mgun.wav", 0.5}, {"kaboom.wav", 0.7}, {"jetexplo.wav", 0.9}, {"bigboom.wav", 1.1}};
    for (const auto& sound : sounds) {
        if (!WriteWav(folder->File(std::string("sounds/") + sound.name), sound.seconds))
            return false;
    }
    if (chdir(folder->Path().c_str()) != 0)
        return false;
    // A physics world that a test has already made is kept and not initialised again.
    if (!App.physicsMgr.World() && !App.physicsMgr.Init())
        return false;
    if (!App.soundMgr.Init())
        return false;
    state = 1;
    return true;
}

bool EnterTestGame()
{
    if (!EnterTestGameFolder())
        return false;
    // A player already present means the objects exist, so a repeated call skips making them and
    // leaves the camera's target alone.
    if (!App.player) {
        if (!App.gameObjMgr.Init())
            return false;
        App.player = App.gameObjMgr.Player();
        App.camera.SetTarget(App.player);
    }
    return App.player != nullptr;
}
