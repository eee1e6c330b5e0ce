// The loudest mix the game plays: the music, the idle loop, the acceleration loop and a boost at
// once. The sounds and their volumes come from a real ride (accelerator held, a boost pickup
// taken); the committed files are mixed as SDL_mixer mixes its channels: each sample scaled by the
// channel's volume on the mixer's 0..128 scale, then summed with clipping (SDL_MixAudioFormat).
// The loops start at whatever moment the player gives them, so the worst case lines up every
// sound's peak at one instant.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "code/Bike.h"
#include "platform/sound_recording.h"
#include "tests/harness/app_harness.h"
#include "tests/harness/recording_ads.h"
#include "tests/sound/wav_reader.h"

namespace {

const std::filesystem::path kArt = BRACKWEN_SOURCE_DIR "/art";
constexpr double kCeiling = 0.891;  // -1 dBFS

// The committed file of each library sound, by symbol.
std::map<std::string, sound_test::Wav> librarySounds() {
    std::ifstream in(kArt / "sounds.json");
    const nlohmann::json manifest = nlohmann::json::parse(in);
    std::map<std::string, sound_test::Wav> out;
    for (const auto& [symbol, file] : manifest.at("sounds").items()) out[symbol] = sound_test::readWav(kArt / file.get<std::string>());
    return out;
}

// The part of the file that a play from startMs sounds (every loop restarts at the offset).
std::vector<int16_t> played(const sound_test::Wav& wav, double startMs) {
    const auto first = static_cast<size_t>(std::floor(startMs * wav.rate / 1000.0));
    return first < wav.pcm.size() ? std::vector<int16_t>(wav.pcm.begin() + static_cast<long>(first), wav.pcm.end())
                                  : std::vector<int16_t>{};
}

// Mixes one sample of each channel onto a silent output sample, as SDL_mixer does.
int16_t mix(const std::vector<std::pair<int16_t, double>>& samplesAndVolumes) {
    int16_t out = 0;
    for (const auto& [sample, volume] : samplesAndVolumes) {
        const int mixerVolume = static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME));
        SDL_MixAudioFormat(reinterpret_cast<Uint8*>(&out), reinterpret_cast<const Uint8*>(&sample), AUDIO_S16SYS,
                           sizeof sample, mixerVolume);
    }
    return out;
}

class MixHeadroom : public ::testing::Test {
protected:
    harness::RecordingAds* ads = harness::installRecordingAds(true);
    harness::AppHarness app;

    void TearDown() override { plat::setAdService(nullptr); }
    Main& m() { return app.main(); }

    // A ride of course 1 with the accelerator held and a boost pickup laid over the bike frame.
    void rideIntoABoost() {
        app.toTitle();
        ASSERT_TRUE(app.click("playTitle"));
        ASSERT_TRUE(app.click("playInstr"));
        app.frames(1);
        ASSERT_TRUE(app.click("playSelectLvl"));
        app.frames(1);
        app.keyDown(plat::Keyboard::UP);
        app.frames(3);
        ASSERT_TRUE(Main::masina && Main::masina->bodyB);
        const b2Vec2 at = Main::masina->bodyB->GetWorldCenter();
        m().draw_box(m()._world.get(), at.x, at.y, 0.5, 0.5, 0, "Boost", true);
        app.frames(1);
    }
};

TEST_F(MixHeadroom, MusicIdleAccelerationAndBoostTogetherPeakAtOrBelowMinusOneDbfs) {
    rideIntoABoost();
    const std::vector<plat::PlayingSound>& sounding = app.sound().playing();
    std::vector<std::string> symbols;
    for (const plat::PlayingSound& p : sounding) symbols.push_back(p.symbol);
    std::sort(symbols.begin(), symbols.end());
    ASSERT_EQ(symbols, (std::vector<std::string>{"Acc", "Acc", "Idle", "Music"})) << "the loops and the boost";

    const auto files = librarySounds();
    std::vector<std::pair<int16_t, double>> highs, lows;
    for (const plat::PlayingSound& p : sounding) {
        ASSERT_TRUE(files.count(p.symbol)) << p.symbol;
        const std::vector<int16_t> s = played(files.at(p.symbol), p.startMs);
        ASSERT_FALSE(s.empty()) << p.symbol;
        const auto [low, high] = std::minmax_element(s.begin(), s.end());
        highs.emplace_back(*high, p.volume);
        lows.emplace_back(*low, p.volume);
    }
    const double peak = std::max(std::abs(mix(highs)), std::abs(mix(lows))) / 32768.0;
    EXPECT_LE(peak, kCeiling) << 20 * std::log10(peak) << " dBFS";
}

}  // namespace
