// SoundMgr: the audio device, the music and the effect registry (App.soundMgr).
#include "audio/SoundMgr.h"

#include <SDL/SDL.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "app/Log.h"
#include "audio/Mp3Frames.h"
#include "audio/SoundCheck.h"

namespace {

const char* const kNotFound = "not found in ./, ./sounds/ or ./music/";

enum class FileState { Missing, Unusable, Read };

// Reads `path` whole. Missing when no such file is there; Unusable, with the reason, when it is a
// directory or cannot be opened or read (the mixer itself would only say it got no data).
FileState ReadWhole(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason)
{
    bytes.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return FileState::Missing;
        reason = std::strerror(errno);
        return FileState::Unusable;
    }
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        reason = "is a directory";
        return FileState::Unusable;
    }
    uint8_t block[65536];
    for (;;) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            reason = std::strerror(errno);
            close(fd);
            return FileState::Unusable;
        }
        bytes.insert(bytes.end(), block, block + got);
    }
    close(fd);
    return FileState::Read;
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
// silence: such a file is refused here unless it is MPEG audio the decoder can lock on to (or a
// format the mixer knows by its first bytes). `note` is set when the stream is cut short or ends
// in junk: it plays up to there.
bool LooksLikeMusic(const std::vector<uint8_t>& bytes, std::string& reason, std::string& note)
{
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

// The first reason of a search is kept: that of the first folder holding the file.
void Refused(SoundSearch& search, const std::string& path, const std::string& reason)
{
    if (search.path.empty()) {
        search.path = path;
        search.reason = reason;
    }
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
        // Every shot asks: one line, and the count at the end, keep the log from growing for ever.
        if (!notInitLogged)
            Log("SoundMgr has not been init yet\n");
        else
            ++notInitRepeats;
        notInitLogged = true;
        return false;
    }
    if (name.empty()) {
        Log("SoundMgr: no filename specified\n");
        return false;
    }
    return true;
}

void SoundMgr::ReportRepeats()
{
    if (notInitRepeats > 0)
        Log("SoundMgr has not been init yet: said %ld more times since the first, not logged\n", notInitRepeats);
    notInitRepeats = 0;
}

Mix_Music* SoundMgr::FindMusic(const std::string& name, SoundSearch& search) const
{
    search = SoundSearch();
    std::vector<uint8_t> bytes;
    for (const std::string& dir : searchDirs) {
        const std::string path = dir + name;
        std::string reason, note;
        const FileState state = ReadWhole(path, bytes, reason);
        if (state == FileState::Missing)
            continue;
        if (state == FileState::Unusable || (EndsWithMp3(name) && !LooksLikeMusic(bytes, reason, note))) {
            Refused(search, path, reason);
            continue;
        }
        if (Mix_Music* music = Mix_LoadMUS(path.c_str())) {
            search.path = path;
            search.reason.clear();
            search.note = note;
            return music;
        }
        Refused(search, path, SDL_GetError());
    }
    if (search.path.empty())
        search.reason = kNotFound;
    return nullptr;
}

bool SoundMgr::LoadMusic(std::string name)
{
    if (!CheckName(name))
        return false;
    if (music) {
        Mix_FreeMusic(music);
        music = nullptr;
    }
    SoundSearch search;
    music = FindMusic(name, search);
    if (!music) {
        Log("SoundMgr: cannot load music %s. Reason: %s\n", name.c_str(), search.reason.c_str());
        return false;
    }
    Log("SoundMgr: music loaded: %s\n", name.c_str());
    if (!search.note.empty())
        Log("SoundMgr: %s: %s; it plays up to there\n", search.path.c_str(), search.note.c_str());
    return true;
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

Mix_Chunk* SoundMgr::FindSound(const std::string& name, SoundSearch& search) const
{
    search = SoundSearch();
    MixerFormat mixer;
    int channels = 0;
    if (Mix_QuerySpec(&mixer.rate, &mixer.format, &channels) == 1)
        mixer.channels = channels;
    const SoundCheck check(mixer);
    std::vector<uint8_t> bytes;
    for (const std::string& dir : searchDirs) {
        const std::string path = dir + name;
        std::string reason;
        const FileState state = ReadWhole(path, bytes, reason);
        if (state == FileState::Missing)
            continue;
        if (state == FileState::Read && bytes.size() > static_cast<size_t>(INT_MAX))
            reason = "it is larger than the 2 GiB the mixer reads";
        if (!reason.empty() || !check.Check(bytes.data(), bytes.size(), reason)) {
            Refused(search, path, reason);
            continue;
        }
        // The bytes checked are the bytes loaded; the 1 lets the mixer close what it reads from.
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
        if (chunk) {
            search.path = path;
            search.reason.clear();
            return chunk;
        }
        Refused(search, path, SDL_GetError());
    }
    if (search.path.empty())
        search.reason = kNotFound;
    return nullptr;
}

bool SoundMgr::LoadSound(std::string name)
{
    if (!CheckName(name))
        return false;
    SoundSearch search;
    Mix_Chunk* chunk = FindSound(name, search);
    if (!chunk) {
        Log("SoundMgr: cannot load sound %s. Reason: %s\n", name.c_str(), search.reason.c_str());
        return false;
    }
    Log("SoundMgr: sound loaded: %s\n", name.c_str());
    // A name already present keeps its first chunk; the new one is not kept, so it is freed.
    if (!sounds.emplace(name, chunk).second)
        Mix_FreeChunk(chunk);
    return true;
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
