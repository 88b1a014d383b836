// The frame benchmark: the real game's start-up and its own loop's iterations (app/Frame.h) in a
// private X server under the software renderer with the test autopilot fighting, swept over extra
// shots in flight and live effects, against a bare Bullet world and a bare GL loop. Run by
// `make bench`; writes frame_bench.csv and frame_bench.png into the build folder.
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <btBulletDynamicsCommon.h>
#include <lib3ds/file.h>
#include <lib3ds/node.h>

#include "app/App.h"
#include "app/Frame.h"
#include "app/FrameTiming.h"
#include "bench/frame/Plot.h"
#include "game/Effects.h"
#include "game/Emitter.h"
#include "hud/Hud.h"
#include "game/GameObj.h"
#include "game/GameObjMgr.h"
#include "physics/SortedSimpleBroadphase.h"
#include "render/Backdrop.h"
#include "tests/support/PerFaceMesh.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLineFlush.h"
#include "tests/support/XServer.h"
#include "tools/pilot/Autopilot.h"

namespace {

const int kWarmupFrames = 60;
const int kMeasuredFrames = 480;       // eight seconds of game time, each phase timed on its own
const int kUnsplitFrames = 300;        // then five seconds timed as the game runs them
const int kFloorEvery = 6;             // split frames between two samples of the floors
const int kProjectileLoads[] = {0, 100, 300, 1000};
const int kEffectLoads[] = {0, 20, 100};
const int kCompareRounds = 3;          // old and new alternating, each load this many times
const char* const kDataFolders[] = {"actors", "meshes", "textures", "fonts", "sounds", "music"};

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What a timed phase took, frame by frame, milliseconds.
enum Phase { kFrame, kBackdrop, kObjects, kPhysics, kHud, kUpdate, kSwap, kPhaseCount };
const char* const kPhaseNames[kPhaseCount] = {"frame", "backdrop", "objects", "physics", "hud", "update", "swap"};

// Where the GL floor's frame goes: each piece drawn alone, as the game draws it, then glFinish.
enum Piece { kClear, kSkyBox, kEarth, kSunAndStars, kSatellite, kTurrets, kCraft, kHudPiece, kEffectsFloor, kPieceCount };
const char* const kPieceNames[kPieceCount] = {"clear", "sky box", "Earth", "sun+stars", "satellite", "turrets",
                                              "craft", "HUD", "fx floor"};

struct Spread {
    double median = 0, p99 = 0;
};

Spread Summarise(std::vector<double> samples)
{
    Spread s;
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    s.median = samples[samples.size() / 2];
    s.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    return s;
}

// One configuration's figures, handed from the child that measured them to the parent as bytes.
struct Result {
    int projectiles = 0, effects = 0;
    int old = 0;                        // drawn as earlier builds drew (DrawOldWay)
    int twoCores = 0;                   // on CPUs 0 and 1 with two renderer threads
    int ok = 0;
    double startupMs = 0;
    int frames = 0;
    Spread phase[kPhaseCount];
    Spread unsplit;                     // the whole iteration without the per-phase glFinish
    int unsplitFrames = 0;
    Spread bulletFloor, glFloor;
    Spread bulletAsGame;                // the bare world stepped with the game's calls, without the walk
    Spread piece[kPieceCount];
    double bodies = 0, shotsInFlight = 0, liveEffects = 0;
    long peakKiB = 0;
    int ended = 0;
};

long PeakKiB()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            break;
    std::fclose(f);
    return kib;
}

int CountEffects()
{
    int n = 0;
    for (Emitter* e = App.gameObjMgr.FirstEffect(); e; e = e->nextEffect.get())
        ++n;
    return n;
}

int CountParticles(const Emitter& e)
{
    int n = 0;
    for (const Particle* p = e.firstParticle.get(); p; p = p->nextParticle.get())
        ++n;
    return n;
}

// Shots that live for the whole run, drifting slowly in a box behind the satellite (in the view
// of a craft attacking it); the few that strike something are replaced before the next frame.
void SetUpExtraShots(Emitter& shots)
{
    shots.flags = kEmitProjectile;
    shots.origin = btVector3(0, 0, 1500);
    shots.positionSpread = 2000;
    shots.direction = btVector3(0, 0, 1);
    shots.directionSpread = 180;
    shots.speedBase = 250;               // launch impulse: 50 units/s for a shot of mass 5
    shots.speedSpread = 100;
    shots.lifeBase = 1e6f;
    shots.lifeSpread = 0;
    shots.maxParticles = -1;
    shots.color[0] = 1.0f;
    shots.color[1] = 0.6f;
    shots.color[2] = 0.1f;
    shots.color[3] = 1.0f;
}

// Keeps `wanted` effect emitters alive: explosions (two emitters each) around the satellite.
void TopUpEffects(int wanted)
{
    int live = CountEffects();
    while (live < wanted) {
        App.gameObjMgr.SpawnExplosion(RandomInBox(btVector3(0, 0, 0), 600), 2);
        live += 2;
    }
}

// A bare world built like the game's (default configuration, the simple broadphase over a sorted
// pair cache, sequential-impulse solver, no gravity) holding copies of the game world's bodies with the same shapes, transforms,
// velocities and filters. Stepping it is the physics floor.
class BareWorld {
public:
    explicit BareWorld(btDiscreteDynamicsWorld* game)
        : dispatcher(&config), broadphase(16384), world(&dispatcher, &broadphase, &solver, &config)
    {
        world.setGravity(btVector3(0, 0, 0));
        const btCollisionObjectArray& objects = game->getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) {
            const btRigidBody* original = btRigidBody::upcast(objects[i]);
            if (!original)
                continue;
            const btScalar inverse = original->getInvMass();
            btRigidBody::btRigidBodyConstructionInfo info(inverse > 0 ? 1 / inverse : 0, nullptr,
                                                          const_cast<btCollisionShape*>(original->getCollisionShape()),
                                                          original->getLocalInertia());
            auto body = std::make_unique<btRigidBody>(info);
            body->setWorldTransform(original->getWorldTransform());
            body->setLinearVelocity(original->getLinearVelocity());
            body->setAngularVelocity(original->getAngularVelocity());
            body->setCollisionFlags(original->getCollisionFlags());
            body->setActivationState(original->getActivationState());
            body->setDamping(original->getLinearDamping(), original->getAngularDamping());
            const btBroadphaseProxy* proxy = original->getBroadphaseHandle();
            if (proxy)
                world.addRigidBody(body.get(), proxy->m_collisionFilterGroup, proxy->m_collisionFilterMask);
            else
                world.addRigidBody(body.get());
            bodies.push_back(std::move(body));
        }
    }
    ~BareWorld()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
    BareWorld(const BareWorld&) = delete;
    BareWorld& operator=(const BareWorld&) = delete;

    void Step() { world.stepSimulation(btScalar(1.0 / 60.0), 1, btScalar(1.0 / 60.0)); }
    // The world's calls of the game's step (bounding boxes, the sub-step, the collision detection
    // once more for the positions after it), without the contact walk and its handlers.
    void StepAsGame()
    {
        world.updateAabbs();
        Step();
        world.performDiscreteCollisionDetection();
    }

private:
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    SortedSimpleBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

// The display lists the game has compiled for `obj`, called at the place the game draws them.
void CallObjectLists(GameObj* obj, bool atBody)
{
    if (!obj || !obj->visible || !obj->meshFile)
        return;
    glPushMatrix();
    if (atBody && obj->mainBody)
        LoadBodyMatrix(*obj->mainBody);
    glTranslatef(obj->drawOffset.x(), obj->drawOffset.y(), obj->drawOffset.z());
    for (Lib3dsNode* node = obj->meshFile->nodes; node; node = node->next)
        obj->DrawNode(node, false);   // the lists are compiled by now: each is only called
    glPopMatrix();
}

// The GL floor: the same lists in the same places, with nothing else, in the frame's state.
double BareGlFrame()
{
    const Clock::time_point start = Clock::now();
    PrepareFrame();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    CallObjectLists(&earth, false);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    for (int slot = 0; slot < GameObjMgr::kSlotCount; ++slot)
        CallObjectLists(App.gameObjMgr.Slot(slot), true);
    for (const auto& turret : App.gameObjMgr.Turrets())
        CallObjectLists(turret.get(), true);
    glFinish();
    return MsSince(start);
}

// The effects' floor: every live effect particle where it is now, the squares in one primitive and
// the lines in another, with one state (additive, the fire texture, no depth writes, no lighting).
// What the effects would cost with no state of their own at all; the pictures are not the game's.
void DrawEffectsFloor()
{
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    btVector3 right, up;
    BeginBillboards(right, up);
    glBindTexture(GL_TEXTURE_2D, App.textures.Get("fire.tga"));
    auto streaky = [](const Emitter& e) {
        return (e.flags & kEmitStreak) || (!(e.flags & kEmitBillboard) && e.drawCallback != AdditiveBillboard);
    };
    glBegin(GL_QUADS);
    for (const Emitter* e = App.gameObjMgr.FirstEffect(); e; e = e->nextEffect.get())
        for (const Particle* p = streaky(*e) ? nullptr : e->firstParticle.get(); p; p = p->nextParticle.get()) {
            glColor4fv(p->color);
            BillboardCorners(p->position, p->size, right, up);
        }
    glEnd();
    EndBillboards();
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_LINES);
    for (const Emitter* e = App.gameObjMgr.FirstEffect(); e; e = e->nextEffect.get())
        for (const Particle* p = streaky(*e) ? e->firstParticle.get() : nullptr; p; p = p->nextParticle.get()) {
            glColor4fv(p->color);
            glVertex3f(p->previousPosition.x(), p->previousPosition.y(), p->previousPosition.z());
            glVertex3f(p->position.x(), p->position.y(), p->position.z());
        }
    glEnd();
    glPopAttrib();
}

// The floor frame piece by piece, each with the game's own drawing call and a glFinish after it,
// into the back buffer that the next frame clears. Adds one sample to each of `samples`.
void TimePieces(std::vector<double> (&samples)[kPieceCount])
{
    Clock::time_point start = Clock::now();
    auto done = [&start, &samples](Piece piece) {
        glFinish();
        samples[piece].push_back(MsSince(start));
        start = Clock::now();
    };
    PrepareFrame();
    done(kClear);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    const btVector3 eye = App.camera.GetPosition();
    DrawSkyBox(eye, kSkyBoxSize, skyBox);
    done(kSkyBox);
    CallObjectLists(&earth, false);
    done(kEarth);
    DrawBillboard(eye + btVector3(-5000, 10000, -10000), kSunSize, App.textures.Get("sun.tga"));
    glEnable(GL_DEPTH_TEST);
    DrawStars();
    glEnable(GL_LIGHTING);
    done(kSunAndStars);
    CallObjectLists(App.gameObjMgr.Satellite(), true);
    done(kSatellite);
    for (const auto& turret : App.gameObjMgr.Turrets())
        CallObjectLists(turret.get(), true);
    done(kTurrets);
    CallObjectLists(App.gameObjMgr.Player(), true);
    done(kCraft);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    App.hud.Draw();
    done(kHudPiece);
    DrawEffectsFloor();
    done(kEffectsFloor);
}

// The steps of the game's iteration that end a timed phase, and whether the phase draws (its end
// then waits for the renderer). The events and held keys are timed with the backdrop.
struct PhaseEnd {
    FrameStep step;
    Phase phase;
    bool finish;
};
const PhaseEnd kPhaseEnds[] = {{FrameStep::kBackdrop, kBackdrop, true}, {FrameStep::kObjects, kObjects, true},
                               {FrameStep::kPhysics, kPhysics, false},  {FrameStep::kHud, kHud, true},
                               {FrameStep::kUpdate, kUpdate, false},    {FrameStep::kSwap, kSwap, false}};

// The sweep's load, kept up before each iteration, outside the timed part.
void TopUpLoad(const Result& r, Emitter& extraShots)
{
    const int missing = r.projectiles - CountParticles(extraShots);
    if (missing > 0)
        extraShots.Spawn(missing);
    TopUpEffects(r.effects);
}

// The drawing of earlier builds, for the comparison rows: meshes compiled face by face, particles
// drawn one by one, a flush after each line of text and after the lights (which end the backdrop;
// the HUD's own last flush came right before the frame's), the crosshair's whole square, the sky's
// faces blended, and the colours cleared under the sky box (OldClear, before each game frame).
void DrawOldWay()
{
    SetMeshCompiler(CompileMeshPerFace);
    Emitter::batched = false;
    SetTextLineFlush(true);
    App.hud.clipCrosshair = false;
    skyFacesReplace = false;
}

void OldClear()
{
    if (App.pictureShown)
        return;
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// A machine without a GPU and with two cores: the process on CPUs 0 and 1, the renderer with two
// threads. Before the GL context is made.
bool RunOnTwoCores()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(0, &cpus);
    CPU_SET(1, &cpus);
    return sched_setaffinity(0, sizeof cpus, &cpus) == 0 && setenv("LP_NUM_THREADS", "2", 1) == 0;
}

// One configuration in a fresh process: start-up to the first intro frame, the intro left with
// Space, then unpaced iterations of the game's loop (RunFrame) with the pilot fighting. Runs in the
// child; fills `r`.
void MeasureInChild(Result& r)
{
    if (r.twoCores && !RunOnTwoCores())
        return;
    if (r.old)
        DrawOldWay();
    const bool oldFlushes = r.old != 0;
    const Clock::time_point launch = Clock::now();
    StartUp();
    if (!InitializeApp(0, nullptr))
        return;
    FrameCounter frameCounter;
    bool quit = false;
    FrameHooks hooks;
    hooks.pace = false;
    RunFrame(frameCounter, quit, hooks);   // the first intro frame
    glFinish();
    r.startupMs = MsSince(launch);

    SDL_keysym space;
    std::memset(&space, 0, sizeof space);
    space.sym = SDLK_SPACE;
    App.input.PictureKey(space);

    Emitter extraShots;
    SetUpExtraShots(extraShots);
    std::srand(12345);
    Autopilot pilot(PilotPlan::kFight, 1);
    hooks.beforeHeldKeys = [&pilot, oldFlushes] {
        if (oldFlushes)
            OldClear();
        pilot.Fly();
    };
    std::vector<double> samples[kPhaseCount];
    for (auto& s : samples)
        s.reserve(kMeasuredFrames);
    double bodies = 0, shots = 0, effects = 0;
    std::vector<double> bulletSteps, bulletAsGame, glDraws;
    std::vector<double> pieces[kPieceCount];

    // The split frames: each drawing phase ends with glFinish, so its drawing is its own. The extra
    // shots are drawn with the game's objects, in their phase.
    Clock::time_point phaseStart;
    double phaseMs[kPhaseCount] = {};
    hooks.probe = [&](FrameStep step) {
        if (step == FrameStep::kBackdrop && oldFlushes)
            glFlush();
        if (step == FrameStep::kObjects)
            extraShots.StepAndDraw();
        for (const PhaseEnd& end : kPhaseEnds) {
            if (end.step != step)
                continue;
            if (end.finish)
                glFinish();
            const Clock::time_point now = Clock::now();
            phaseMs[end.phase] = std::chrono::duration<double, std::milli>(now - phaseStart).count();
            phaseStart = now;
        }
    };
    for (int frame = 0; frame < kWarmupFrames + kMeasuredFrames && !App.pictureShown; ++frame) {
        TopUpLoad(r, extraShots);
        const Clock::time_point start = Clock::now();
        phaseStart = start;
        RunFrame(frameCounter, quit, hooks);
        phaseMs[kFrame] = MsSince(start);

        if (frame < kWarmupFrames)
            continue;
        for (int p = 0; p < kPhaseCount; ++p)
            samples[p].push_back(phaseMs[p]);
        // The floors on this frame's bodies and lists. Each fresh bare world is stepped once to find
        // its pairs, then timed on its next step right after a frame's drawing, as the game's step
        // is: drawing leaves the processor's caches full of the renderer's data, and a world timed
        // warm would show a floor no frame of the game can have. The lists are drawn into the back
        // buffer, which the next frame clears.
        if (frame % kFloorEvery == 0) {
            BareWorld bare(App.physicsMgr.World());
            bare.Step();
            BareWorld asGame(App.physicsMgr.World());
            asGame.StepAsGame();
            glDraws.push_back(BareGlFrame());
            Clock::time_point start = Clock::now();
            bare.Step();
            bulletSteps.push_back(MsSince(start));
            TimePieces(pieces);
            start = Clock::now();
            asGame.StepAsGame();
            bulletAsGame.push_back(MsSince(start));
        }
        bodies += App.physicsMgr.World()->getNumCollisionObjects();
        shots += CountParticles(extraShots) + CountParticles(App.player->weapon);
        effects += CountEffects();
    }
    // The same iterations without a glFinish between the phases, so the renderer overlaps them as
    // it does in play: this is the frame cost the targets are about.
    hooks.probe = [&extraShots, oldFlushes](FrameStep step) {
        if (step == FrameStep::kBackdrop && oldFlushes)
            glFlush();
        if (step == FrameStep::kObjects)
            extraShots.StepAndDraw();
    };
    std::vector<double> whole;
    whole.reserve(kUnsplitFrames);
    for (int frame = 0; frame < kUnsplitFrames && !App.pictureShown; ++frame) {
        TopUpLoad(r, extraShots);
        const Clock::time_point start = Clock::now();
        RunFrame(frameCounter, quit, hooks);
        whole.push_back(MsSince(start));
    }
    r.unsplit = Summarise(whole);
    r.unsplitFrames = static_cast<int>(whole.size());

    r.ended = App.pictureShown ? 1 : 0;
    r.frames = static_cast<int>(samples[kFrame].size());
    for (int p = 0; p < kPhaseCount; ++p)
        r.phase[p] = Summarise(samples[p]);
    if (r.frames > 0) {
        r.bodies = bodies / r.frames;
        r.shotsInFlight = shots / r.frames;
        r.liveEffects = effects / r.frames;
    }
    r.peakKiB = PeakKiB();

    r.bulletFloor = Summarise(bulletSteps);
    r.bulletAsGame = Summarise(bulletAsGame);
    r.glFloor = Summarise(glDraws);
    for (int p = 0; p < kPieceCount; ++p)
        r.piece[p] = Summarise(pieces[p]);
    r.ok = 1;
}

// Runs `measure` in a forked child, so each measurement starts from a fresh process with its own
// peak memory, and takes its record back through a pipe. False when the child fails or its record's
// `ok` is not set.
template <typename Record>
bool MeasureInFreshProcess(Record& r, void (*measure)(Record&))
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        close(fds[0]);
        // The full-screen question reads standard input: end of input answers "no".
        if (!std::freopen("/dev/null", "r", stdin) || !std::freopen("/dev/null", "w", stdout))
            _exit(2);
        measure(r);
        const ssize_t written = write(fds[1], &r, sizeof r);
        close(fds[1]);
        _exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 3);
    }
    close(fds[1]);
    Record got;
    const ssize_t n = read(fds[0], &got, sizeof got);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (n != static_cast<ssize_t>(sizeof got) || !got.ok)
        return false;
    r = got;
    return true;
}

bool RunConfiguration(Result& r)
{
    return MeasureInFreshProcess(r, MeasureInChild);
}

// Start-up alone (--startup-only=N): N fresh children, each timing StartUp, InitializeApp and the
// first intro frame (glFinish), as MeasureInChild times them together.
struct StartUpTimes {
    double startUp = 0, initialize = 0, firstFrame = 0, total = 0;
    long peakKiB = 0;   // at the first intro frame
    int ok = 0;
};

void MeasureStartUpInChild(StartUpTimes& t)
{
    const Clock::time_point launch = Clock::now();
    StartUp();
    t.startUp = MsSince(launch);
    if (!InitializeApp(0, nullptr))
        return;
    t.initialize = MsSince(launch) - t.startUp;
    FrameCounter frameCounter;
    bool quit = false;
    FrameHooks hooks;
    hooks.pace = false;
    RunFrame(frameCounter, quit, hooks);
    glFinish();
    t.total = MsSince(launch);
    t.firstFrame = t.total - t.startUp - t.initialize;
    t.peakKiB = PeakKiB();
    t.ok = 1;
}

bool RunStartUps(int count)
{
    std::printf("start-up to the first intro frame, %d fresh processes; ms, and the peak memory then in MiB\n"
                "%5s %9s %12s %12s %9s %9s\n",
                count, "run", "StartUp", "Initialize", "1st frame", "total", "peak");
    std::vector<double> totals;
    for (int run = 0; run < count; ++run) {
        StartUpTimes t;
        if (!MeasureInFreshProcess(t, MeasureStartUpInChild))
            return false;
        std::printf("%5d %9.1f %12.1f %12.1f %9.1f %9.1f\n", run + 1, t.startUp, t.initialize, t.firstFrame, t.total,
                    t.peakKiB / 1024.0);
        totals.push_back(t.total);
    }
    std::printf("median %.1f ms, max %.1f ms\n", Summarise(totals).median,
                *std::max_element(totals.begin(), totals.end()));
    return true;
}

double Ratio(double cost, double floor) { return floor > 0 ? cost / floor : 0; }

void PrintTable(const std::vector<Result>& results)
{
    std::printf("\nFrame benchmark, 1024 x 768, software renderer; times in ms as median / p99. \"frame\" runs\n"
                "as the game does; the split frames end each phase with glFinish so its drawing is its own.\n");
    std::printf("%5s %4s | %13s | %13s | %11s %11s %11s | %11s x floor | %11s | %6s | %5s %7s | %6s\n", "shots", "fx",
                "frame", "split frame", "backdrop", "objects", "hud", "physics", "update", "swap", "bodies", "GL x", "MiB");
    for (const Result& r : results) {
        const double draw = r.phase[kBackdrop].median + r.phase[kObjects].median + r.phase[kHud].median;
        std::printf("%5d %4d | %6.2f %6.2f | %6.2f %6.2f | %5.2f %5.2f %5.2f %5.2f %5.2f %5.2f | %5.2f %5.2f %6.2f | %5.3f %5.3f | %6.2f | %5.0f %7.2f | %6.1f%s\n",
                    r.projectiles, r.effects, r.unsplit.median, r.unsplit.p99, r.phase[kFrame].median, r.phase[kFrame].p99,
                    r.phase[kBackdrop].median, r.phase[kBackdrop].p99, r.phase[kObjects].median, r.phase[kObjects].p99,
                    r.phase[kHud].median, r.phase[kHud].p99, r.phase[kPhysics].median, r.phase[kPhysics].p99,
                    Ratio(r.phase[kPhysics].median, r.bulletFloor.median), r.phase[kUpdate].median, r.phase[kUpdate].p99,
                    r.phase[kSwap].median, r.bodies, Ratio(draw, r.glFloor.median), r.peakKiB / 1024.0,
                    r.ended ? "  (game ended early)" : "");
    }
    std::printf("floors (median ms): bare Bullet world / the same world stepped with the game's calls, no walk /"
                " bare GL lists\n");
    for (const Result& r : results)
        std::printf("  %5d shots %4d effects: %.3f / %.3f / %.3f   start-up to the first intro frame %.0f ms\n",
                    r.projectiles, r.effects, r.bulletFloor.median, r.bulletAsGame.median, r.glFloor.median,
                    r.startupMs);
    std::printf("the floor frame piece by piece (median ms, each piece alone and finished):\n%5s %4s |", "shots", "fx");
    for (const char* name : kPieceNames)
        std::printf(" %9s", name);
    std::printf("\n");
    for (const Result& r : results) {
        std::printf("%5d %4d |", r.projectiles, r.effects);
        for (const Spread& s : r.piece)
            std::printf(" %9.2f", s.median);
        std::printf("\n");
    }
}

// The old and the new drawing, alternating in one run: where each row ran, how, and its figures.
void PrintComparison(const std::vector<Result>& rows)
{
    std::printf("\nOld drawing (meshes face by face, particles one by one, text and light flushes) against the\n"
                "new, alternating; ms as median / p99:\n%5s %4s %5s %4s | %13s | %6s %6s %6s | %8s | %6s\n", "shots",
                "fx", "cores", "path", "frame", "backdr", "objs", "hud", "start-up", "MiB");
    for (const Result& r : rows)
        std::printf("%5d %4d %5s %4s | %6.2f %6.2f | %6.2f %6.2f %6.2f | %8.0f | %6.1f\n", r.projectiles, r.effects,
                    r.twoCores ? "2" : "all", r.old ? "old" : "new", r.unsplit.median, r.unsplit.p99,
                    r.phase[kBackdrop].median, r.phase[kObjects].median, r.phase[kHud].median, r.startupMs,
                    r.peakKiB / 1024.0);

    // Each round's new against its old, load by load, and the middle round: one round that the
    // machine slowed or sped up on its own does not decide the figure. The rows come as old, new.
    std::printf("\nnew / old, round by round, then the middle round (median | p99):\n");
    std::vector<std::pair<int, int>> loads;   // effects, two cores; in the order they were first run
    for (const Result& r : rows)
        if (std::find(loads.begin(), loads.end(), std::make_pair(r.effects, r.twoCores)) == loads.end())
            loads.emplace_back(r.effects, r.twoCores);
    for (const auto& load : loads) {
        std::vector<double> medians, p99s;
        for (size_t i = 0; i + 1 < rows.size(); i += 2) {
            const Result& old = rows[i];
            const Result& now = rows[i + 1];
            if (old.effects != load.first || old.twoCores != load.second || old.unsplit.median <= 0 ||
                old.unsplit.p99 <= 0)
                continue;
            medians.push_back(now.unsplit.median / old.unsplit.median);
            p99s.push_back(now.unsplit.p99 / old.unsplit.p99);
        }
        std::printf("%4d fx %3s cores |", load.first, load.second ? "2" : "all");
        for (size_t k = 0; k < medians.size(); ++k)
            std::printf(" %.2f %.2f |", medians[k], p99s[k]);
        std::printf(" middle %.2f %.2f\n", Summarise(medians).median, Summarise(p99s).median);
    }
}

bool WriteComparisonCsv(const std::string& path, const std::vector<Result>& rows)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    std::fprintf(f, "projectiles,effects,two_cores,old,frame_median_ms,frame_p99_ms,split_backdrop_median_ms,"
                    "split_objects_median_ms,split_hud_median_ms,startup_ms,peak_kib\n");
    for (const Result& r : rows)
        std::fprintf(f, "%d,%d,%d,%d,%.3f,%.3f,%.3f,%.3f,%.3f,%.1f,%ld\n", r.projectiles, r.effects, r.twoCores, r.old,
                     r.unsplit.median, r.unsplit.p99, r.phase[kBackdrop].median, r.phase[kObjects].median,
                     r.phase[kHud].median, r.startupMs, r.peakKiB);
    return std::fclose(f) == 0;
}

bool WriteCsv(const std::string& path, const std::vector<Result>& results)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    std::fprintf(f, "projectiles,effects,frames,startup_ms,frame_median_ms,frame_p99_ms");
    for (const char* name : kPhaseNames)
        std::fprintf(f, ",split_%s_median_ms,split_%s_p99_ms", name, name);
    std::fprintf(f, ",bullet_floor_median_ms,bullet_as_game_median_ms,gl_floor_median_ms,physics_ratio,draw_ratio,"
                    "bodies,shots_in_flight,live_effects,peak_kib,ended_early");
    for (const char* name : kPieceNames) {
        std::string column = name;
        std::replace(column.begin(), column.end(), ' ', '_');
        std::replace(column.begin(), column.end(), '+', '_');
        std::fprintf(f, ",piece_%s_median_ms", column.c_str());
    }
    std::fprintf(f, "\n");
    for (const Result& r : results) {
        std::fprintf(f, "%d,%d,%d,%.2f,%.4f,%.4f", r.projectiles, r.effects, r.frames + r.unsplitFrames, r.startupMs,
                     r.unsplit.median, r.unsplit.p99);
        for (const Spread& s : r.phase)
            std::fprintf(f, ",%.4f,%.4f", s.median, s.p99);
        const double draw = r.phase[kBackdrop].median + r.phase[kObjects].median + r.phase[kHud].median;
        std::fprintf(f, ",%.4f,%.4f,%.4f,%.3f,%.3f,%.1f,%.1f,%.1f,%ld,%d", r.bulletFloor.median, r.bulletAsGame.median,
                     r.glFloor.median, Ratio(r.phase[kPhysics].median, r.bulletFloor.median),
                     Ratio(draw, r.glFloor.median), r.bodies, r.shotsInFlight, r.liveEffects, r.peakKiB, r.ended);
        for (const Spread& s : r.piece)
            std::fprintf(f, ",%.4f", s.median);
        std::fprintf(f, "\n");
    }
    return std::fclose(f) == 0;
}

bool WritePng(const std::string& path, const std::string& fontPath, const std::vector<Result>& results)
{
    const unsigned char colours[3][3] = {{30, 90, 200}, {30, 150, 60}, {200, 110, 20}};
    std::vector<PlotSeries> series;
    for (int e = 0; e < 3; ++e) {
        PlotSeries median, p99;
        char label[48];
        std::snprintf(label, sizeof label, "median, %d fx", kEffectLoads[e]);
        median.label = label;
        std::snprintf(label, sizeof label, "p99, %d fx", kEffectLoads[e]);
        p99.label = label;
        p99.dashed = true;
        std::memcpy(median.rgb, colours[e], 3);
        std::memcpy(p99.rgb, colours[e], 3);
        for (const Result& r : results) {
            if (r.effects != kEffectLoads[e])
                continue;
            median.x.push_back(r.projectiles);
            median.y.push_back(r.unsplit.median);
            p99.x.push_back(r.projectiles);
            p99.y.push_back(r.unsplit.p99);
        }
        series.push_back(median);
        series.push_back(p99);
    }
    return WritePlot(path, fontPath, "Skyvane frame cost, 1024x768, software GL", "extra shots in flight",
                     "ms per frame", 16.0, series);
}

} // namespace

int main(int argc, char** argv)
{
    // Optional arguments: --only=SHOTS,EFFECTS measures that one configuration (for a profiler),
    // --compare-only runs only the old drawing against the new, --startup-only=N times N start-ups
    // alone; then the folder the game's data
    // was generated into and the output folder.
    int onlyShots = -1, onlyEffects = -1;
    int startUpRuns = 0;   // --startup-only=N: only N start-ups
    bool compareOnly = false;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        if (std::sscanf(argv[i], "--only=%d,%d", &onlyShots, &onlyEffects) == 2)
            continue;
        if (std::sscanf(argv[i], "--startup-only=%d", &startUpRuns) == 1 && startUpRuns > 0)
            continue;
        if (std::strcmp(argv[i], "--compare-only") == 0) {
            compareOnly = true;
            continue;
        }
        folders.push_back(argv[i]);
    }
    const std::string runDir = folders.size() > 0 ? folders[0] : SKYVANE_DATA_DIR;
    const std::string outDir = folders.size() > 1 ? folders[1] : SKYVANE_BUILD_DIR;

    XServer x;
    if (!x.Start(1280, 1024)) {
        std::fprintf(stderr, "frame bench: could not start Xvfb\n");
        return 1;
    }
    setenv("DISPLAY", x.DisplayName().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);

    // A scratch working folder (the game writes its log there) that sees the generated data.
    TempDir work;
    for (const char* folder : kDataFolders) {
        const std::string from = runDir + "/" + folder;
        if (symlink(from.c_str(), work.File(folder).c_str()) != 0) {
            std::fprintf(stderr, "frame bench: cannot link %s\n", from.c_str());
            return 1;
        }
    }
    if (chdir(work.Path().c_str()) != 0)
        return 1;

    if (startUpRuns > 0) {
        if (RunStartUps(startUpRuns))
            return 0;
        std::fprintf(stderr, "frame bench: a start-up failed (see %s)\n", work.File("log.txt").c_str());
        return 1;
    }

    std::vector<Result> results;
    for (int effects : kEffectLoads) {
        for (int projectiles : kProjectileLoads) {
            if (compareOnly || (onlyShots >= 0 && (projectiles != onlyShots || effects != onlyEffects)))
                continue;
            Result r;
            r.projectiles = projectiles;
            r.effects = effects;
            std::printf("measuring %d extra shots, %d effects...\n", projectiles, effects);
            if (!RunConfiguration(r)) {
                std::fprintf(stderr, "frame bench: the run with %d shots and %d effects failed (see %s)\n",
                             projectiles, effects, work.File("log.txt").c_str());
                return 1;
            }
            results.push_back(r);
        }
    }
    if (!results.empty())
        PrintTable(results);

    // The comparison: the default battle on all cores and on two, and 100 live effects, each drawn
    // the old way and the new, one after the other, kCompareRounds times over.
    struct Row {
        int effects;
        int twoCores;
    };
    const Row kCompared[] = {{0, 0}, {0, 1}, {100, 0}};
    std::vector<Result> compared;
    for (int round = 0; round < kCompareRounds && onlyShots < 0; ++round)
        for (const Row& row : kCompared)
            for (int old : {1, 0}) {
                Result r;
                r.effects = row.effects;
                r.twoCores = row.twoCores;
                r.old = old;
                std::printf("comparing: %d effects, %s cores, %s drawing...\n", r.effects, r.twoCores ? "2" : "all",
                            old ? "old" : "new");
                if (!RunConfiguration(r)) {
                    std::fprintf(stderr, "frame bench: the comparison run failed (see %s)\n", work.File("log.txt").c_str());
                    return 1;
                }
                compared.push_back(r);
            }
    if (!compared.empty()) {
        PrintComparison(compared);
        if (!WriteComparisonCsv(outDir + "/frame_bench_compare.csv", compared))
            return 1;
    }

    if (results.empty())
        return 0;
    const std::string csv = outDir + "/frame_bench.csv";
    const std::string png = outDir + "/frame_bench.png";
    if (!WriteCsv(csv, results) || !WritePng(png, runDir + "/fonts/VeraMono.ttf", results)) {
        std::fprintf(stderr, "frame bench: cannot write %s or %s\n", csv.c_str(), png.c_str());
        return 1;
    }
    std::printf("wrote %s and %s\n", csv.c_str(), png.c_str());
    return 0;
}
