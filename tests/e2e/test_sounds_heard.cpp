// Every sound, heard: the real game played with real X key events while SDL's disk driver records
// what the mixer plays. The music is taken out of the recording sample for sample (decoded as the
// mixer decodes it), and what is left is matched against the game's own WAV files: the gun while
// Space is held and not after, a turret's explosion when its last hit lands, the satellite's and
// the turrets' at the victory, the craft's at its death, and nothing that clips. The moments are
// read off the recording's length when the keys go down and up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/AudioFiles.h"
#include "tests/support/DefinitionEdit.h"
#include "tests/support/Game.h"
#include "tests/support/Process.h"
#include "tests/support/SoundMatch.h"

namespace {

constexpr int kRate = 22050;
constexpr size_t kChunk = 2048;   // the mixer's chunk: a play or a halt shows at the next one
constexpr double kGunGain = 42.0 / 128;   // the gun channel's volume
constexpr float kHeard = 0.8f;   // a sound's match where it starts, alone over the music
constexpr float kAbsent = 0.5f;  // no match anywhere comes near this where the sound is not
// The mix less the music where no effect plays: far below any effect, above what the decoder's
// state gives differently at the music's loop join.
constexpr double kSilent = 0.001;

size_t Seconds(double s)
{
    return static_cast<size_t>(s * kRate);
}

// The game's sounds as the mixer plays them, read from the run folder's data.
struct Sounds {
    Signal music, gun, kaboom, jetexplo, bigboom;
};

::testing::AssertionResult LoadSounds(const std::string& dir, Sounds& s)
{
    std::vector<int16_t> samples;
    int rate = 0, channels = 0;
    if (!DecodeMp3(dir + "/music/deathmarch.mp3", samples, rate, channels) || rate != kRate)
        return ::testing::AssertionFailure() << "cannot decode " << dir << "/music/deathmarch.mp3 at " << kRate << " Hz";
    s.music = ToSignal(samples, 1);
    for (auto [name, into] : {std::pair{"muffed_mgun", &s.gun}, std::pair{"kaboom", &s.kaboom},
                              std::pair{"jetexplo", &s.jetexplo}, std::pair{"bigboom", &s.bigboom}}) {
        const std::string path = dir + "/sounds/" + name + ".wav";
        if (!ReadWav(path, samples, rate, channels) || rate != kRate || channels != 1)
            return ::testing::AssertionFailure() << "cannot read " << path << " as 22050 Hz mono";
        *into = ToSignal(samples, 1);
    }
    return ::testing::AssertionSuccess();
}

// A recording, and what the effects added to the music.
struct Heard {
    Signal mix;           // the left channel (every source is mono: the right one is the same)
    Signal music;         // the music where the mixer played it, looped
    Signal effects;       // mix less music
    size_t musicStart = 0;
};

// Nothing plays before the music: its first sound in the recording places it. Each pass after
// the first is placed where the music's opening second matches best near where the last one
// ended, since the mixer's loop need not repeat the decoded file to the sample.
::testing::AssertionResult Hear(const std::vector<int16_t>& recording, const Signal& music, Heard& h)
{
    h.mix = ToSignal(recording, 2, 0);
    size_t first = 0, firstInMusic = 0;
    while (first < h.mix.size() && h.mix[first] == 0)
        ++first;
    while (firstInMusic < music.size() && music[firstInMusic] == 0)
        ++firstInMusic;
    if (first == h.mix.size() || firstInMusic > first)
        return ::testing::AssertionFailure() << "the recording of " << h.mix.size() << " samples holds no music";
    h.musicStart = first - firstInMusic;
    h.music.assign(h.mix.size(), 0.0f);
    const Signal opening(music.begin() + long(firstInMusic), music.begin() + long(firstInMusic + Seconds(1)));
    if (first + opening.size() > h.mix.size() || GainAt(h.mix, opening, first) < 0.99 ||
        MatchAtEveryLag(Signal(h.mix.begin() + long(first), h.mix.begin() + long(first + opening.size())), opening)[0] < 0.99)
        return ::testing::AssertionFailure() << "the recording's first sound, at sample " << first << ", is not the music";
    for (size_t pass = h.musicStart; pass < h.mix.size();) {
        size_t next = pass + music.size();
        const size_t from = next - kChunk * 4 + firstInMusic, to = next + kChunk * 4 + firstInMusic + opening.size();
        if (to <= h.mix.size()) {
            const Signal near(h.mix.begin() + long(from), h.mix.begin() + long(to));
            const std::vector<float> match = MatchAtEveryLag(near, opening);
            next = from + size_t(std::max_element(match.begin(), match.end()) - match.begin()) - firstInMusic;
        }
        for (size_t i = pass; i < std::min(next, h.mix.size()); ++i)
            h.music[i] = i - pass < music.size() ? music[i - pass] : 0.0f;
        pass = next;
    }
    h.effects = h.mix;
    for (size_t i = 0; i < h.mix.size(); ++i)
        h.effects[i] -= h.music[i];
    return ::testing::AssertionSuccess();
}

// Where `pattern` starts in `from` .. `to` of the effects, matched at least `threshold`.
std::vector<size_t> Starts(const Heard& h, const Signal& pattern, size_t from, size_t to, float threshold)
{
    to = std::min(to, h.effects.size());
    if (from + pattern.size() > to)
        return {};
    const Signal stretch(h.effects.begin() + long(from), h.effects.begin() + long(to));
    std::vector<size_t> starts = Peaks(MatchAtEveryLag(stretch, pattern), threshold, kChunk / 2);
    for (size_t& s : starts)
        s += from;
    return starts;
}

// The best match of `pattern` anywhere in `from` .. `to` of the effects (0 when too short).
float BestMatch(const Heard& h, const Signal& pattern, size_t from, size_t to)
{
    to = std::min(to, h.effects.size());
    if (from + pattern.size() > to)
        return 0;
    const Signal stretch(h.effects.begin() + long(from), h.effects.begin() + long(to));
    const std::vector<float> match = MatchAtEveryLag(stretch, pattern);
    return *std::max_element(match.begin(), match.end());
}

std::string List(const std::vector<size_t>& at)
{
    std::string out;
    for (size_t a : at)
        out += " " + std::to_string(a);
    return out.empty() ? " none" : out;
}

// The music at full volume over the title picture: as loud as the file, with its spectrum, and
// nothing else playing.
void ExpectMusicAlone(const Heard& h, size_t from, size_t to)
{
    ASSERT_GT(to, from + Seconds(2)) << "the title stretch is too short to judge";
    const double level = Decibels(Rms(h.mix, from, to));
    EXPECT_GT(level, -30) << "the music is barely audible over the title";
    EXPECT_NEAR(level, Decibels(Rms(h.music, from, to)), 0.5) << "the music is not at full volume";
    const std::vector<double> heard = BandLevels(h.mix, from, to, kRate);
    const std::vector<double> file = BandLevels(h.music, from, to, kRate);
    ASSERT_EQ(heard.size(), file.size());
    for (size_t b = 0; b < heard.size(); ++b)
        EXPECT_NEAR(heard[b], file[b], 1.0) << "octave band " << b << " (63 Hz doubled " << b << " times)";
    EXPECT_LT(Peak(h.effects, from, to), kSilent) << "something besides the music plays over the title";
}

// The music goes on under everything: in each second that did not clip, the least-squares gain
// of the music in the mix is its full volume (what the effects add is no part of it).
void ExpectMusicThroughout(const Heard& h, size_t from)
{
    int judged = 0;
    for (size_t at = from; at + Seconds(1) <= h.mix.size(); at += Seconds(1)) {
        if (ClippedSamples(h.mix, at, at + Seconds(1)) > 0)
            continue;
        const Signal music(h.music.begin() + long(at), h.music.begin() + long(at + Seconds(1)));
        const Signal mix(h.mix.begin() + long(at), h.mix.begin() + long(at + Seconds(1)));
        EXPECT_NEAR(GainAt(mix, music, 0), 1.0, 0.15) << "the music at " << double(at) / kRate << " s";
        ++judged;
    }
    EXPECT_GT(judged, 3);
}

// Before Start: the run's data with `edits` applied (file under the run folder, block, keyword,
// value, which block or -1 for all).
struct Edit {
    const char* file;
    const char* block;
    const char* keyword;
    const char* value;
    int which;
};

::testing::AssertionResult ApplyEdits(GameRun& run, const std::vector<Edit>& edits)
{
    for (const Edit& e : edits)
        if (!SetInBlockOfFile(run.dir.File(e.file), e.block, e.keyword, e.value, e.which))
            return ::testing::AssertionFailure() << "no " << e.keyword << " in a " << e.block << " block of " << e.file;
    return ::testing::AssertionSuccess();
}

// The recording's length at the moments a test marks.
class Recorder {
public:
    explicit Recorder(GameRun& r) : run(r) {}

    long Frames() const
    {
        long now = 0;
        double ignored = 0;
        run.Swaps(now, ignored);
        return now;
    }
    // Waits for `frames` more loop iterations, then for `seconds` more of recorded sound.
    bool Wait(long frames, double seconds = 0) const
    {
        if (!run.WaitForSwaps(Frames() + frames, 120))
            return false;
        const long until = run.RecordedFrames() + static_cast<long>(Seconds(seconds));
        return Process::WaitFor(60 + seconds * 4, [&] { return run.RecordedFrames() >= until; });
    }
    // A key goes down (`down` true) or up: the recording's length before the event, and after the
    // game has run two loop iterations more (by then it has handled it), with that iteration.
    void Key(const std::string& key, bool down, size_t& before, size_t& seen, long& frame) const
    {
        before = static_cast<size_t>(run.RecordedFrames());
        frame = Frames() + 2;
        down ? run.x.KeyDown(key) : run.x.KeyUp(key);
        run.WaitForSwaps(frame, 60);
        seen = static_cast<size_t>(run.RecordedFrames());
    }

private:
    GameRun& run;
};

::testing::AssertionResult StartOnTitle(GameRun& run)
{
    run.RecordSound();
    if (!run.Start() || !run.WaitForWindow())
        return ::testing::AssertionFailure() << "no game window\n" << run.game.Output() << run.Log();
    if (!run.WaitForSwaps(5))
        return ::testing::AssertionFailure() << "the game draws no frames\n" << run.Log();
    return ::testing::AssertionSuccess();
}

// A key held from `down` to `up`, as the recording's length: `down` and `up` when the events were
// sent, `downSeen` and `upSeen` when the game had handled them, by loop iteration `frameDown` and
// `frameUp`.
struct Hold {
    size_t down = 0, downSeen = 0, up = 0, upSeen = 0;
    long frameDown = 0, frameUp = 0;
};

// One turret mounted in front of the satellite in the line of the craft's gun, which fires a shot
// every seventh frame from the craft's start, and a satellite that falls to a few hits once the
// turret (which always takes 100) is gone; the craft cannot be shot down. Three bursts of fire:
// a short one, one that lets the turret's hundredth shot out, and one for the satellite. Each
// death comes after its burst's release, as a shot flies about 100 frames.
TEST(SoundsHeard, MusicGunTurretAndVictory)
{
    Sounds sounds;
    ASSERT_FALSE(GeneratedDataDir().empty()) << "the generated data set is not in the build (target skyvane_data)";
    ASSERT_TRUE(LoadSounds(GeneratedDataDir(), sounds));
    GameRun run;
    ASSERT_TRUE(ApplyEdits(run, {{"actors/turrent.txt", "TURRENT", "POSITION", "72 -3 -300", 0},
                                 {"actors/actors.txt", "ENEMY", "HP", "12", -1},
                                 {"actors/actors.txt", "PLAYER", "HP", "100000", -1}}));
    ASSERT_TRUE(StartOnTitle(run));
    Recorder rec(run);
    const size_t titleFrom = static_cast<size_t>(run.RecordedFrames());
    ASSERT_TRUE(rec.Wait(0, 3.0));

    // Frames held (the first press also leaves the title), then frames and seconds of sound after.
    // Shots: 6, then 100 (the turret's 94 and 6 into the satellite), then 15 (its last 6).
    const struct {
        long held, after;
        double seconds;
    } bursts[] = {{40, 30, 0.5}, {700, 150, 2.0}, {100, 240, 4.5}};
    std::vector<Hold> holds;
    for (const auto& b : bursts) {
        Hold hold;
        rec.Key("space", true, hold.down, hold.downSeen, hold.frameDown);
        ASSERT_TRUE(rec.Wait(b.held)) << "the game stopped\n" << run.Log();
        rec.Key("space", false, hold.up, hold.upSeen, hold.frameUp);
        ASSERT_TRUE(rec.Wait(b.after, b.seconds)) << "the game stopped\n" << run.Log();
        holds.push_back(hold);
    }
    run.game.Kill();

    Heard h;
    ASSERT_TRUE(Hear(run.Recording(), sounds.music, h));
    const size_t end = h.mix.size();
    std::printf("recorded %zu samples; music from %zu; title from %zu\n", end, h.musicStart, titleFrom);
    for (const Hold& hold : holds)
        std::printf("space held %zu (%zu) to %zu (%zu)\n", hold.down, hold.downSeen, hold.up, hold.upSeen);

    // The title: the music from its first picture on, and nothing else.
    ExpectMusicAlone(h, std::max(titleFrom, h.musicStart), holds[0].down);
    ExpectMusicThroughout(h, h.musicStart);

    // The gun: restarted every loop iteration while Space is held, so heard from its start in
    // each chunk (or, when the loop runs slower than the mixer, each iteration), at the gun
    // channel's volume; and silence once the release has been handled (the chunk being mixed then
    // may still hold the gun) until the next burst or the next explosion.
    const Signal gun = Head(sounds.gun, kChunk);
    const Signal boom = Head(sounds.bigboom, 4096);
    for (size_t i = 0; i < holds.size(); ++i) {
        const size_t from = holds[i].downSeen + kChunk, to = holds[i].up;
        const size_t quiet = holds[i].upSeen + kChunk, next = i + 1 < holds.size() ? holds[i + 1].down : end;
        const std::vector<size_t> held = Starts(h, gun, from, to, kHeard);
        const size_t chunks = (to - from) / kChunk;
        const size_t chances = std::min(chunks, size_t(holds[i].frameUp - holds[i].frameDown));
        EXPECT_GE(held.size() * 3, chances * 2) << "burst " << i << ": the gun started at" << List(held) << " in "
                                                << chunks << " chunks between " << from << " and " << to;
        double low = 1e9, high = -1e9;   // the gun's level at its starts
        for (size_t at : held) {
            low = std::min(low, GainAt(h.effects, gun, at));
            high = std::max(high, GainAt(h.effects, gun, at));
        }
        EXPECT_GT(low, kGunGain - 0.03) << "burst " << i << ": the gun channel's volume";
        EXPECT_LT(high, kGunGain + 0.03) << "burst " << i << ": the gun channel's volume";
        std::vector<size_t> explosions = Starts(h, boom, quiet, next, kHeard);
        explosions.push_back(next);
        EXPECT_LT(Peak(h.effects, quiet, explosions[0]), kSilent)
            << "burst " << i << ": the gun sounds after the release, between " << quiet << " and " << explosions[0];
    }

    // The turret: one explosion, after the long burst, at full volume; nothing else explodes before
    // the satellite.
    const std::vector<size_t> turret = Starts(h, boom, holds[0].down, holds[2].down, kHeard);
    ASSERT_EQ(turret.size(), 1u) << "turret explosions at" << List(turret);
    EXPECT_GT(turret[0], holds[1].down) << "the turret cannot die before its hundredth hit";
    EXPECT_NEAR(GainAt(h.effects, boom, turret[0]), 1.0, 0.1);
    EXPECT_LT(BestMatch(h, Head(sounds.kaboom, 4096), 0, holds[2].down), kAbsent) << "the satellite exploded early";
    EXPECT_LT(BestMatch(h, Head(sounds.jetexplo, 4096), 0, end), kAbsent) << "the craft exploded";

    // The victory: the satellite's explosion, told by its long tail where nothing else sounds, and
    // the turrets going with it in the same chunk.
    const size_t tailFrom = Seconds(1.8);
    const Signal tail(sounds.kaboom.begin() + long(tailFrom), sounds.kaboom.end());
    const std::vector<size_t> satellite = Starts(h, tail, holds[2].down, end, kHeard);
    ASSERT_EQ(satellite.size(), 1u) << "the satellite's explosion tails at" << List(satellite);
    const size_t died = satellite[0] - tailFrom;
    EXPECT_GT(died, holds[2].down) << "the satellite cannot die before the burst's shots have flown";
    EXPECT_NEAR(GainAt(h.effects, tail, satellite[0]), 1.0, 0.1);
    const std::vector<size_t> turrets = Starts(h, boom, holds[2].down, end, 0.6f);
    ASSERT_EQ(turrets.size(), 1u) << "turret explosions at" << List(turrets);
    EXPECT_NEAR(double(turrets[0]), double(died), 64) << "the turrets go with the satellite";
    std::printf("turret died at %zu, satellite at %zu (turrets %zu, gain %.2f); clipped samples %zu\n", turret[0], died,
                turrets[0], GainAt(h.effects, boom, turrets[0]), ClippedSamples(h.mix, 0, end));

    // Nothing clips but the victory, where seven explosions start in one chunk.
    EXPECT_EQ(ClippedSamples(h.mix, 0, died), 0u);
}

// The craft left at its start with a weak shield: the turrets shoot it down, and its explosion is
// the only one.
TEST(SoundsHeard, MusicAndTheCraftsDeath)
{
    Sounds sounds;
    ASSERT_FALSE(GeneratedDataDir().empty()) << "the generated data set is not in the build (target skyvane_data)";
    ASSERT_TRUE(LoadSounds(GeneratedDataDir(), sounds));
    GameRun run;
    ASSERT_TRUE(ApplyEdits(run, {{"actors/actors.txt", "PLAYER", "HP", "10", -1}}));
    ASSERT_TRUE(StartOnTitle(run));
    Recorder rec(run);
    const size_t titleFrom = static_cast<size_t>(run.RecordedFrames());
    ASSERT_TRUE(rec.Wait(0, 2.5));
    Hold tap;
    // Held six frames: on a loaded machine the press may reach the game a frame or two late, and a
    // press and release handled in one poll fire nothing. The gun fires every seventh frame: one shot.
    rec.Key("space", true, tap.down, tap.downSeen, tap.frameDown);
    ASSERT_TRUE(rec.Wait(4));
    rec.Key("space", false, tap.up, tap.upSeen, tap.frameUp);
    ASSERT_TRUE(rec.Wait(300, 3.0)) << "the game stopped\n" << run.Log();
    run.game.Kill();

    Heard h;
    ASSERT_TRUE(Hear(run.Recording(), sounds.music, h));
    const size_t end = h.mix.size();
    ExpectMusicAlone(h, std::max(titleFrom, h.musicStart), tap.down);
    ExpectMusicThroughout(h, h.musicStart);

    const std::vector<size_t> craft = Starts(h, Head(sounds.jetexplo, 4096), tap.down, end, kHeard);
    ASSERT_EQ(craft.size(), 1u) << "the craft's explosions at" << List(craft);
    EXPECT_NEAR(GainAt(h.effects, sounds.jetexplo, craft[0]), 1.0, 0.1);
    EXPECT_LT(BestMatch(h, Head(sounds.kaboom, 4096), tap.down, end), kAbsent) << "the satellite exploded";
    EXPECT_LT(BestMatch(h, Head(sounds.bigboom, 4096), tap.down, end), kAbsent) << "a turret exploded";
    // The tap's shot is heard, then nothing but the music until the craft explodes, and after.
    EXPECT_GT(BestMatch(h, Head(sounds.gun, kChunk), tap.down, tap.upSeen + kChunk), kHeard) << "the tap fired unheard";
    EXPECT_LT(Peak(h.effects, tap.upSeen + kChunk, craft[0]), kSilent) << "the gun sounds on after the release";
    EXPECT_LT(Peak(h.effects, craft[0] + sounds.jetexplo.size(), end), kSilent) << "something sounds after the craft's end";
    std::printf("craft died at %zu of %zu; clipped samples %zu\n", craft[0], end, ClippedSamples(h.mix, 0, end));
    EXPECT_EQ(ClippedSamples(h.mix, 0, end), 0u);
}

} // namespace
