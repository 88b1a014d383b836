// The generated sounds' levels against the ranges the data README gives: each effect's and the
// music's peak and loudness, and the headroom the mix needs for the music, the gun and an
// explosion at once. The files are read as the game's mixer reads them (the music decoded by libmad).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/AudioFiles.h"
#include "tests/support/Game.h"
#include "tests/support/SoundMatch.h"

namespace {

constexpr size_t kLoudestWindow = 2205;   // 100 ms at 22050 Hz
constexpr double kGunChannelGain = 42.0 / 128;

struct Level {
    const char* file;           // under the data folder
    double peakLow, peakHigh;   // dBFS
    double loudLow, loudHigh;   // dBFS: the loudest 100 ms, or for the music its whole loop
};

const Level kLevels[] = {
    {"sounds/muffed_mgun.wav", -9, -6, -27, -20},
    {"sounds/kaboom.wav", -9, -6, -20, -14},
    {"sounds/jetexplo.wav", -9, -6, -20, -14},
    {"sounds/bigboom.wav", -9, -6, -20, -14},
    {"music/deathmarch.mp3", -11, -8, -26, -19},
};

bool IsMusic(const std::string& file)
{
    return file.size() > 4 && file.compare(file.size() - 4, 4, ".mp3") == 0;
}

// The file's first channel as the mixer hears it; empty (with the reason) when it cannot be read.
Signal Load(const std::string& path, std::string& error)
{
    std::vector<int16_t> samples;
    int rate = 0, channels = 0;
    const bool read = IsMusic(path) ? DecodeMp3(path, samples, rate, channels) : ReadWav(path, samples, rate, channels);
    if (!read || rate != 22050) {
        error = "cannot read " + path + " as 22050 Hz sound";
        return {};
    }
    return ToSignal(samples, channels);
}

TEST(GeneratedSoundLevels, EachSoundPeaksAndSoundsWithinItsRange)
{
    const std::string data = GeneratedDataDir();
    ASSERT_FALSE(data.empty()) << "the generated data set is not in the build (target skyvane_data)";
    for (const Level& c : kLevels) {
        SCOPED_TRACE(c.file);
        std::string error;
        const Signal s = Load(data + "/" + c.file, error);
        ASSERT_FALSE(s.empty()) << error;
        const double peak = Decibels(Peak(s, 0, s.size()));
        const double loud = Decibels(IsMusic(c.file) ? Rms(s, 0, s.size()) : LoudestRms(s, kLoudestWindow));
        EXPECT_GE(peak, c.peakLow);
        EXPECT_LE(peak, c.peakHigh);
        EXPECT_GE(loud, c.loudLow);
        EXPECT_LE(loud, c.loudHigh);
    }
}

// The worst the game mixes outside the victory: the music at full volume, the gun held on its
// channel and one explosion, their peaks together, stay below full scale.
TEST(GeneratedSoundLevels, MusicGunAndAnExplosionTogetherStayBelowFullScale)
{
    const std::string data = GeneratedDataDir();
    ASSERT_FALSE(data.empty()) << "the generated data set is not in the build (target skyvane_data)";
    std::string error;
    const auto peakOf = [&](const char* file) {
        const Signal s = Load(data + "/" + file, error);
        return s.empty() ? 1.0 : Peak(s, 0, s.size());
    };
    const double music = peakOf("music/deathmarch.mp3");
    const double gun = peakOf("sounds/muffed_mgun.wav") * kGunChannelGain;
    const double explosion = std::max({peakOf("sounds/kaboom.wav"), peakOf("sounds/jetexplo.wav"), peakOf("sounds/bigboom.wav")});
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_LT(music + gun + explosion, 32767.0 / 32768) << "music " << music << ", gun " << gun << ", explosion " << explosion;
}

} // namespace
