// skyvane_soak: a long battle of the real game binary, run by `make soak` (not part of the tests).
// The generated data are copied and changed so that the battle never ends: the craft gets
// 100 000 000 hit points, the satellite a negative count (a hit takes nothing from it and it is
// always "badly damaged", so every hit on it spawns smoke as well as sparks). The two turrets on the
// satellite's far side are mounted on the two flats beside its front instead, so that all six see
// the craft. The craft is left at its start, facing the satellite: a turret's shot takes a hit
// point but neither pushes nor turns it, so it keeps its aim for the whole run. The craft's gun is
// held (Space, through XTEST); its shots land on the satellite's core clear of the turrets; all six
// turrets fire back; an explosion is called every five seconds of game time (the F key).
// The game runs unpaced under the soak probe (tests/soak/SoakProbe.c), which samples the process
// every minute of game time (3600 frames), with Mesa's software renderer rasterising on the game's
// own thread (--render-threads to change it). The run fails when the resident memory grows by 1 % or
// more after the first minute, when the frame cost (the main thread's CPU per frame, in yardsticks:
// a fixed scene the probe draws and times on the same thread, so that the machine's own speed steps
// cancel out) or the draw calls per frame drift by 10 % or more, or when the battle is not what it
// should be (a death sound, the craft not firing, its shield read-out not going down).
// With --burst it runs the burst instead (RunBurst, below): five explosions a second for a while on
// the same data with nobody firing, then the idle; it fails when the resident size after the idle is
// more than 10 % off its size before the burst.
// Output: <build>/soak.csv (soak-burst.csv) and a table on the console; the run folder stays in
// <build>/soak/.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "game/Turret.h"
#include "tests/support/DefinitionEdit.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/TurretRecorder.h"
#include "tests/support/XServer.h"

namespace {

long kFramesPerMinute = 3600;                // game frames (1/60 s physics steps each) per sample
const long kExplosionEvery = 300;            // frames between two F presses
const double kRssGrowthLimit = 1.0;          // percent, after the first minute
const double kCostDriftLimit = 10.0;         // percent, fitted over the minutes after the first
const double kSampleTimeout = 30 * 60.0;     // seconds of wall time for one minute of game time

struct Sample {
    long iterations = 0;
    long rssKib = 0, heapKib = 0, rssLowKib = 0, rssPeakKib = 0, heapFreeKib = 0;
    double wallMedian = 0, wallP99 = 0, wallMean = 0, cpuMedian = 0, cpuP99 = 0, cpuMean = 0;
    double threadMedian = -1, threadP99 = -1;   // the main thread's CPU; -1 when not sampled
    double drawsPerFrame = -1;                  // glBegin and display-list calls; -1 when not sampled
    double yardstick = -1;                      // the probe's fixed scene, median ms; -1 when not sampled
    std::map<std::string, long> plays;
    bool shieldChanged = false;
};

bool ParseSample(const std::string& line, Sample& s)
{
    std::istringstream in(line);
    if (!(in >> s.iterations >> s.rssKib >> s.heapKib >> s.wallMedian >> s.wallP99 >> s.wallMean >> s.cpuMedian >>
          s.cpuP99 >> s.cpuMean))
        return false;
    // Then the window's lowest and highest RSS, the heap's free bytes, the main thread's CPU per
    // frame, the draw calls per frame and the yardstick (absent from older probes' lines), then the
    // sounds.
    size_t extra = 0;
    std::string pair;
    while (in >> pair) {
        if (pair.find('=') == std::string::npos) {
            long* counts[] = {&s.rssLowKib, &s.rssPeakKib, &s.heapFreeKib};
            double* costs[] = {&s.threadMedian, &s.threadP99, &s.drawsPerFrame, &s.yardstick};
            if (extra < 3)
                *counts[extra] = std::atol(pair.c_str());
            else if (extra < 7)
                *costs[extra - 3] = std::atof(pair.c_str());
            ++extra;
            continue;
        }
        const size_t eq = pair.find('=');
        if (eq != std::string::npos)
            s.plays[pair.substr(0, eq)] += std::atol(pair.c_str() + eq + 1);   // a sound loaded twice is listed twice
    }
    return true;
}

std::vector<Sample> ReadSamples(const std::string& path)
{
    std::vector<Sample> samples;
    std::istringstream in(ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        Sample s;
        if (ParseSample(line, s))
            samples.push_back(s);
    }
    return samples;
}

long Progress(const std::string& path)
{
    return std::atol(ReadFile(path).c_str());
}

// Where the far side's turrets go: the core's flats 45 degrees either side of its front, 158.58
// from its axis like every turret base, with their up axes (0.707, 0, -0.707) and (-0.707, 0,
// -0.707) (tipped 45 degrees about the side, turned -90 or 90 about the gaze). Their heights keep
// them clear of the craft's shots, which come from its right wing tip near the core's middle.
struct Mount {
    const char* position;
    const char* gazeRot;
    const char* sideRot;
};
const Mount kFrontFlatMounts[] = {{"112.13 90 -112.13", "-90", "-45"}, {"-112.13 -90 -112.13", "90", "-45"}};

// Rewrites every TURRENT block whose POSITION lies behind the core (z > 0) with the next mount of
// kFrontFlatMounts. False when there are more such blocks than mounts.
bool MountFarTurretsInFront(std::string& text)
{
    std::istringstream in(text);
    std::ostringstream out;
    std::vector<std::string> block;
    size_t used = 0;
    bool ok = true;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        if (line.rfind("BEGIN", 0) == 0 && second == "TURRENT") {
            block.assign(1, line);
            continue;
        }
        if (block.empty()) {
            out << line << "\n";
            continue;
        }
        block.push_back(line);
        if (first != "END")
            continue;
        bool far = false;
        for (const std::string& l : block) {
            std::istringstream w(l);
            std::string key;
            double x = 0, y = 0, z = 0;
            if (w >> key >> x >> y >> z && key == "POSITION")
                far = z > 0;
        }
        if (far && used == std::size(kFrontFlatMounts))
            ok = false;
        for (std::string& l : block) {
            std::istringstream w(l);
            std::string key;
            w >> key;
            if (far && used < std::size(kFrontFlatMounts)) {
                const Mount& m = kFrontFlatMounts[used];
                if (key == "POSITION")
                    l = std::string("    POSITION ") + m.position;
                else if (key == "GAZEROT")
                    l = std::string("    GAZEROT ") + m.gazeRot;
                else if (key == "SIDEROT")
                    l = std::string("    SIDEROT ") + m.sideRot;
                else if (key == "UPROT")
                    l = "    UPROT 0";
            }
            out << l << "\n";
        }
        used += far ? 1 : 0;
        block.clear();
    }
    for (const std::string& l : block)
        out << l << "\n";
    text = out.str();
    return ok;
}

// True when every turret of `path` stands on the hull and has the craft's start in its firing
// cone and range, as the turret's aim decides; names each one that has not.
bool EveryTurretSeesTheStart(const std::string& path)
{
    TurretRecorder records;
    if (!records.ReadTurrets(path.c_str()) || records.made.empty()) {
        std::fprintf(stderr, "soak: cannot read the turrets of %s\n", path.c_str());
        return false;
    }
    const btVector3 start(0, 0, -2000);
    bool all = true;
    for (size_t i = 0; i < records.made.size(); ++i) {
        const TurretDesc& t = records.made[i];
        const btMatrix3x3 turn(
            Turret::MountingTurn(t.gazeAxis, t.gazeRot, t.sideAxis, t.sideRot, t.upAxis, t.upRot));
        const btVector3 up = (turn * btVector3(0, 1, 0)).normalized();
        const btVector3 pivot = Turret::Pivot(t.startPosition, up);
        // A base stands on the hull with its up axis out of the core, whose flats lie 138.58 from
        // its axis; a turret mounted otherwise would shoot out of the satellite.
        if (double(t.startPosition.dot(up)) < 138.0) {
            std::fprintf(stderr, "soak: turret %zu of %s does not stand on the hull\n", i + 1, path.c_str());
            all = false;
        }
        if (!Turret::InFiringCone(pivot, up, start)) {
            const btVector3 toStart = start - pivot;
            const double angle = std::acos(double(toStart.normalized().dot(up))) * 57.29579143313326;
            std::fprintf(stderr, "soak: turret %zu of %s does not see the craft (%.0f degrees, %.0f units)\n",
                         i + 1, path.c_str(), angle, double(toStart.length()));
            all = false;
        }
    }
    return all;
}

// The generated data with a battle that cannot end.
bool MakeRunFolder(const std::string& data, const std::string& run)
{
    std::error_code error;
    std::filesystem::remove_all(run, error);
    if (!CopyDataSet(data, run))
        return false;
    const std::string actors = run + "/actors/actors.txt";
    std::string text = ReadFile(actors);
    if (!SetInBlock(text, "PLAYER", "HP", "100000000") || !SetInBlock(text, "ENEMY", "HP", "-1000") ||
        !WriteFile(actors, text)) {
        std::fprintf(stderr, "soak: %s has no HP line in its PLAYER or ENEMY block\n", actors.c_str());
        return false;
    }
    const std::string turrets = run + "/actors/turrent.txt";
    text = ReadFile(turrets);
    if (!MountFarTurretsInFront(text) || !WriteFile(turrets, text)) {
        std::fprintf(stderr, "soak: cannot remount the far turrets of %s\n", turrets.c_str());
        return false;
    }
    return EveryTurretSeesTheStart(turrets);
}

// The HUD's shield number (window pixels from the lower-left corner: x from 824, y 650 to 676) as
// a mask of its green text pixels; empty when the window cannot be read.
std::vector<bool> ShieldMask(XServer& x, XWindowId window, Image& shot)
{
    std::vector<bool> mask;
    if (!x.Grab(window, shot) || shot.width < 1024 || shot.height < 768)
        return mask;
    for (int yUp = 650; yUp < 677; ++yUp)
        for (int px = 824; px < 1024; ++px) {
            const unsigned char* p = shot.At(px, shot.height - 1 - yUp);
            mask.push_back(p[1] > 150 && p[0] < 90 && p[2] < 90);
        }
    return mask;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + mid, values.end());
    const double upper = values[mid];
    if (values.size() % 2 == 1)
        return upper;
    return (*std::max_element(values.begin(), values.begin() + mid) + upper) / 2;
}

// A line through (minute, value) that a few disturbed minutes cannot tilt: its slope is the median
// of the slopes between every two minutes, its offset the median of what each point leaves
// (Theil and Sen). Returns the line's change from the first to the last minute as a percentage of
// its first value. A least-squares line follows a stretch of slow minutes near either end (the
// machine's, when the draw count holds still); this one follows only a trend most minutes share.
double FittedDrift(const std::vector<double>& minutes, const std::vector<double>& values)
{
    if (values.size() < 2)
        return 0;
    std::vector<double> slopes;
    for (size_t i = 0; i < values.size(); ++i)
        for (size_t j = i + 1; j < values.size(); ++j)
            if (minutes[j] != minutes[i])
                slopes.push_back((values[j] - values[i]) / (minutes[j] - minutes[i]));
    const double slope = Median(slopes);
    std::vector<double> offsets;
    for (size_t i = 0; i < values.size(); ++i)
        offsets.push_back(values[i] - slope * minutes[i]);
    const double intercept = Median(offsets);
    const double first = intercept + slope * minutes.front(), last = intercept + slope * minutes.back();
    return first > 0 ? (last - first) / first * 100.0 : 0;
}

long Plays(const Sample& s, const char* name)
{
    const auto found = s.plays.find(name);
    return found == s.plays.end() ? 0 : found->second;
}

// What the command line chose.
struct Options {
    long minutes = 20;
    long renderThreads = 0;
    std::string build = SKYVANE_BUILD_DIR;
    bool burst = false;
    bool paced = false;
    long burstSeconds = 80;
};

// The game in its own X server, with the soak probe preloaded.
struct SoakGame {
    XServer x;
    Process game;
    XWindowId window = 0;

    // Starts the game on `run`, with the probe sampling every `period` frames into `samplesPath`
    // (emptied first), counting progress every `progressEvery` and timing its yardstick when
    // `yardstick` is set; true once its window is up and the intro is shown.
    bool Start(const Options& o, const std::string& run, const std::string& samplesPath, long period,
               long progressEvery, bool yardstick)
    {
        const std::string progressPath = samplesPath + ".progress";
        std::filesystem::remove(samplesPath);
        std::filesystem::remove(progressPath);
        if (!x.Start()) {
            std::fprintf(stderr, "soak: cannot start Xvfb\n");
            return false;
        }
        ProcessOptions options;
        options.workingDir = run;
        options.input = "n\n";
        options.environment = {x.DisplayEnv(), "SDL_AUDIODRIVER=dummy", "LIBGL_ALWAYS_SOFTWARE=1",
                               std::string("LD_PRELOAD=") + SKYVANE_SOAKPROBE, "SKYVANE_SOAK_FILE=" + samplesPath,
                               "SKYVANE_SOAK_PERIOD=" + std::to_string(period),
                               "SKYVANE_SOAK_PROGRESS_EVERY=" + std::to_string(progressEvery),
                               std::string("SKYVANE_SOAK_PACED=") + (o.paced ? "1" : "0"),
                               std::string("SKYVANE_SOAK_YARDSTICK=") + (yardstick ? "1" : "0")};
        // With rasteriser threads, the heap's high-water mark (how many of the renderer's command
        // blocks are in flight at once) and the main thread's share of a frame follow how the threads
        // happen to be scheduled; on the game's own thread both follow only what is drawn.
        if (o.renderThreads >= 0)
            options.environment.push_back("LP_NUM_THREADS=" + std::to_string(o.renderThreads));
        else
            options.unset.push_back("LP_NUM_THREADS");
        options.unset.push_back("ASAN_OPTIONS");
        if (!game.Start({SKYVANE_BINARY}, options)) {
            std::fprintf(stderr, "soak: cannot start %s\n", SKYVANE_BINARY);
            return false;
        }
        window = x.WaitForWindow("Skyvane", 60);
        if (!window || !Process::WaitFor(60, [&] { return Progress(progressPath) >= 30; })) {
            std::fprintf(stderr, "soak: the game did not start; its output:\n%s\n", game.Output().c_str());
            return false;
        }
        return true;
    }

    // Escape, and the game must end with code 0.
    bool End()
    {
        x.TapKey("Escape");
        int exitCode = -1;
        if (!game.Wait(60, exitCode) || exitCode != 0) {
            std::fprintf(stderr, "soak: the game did not end with code 0 on Escape (code %d)\n", exitCode);
            return false;
        }
        return true;
    }
};

// The twenty-minute battle.
int RunBattle(const Options& o, const std::string& run)
{
    const long minutes = o.minutes;
    const std::string& build = o.build;
    const std::string samplesPath = build + "/soak/samples.txt";
    const std::string progressPath = samplesPath + ".progress";
    SoakGame played;
    if (!played.Start(o, run, samplesPath, kFramesPerMinute, 30, true))
        return 1;
    XServer& x = played.x;
    Process& game = played.game;
    const XWindowId window = played.window;
    // Space leaves the intro picture; held, it keeps the gun firing for the whole battle.
    x.KeyDown("space");
    x.Sync();
    std::printf("soak: %ld minutes of game time (%ld frames), unpaced; samples in %s\n", minutes,
                minutes * kFramesPerMinute, samplesPath.c_str());
    std::fflush(stdout);

    Image shot;
    std::vector<bool> lastShield;
    std::vector<bool> shieldChanged;
    long nextExplosion = kExplosionEvery;
    size_t seen = 0;
    double sampleDeadline = NowSeconds() + kSampleTimeout;
    bool ok = true;
    while (seen < static_cast<size_t>(minutes) + 1) {
        if (!game.Running()) {
            std::fprintf(stderr, "soak: the game ended early; its output:\n%s\n", game.Output().c_str());
            return 1;
        }
        const long frames = Progress(progressPath);
        if (frames >= nextExplosion) {
            x.TapKey("f", 0.02);
            nextExplosion = frames + kExplosionEvery;
        }
        const size_t count = ReadSamples(samplesPath).size();
        if (count > seen) {
            // Each minute: the shield read-out must show a different number than a minute before.
            std::vector<bool> shield = ShieldMask(x, window, shot);
            shieldChanged.push_back(!lastShield.empty() && shield != lastShield);
            lastShield = shield;
            seen = count;
            sampleDeadline = NowSeconds() + kSampleTimeout;
            std::printf("soak: minute %zu of %ld\n", seen - 1, minutes);
            std::fflush(stdout);
        }
        if (NowSeconds() > sampleDeadline) {
            std::fprintf(stderr, "soak: no sample for %.0f s: the game hangs\n", kSampleTimeout);
            return 1;
        }
        SleepSeconds(0.2);
    }
    shot.SavePng(build + "/soak-last.png");
    x.KeyUp("space");
    ok = played.End() && ok;

    std::vector<Sample> samples = ReadSamples(samplesPath);
    samples.resize(static_cast<size_t>(minutes) + 1);
    for (size_t i = 0; i < samples.size() && i < shieldChanged.size(); ++i)
        samples[i].shieldChanged = shieldChanged[i];

    // The table and the CSV: sample 0 right after start-up, sample m at the end of minute m.
    const std::string csvPath = build + "/soak.csv";
    FILE* csv = std::fopen(csvPath.c_str(), "w");
    if (csv)
        std::fprintf(csv, "minute,iterations,rss_kib,rss_growth_pct,rss_low_kib,rss_peak_kib,heap_used_kib,heap_free_kib,"
                          "frame_wall_median_ms,frame_wall_p99_ms,frame_wall_mean_ms,frame_cpu_median_ms,"
                          "frame_cpu_p99_ms,frame_cpu_mean_ms,frame_main_thread_median_ms,frame_main_thread_p99_ms,"
                          "draws_per_frame,yardstick_median_ms,frame_in_yardsticks,gun_sounds,death_sounds,"
                          "shield_changed\n");
    std::printf("\n%6s %10s %10s %8s %21s %10s %9s %18s %18s %18s %7s %8s %7s %6s %6s %4s\n", "minute", "iterations",
                "RSS KiB", "growth", "RSS low..peak KiB", "heap KiB", "free KiB", "wall ms med/p99", "CPU ms med/p99",
                "main ms med/p99", "draws", "yard ms", "frame/y", "gun", "deaths", "hit");
    const double baseRss = static_cast<double>(samples[1].rssKib);
    double maxGrowth = 0;
    long deaths = 0;
    bool firing = true, hit = true;
    std::vector<double> minuteIndex, cpuMedians, wallMedians, threadMedians, drawCounts, yardsticks, frameInYardsticks;
    bool yardstickSampled = true;
    for (size_t m = 0; m < samples.size(); ++m) {
        const Sample& s = samples[m];
        const double inYardsticks = s.yardstick > 0 ? s.threadMedian / s.yardstick : -1;
        const double growth = m >= 1 ? (s.rssKib - baseRss) / baseRss * 100.0 : 0;
        const long died = Plays(s, "bigboom.wav") + Plays(s, "kaboom.wav") + Plays(s, "jetexplo.wav");
        const long gun = Plays(s, "muffed_mgun.wav");
        if (m >= 1) {
            maxGrowth = std::max(maxGrowth, growth);
            deaths += died;
            // The gun sounds on every frame the trigger is held; the first minute starts on the intro.
            firing = firing && (m == 1 || gun >= kFramesPerMinute * 9 / 10);
            hit = hit && s.shieldChanged;
        }
        if (m >= 2) {
            minuteIndex.push_back(static_cast<double>(m));
            cpuMedians.push_back(s.cpuMedian);
            threadMedians.push_back(s.threadMedian);
            wallMedians.push_back(s.wallMedian);
            drawCounts.push_back(s.drawsPerFrame);
            yardsticks.push_back(s.yardstick);
            frameInYardsticks.push_back(inYardsticks);
            yardstickSampled = yardstickSampled && inYardsticks > 0;
        }
        std::printf("%6zu %10ld %10ld %7.2f%% %10ld..%-9ld %10ld %9ld %8.2f / %7.2f %8.2f / %7.2f %8.2f / %7.2f %7.1f %8.3f "
                    "%7.2f %6ld %6ld %4s\n",
                    m, s.iterations, s.rssKib, growth, s.rssLowKib, s.rssPeakKib, s.heapKib, s.heapFreeKib, s.wallMedian,
                    s.wallP99, s.cpuMedian, s.cpuP99, s.threadMedian, s.threadP99, s.drawsPerFrame, s.yardstick,
                    inYardsticks, gun, died, m == 0 ? "-" : s.shieldChanged ? "yes" : "no");
        if (csv)
            std::fprintf(csv,
                         "%zu,%ld,%ld,%.3f,%ld,%ld,%ld,%ld,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.2f,%.4f,%.4f,%ld,%ld,%d\n",
                         m, s.iterations, s.rssKib, growth, s.rssLowKib, s.rssPeakKib, s.heapKib, s.heapFreeKib,
                         s.wallMedian, s.wallP99, s.wallMean, s.cpuMedian, s.cpuP99, s.cpuMean, s.threadMedian,
                         s.threadP99, s.drawsPerFrame, s.yardstick, inYardsticks, gun, died, s.shieldChanged ? 1 : 0);
    }
    if (csv)
        std::fclose(csv);

    // Judged on the main thread's CPU per frame in yardsticks: the game's own work. The process's CPU
    // also counts the software renderer's threads, whose share moves with how many cores the machine
    // has free, wall time moves with the machine's load, and the thread's own CPU time with the
    // machine's speed, which the yardstick, timed on the same thread through the same minutes,
    // shares.
    const double cpuDrift = FittedDrift(minuteIndex, cpuMedians);
    const double threadDrift = FittedDrift(minuteIndex, threadMedians);
    const double yardstickDrift = FittedDrift(minuteIndex, yardsticks);
    const double frameDrift = FittedDrift(minuteIndex, frameInYardsticks);
    const double wallDrift = FittedDrift(minuteIndex, wallMedians);
    const double drawDrift = FittedDrift(minuteIndex, drawCounts);
    const double heapGrowth =
        (static_cast<double>(samples.back().heapKib) - samples[1].heapKib) / std::max(1L, samples[1].heapKib) * 100.0;
    std::printf("\nRSS after minute 1: %ld KiB; largest growth since %.2f%% (limit %.1f%%); heap in use %+.2f%%\n",
                samples[1].rssKib, maxGrowth, kRssGrowthLimit, heapGrowth);
    std::printf("frame cost drift, minutes 2 to %ld (fitted line): main thread in yardsticks %+.2f%% (limit %.0f%%); "
                "main thread %+.2f%%, the yardstick %+.2f%%, process CPU %+.2f%%, wall %+.2f%%; draw calls per frame "
                "%+.2f%% (limit %.0f%%)\n",
                minutes, frameDrift, kCostDriftLimit, threadDrift, yardstickDrift, cpuDrift, wallDrift, drawDrift,
                kCostDriftLimit);
    std::printf("CSV: %s\n", csvPath.c_str());
    if (maxGrowth >= kRssGrowthLimit) {
        std::printf("FAIL: resident memory grew by %.2f%% after the first minute\n", maxGrowth);
        ok = false;
    }
    if (!yardstickSampled) {
        std::printf("FAIL: the probe timed no yardstick in some minute; the game's errors:\n%s\n", game.Errors().c_str());
        ok = false;
    } else if (std::fabs(frameDrift) >= kCostDriftLimit) {
        std::printf("FAIL: the frame cost (main thread, in yardsticks) drifted by %+.2f%%\n", frameDrift);
        ok = false;
    }
    if (std::fabs(drawDrift) >= kCostDriftLimit) {
        std::printf("FAIL: the draw calls per frame drifted by %+.2f%%\n", drawDrift);
        ok = false;
    }
    if (deaths > 0) {
        std::printf("FAIL: %ld death sounds: something was destroyed, the battle was not the same to the end\n", deaths);
        ok = false;
    }
    if (!firing) {
        std::printf("FAIL: the craft's gun did not sound on nine frames in ten\n");
        ok = false;
    }
    if (!hit) {
        std::printf("FAIL: the craft's shield read-out stood still for a minute: it was not being hit\n");
        ok = false;
    }
    std::printf(ok ? "soak: PASS\n" : "soak: FAIL\n");
    return ok ? 0 : 1;
}

// The burst: the same data, nobody firing, the game left to settle for kSettleFrames; then five
// explosions a second (F) for the burst's length, then kIdleFrames of nothing while the last
// effects burn out (an explosion lasts 150 frames). The resident size at the end of the idle must be
// within kBurstRssLimit of its size before the burst; the curve through the burst shows where a
// steady stream levels off. Unpaced, the five a second are of game time (an F every kBurstEvery
// frames); paced (--paced, the game keeping its own time as a player's does), of wall time, so a
// machine that falls behind sees more explosions a frame.
const long kBurstPeriod = 300;                // frames between two samples: five seconds of game time
const long kSettleFrames = 7 * kBurstPeriod;  // from the start (the intro's frames among them)
const long kBurstEvery = 12;                  // frames between two F presses, unpaced
const double kPressEvery = 0.2;               // seconds between two F presses, paced
const long kIdleFrames = 8 * kBurstPeriod;    // after the last press
const double kBurstRssLimit = 10.0;           // percent of the size before the burst

int RunBurst(const Options& o, const std::string& run)
{
    const std::string samplesPath = o.build + "/soak/burst-samples.txt";
    const std::string progressPath = samplesPath + ".progress";
    SoakGame played;
    // The burst judges memory only: no yardstick, whose context would take its share.
    if (!played.Start(o, run, samplesPath, kBurstPeriod, 2, false))
        return 1;
    played.x.TapKey("space", 0.02);   // leaves the intro; the gun stays silent from then on
    std::printf("soak: after %ld frames, a burst of %ld s of %s time (five explosions a second), then %ld frames "
                "idle; %s; samples in %s\n",
                kSettleFrames, o.burstSeconds, o.paced ? "wall" : "game", kIdleFrames, o.paced ? "paced" : "unpaced",
                samplesPath.c_str());
    std::fflush(stdout);

    // The burst's first and last frame, as the progress file showed them when the presses began and
    // ended.
    long presses = 0, burstStart = -1, burstEnd = -1, nextPress = kSettleFrames;
    double burstStartTime = 0, nextPressTime = 0;
    size_t samplesWanted = 0;   // known once the burst has ended
    double deadline = NowSeconds() + kSampleTimeout;
    size_t seen = 0;
    while (samplesWanted == 0 || seen < samplesWanted) {
        if (!played.game.Running()) {
            std::fprintf(stderr, "soak: the game ended early; its output:\n%s\n", played.game.Output().c_str());
            return 1;
        }
        const long frames = Progress(progressPath);
        const double now = NowSeconds();
        if (burstStart < 0 && frames >= kSettleFrames) {
            burstStart = frames;
            burstStartTime = nextPressTime = now;
        }
        if (burstStart >= 0 && burstEnd < 0) {
            const bool over = o.paced ? now - burstStartTime >= static_cast<double>(o.burstSeconds)
                                      : frames - burstStart >= o.burstSeconds * 60;
            const bool due = o.paced ? now >= nextPressTime : frames >= nextPress;
            if (over) {
                burstEnd = frames;
                samplesWanted = static_cast<size_t>((burstEnd + kIdleFrames + kBurstPeriod - 1) / kBurstPeriod) + 1;
            } else if (due) {
                played.x.KeyDown("f");
                played.x.KeyUp("f");
                played.x.Sync();
                ++presses;
                // A late poll does not make the presses up: the next one is a full step away.
                nextPress = std::max(nextPress + kBurstEvery, frames + 1);
                nextPressTime = std::max(nextPressTime + kPressEvery, now);
            }
        }
        const size_t count = ReadSamples(samplesPath).size();
        if (count > seen) {
            seen = count;
            deadline = NowSeconds() + kSampleTimeout;
        }
        if (NowSeconds() > deadline) {
            std::fprintf(stderr, "soak: no sample for %.0f s: the game hangs\n", kSampleTimeout);
            return 1;
        }
        SleepSeconds(0.005);
    }
    bool ok = played.End();

    const std::vector<Sample> samples = ReadSamples(samplesPath);
    if (samples.size() < samplesWanted) {
        std::fprintf(stderr, "soak: %zu samples of %zu\n", samples.size(), samplesWanted);
        return 1;
    }
    const std::string csvPath = o.build + "/soak-burst.csv";
    FILE* csv = std::fopen(csvPath.c_str(), "w");
    if (csv)
        std::fprintf(csv, "frame,phase,rss_kib,heap_used_kib,heap_free_kib,rss_peak_kib,frame_wall_median_ms\n");
    std::printf("\n%7s %6s %10s %10s %10s %10s %8s\n", "frame", "phase", "RSS KiB", "heap KiB", "free KiB", "peak KiB",
                "wall ms");
    // Sample i is taken after i * kBurstPeriod frames.
    const Sample& before = samples[static_cast<size_t>(burstStart / kBurstPeriod)];
    const Sample& after = samples[samplesWanted - 1];
    long burstPeak = 0, burstHeapPeak = 0, secondHalfLow = 0, secondHalfHigh = 0;
    for (size_t i = 0; i < samplesWanted; ++i) {
        const Sample& s = samples[i];
        const long frame = static_cast<long>(i) * kBurstPeriod;
        const bool inBurst = frame > burstStart && frame - kBurstPeriod < burstEnd;   // a window that saw some
        const char* phase = frame <= burstStart ? "settle" : inBurst ? "burst" : "idle";
        if (inBurst) {
            burstPeak = std::max(burstPeak, s.rssPeakKib);
            burstHeapPeak = std::max(burstHeapPeak, s.heapKib);
            if (frame > (burstStart + burstEnd) / 2) {
                secondHalfLow = secondHalfLow ? std::min(secondHalfLow, s.rssKib) : s.rssKib;
                secondHalfHigh = std::max(secondHalfHigh, s.rssKib);
            }
        }
        std::printf("%7ld %6s %10ld %10ld %10ld %10ld %8.2f\n", frame, phase, s.rssKib, s.heapKib, s.heapFreeKib,
                    s.rssPeakKib, s.wallMedian);
        if (csv)
            std::fprintf(csv, "%ld,%s,%ld,%ld,%ld,%ld,%.3f\n", frame, phase, s.rssKib, s.heapKib, s.heapFreeKib,
                         s.rssPeakKib, s.wallMedian);
    }
    if (csv)
        std::fclose(csv);

    const double change = (static_cast<double>(after.rssKib) - before.rssKib) / before.rssKib * 100.0;
    std::printf("\n%ld explosions in frames %ld to %ld. Before the burst: RSS %ld KiB, heap in use %ld KiB.\n"
                "Burst: RSS at most %ld KiB (%+ld), heap in use at most %ld KiB (%+ld); its second half's RSS %ld to "
                "%ld KiB.\nAfter %ld idle frames: RSS %ld KiB (%+.2f%%, limit %.0f%%), heap in use %ld KiB (%+ld).\n",
                presses, burstStart, burstEnd, before.rssKib, before.heapKib, burstPeak, burstPeak - before.rssKib,
                burstHeapPeak, burstHeapPeak - before.heapKib, secondHalfLow, secondHalfHigh, kIdleFrames,
                after.rssKib, change, kBurstRssLimit, after.heapKib, after.heapKib - before.heapKib);
    std::printf("CSV: %s\n", csvPath.c_str());
    if (std::fabs(change) > kBurstRssLimit) {
        std::printf("FAIL: the resident size after the idle is %+.2f%% off its size before the burst\n", change);
        ok = false;
    }
    std::printf(ok ? "soak: PASS\n" : "soak: FAIL\n");
    return ok ? 0 : 1;
}

}   // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--burst") == 0)
            o.burst = true;
        else if (std::strcmp(argv[i], "--paced") == 0)
            o.paced = true;
        else if (i + 1 >= argc)
            break;
        else if (std::strcmp(argv[i], "--minutes") == 0)
            o.minutes = std::atol(argv[++i]);
        else if (std::strcmp(argv[i], "--render-threads") == 0)
            o.renderThreads = std::atol(argv[++i]);
        else if (std::strcmp(argv[i], "--out") == 0)
            o.build = argv[++i];
        else if (std::strcmp(argv[i], "--frames-per-sample") == 0)
            kFramesPerMinute = std::atol(argv[++i]);
        else if (std::strcmp(argv[i], "--burst-seconds") == 0)
            o.burstSeconds = std::atol(argv[++i]);
    }
    // A shorter sample period is for looking into a curve; the limits are set for minutes.
    if (o.minutes < 3 || kFramesPerMinute < 300 || o.burstSeconds < 10) {
        std::fprintf(stderr, "usage: skyvane_soak [--minutes N] [--out DIR] [--frames-per-sample F]\n"
                             "                    [--render-threads T]\n"
                             "       skyvane_soak --burst [--burst-seconds S] [--paced] [--out DIR] [--render-threads T]\n"
                             "  N samples of F frames (default 20 of 3600, a minute of game time; N >= 3,\n"
                             "  F >= 300), output and run folder in DIR (default the build folder);\n"
                             "  T rasteriser threads for the software renderer (default 0: the game's own\n"
                             "  thread; -1: the renderer's own choice). --burst: five explosions a second\n"
                             "  for S seconds (default 80, S >= 10) of game time, or of wall time with the\n"
                             "  game paced as a player runs it (--paced), then the idle.\n");
        return 2;
    }
    if (!std::filesystem::exists(std::string(SKYVANE_DATA_DIR) + "/actors")) {
        std::fprintf(stderr, "soak: no generated data in %s (build the skyvane_data target)\n", SKYVANE_DATA_DIR);
        return 1;
    }
    o.build = std::filesystem::absolute(o.build).string();   // the game runs in its own folder
    const std::string run = o.build + "/soak/run";
    if (!MakeRunFolder(SKYVANE_DATA_DIR, run))
        return 1;
    return o.burst ? RunBurst(o, run) : RunBattle(o, run);
}
