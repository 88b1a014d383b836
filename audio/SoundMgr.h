// SoundMgr: the game's music and sound effects through SDL_mixer. One instance, App.soundMgr,
// started by InitializeApp and used by the actors, the turrets and the key handler.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <SDL/SDL_mixer.h>

// What a search of the folders for a sound or music file found when it did not load.
struct SoundSearch {
    std::string path;     // the first file of that name that was there ("" when none was)
    std::string reason;   // why that file did not load, or that no folder holds the name
    std::string note;     // music that loaded: where its MPEG audio is cut short or ends in junk
};

// Opens the audio device, loads one music file and any number of effects by file name (tried in
// "./", "./sounds/" and "./music/" in that order, folder + name), and plays effects by the name
// they were loaded with. Every failure is one logged message and a false result; the game goes on
// silent. Main thread only; the mixer plays in SDL's audio thread.
class SoundMgr {
public:
    // Mixer channel of the craft's gun: played at a lowered volume, the one Stop halts.
    static constexpr int kGunChannel = 3;
    static constexpr int kGunVolume = 42;   // of the mixer's 128

    SoundMgr();
    // Frees the music and the effects and closes the device. Runs at exit, after SDL_Quit.
    ~SoundMgr();
    SoundMgr(const SoundMgr&) = delete;
    SoundMgr& operator=(const SoundMgr&) = delete;

    // Starts SDL's audio and opens the mixer: 22050 Hz, signed 16-bit little-endian, stereo,
    // 2048-sample chunks; the gun channel at kGunVolume, music at full volume. Call once (the video
    // subsystem may already run). A failure leaves the manager silent for good.
    bool Init();

    // Loads `name` as the music, replacing (and freeing) any earlier one. Logs which it loaded.
    bool LoadMusic(std::string name);
    // Plays the loaded music `loops` times; -1 loops for ever.
    bool PlayMusic(int loops);

    // Loads the effect `name` into the registry under that name (case-sensitive). A second load of
    // a name already there logs and succeeds again, but the registry keeps its first chunk.
    // The manager owns every chunk until it is destroyed.
    bool LoadSound(std::string name);
    // Plays a loaded effect on mixer `channel` (-1: the first free one), `loops` extra times
    // (0 plays once), with no time limit. A play on a busy channel replaces what it played.
    bool Play(std::string name, int loops, int channel);
    // Halts the gun channel; `name` is not used. Does nothing before a successful Init.
    void Stop(std::string name);

    // The test every load and play starts with: initialised, and a name given. Without a device
    // only the first call logs so; the others are counted for ReportRepeats.
    bool CheckName(const std::string& name);
    // Logs how many "has not been init yet" messages were held back since the last report, if any.
    // QuitApp calls it before the log closes.
    void ReportRepeats();

    // The searches LoadSound and LoadMusic run, without a word logged: the first folder whose file
    // loads gives the result; else null, with `search` naming the first file there and why it did
    // not load. Every file is read by the manager first, so a folder, an unreadable file or a
    // header the mixer would crash on is named as such. Need the mixer open; the data checker
    // runs them too. The caller owns what they return.
    Mix_Chunk* FindSound(const std::string& name, SoundSearch& search) const;
    Mix_Music* FindMusic(const std::string& name, SoundSearch& search) const;

private:
    bool initialised;                         // the audio device is open
    long notInitRepeats = 0;                  // "has not been init yet" held back since the first
    bool notInitLogged = false;               // ... which was logged
    std::map<std::string, Mix_Chunk*> sounds; // loaded effects by name; owned
    std::vector<std::string> searchDirs;      // "./", "./sounds/", "./music/"; fixed
    Mix_Music* music;                         // the loaded music, null when none; owned
};
