// Sound, SoundChannel and SoundMixer through the recording backend: what reaches the backend, in
// what order, and what a channel does once its sound has stopped or its backend has gone.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sound.h"
#include "platform/sound_recording.h"

namespace {

using Log = std::vector<std::string>;

// Plays sounds through the platform layer and checks the calls that arrive at a recording backend.
// Each test gets a newly installed backend, so its channel numbers start at 1, and the teardown
// puts the silent default back. A play hands out a channel object holding an id; later stops,
// volumes and playing queries go through that object to the backend that issued it. Tests that
// install a second backend read the log of that one.
class SoundLayer : public ::testing::Test {
protected:
    plat::RecordingSoundBackend& rec = plat::installRecordingSoundBackend();
    void TearDown() override { plat::setSoundBackend(nullptr); }
};

// Arguments of one play, with the two log lines they must produce, character for character.
// Numbers are logged in short form: 12.5 stays 12.5 and a volume of 1 is written without decimals.
struct PlayCase {
    const char* symbol;
    double startMs;
    int loops;
    double volume;
    const char* played;
    const char* volumeCall;
};

class SoundPlays : public SoundLayer, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(SoundPlays, PassOffsetLoopsAndVolumeOnToTheBackend) {
    const PlayCase& c = GetParam();
    auto ch = plat::Sound(c.symbol).play(c.startMs, c.loops);
    ch->setVolume(c.volume);
    EXPECT_EQ(rec.log(), (Log{c.played, c.volumeCall}));
    ASSERT_NE(rec.find(ch->id), nullptr);
    EXPECT_EQ(rec.find(ch->id)->symbol, c.symbol);
    EXPECT_TRUE(ch->playing());
}

// Every row expects channel 1 because each runs on its own backend. The index in the test name
// keeps the three Acc rows apart: Acc2, Acc3 and Acc4.
INSTANTIATE_TEST_SUITE_P(Table, SoundPlays,
                         ::testing::Values(PlayCase{"Music", 0, 999999, 0.4, "play Music 0 999999 -> 1", "volume 1 0.4"},
                                           PlayCase{"Idle", 80, 99999, 0.6, "play Idle 80 99999 -> 1", "volume 1 0.6"},
                                           PlayCase{"Acc", 80, 99999, 0.8, "play Acc 80 99999 -> 1", "volume 1 0.8"},
                                           PlayCase{"Acc", 0, 1, 1, "play Acc 0 1 -> 1", "volume 1 1"},
                                           PlayCase{"Acc", 12.5, 0, 0, "play Acc 12.5 0 -> 1", "volume 1 0"}),
                         [](const auto& info) { return std::string(info.param.symbol) + std::to_string(info.index); });

TEST_F(SoundLayer, DefaultPlayIsFromTheStartOnce) {
    plat::Sound("Music").play();
    EXPECT_EQ(rec.log(), (Log{"play Music 0 0 -> 1"}));
}

TEST_F(SoundLayer, ChannelsAreNeverReused) {
    plat::Sound music("Music");
    auto a = music.play();
    a->stop();
    auto b = music.play();
    EXPECT_NE(a->id, b->id);
    // A second stop still reaches the backend, as the last log line shows, but it carries id 1
    // while the new sound has id 2.
    a->stop();  // the old channel: nothing happens to the new sound
    EXPECT_TRUE(b->playing());
    EXPECT_EQ(rec.log(), (Log{"play Music 0 0 -> 1", "stop 1", "play Music 0 0 -> 2", "stop 1"}));
}

TEST_F(SoundLayer, StopSilencesOnlyItsChannel) {
    auto music = plat::Sound("Music").play(0, 999999);
    auto idle = plat::Sound("Idle").play(80, 99999);
    idle->stop();
    EXPECT_TRUE(music->playing());
    EXPECT_FALSE(idle->playing());
    EXPECT_EQ(rec.countPlaying("Music"), 1);
    EXPECT_EQ(rec.countPlaying("Idle"), 0);
}

TEST_F(SoundLayer, StopAllSilencesEverythingInOneCall) {
    auto music = plat::Sound("Music").play(0, 999999);
    auto idle = plat::Sound("Idle").play(80, 99999);
    auto acc = plat::Sound("Acc").play(80, 99999);
    rec.clearCalls();
    plat::SoundMixer::stopAll();
    EXPECT_EQ(rec.log(), (Log{"stopAll"}));
    EXPECT_TRUE(rec.playing().empty());
    // The channel objects were not told of the stop, so their answer has to come from the
    // backend's state.
    for (auto* ch : {&music, &idle, &acc}) EXPECT_FALSE((*ch)->playing());
}

TEST_F(SoundLayer, VolumeIsKeptPerChannelAndClamped) {
    auto a = plat::Sound("Music").play();
    auto b = plat::Sound("Idle").play();
    a->setVolume(0.4);
    // Volumes are held to the range 0 to 1: 1.7 becomes 1 and -2 becomes 0, while the other
    // channel keeps its 0.4.
    b->setVolume(1.7);
    EXPECT_DOUBLE_EQ(rec.find(a->id)->volume, 0.4);
    EXPECT_DOUBLE_EQ(rec.find(b->id)->volume, 1.0);
    b->setVolume(-2);
    EXPECT_DOUBLE_EQ(rec.find(b->id)->volume, 0.0);
}

TEST_F(SoundLayer, AnUnknownSoundGivesChannelZeroThatDoesNothing) {
    // Given a list, the recording backend knows only those symbols and answers a play of any other
    // with channel 0.
    auto& known = plat::installRecordingSoundBackend({"Music"});
    auto ch = plat::Sound("Nope").play(80, 5);
    EXPECT_EQ(ch->id, 0);
    EXPECT_FALSE(ch->playing());
    ch->setVolume(0.5);
    ch->stop();
    // The failed play is logged, but the volume and stop on channel 0 never reach the backend. It
    // uses up no number either, so the next good play gets 1.
    EXPECT_EQ(known.log(), (Log{"play Nope 80 5 -> 0"}));
    EXPECT_EQ(plat::Sound("Music").play()->id, 1);
}

TEST_F(SoundLayer, ChannelsOfAReplacedBackendGoDead) {
    auto old = plat::Sound("Music").play(0, 999999);
    auto& next = plat::installRecordingSoundBackend();
    auto fresh = plat::Sound("Idle").play(80, 99999);
    // Equal ids are the point of this test: if a channel went by its number alone, the old one's
    // stop would silence the new Idle.
    ASSERT_EQ(old->id, fresh->id);  // both backends count from 1
    old->stop();
    old->setVolume(0);
    EXPECT_FALSE(old->playing());
    EXPECT_TRUE(fresh->playing());
    EXPECT_EQ(next.log(), (Log{"play Idle 80 99999 -> 1"}));
}

TEST_F(SoundLayer, TheSilentDefaultPlaysNothing) {
    // Null selects the silent default. A play then still returns a channel object, with id 0, so
    // callers can use it without a null check.
    plat::setSoundBackend(nullptr);
    auto ch = plat::Sound("Music").play(0, 999999);
    EXPECT_EQ(ch->id, 0);
    EXPECT_FALSE(ch->playing());
    plat::SoundMixer::stopAll();  // and stops nothing, without complaint
}

}  // namespace
