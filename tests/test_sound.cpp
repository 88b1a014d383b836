// SoundMgr on SDL_mixer's dummy driver with real WAV and MP3 files: the device settings, the three
// search folders, the effect registry, every failure message, the gun channel, and the game's
// start-up looping the music.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include "app/App.h"
#include "app/Log.h"
#include "audio/Mp3Frames.h"
#include "audio/SoundMgr.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/Game.h"
#include "tests/support/GlContext.h"
#include "tests/support/TempDir.h"

namespace {

const char* const kLogHeader = "T V1 \n\n-- Log Init...\n\n";
const int kBytesPerSecond = 22050 * 2 * 2;   // the mixer's output: 22050 Hz, 16-bit, stereo

// What the mixer has produced since the counter was hooked in: bytes, and bytes not silent.
std::atomic<long> mixedBytes{0};
std::atomic<long> audibleBytes{0};

void CountMix(void*, Uint8* stream, int len)
{
    long audible = 0;
    for (int i = 0; i < len; ++i)
        audible += stream[i] != 0;
    mixedBytes += len;
    audibleBytes += audible;
}

// Counts the mixer's output from now on. Call with the device open.
void StartCountingMix()
{
    mixedBytes = 0;
    audibleBytes = 0;
    Mix_SetPostMix(CountMix, nullptr);
}

// Waits (up to 30 s of wall time) until the mixer has played `seconds` of audio.
bool WaitForMixed(double seconds)
{
    const long wanted = static_cast<long>(seconds * kBytesPerSecond);
    return Process::WaitFor(30, [&] { return mixedBytes.load() >= wanted; });
}

// A scratch working folder (the search folders are relative to it) with the log open in it.
class Sound : public testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

    void SetUp() override
    {
        oldDir = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        std::filesystem::create_directories("sounds");
        std::filesystem::create_directories("music");
        LogInit("log.txt", "T", "1");
    }
    void TearDown() override
    {
        Mix_SetPostMix(nullptr, nullptr);
        LogClose();
        std::filesystem::current_path(oldDir);
    }

    // Everything logged since the header.
    std::string Messages() const
    {
        const std::string log = ReadFile(dir.File("log.txt"));
        return log.rfind(kLogHeader, 0) == 0 ? log.substr(std::string(kLogHeader).size()) : "<no header>" + log;
    }

    // Bytes of `seconds` of audio once the mixer has it (it is written at the mixer's own format).
    static Uint32 ChunkBytes(double seconds) { return static_cast<Uint32>(static_cast<int>(seconds * 22050) * 4); }

    TempDir dir;
    std::filesystem::path oldDir;
    SoundMgr mgr;   // destroyed after TearDown, closing the device it opened
};

TEST_F(Sound, BeforeInitEveryCallSaysSoEvenWithTheFilesThere)
{
    ASSERT_TRUE(WriteMp3("music/deathmarch.mp3", 0.2));
    ASSERT_TRUE(WriteWav("sounds/kaboom.wav", 0.1));
    EXPECT_FALSE(mgr.LoadMusic("deathmarch.mp3"));
    EXPECT_FALSE(mgr.LoadSound("kaboom.wav"));
    EXPECT_FALSE(mgr.Play("kaboom.wav", 0, -1));
    EXPECT_FALSE(mgr.LoadSound(""));   // the device is checked before the name
    EXPECT_FALSE(mgr.CheckName("kaboom.wav"));
    EXPECT_FALSE(mgr.PlayMusic(-1));
    mgr.Stop("none");                  // harmless with no device
    EXPECT_EQ(Messages(), "SoundMgr has not been init yet\nSoundMgr: no music loaded\n");
}

// Without a device every shot asks: the first time is logged, the rest counted and reported once.
TEST_F(Sound, WithoutADeviceTheRepeatsAreCountedNotLogged)
{
    for (int shot = 0; shot < 600; ++shot)
        EXPECT_FALSE(mgr.Play("muffed_mgun.wav", 0, SoundMgr::kGunChannel));
    mgr.ReportRepeats();
    mgr.ReportRepeats();   // nothing new to say
    EXPECT_FALSE(mgr.LoadSound("kaboom.wav"));
    mgr.ReportRepeats();
    EXPECT_EQ(Messages(), "SoundMgr has not been init yet\n"
                          "SoundMgr has not been init yet: said 599 more times since the first, not logged\n"
                          "SoundMgr has not been init yet: said 1 more times since the first, not logged\n");
}

TEST_F(Sound, InitOpensTheMixerAtTheGameSettings)
{
    Mix_VolumeMusic(10);   // Init sets it back to full
    ASSERT_TRUE(mgr.Init());
    EXPECT_EQ(Messages(), "");
    int rate = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(format, AUDIO_S16LSB);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(Mix_AllocateChannels(-1), MIX_CHANNELS);   // the mixer's default number
    for (int channel = 0; channel < MIX_CHANNELS; ++channel)
        EXPECT_EQ(Mix_Volume(channel, -1), channel == 3 ? 42 : MIX_MAX_VOLUME) << channel;
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
    EXPECT_TRUE(mgr.CheckName("x"));
}

TEST_F(Sound, InitFailsWithoutAnAudioDriverAndTheManagerStaysSilent)
{
    // SDL 1.2 starts its audio part even with no driver; opening the device is what fails.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const bool ok = mgr.Init();
    const std::string reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);   // so that the next start finds the dummy driver again
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(reason.empty());
    ASSERT_TRUE(WriteWav("kaboom.wav", 0.1));
    EXPECT_FALSE(mgr.LoadSound("kaboom.wav"));
    EXPECT_EQ(Messages(), "SoundMgr: Couldn't set 44100 16 bit audio: " + reason + "\nSoundMgr has not been init yet\n");
}

TEST_F(Sound, InitFailsWhenTheDeviceCannotBeOpened)
{
    // Someone else holds SDL's one audio device.
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
    SDL_AudioSpec wanted = {};
    wanted.freq = 22050;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = [](void*, Uint8* stream, int len) { std::memset(stream, 0, static_cast<size_t>(len)); };
    ASSERT_EQ(SDL_OpenAudio(&wanted, nullptr), 0);
    const bool ok = mgr.Init();
    const std::string reason = SDL_GetError();
    SDL_CloseAudio();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(mgr.Play("kaboom.wav", 0, -1));
    EXPECT_EQ(Messages(), "SoundMgr: Couldn't set 44100 16 bit audio: " + reason + "\nSoundMgr has not been init yet\n");
}

TEST_F(Sound, MusicIsFoundInTheMusicFolderAfterTheOtherTwoAndPlays)
{
    ASSERT_TRUE(mgr.Init());
    ASSERT_TRUE(WriteMp3("music/deathmarch.mp3", 0.5));
    ASSERT_TRUE(mgr.LoadMusic("deathmarch.mp3"));
    EXPECT_EQ(Messages(), "SoundMgr: music loaded: deathmarch.mp3\n");
    StartCountingMix();
    ASSERT_TRUE(mgr.PlayMusic(-1));
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    ASSERT_TRUE(WaitForMixed(0.3));
    EXPECT_GT(audibleBytes.load(), kBytesPerSecond / 10);   // the tone, decoded
}

TEST_F(Sound, MusicFoldersAreTriedInOrder)
{
    // With no extension the mixer tells the formats apart by their contents, which shows the
    // folder the music came from.
    const struct {
        const char* what;
        const char* wav;   // folder of a WAV file named "theme"
        const char* mp3;   // folder of an MP3 file named "theme"
        Mix_MusicType type;
    } cases[] = {
        {"./ before ./sounds/", "./", "./sounds/", MUS_WAV},
        {"./ before ./music/", "./music/", "./", MUS_MP3_MAD},
        {"./sounds/ before ./music/", "./sounds/", "./music/", MUS_WAV},
    };
    ASSERT_TRUE(mgr.Init());
    for (const auto& c : cases) {
        for (const char* folder : {"./", "./sounds/", "./music/"})
            std::filesystem::remove(std::string(folder) + "theme");
        ASSERT_TRUE(WriteWav(std::string(c.wav) + "theme", 0.5));
        ASSERT_TRUE(WriteMp3(std::string(c.mp3) + "theme", 0.5));
        ASSERT_TRUE(mgr.LoadMusic("theme")) << c.what;
        ASSERT_TRUE(mgr.PlayMusic(0)) << c.what;
        EXPECT_EQ(Mix_GetMusicType(nullptr), c.type) << c.what;
    }
    // A name may carry a folder of its own; it is tried as "./" + name first.
    ASSERT_TRUE(mgr.LoadMusic("music/theme"));
    EXPECT_EQ(Messages(), "SoundMgr: music loaded: theme\nSoundMgr: music loaded: theme\nSoundMgr: music loaded: theme\n"
                          "SoundMgr: music loaded: music/theme\n");
}

TEST_F(Sound, MinusOneLoopsTheMusicWhereZeroPlaysItOnce)
{
    ASSERT_TRUE(mgr.Init());
    ASSERT_TRUE(WriteMp3("music/deathmarch.mp3", 0.3));
    ASSERT_TRUE(mgr.LoadMusic("deathmarch.mp3"));

    StartCountingMix();
    ASSERT_TRUE(mgr.PlayMusic(0));
    ASSERT_TRUE(WaitForMixed(1.5));   // five times its length
    EXPECT_EQ(Mix_PlayingMusic(), 0);

    ASSERT_TRUE(mgr.PlayMusic(-1));
    StartCountingMix();
    ASSERT_TRUE(WaitForMixed(1.5));
    EXPECT_EQ(Mix_PlayingMusic(), 1);
}

TEST_F(Sound, AFailedMusicLoadNamesItAndLeavesNoMusic)
{
    ASSERT_TRUE(mgr.Init());
    ASSERT_TRUE(WriteMp3("music/deathmarch.mp3", 2.0));
    ASSERT_TRUE(mgr.LoadMusic("deathmarch.mp3"));
    ASSERT_TRUE(mgr.PlayMusic(-1));
    EXPECT_FALSE(mgr.LoadMusic("missing.mp3"));   // the earlier music is freed first
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_FALSE(mgr.PlayMusic(-1));
    EXPECT_FALSE(mgr.LoadMusic(""));
    EXPECT_EQ(Messages(), "SoundMgr: music loaded: deathmarch.mp3\n"
                          "SoundMgr: cannot load music missing.mp3. Reason: not found in ./, ./sounds/ or ./music/\n"
                          "SoundMgr: no music loaded\n"
                          "SoundMgr: no filename specified\n");
}

// The frame search agrees with the mixer's decoder: what it passes plays, what it refuses does
// not, for real MP3 streams with what taggers and editors put before the first frame.
TEST_F(Sound, TheMp3CheckPassesWhatTheMixerPlaysAndRefusesWhatItDoesNot)
{
    ASSERT_TRUE(mgr.Init());
    ASSERT_TRUE(WriteMp3("encoded.mp3", 1.0));
    const std::string mp3 = ReadFile("encoded.mp3");
    ASSERT_GT(mp3.size(), 4000u);
    auto id3 = [](const std::string& body) { return std::string("ID3\x04\0\0\0\0\0", 9) + char(body.size()) + body; };
    // Free format: the bit rate index of every 128 kbit/s frame set to 0, lengths unchanged.
    std::string free = mp3;
    for (size_t at = 0; at + 4 <= free.size() && static_cast<unsigned char>(free[at]) == 0xFF;) {
        const size_t length = 417 + ((free[at + 2] >> 1) & 1);
        free[at + 2] = static_cast<char>(free[at + 2] & 0x0F);
        at += length;
    }
    const std::string tags = id3("TIT2 first tag") + id3("TALB second tag");
    const struct {
        const char* what;
        std::string bytes;
        bool plays;
        size_t first;   // where the encoder's first frame is
    } cases[] = {
        {"as encoded", mp3, true, 0},
        {"100 zero bytes first", std::string(100, '\0') + mp3, true, 100},
        {"two ID3v2 tags", tags + mp3, true, tags.size()},
        {"4000 bytes of text first", std::string(4000, 't') + mp3, true, 4000},
        {"free format", free, true, 0},
        {"text", std::string(20000, 't'), false, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFile("music/case.mp3", c.bytes));
        Mp3Scan scan;
        std::string reason;
        EXPECT_EQ(ScanMp3(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), scan, reason), c.plays)
            << c.what << ": " << reason;
        EXPECT_EQ(scan.firstFrame, c.first) << c.what;
        Mix_Music* music = Mix_LoadMUS("music/case.mp3");
        ASSERT_NE(music, nullptr) << c.what;
        StartCountingMix();
        ASSERT_EQ(Mix_PlayMusic(music, 0), 0) << c.what;
        ASSERT_TRUE(WaitForMixed(0.6)) << c.what;
        Mix_HaltMusic();
        Mix_FreeMusic(music);
        EXPECT_EQ(audibleBytes.load() > kBytesPerSecond / 10, c.plays) << c.what << ": " << audibleBytes.load();
    }
}

TEST_F(Sound, AMusicThatCannotPlayIsLogged)
{
    ASSERT_TRUE(mgr.Init());
    ASSERT_TRUE(WriteMp3("deathmarch.mp3", 0.2));
    ASSERT_TRUE(mgr.LoadMusic("deathmarch.mp3"));
    Mix_CloseAudio();   // the device goes away under the manager
    EXPECT_FALSE(mgr.PlayMusic(-1));
    const std::string reason = SDL_GetError();
    EXPECT_EQ(Messages(), "SoundMgr: music loaded: deathmarch.mp3\nSoundMgr: cannot play music: " + reason + "\n");
}

TEST_F(Sound, EffectsAreFoundInTheFirstFolderThatLoadsThem)
{
    ASSERT_TRUE(mgr.Init());
    ASSERT_TRUE(WriteFile("shot.wav", "RIFF but not a sound"));   // tried and failed
    ASSERT_TRUE(WriteWav("sounds/shot.wav", 0.1));
    ASSERT_TRUE(WriteWav("music/shot.wav", 0.3));
    ASSERT_TRUE(mgr.LoadSound("shot.wav"));
    EXPECT_EQ(Messages(), "SoundMgr: sound loaded: shot.wav\n");
    ASSERT_TRUE(mgr.Play("shot.wav", 0, 0));
    ASSERT_NE(Mix_GetChunk(0), nullptr);
    EXPECT_EQ(Mix_GetChunk(0)->alen, ChunkBytes(0.1));
}

TEST_F(Sound, ASecondLoadLogsAgainAndKeepsTheFirstChunk)
{
    ASSERT_TRUE(mgr.Init());
    ASSERT_TRUE(WriteWav("sounds/kaboom.wav", 0.1));
    ASSERT_TRUE(mgr.LoadSound("kaboom.wav"));
    ASSERT_TRUE(WriteWav("sounds/kaboom.wav", 0.4));   // the second actor finds a different file
    ASSERT_TRUE(mgr.LoadSound("kaboom.wav"));
    EXPECT_EQ(Messages(), "SoundMgr: sound loaded: kaboom.wav\nSoundMgr: sound loaded: kaboom.wav\n");
    ASSERT_TRUE(mgr.Play("kaboom.wav", 0, 1));
    ASSERT_NE(Mix_GetChunk(1), nullptr);
    EXPECT_EQ(Mix_GetChunk(1)->alen, ChunkBytes(0.1));
}

TEST_F(Sound, LoadAndPlayFailuresAreLoggedAndFalse)
{
    ASSERT_TRUE(mgr.Init());
    ASSERT_TRUE(WriteFile("sounds/broken.wav", std::string(64, 'x')));
    ASSERT_TRUE(WriteWav("kaboom.wav", 0.1));
    ASSERT_TRUE(mgr.LoadSound("kaboom.wav"));
    std::string expected = "SoundMgr: sound loaded: kaboom.wav\n";

    EXPECT_FALSE(mgr.LoadSound(""));
    EXPECT_FALSE(mgr.Play("", 0, -1));
    expected += "SoundMgr: no filename specified\nSoundMgr: no filename specified\n";
    // A missing file is said to be nowhere; a broken one gets the reason its own folder gave, not
    // the absence from the folders tried after it.
    EXPECT_FALSE(mgr.LoadSound("missing.wav"));
    expected += "SoundMgr: cannot load sound missing.wav. Reason: not found in ./, ./sounds/ or ./music/\n";
    EXPECT_FALSE(mgr.LoadSound("broken.wav"));
    expected += "SoundMgr: cannot load sound broken.wav. Reason: Unrecognized sound file type\n";
    // Never loaded, failed to load, or spelt with another case: all unknown to the registry.
    for (const char* name : {"never.wav", "missing.wav", "KABOOM.WAV"}) {
        EXPECT_FALSE(mgr.Play(name, 0, -1));
        expected += std::string("SoundMgr: cannot play ") + name + "; file not loaded yet\n";
    }
    EXPECT_EQ(Messages(), expected);
    EXPECT_EQ(Mix_Playing(-1), 0);
}

// What the mixer would only call "no data", "an unknown type" or "empty", or would crash on, is
// named: a folder, a file the system will not open, a header SDL cannot convert. The search goes
// on to the next folder, and the reason is the first folder's.
TEST_F(Sound, FilesTheMixerCannotUseAreNamedWithTheRealReason)
{
    ASSERT_TRUE(mgr.Init());
    std::filesystem::create_directories("sounds/folder.wav");
    std::filesystem::create_directories("music/folder.mp3");
    std::filesystem::create_symlink("loop.wav", "sounds/loop.wav");   // a link to itself
    std::filesystem::create_symlink("loop.wav", "loop.wav");
    ASSERT_TRUE(WriteWav("sounds/zero.wav", 0.1));
    std::string header = ReadFile("sounds/zero.wav");
    header.replace(24, 4, std::string(4, '\0'));   // the rate: 0 Hz
    ASSERT_TRUE(WriteFile("sounds/zero.wav", header));
    ASSERT_TRUE(WriteWav("music/zero.wav", 0.1));     // the next folder's plays
    std::filesystem::create_directories("later.wav");
    ASSERT_TRUE(WriteWav("sounds/later.wav", 0.1));

    const struct {
        const char* name;
        bool music;
        bool loads;
        std::string message;
    } cases[] = {
        {"folder.wav", false, false, "SoundMgr: cannot load sound folder.wav. Reason: is a directory\n"},
        {"folder.mp3", true, false, "SoundMgr: cannot load music folder.mp3. Reason: is a directory\n"},
        {"loop.wav", false, false,
         std::string("SoundMgr: cannot load sound loop.wav. Reason: ") + std::strerror(ELOOP) + "\n"},
        {"zero.wav", false, true, "SoundMgr: sound loaded: zero.wav\n"},
        {"later.wav", false, true, "SoundMgr: sound loaded: later.wav\n"},
    };
    std::string expected;
    for (const auto& c : cases) {
        EXPECT_EQ(c.music ? mgr.LoadMusic(c.name) : mgr.LoadSound(c.name), c.loads) << c.name;
        expected += c.message;
    }
    // With the next folder's file gone the first one's reason shows.
    std::filesystem::remove("music/zero.wav");
    EXPECT_FALSE(mgr.LoadSound("zero.wav"));
    expected += "SoundMgr: cannot load sound zero.wav. Reason: its sample rate is 0 Hz\n";
    EXPECT_EQ(Messages(), expected);
}

TEST_F(Sound, WithEveryChannelBusyTheFirstFreeFailsAndStopFreesTheGunChannelOnly)
{
    ASSERT_TRUE(mgr.Init());
    ASSERT_TRUE(WriteWav("sounds/hum.wav", 1.0));
    ASSERT_TRUE(mgr.LoadSound("hum.wav"));
    for (int channel = 0; channel < MIX_CHANNELS; ++channel)
        ASSERT_TRUE(mgr.Play("hum.wav", -1, channel)) << channel;

    EXPECT_FALSE(mgr.Play("hum.wav", 0, -1));
    const std::string reason = SDL_GetError();
    EXPECT_EQ(Messages(), "SoundMgr: sound loaded: hum.wav\nSoundMgr: cannot play hum.wav. Reason: " + reason + "\n");
    // A named channel is taken over even when busy: the gun restarts on its own channel.
    EXPECT_TRUE(mgr.Play("hum.wav", 0, 3));
    EXPECT_EQ(Mix_Playing(-1), MIX_CHANNELS);

    mgr.Stop("kaboom.wav");   // whatever the name
    for (int channel = 0; channel < MIX_CHANNELS; ++channel)
        EXPECT_EQ(Mix_Playing(channel), channel == 3 ? 0 : 1) << channel;

    // The game goes on: the next free-channel play takes the gun channel.
    EXPECT_TRUE(mgr.Play("hum.wav", 0, -1));
    EXPECT_EQ(Mix_Playing(3), 1);
}

// The game's start-up, in a child process of its own since the global App keeps its device open
// until the process ends: InitializeApp loops the music, and QuitApp's teardown (the mixer closed
// after SDL has shut down) ends cleanly. Prints what went wrong and exits with 1, else 0.
[[noreturn]] void StartTheGameAndListen()
{
    std::string problems;
    if (!EnsureGlContext())
        problems += "no GL context\n";
    InitializeApp(0, nullptr);   // later steps may fail here without the rest of the data
    if (ReadFile("log.txt").find("SoundMgr: music loaded: deathmarch.mp3\n") == std::string::npos)
        problems += "no music loaded: " + ReadFile("log.txt") + "\n";
    if (Mix_PlayingMusic() != 1)
        problems += "the music does not play\n";
    StartCountingMix();
    if (!WaitForMixed(1.0))
        problems += "the mixer stalled\n";
    if (Mix_PlayingMusic() != 1)
        problems += "the music stopped instead of looping\n";
    if (audibleBytes.load() < kBytesPerSecond / 10)
        problems += "the music is silent\n";
    std::fprintf(stderr, "%s", problems.c_str());
    QuitApp(problems.empty() ? 0 : 1);
}

// InitializeApp loops "music/deathmarch.mp3" (the generated data's when it exists, else one
// written here).
TEST_F(Sound, TheGameStartUpPlaysTheMusicInALoop)
{
    const std::string generated = GeneratedDataDir().empty() ? "" : GeneratedDataDir() + "/music/deathmarch.mp3";
    if (!generated.empty() && std::filesystem::exists(generated))
        std::filesystem::copy_file(generated, "music/deathmarch.mp3");
    else
        ASSERT_TRUE(WriteMp3("music/deathmarch.mp3", 0.3));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartTheGameAndListen(), testing::ExitedWithCode(0), "");
}

// The game without an audio device firing for a while, then quitting: QuitApp says how often the
// manager held its word back, before the log closes.
[[noreturn]] void FireWithoutADeviceAndQuit(const char* log)
{
    LogClose();
    LogInit(log, "T", "1");
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    App.soundMgr.Init();
    for (int shot = 0; shot < 624; ++shot)
        App.soundMgr.Play("muffed_mgun.wav", 0, SoundMgr::kGunChannel);
    QuitApp(0);
}

TEST_F(Sound, QuittingReportsTheRepeatsHeldBackWithoutADevice)
{
    // The child runs this test again in a folder of its own: it is told the parent's log.
    setenv("SKYVANE_QUIT_LOG", dir.File("quit.txt").c_str(), 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FireWithoutADeviceAndQuit(std::getenv("SKYVANE_QUIT_LOG")), testing::ExitedWithCode(0), "");
    unsetenv("SKYVANE_QUIT_LOG");
    const std::string log = ReadFile(dir.File("quit.txt"));
    const size_t opened = log.find("SoundMgr: Couldn't set 44100 16 bit audio: ");
    EXPECT_NE(opened, std::string::npos) << log;
    EXPECT_NE(log.find("\nSoundMgr has not been init yet\n"
                       "SoundMgr has not been init yet: said 623 more times since the first, not logged\n"
                       "\n-- Closing Log...\n"),
              std::string::npos)
        << log;
}

// The real binary with its music: it loads, plays while the game runs, and the mixer is torn down
// cleanly after SDL has shut down.
TEST(SoundInGame, TheGameLoadsItsMusicAndExitsCleanly)
{
    GameRun run;
    std::filesystem::create_directories(run.dir.File("music"));
    std::filesystem::create_directories(run.dir.File("sounds"));
    ASSERT_TRUE(WriteMp3(run.dir.File("music/deathmarch.mp3"), 0.3));
    for (const char* effect : {"muffed_mgun.wav", "kaboom.wav", "jetexplo.wav", "bigboom.wav"}) {
        if (!std::filesystem::exists(run.dir.File(std::string("sounds/") + effect))) {
            ASSERT_TRUE(WriteWav(run.dir.File(std::string("sounds/") + effect), 0.1));
        }
    }
    ASSERT_TRUE(run.Start());
    const XWindowId window = run.WaitForWindow();
    ASSERT_NE(window, 0u) << run.game.Output();
    EXPECT_TRUE(Process::WaitFor(20, [&] {
        return run.Log().find("SoundMgr: music loaded: deathmarch.mp3\n") != std::string::npos;
    })) << run.Log();
    run.x.CloseWindow(window);
    int code = -1;
    ASSERT_TRUE(run.Wait(20, code));
    EXPECT_EQ(code, 0) << run.game.Errors();
    EXPECT_EQ(run.Log().find("SoundMgr: cannot"), std::string::npos) << run.Log();
}

} // namespace
