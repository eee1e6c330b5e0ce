// The committed sounds of the art library: format, length, size, level, and the loop joints.
// Music loops from its end to its start; Idle and Acc are played from 80 ms and loop back there,
// so their last sample must flow into the sample at 80 ms.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/sound/wav_reader.h"

namespace {

using sound_test::readWav;
using sound_test::Wav;

const std::filesystem::path kArt = BRACKWEN_SOURCE_DIR "/art";

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

struct SoundFile {
    const char* symbol;
    const char* file;
    double loopStartMs;
    double minSeconds, maxSeconds;
};

const SoundFile kSounds[] = {
    {"Music", "sounds/music.wav", 0, 20, 40},
    {"Idle", "sounds/idle.wav", 80, 1, 2.1},
    {"Acc", "sounds/acc.wav", 80, 1, 2.1},
};

class CommittedSound : public ::testing::TestWithParam<SoundFile> {
protected:
    void SetUp() override {
        wav = readWav(kArt / GetParam().file);
        ASSERT_EQ(wav.format, 1) << "PCM";
        ASSERT_EQ(wav.channels, 1);
        ASSERT_EQ(wav.bits, 16);
        ASSERT_TRUE(wav.rate == 22050 || wav.rate == 32000) << wav.rate;
        ASSERT_GT(wav.samples.size(), 1000u);
        loopStart = static_cast<size_t>(GetParam().loopStartMs * wav.rate / 1000);
    }
    Wav wav;
    size_t loopStart = 0;
};

TEST_P(CommittedSound, LastsAsLongAsALoopOfItsKind) {
    double seconds = static_cast<double>(wav.samples.size()) / wav.rate;
    EXPECT_GE(seconds, GetParam().minSeconds);
    EXPECT_LE(seconds, GetParam().maxSeconds);
}

// Their peaks leave the game's mix its headroom (mix_headroom_test.cpp); here each file is still
// well above the noise of its 16 bits.
TEST_P(CommittedSound, IsAudibleWithoutClippingAndCentred) {
    const auto& s = wav.samples;
    double peak = 0, sum = 0, squares = 0;
    for (size_t i = loopStart; i < s.size(); ++i) {
        peak = std::max(peak, std::fabs(s[i]));
        sum += s[i];
        squares += s[i] * s[i];
    }
    double n = static_cast<double>(s.size() - loopStart);
    EXPECT_LT(peak, 0.99);
    EXPECT_GT(peak, 0.25);
    EXPECT_GT(std::sqrt(squares / n), 0.04) << "RMS";
    EXPECT_LT(std::fabs(sum / n), 0.01) << "DC";
}

// At the joint the signal goes from the last sample to the loop start. That step, and its change
// of slope, must look like any other step of the sound: no larger than the 99th percentile of
// the steps (and slope changes) over the file.
TEST_P(CommittedSound, LoopsWithoutAStepAtTheJoint) {
    const auto& s = wav.samples;
    ASSERT_LT(loopStart + 2, s.size());
    std::vector<double> steps, bends;
    for (size_t i = 0; i + 1 < s.size(); ++i) steps.push_back(std::fabs(s[i + 1] - s[i]));
    for (size_t i = 0; i + 2 < s.size(); ++i) bends.push_back(std::fabs(s[i + 2] - 2 * s[i + 1] + s[i]));
    const double last = s.back(), beforeLast = s[s.size() - 2];
    const double next = s[loopStart], afterNext = s[loopStart + 1];
    const double step = std::fabs(next - last);
    const double bendIn = std::fabs(next - 2 * last + beforeLast);
    const double bendOut = std::fabs(afterNext - 2 * next + last);
    EXPECT_LE(step, percentile(steps, 0.99)) << "median step " << percentile(steps, 0.5);
    EXPECT_LE(bendIn, percentile(bends, 0.99));
    EXPECT_LE(bendOut, percentile(bends, 0.99));
}

// The engine loops also play once from 0 ms (the boost): they fade in rather than click.
TEST(EngineSounds, StartFromSilence) {
    for (const char* file : {"sounds/idle.wav", "sounds/acc.wav"}) {
        Wav w = readWav(kArt / file);
        ASSERT_GT(w.samples.size(), 2u) << file;
        EXPECT_LT(std::fabs(w.samples[0]), 0.01) << file;
        EXPECT_LT(std::fabs(w.samples[1]), 0.02) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Library, CommittedSound, ::testing::ValuesIn(kSounds),
                         [](const auto& info) { return std::string(info.param.symbol); });

TEST(SoundManifest, NamesTheThreeSoundsAndTheyStayUnderTheirBudget) {
    std::ifstream in(kArt / "sounds.json");
    nlohmann::json manifest = nlohmann::json::parse(in);
    ASSERT_TRUE(manifest.contains("sounds"));
    EXPECT_EQ(manifest["sounds"].size(), 3u);
    std::uintmax_t bytes = 0;
    for (const SoundFile& s : kSounds) {
        ASSERT_TRUE(manifest["sounds"].contains(s.symbol)) << s.symbol;
        EXPECT_EQ(manifest["sounds"][s.symbol].get<std::string>(), s.file);
        bytes += std::filesystem::file_size(kArt / s.file);
    }
    EXPECT_LT(bytes, 2500u * 1024);
}

}  // namespace
