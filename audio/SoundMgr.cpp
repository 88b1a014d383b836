// SoundMgr: the audio device, the music and the effect registry (App.soundMgr).
#include "audio/SoundMgr.h"

#include <SDL/SDL.h>

#include <cctype>
#include <cstdio>
#include <vector>

#include "app/Log.h"
#include "audio/Mp3Frames.h"

namespace {

// True when `path` names a file that can be opened for reading.
bool Readable(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

bool EndsWithMp3(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".mp3";
}

// The mixer takes any file named *.mp3 as MPEG audio without looking inside, and then plays
// silence: such a file is refused here unless it is MPEG audio (or a format the mixer knows by its
// first bytes). `note` is set when the stream is cut short or ends in junk: it plays up to there.
bool LooksLikeMusic(const std::string& path, std::string& reason, std::string& note)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return true;   // the mixer gives its own reason
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    std::fclose(file);
    if (HasOtherMusicMagic(bytes.data(), bytes.size()))
        return true;
    Mp3Scan scan;
    if (!ScanMp3(bytes.data(), bytes.size(), scan, reason))
        return false;
    if (scan.truncated)
        note = "it ends inside an MPEG audio frame at byte " + std::to_string(scan.stopOffset);
    else if (scan.trailingJunk)
        note = "it holds no MPEG audio from byte " + std::to_string(scan.stopOffset);
    return true;
}

} // namespace

SoundMgr::SoundMgr()
    : initialised(false), searchDirs{"./", "./sounds/", "./music/"}, music(nullptr)
{
}

SoundMgr::~SoundMgr()
{
    Mix_FreeMusic(music);
    music = nullptr;
    // Freed while the mixer is still open, so a chunk still playing is halted first.
    for (auto& entry : sounds)
        Mix_FreeChunk(entry.second);
    sounds.clear();
    if (initialised)
        Mix_CloseAudio();
}

bool SoundMgr::Init()
{
    if (SDL_Init(SDL_INIT_AUDIO) < 0) {
        Log("SoundMgr: Couldn't initialize SDL audio: %s\n", SDL_GetError());
        return false;
    }
    if (Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 2048) < 0) {
        Log("SoundMgr: Couldn't set 44100 16 bit audio: %s\n", SDL_GetError());
        return false;
    }
    Mix_Volume(kGunChannel, kGunVolume);
    Mix_VolumeMusic(MIX_MAX_VOLUME);
    initialised = true;
    return true;
}

bool SoundMgr::CheckName(const std::string& name)
{
    if (!initialised) {
        Log("SoundMgr has not been init yet\n");
        return false;
    }
    if (name.empty()) {
        Log("SoundMgr: no filename specified\n");
        return false;
    }
    return true;
}

bool SoundMgr::LoadMusic(std::string name)
{
    if (!CheckName(name))
        return false;
    if (music) {
        Mix_FreeMusic(music);
        music = nullptr;
    }
    // The reason given is that of the first folder holding the file, not "cannot open" from the
    // folders tried after it.
    std::string reason;
    for (const std::string& dir : searchDirs) {
        const std::string path = dir + name;
        std::string refused, note;
        if (EndsWithMp3(name) && !LooksLikeMusic(path, refused, note)) {
            if (reason.empty())
                reason = refused;
            continue;
        }
        music = Mix_LoadMUS(path.c_str());
        if (music) {
            Log("SoundMgr: music loaded: %s\n", name.c_str());
            if (!note.empty())
                Log("SoundMgr: %s: %s; it plays up to there\n", path.c_str(), note.c_str());
            return true;
        }
        if (reason.empty() && Readable(path))
            reason = SDL_GetError();
    }
    Log("SoundMgr: cannot load music %s. Reason: %s\n", name.c_str(), reason.empty() ? SDL_GetError() : reason.c_str());
    return false;
}

bool SoundMgr::PlayMusic(int loops)
{
    if (!music) {
        Log("SoundMgr: no music loaded\n");
        return false;
    }
    if (Mix_PlayMusic(music, loops) == -1) {
        Log("SoundMgr: cannot play music: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

bool SoundMgr::LoadSound(std::string name)
{
    if (!CheckName(name))
        return false;
    std::string reason;   // that of the first folder holding the file
    for (const std::string& dir : searchDirs) {
        // The 1 lets the mixer close the file, also when SDL_RWFromFile gave nothing.
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile((dir + name).c_str(), "rb"), 1);
        if (!chunk) {
            if (reason.empty() && Readable(dir + name))
                reason = SDL_GetError();
            continue;
        }
        Log("SoundMgr: sound loaded: %s\n", name.c_str());
        // A name already present keeps its first chunk; the new one is not kept, so it is freed.
        if (!sounds.emplace(name, chunk).second)
            Mix_FreeChunk(chunk);
        return true;
    }
    Log("SoundMgr: cannot load sound %s. Reason: %s\n", name.c_str(), reason.empty() ? SDL_GetError() : reason.c_str());
    return false;
}

bool SoundMgr::Play(std::string name, int loops, int channel)
{
    if (!CheckName(name))
        return false;
    const auto found = sounds.find(name);
    if (found == sounds.end() || !found->second) {
        Log("SoundMgr: cannot play %s; file not loaded yet\n", name.c_str());
        return false;
    }
    if (Mix_PlayChannelTimed(channel, found->second, loops, -1) == -1) {
        Log("SoundMgr: cannot play %s. Reason: %s\n", name.c_str(), SDL_GetError());
        return false;
    }
    return true;
}

void SoundMgr::Stop(std::string /*name*/)
{
    // Without an open device there is nothing to halt, and the mixer's channel table may be gone.
    if (initialised)
        Mix_HaltChannel(kGunChannel);
}
