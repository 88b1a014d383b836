// SoundMgr: the audio device, the music and the effect registry (App.soundMgr).
#include "audio/SoundMgr.h"

#include <SDL/SDL.h>

#include "app/Log.h"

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
    for (const std::string& dir : searchDirs) {
        music = Mix_LoadMUS((dir + name).c_str());
        if (music) {
            Log("SoundMgr: music loaded: %s\n", name.c_str());
            return true;
        }
    }
    Log("SoundMgr: cannot load music %s. Reason: %s\n", name.c_str(), SDL_GetError());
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
    for (const std::string& dir : searchDirs) {
        // The 1 lets the mixer close the file, also when SDL_RWFromFile gave nothing.
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile((dir + name).c_str(), "rb"), 1);
        if (!chunk)
            continue;
        Log("SoundMgr: sound loaded: %s\n", name.c_str());
        // A name already present keeps its first chunk; the new one is not kept, so it is freed.
        if (!sounds.emplace(name, chunk).second)
            Mix_FreeChunk(chunk);
        return true;
    }
    Log("SoundMgr: cannot load sound %s. Reason: %s\n", name.c_str(), SDL_GetError());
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
