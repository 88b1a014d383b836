// The real game binary, run for end-to-end tests.
#include "tests/support/Game.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>


// Runs the game binary in a scratch folder and follows it through files that appear there. The
// constructor fills the folder, Start picks the audio driver and builds the environment and
// command line, and the query methods reread swaps.txt or sound.raw at each call, keeping nothing
// between calls. RecordSound has an effect only before Start, which reads its flag once.
std::string GeneratedDataDir()
{
    std::string data = SKYVANE_DATA_DIR;
    return std::filesystem::exists(data + "/actors") ? data : "";
}

GameRun::GameRun(bool withData) : withData(withData)
{
    if (withData && !GeneratedDataDir().empty())
        CopyDataSet(GeneratedDataDir(), dir.Path());
}

bool GameRun::Start(const std::string& answer, const ProcessOptions& extra,
                    const std::vector<std::string>& launcher)
{
    if (withData && GeneratedDataDir().empty()) {
        std::fprintf(stderr, "GameRun: no generated data in %s to copy\n", SKYVANE_DATA_DIR);
        return false;
    }
    if (!x.Start())
        return false;
    ProcessOptions options = extra;
    options.workingDir = dir.Path();
    options.input = answer;
    options.environment.push_back(x.DisplayEnv());
    if (recordSound) {
        options.environment.push_back("SDL_AUDIODRIVER=disk");
        options.environment.push_back("SDL_DISKAUDIOFILE=" + dir.File("sound.raw"));
        options.environment.push_back("SDL_DISKAUDIODELAY=90");   // ms; a chunk lasts 92.9
    } else {
        options.environment.push_back("SDL_AUDIODRIVER=dummy");
    }
    // A preload the caller already set (a sanitizer run keeping the GL driver resident) stays.
    std::string preload = SKYVANE_SWAPCOUNT;
    // Both libraries share one space-separated LD_PRELOAD, the swap counter first; an empty
    // inherited value adds nothing.
    if (const char* inherited = std::getenv("LD_PRELOAD"); inherited && *inherited)
        preload += std::string(" ") + inherited;
    options.environment.push_back("LD_PRELOAD=" + preload);
    options.environment.push_back("SKYVANE_SWAPCOUNT_FILE=" + dir.File("swaps.txt"));
    std::vector<std::string> argv = launcher;
    argv.push_back(SKYVANE_BINARY);
    return game.Start(argv, options);
}

long GameRun::RecordedFrames() const
{
    struct stat info {};
    // A frame is two 16-bit samples, 4 bytes, so 8192 bytes give 2048 frames. A file not yet
    // created counts as 0.
    return stat(dir.File("sound.raw").c_str(), &info) == 0 ? static_cast<long>(info.st_size / 4) : 0;
}

std::vector<int16_t> GameRun::Recording() const
{
    const std::string bytes = ReadFile(dir.File("sound.raw"));
    std::vector<int16_t> samples(bytes.size() / 2);
    // Low byte first. The unsigned casts prevent sign extension: bytes 00 80 become 0x8000, which
    // is -32768. An odd last byte is dropped.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                          (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return samples;
}

XWindowId GameRun::WaitForWindow(double seconds)
{
    return x.WaitForWindow("Skyvane", seconds);
}

bool GameRun::Swaps(long& count, double& seconds) const
{
    double first = 0, last = 0;
    count = 0;
    std::string text = ReadFile(dir.File("swaps.txt"));
    // All three fields must parse, so an absent or half-written file gives false and leaves
    // `seconds` untouched.
    if (std::sscanf(text.c_str(), "%ld %lf %lf", &count, &first, &last) != 3)
        return false;
    seconds = last - first;
    return true;
}

bool GameRun::WaitForSwaps(long count, double seconds) const
{
    long now = 0;
    double ignored = 0;
    return Process::WaitFor(seconds, [&] { return Swaps(now, ignored) && now >= count; });
}

bool GameRun::LeaveIntro(long frames)
{
    long now = 0;
    double ignored = 0;
    // The target is relative to the count read before the key press: at 7 swaps and 30 frames it
    // waits for 37.
    if (!WaitForSwaps(5) || !Swaps(now, ignored))
        return false;
    x.TapKey("space");
    return WaitForSwaps(now + frames);
}
