// The SDL_mixer backend on SDL's dummy audio driver: the real decoding, channels and mixer, with
// the sounds of the art library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sound.h"

namespace {

// Plays real files through SDL_mixer and asks the channels whether they sound. The table maps
// symbols to files, with one path that does not exist and one file that is not audio, and resolve
// hands these paths to the backend. The fixture installs the backend before each test and restores
// the silent one after it; the install tests at the end have no fixture and do both themselves.
const std::map<std::string, std::string> kFiles = {
    {"Music", BRACKWEN_SOURCE_DIR "/art/sounds/music.wav"},
    {"Idle", BRACKWEN_SOURCE_DIR "/art/sounds/idle.wav"},
    {"Acc", BRACKWEN_SOURCE_DIR "/art/sounds/acc.wav"},
    {"Missing", BRACKWEN_SOURCE_DIR "/art/sounds/no-such-file.wav"},
    {"NotSound", BRACKWEN_SOURCE_DIR "/art/sounds.json"},
};

// An unlisted symbol gives an empty path, which the backend must turn into channel 0 like any
// other sound it cannot load.
std::string resolve(const std::string& symbol) {
    auto it = kFiles.find(symbol);
    return it == kFiles.end() ? std::string() : it->second;
}

class SdlSound : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, so no test runs on the silent backend by
    // mistake.
    void SetUp() override { ASSERT_TRUE(plat::installSdlSoundBackend(resolve, true)); }
    void TearDown() override { plat::setSoundBackend(nullptr); }
};

TEST_F(SdlSound, PlaysFromAnOffsetAndStops) {
    auto idle = plat::Sound("Idle").play(80, 99999);
    ASSERT_GT(idle->id, 0);
    idle->setVolume(0.6);
    EXPECT_TRUE(idle->playing());
    idle->stop();
    EXPECT_FALSE(idle->playing());
}

TEST_F(SdlSound, StopAllSilencesEveryChannel) {
    // Acc is played twice on purpose: two plays of one symbol have to sound side by side on
    // separate channels.
    std::vector<std::shared_ptr<plat::SoundChannel>> chans = {
        plat::Sound("Music").play(0, 999999), plat::Sound("Idle").play(80, 99999), plat::Sound("Acc").play(80, 99999),
        plat::Sound("Acc").play(0, 1)};
    for (auto& ch : chans) ASSERT_TRUE(ch->playing()) << ch->id;
    plat::SoundMixer::stopAll();
    for (auto& ch : chans) EXPECT_FALSE(ch->playing()) << ch->id;
}

TEST_F(SdlSound, AStaleChannelDoesNotTouchTheSoundThatReusedItsMixerChannel) {
    auto first = plat::Sound("Idle").play(80, 99999);
    first->stop();
    auto second = plat::Sound("Acc").play(80, 99999);  // takes the freed mixer channel
    ASSERT_GT(second->id, 0);
    // SDL_mixer hands freed channels out again, so the ids have to be numbers of their own.
    // Otherwise the stale stop below would cut off the second sound.
    EXPECT_NE(first->id, second->id);
    first->stop();
    first->setVolume(0);
    EXPECT_TRUE(second->playing());
}

TEST_F(SdlSound, GrowsTheMixerWhenEveryChannelIsBusy) {
    std::vector<std::shared_ptr<plat::SoundChannel>> chans;
    // SDL_mixer starts with 8 channels and refuses a play when none is free, so 40 loops at once
    // force the backend to allocate more.
    for (int i = 0; i < 40; ++i) chans.push_back(plat::Sound(i % 2 ? "Idle" : "Acc").play(80, 99999));
    for (auto& ch : chans) EXPECT_TRUE(ch->playing()) << ch->id;
    chans[7]->stop();
    EXPECT_FALSE(chans[7]->playing());
    EXPECT_TRUE(chans[8]->playing());
}

struct Unplayable {
    const char* symbol;
    double startMs;
};

class SdlUnplayable : public SdlSound, public ::testing::WithParamInterface<Unplayable> {};

TEST_P(SdlUnplayable, GivesChannelZeroAndPlaysOnAfterwards) {
    const Unplayable& c = GetParam();
    for (int attempt = 0; attempt < 2; ++attempt) {  // the second time from the remembered failure
        auto ch = plat::Sound(c.symbol).play(c.startMs, 3);
        EXPECT_EQ(ch->id, 0);
        EXPECT_FALSE(ch->playing());
        ch->setVolume(0.5);
        ch->stop();
    }
    // Idle must still play after the row that asked for it past its end: a bad offset may not mark
    // the sound itself as unplayable.
    EXPECT_TRUE(plat::Sound("Idle").play(80, 2)->playing());
}

// 60000 ms is far beyond the end of the idle loop, which lasts about two seconds at most. Only
// that row has an offset, so only its name gets the suffix.
INSTANTIATE_TEST_SUITE_P(Table, SdlUnplayable,
                         ::testing::Values(Unplayable{"NoSuchSymbol", 0}, Unplayable{"Missing", 0},
                                           Unplayable{"NotSound", 0}, Unplayable{"Idle", 60000}),
                         [](const auto& info) { return std::string(info.param.symbol) + (info.param.startMs > 0 ? "PastItsEnd" : ""); });

TEST(SdlSoundInstall, WithoutAnAudioDeviceTheSilentBackendStays) {
    std::optional<std::string> old;
    // Copied into a string because setenv can invalidate the pointer from getenv. The optional
    // tells an unset variable from an empty one.
    if (const char* v = std::getenv("SDL_AUDIODRIVER")) old = v;
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    bool installed = plat::installSdlSoundBackend(resolve, false);
    // Put back before the first check, so that tests later in the same process find the driver
    // setting they expect.
    if (old) setenv("SDL_AUDIODRIVER", old->c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(installed);
    auto ch = plat::Sound("Idle").play(80, 99999);
    EXPECT_EQ(ch->id, 0);
    plat::SoundMixer::stopAll();
    plat::setSoundBackend(nullptr);
}

TEST(SdlSoundInstall, CanBeInstalledAgainAfterItsBackendWasReplaced) {
    for (int i = 0; i < 3; ++i) {
        // From the second pass on, this replaces a backend whose Music is still looping, so the
        // old one has to let go of the audio device cleanly enough for it to be opened again.
        ASSERT_TRUE(plat::installSdlSoundBackend(resolve, true));
        EXPECT_TRUE(plat::Sound("Music").play(0, 999999)->playing());
    }
    plat::setSoundBackend(nullptr);
}

}  // namespace
