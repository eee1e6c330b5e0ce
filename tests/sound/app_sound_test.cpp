// The game's sound, on the real app driven headless through the recording backend: the loops
// that each screen, ride event and button starts and stops, their offsets, loop counts, volumes
// and order, and the sound button.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "code/Bike.h"
#include "platform/sound_recording.h"
#include "tests/harness/app_harness.h"
#include "tests/harness/recording_ads.h"

namespace {

using Log = std::vector<std::string>;

// Drives the whole app with clicks, keys and frames and checks which sound calls reached the
// recording backend. The helpers walk the screens into a ride, press the controls and finish a
// course; a test then compares the exact call log, or the sorted list of what is sounding. Channel
// numbers count up from the app's first sound and clearing the log does not restart them, so the
// title's music is 1 and the first ride's idle loop is 2. The ride's state sits partly in static
// members of Main, which the helpers read and set directly.
class AppSound : public ::testing::Test {
protected:
    // Declared before the app because members are built in order: the ad service has to be in
    // place when the app is constructed.
    harness::RecordingAds* ads = harness::installRecordingAds(true);
    harness::AppHarness app;

    void SetUp() override { app.toTitle(); }
    void TearDown() override { plat::setAdService(nullptr); }

    Main& m() { return app.main(); }
    plat::RecordingSoundBackend& rec() { return app.sound(); }

    // What is sounding now, by symbol, sorted.
    std::vector<std::string> sounding() {
        // Duplicates stay in the list, so a loop started twice without a stop shows up as two
        // equal entries and fails the comparison.
        std::vector<std::string> out;
        for (const plat::PlayingSound& p : rec().playing()) out.push_back(p.symbol);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Gives nullptr when the symbol is not sounding. Two loops of one symbol fail the test but do
    // not end it, and the later one is returned.
    const plat::PlayingSound* only(const std::string& symbol) {
        const plat::PlayingSound* found = nullptr;
        for (const plat::PlayingSound& p : rec().playing())
            if (p.symbol == symbol) {
                EXPECT_EQ(found, nullptr) << "two " << symbol << " loops at once";
                found = &p;
            }
        return found;
    }

    // Works from the title screen only: title, instructions, level selection, ride. An ASSERT
    // inside a helper returns from the helper alone, so after a failed click the test itself
    // carries on and may report further failures.
    void startRide() {
        ASSERT_TRUE(app.click("playTitle"));
        ASSERT_TRUE(app.click("playInstr"));
        app.frames(1);
        ASSERT_TRUE(app.click("playSelectLvl"));
        app.frames(1);
        ASSERT_TRUE(Main::interfata);
    }
    plat::MovieClip& soundBtn() { return *Main::interfata->child<plat::MovieClip>("soundBtn"); }
    // A click on the sound button, then a frame for its animation to move on.
    void toggleSound() {
        ASSERT_TRUE(app.click("soundBtn"));
        app.frames(1);
    }
    // The key stays down after this returns, until releaseAccelerator. The frame is needed because
    // the ride loop is what notices the key.
    void holdAccelerator() {
        app.keyDown(plat::Keyboard::UP);
        app.frames(1);
    }
    void releaseAccelerator() {
        app.keyUp(plat::Keyboard::UP);
        app.frames(1);
    }
    void pause() { ASSERT_TRUE(app.click("pauseBtn")); }
    void resume() { ASSERT_TRUE(app.click("Pauza")); }
    // The finish, as the contact rules report it, and the countdown to the result screen.
    void finishCourse() {
        // Sets the flag by hand instead of riding to the finish; 20 frames are enough for the
        // countdown to run out. The ride's interface may still exist afterwards, so the check is
        // that it no longer hangs on the main clip.
        Main::levelPass = true;
        app.frames(20);
        ASSERT_FALSE(Main::interfata && Main::interfata->parent() == &m()) << "the ride is still showing";
    }
    // The sound switched off in the ride, and the course built again with sound off.
    void rideWithSoundOff() {
        // The sound button belongs to the ride's interface, so a first course has to start with
        // sound on. That one takes channel 2 for its idle loop; only the course built by the reset
        // is silent from its start.
        startRide();
        toggleSound();
        ASSERT_FALSE(Main::soundOn);
        ASSERT_TRUE(app.click("reset"));
        app.frames(1);
    }
};

TEST_F(AppSound, TheFirstTitleStartsTheMusic) {
    // The log is not cleared here, so it covers everything since the app was built: one play, then
    // the volume as a call of its own.
    EXPECT_EQ(rec().log(), (Log{"play Music 0 999999 -> 1", "volume 1 0.4"}));
    EXPECT_EQ(sounding(), (std::vector<std::string>{"Music"}));
}

TEST_F(AppSound, ACourseStartAddsTheIdleLoopToTheMusic) {
    rec().clearCalls();
    startRide();
    // A log line reads symbol, offset in milliseconds, loop count and the channel given. No music
    // line appears, so passing through the menus left channel 1 alone.
    EXPECT_EQ(rec().log(), (Log{"play Idle 80 99999 -> 2", "volume 2 0.6"}));
    EXPECT_TRUE(m().idleSndIsPlaying);
    EXPECT_EQ(sounding(), (std::vector<std::string>{"Idle", "Music"}));
    EXPECT_EQ(soundBtn().currentFrame(), 1);
}

TEST_F(AppSound, TheAcceleratorStartsTheAccelerationLoopOnceAndItsReleaseStopsIt) {
    startRide();
    rec().clearCalls();
    holdAccelerator();
    // Five more frames with the key down must add no call: isAcc records that the loop is already
    // running.
    app.frames(5);
    EXPECT_EQ(rec().log(), (Log{"play Acc 80 99999 -> 3", "volume 3 0.8"}));
    EXPECT_TRUE(m().isAcc);
    releaseAccelerator();
    // The log was not cleared in between, so the two earlier calls stand before the stop.
    EXPECT_EQ(rec().log(), (Log{"play Acc 80 99999 -> 3", "volume 3 0.8", "stop 3"}));
    EXPECT_FALSE(m().isAcc);
    EXPECT_EQ(sounding(), (std::vector<std::string>{"Idle", "Music"}));
}

TEST_F(AppSound, TheSoundButtonSwitchesEverythingOffAndOnAndShowsItsOtherFrame) {
    startRide();
    rec().clearCalls();
    toggleSound();
    EXPECT_FALSE(Main::soundOn);
    // One stopAll, not one stop for each channel.
    EXPECT_EQ(rec().log(), (Log{"stopAll"}));
    EXPECT_TRUE(sounding().empty());
    EXPECT_EQ(soundBtn().currentFrame(), 2);
    EXPECT_FALSE(soundBtn().isPlaying());

    rec().clearCalls();
    toggleSound();
    EXPECT_TRUE(Main::soundOn);
    // Channels 1 and 2 are spent, so the restarted loops get 3 and 4, the music first. No Acc line
    // follows because the accelerator is not held.
    EXPECT_EQ(rec().log(), (Log{"play Music 0 999999 -> 3", "volume 3 0.4", "play Idle 80 99999 -> 4", "volume 4 0.6"}));
    EXPECT_TRUE(m().idleSndIsPlaying);
    EXPECT_EQ(soundBtn().currentFrame(), 1);
    EXPECT_FALSE(soundBtn().isPlaying());
}

TEST_F(AppSound, WithSoundOffTheAcceleratorStartsNothingUntilSoundComesBack) {
    startRide();
    toggleSound();
    rec().clearCalls();
    holdAccelerator();
    // The flag has to stay false while sound is off. Were it set by the key alone, the loop would
    // count as running and would not start once sound came back.
    EXPECT_FALSE(m().isAcc);
    EXPECT_TRUE(rec().log().empty());
    toggleSound();  // the next unfrozen frame starts it
    EXPECT_TRUE(m().isAcc);
    EXPECT_EQ(sounding(), (std::vector<std::string>{"Acc", "Idle", "Music"}));
}

TEST_F(AppSound, SwitchingOffAndOnWhileTheAcceleratorIsHeldStartsItsLoopWithTheRest) {
    startRide();
    holdAccelerator();
    toggleSound();
    EXPECT_TRUE(sounding().empty());
    EXPECT_TRUE(m().isAcc);  // stopping all leaves the flags as they are
    rec().clearCalls();
    toggleSound();
    // Music, Idle and Acc had channels 1 to 3, so the new ones are 4 to 6. Acc appears once
    // although isAcc was still true before the click and the key is still down in the frame after
    // it.
    EXPECT_EQ(rec().log(), (Log{"play Music 0 999999 -> 4", "volume 4 0.4", "play Idle 80 99999 -> 5", "volume 5 0.6",
                                "play Acc 80 99999 -> 6", "volume 6 0.8"}));
    EXPECT_EQ(sounding(), (std::vector<std::string>{"Acc", "Idle", "Music"}));
}

TEST_F(AppSound, ACourseStartedWithSoundOffIsSilentAndShowsTheButtonOff) {
    rideWithSoundOff();
    EXPECT_TRUE(sounding().empty());
    EXPECT_FALSE(m().idleSndIsPlaying);
    EXPECT_EQ(soundBtn().currentFrame(), 2);
    const Log log = rec().log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "play Idle 80 99999 -> 2"), 1);  // the first course only
}

TEST_F(AppSound, SoundSwitchedOnInARideStopsItsIdleLoopAtTheEndAndTheMusicPlaysOn) {
    rideWithSoundOff();
    toggleSound();
    EXPECT_EQ(sounding(), (std::vector<std::string>{"Idle", "Music"}));
    // A new play always gets a new number, so finding the same number after the finish shows that
    // the music was never restarted.
    const int music = only("Music")->channel;
    finishCourse();
    EXPECT_EQ(sounding(), (std::vector<std::string>{"Music"}));
    EXPECT_EQ(only("Music")->channel, music);
    EXPECT_FALSE(m().idleSndIsPlaying);
}

TEST_F(AppSound, SoundSwitchedOnInARideStopsItsIdleLoopOnResetAndTheNewCourseStartsItsOwn) {
    rideWithSoundOff();
    toggleSound();
    // The number is copied before the reset. A different one afterwards, with a single Idle in the
    // list, means that the old loop was stopped and the new course started its own.
    const int idle = only("Idle")->channel;
    ASSERT_TRUE(app.click("reset"));
    app.frames(1);
    ASSERT_NE(only("Idle"), nullptr);
    EXPECT_NE(only("Idle")->channel, idle);
    EXPECT_EQ(sounding(), (std::vector<std::string>{"Idle", "Music"}));
}

TEST_F(AppSound, TheEndOfTheCountdownStopsBothEngineLoopsAndTheMusicGoesOn) {
    startRide();
    const int music = only("Music")->channel;
    holdAccelerator();
    ASSERT_EQ(sounding(), (std::vector<std::string>{"Acc", "Idle", "Music"}));
    // The key is never released, so it is the end of the countdown that has to stop Acc and clear
    // isAcc.
    finishCourse();
    EXPECT_EQ(sounding(), (std::vector<std::string>{"Music"}));
    EXPECT_EQ(only("Music")->channel, music);
    EXPECT_FALSE(m().isAcc);
    EXPECT_FALSE(m().idleSndIsPlaying);
    EXPECT_NE(m().getChildByName("Win"), nullptr);
}

TEST_F(AppSound, TheAcceleratorDuringTheCountdownStillStartsAndStopsItsLoop) {
    startRide();
    // The flag is set without finishCourse so that the key can change while the countdown runs.
    // Hold, release and hold use up three frames, and the 20 that follow carry it past its end.
    Main::levelPass = true;
    holdAccelerator();
    EXPECT_NE(only("Acc"), nullptr);
    releaseAccelerator();
    EXPECT_EQ(only("Acc"), nullptr);
    holdAccelerator();
    EXPECT_NE(only("Acc"), nullptr);
    app.frames(20);
    EXPECT_EQ(sounding(), (std::vector<std::string>{"Music"}));
}

TEST_F(AppSound, HoldingTheAcceleratorThroughAPauseStartsItsLoopAgainOnResume) {
    startRide();
    holdAccelerator();
    pause();
    EXPECT_TRUE(sounding().empty());
    app.frames(3);
    rec().clearCalls();
    resume();
    // Resuming runs no frame of its own here, so Acc has to come back from the click itself, not
    // from the ride loop. The pause ended channels 1 to 3, hence 4 to 6.
    EXPECT_EQ(rec().log(), (Log{"play Music 0 999999 -> 4", "volume 4 0.4", "play Idle 80 99999 -> 5", "volume 5 0.6",
                                "play Acc 80 99999 -> 6", "volume 6 0.8"}));
    app.frames(1);  // the loop sees the held key and its loop already running
    EXPECT_EQ(sounding(), (std::vector<std::string>{"Acc", "Idle", "Music"}));
}

TEST_F(AppSound, PausingWithSoundOffStopsNothingAndResumingStartsNothing) {
    rideWithSoundOff();
    rec().clearCalls();
    pause();
    app.frames(2);
    resume();
    app.frames(1);
    // Covers both directions: no stopAll from the pause and no play from the resume.
    EXPECT_TRUE(rec().log().empty());
    EXPECT_EQ(soundBtn().currentFrame(), 2);
}

TEST_F(AppSound, DeactivationInARideSilencesItAndActivationBringsBackAllThree) {
    startRide();
    holdAccelerator();
    app.runtime().deactivate();
    EXPECT_TRUE(sounding().empty());
    // No frame runs between activation and the check, so activation starts all three itself. They
    // are new channels, and each needs its volume set again.
    app.runtime().activate();
    EXPECT_EQ(sounding(), (std::vector<std::string>{"Acc", "Idle", "Music"}));
    EXPECT_DOUBLE_EQ(only("Music")->volume, 0.4);
    EXPECT_DOUBLE_EQ(only("Idle")->volume, 0.6);
    EXPECT_DOUBLE_EQ(only("Acc")->volume, 0.8);
}

// Outside a ride an activation brings back only the music: no engine idles on a menu.
TEST_F(AppSound, ActivationOnTheTitleStartsOnlyTheMusic) {
    app.runtime().deactivate();
    EXPECT_TRUE(sounding().empty());
    rec().clearCalls();
    app.runtime().activate();
    EXPECT_EQ(rec().log(), (Log{"play Music 0 999999 -> 2", "volume 2 0.4"}));
}

TEST_F(AppSound, AnIdleStartOutsideARideStartsNothing) {
    rec().clearCalls();
    // Called directly on the title, so the refusal has to come from startIdle and not from its
    // callers.
    m().startIdle();
    EXPECT_TRUE(rec().log().empty());
}

// A course start replaces an idle loop that nothing has stopped: the ride loop's rebuild of a
// finished course goes straight to a new course.
TEST_F(AppSound, ACourseStartReplacesAnIdleLoopStillHeld) {
    startRide();
    const int idle = only("Idle")->channel;
    // Marking the course finished by hand makes the next frame rebuild it without passing through
    // the end of the countdown, so nothing has stopped the idle loop by then.
    Main::masina->finished = true;
    app.frames(1);
    ASSERT_NE(only("Idle"), nullptr);
    EXPECT_NE(only("Idle")->channel, idle);
    EXPECT_EQ(sounding(), (std::vector<std::string>{"Idle", "Music"}));
}

TEST_F(AppSound, EachStartReplacesTheLoopHeldOnItsChannel) {
    startRide();
    // Music and Idle are already sounding, and Acc is started twice, so each of the three has a
    // loop to replace. A leftover would appear twice in the list.
    m().startMusic();
    m().startIdle();
    m().startAcc();
    m().startAcc();
    EXPECT_EQ(sounding(), (std::vector<std::string>{"Acc", "Idle", "Music"}));
}

TEST_F(AppSound, StopChannelStopsOnceAndLetsGoOfTheChannel) {
    startRide();
    const int idle = only("Idle")->channel;
    rec().clearCalls();
    // stopChannel also sets the member it is given to null, which makes the second call do
    // nothing: one stop in the log.
    m().stopChannel(m().idleCh);
    m().stopChannel(m().idleCh);
    EXPECT_EQ(m().idleCh, nullptr);
    EXPECT_EQ(rec().log(), (Log{"stop " + std::to_string(idle)}));
}

TEST_F(AppSound, TheMusicRunsOnAcrossScreensAndRides) {
    startRide();
    finishCourse();
    ASSERT_TRUE(app.click("nextLevel"));
    app.frames(1);
    ASSERT_TRUE(app.click("playSelectLvl"));
    app.frames(1);
    const Log log = rec().log();
    // Matches only the start of the line, so a restart on another channel would be counted too.
    // The log reaches back to the app's start, so the 1 is the title's own play.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("play Music", 0) == 0; }), 1);
    EXPECT_EQ(sounding(), (std::vector<std::string>{"Idle", "Music"}));
}

TEST_F(AppSound, PlayAgainStopsEverySoundAndTheTitleStaysSilent) {
    // With both fields at 15, the finish leads to the Congratulations screen, which has the
    // playAgain button, and not to Win.
    m().selectableLevel = 15;
    m().currentLevel = 15;
    startRide();
    finishCourse();
    ASSERT_NE(m().getChildByName("Congratulations"), nullptr);
    rec().clearCalls();
    ASSERT_TRUE(app.click("playAgain"));
    // The title is showing again during these frames, yet no play may follow the stopAll.
    app.frames(3);
    EXPECT_EQ(rec().log(), (Log{"stopAll"}));
    EXPECT_TRUE(sounding().empty());
    EXPECT_NE(m().getChildByName("TitleScreen"), nullptr);
}

// One row of the exit table: whether sound is on when leaving, and the exact calls that the yes
// button must cause.
struct ExitCase {
    bool soundOn;
    Log calls;
};

class AppSoundExit : public AppSound, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(AppSoundExit, YesStopsAllSoundsOnlyWhenSoundIsOn) {
    startRide();
    if (!GetParam().soundOn) toggleSound();
    // Cleared after the toggle, whose own stopAll would otherwise be taken for one made by the
    // exit.
    rec().clearCalls();
    app.keyDown(plat::Keyboard::BACK);
    ASSERT_TRUE(app.click("yesBtn"));
    EXPECT_TRUE(app.runtime().exitRequested());
    EXPECT_EQ(rec().log(), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Table, AppSoundExit, ::testing::Values(ExitCase{true, {"stopAll"}}, ExitCase{false, {}}),
                         [](const auto& info) { return std::string(info.param.soundOn ? "SoundOn" : "SoundOff"); });

// Opening the prompt is not a pause as far as sound goes: both loops keep running behind it.
TEST_F(AppSound, TheExitPromptLetsTheSoundsGoOn) {
    startRide();
    app.keyDown(plat::Keyboard::BACK);
    app.frames(2);
    EXPECT_EQ(sounding(), (std::vector<std::string>{"Idle", "Music"}));
}

}  // namespace
