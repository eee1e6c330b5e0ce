// The screen flow: the dispatcher's rows, pause and resume, the exit prompt, deactivation and
// activation, the store link and the device size.
#include "tests/flow/flow_fixture.h"

#include <functional>

#include "code/Settings.h"

namespace {

using Kind = plat::SoundCall::Kind;

// Moves the running app between its screens with clicks, key presses and activation events, then
// checks the top screen, the remaining listeners, the sound calls and the ride clock. SetUp leaves
// the app on the title; startRide and endCourse go on from there to a ride or a result. Pause, the
// exit prompt and deactivation freeze a ride alike: gameTime stands still, and on return
// initialTime is set to the current timer so the time away is not counted. Sound calls are cleared
// before the action under test, so earlier ones do not enter the counts.
class Screens : public flow::FlowTest {
protected:
    void SetUp() override { launch(); }
};

TEST_F(Screens, TitleInstructionsLevelSelection) {
    ASSERT_TRUE(app.click("playTitle"));
    EXPECT_EQ(flow::topScreen(m()), "Instructions");
    // A count of 1 means the title was removed, not covered by the new screen.
    EXPECT_EQ(m().numChildren(), 1);
    ASSERT_TRUE(app.click("playInstr"));
    EXPECT_EQ(flow::topScreen(m()), "SelectLevel");
    EXPECT_EQ(m().numChildren(), 1);
}

TEST_F(Screens, ButtonsThatLeaveAScreenDropItsListeners) {
    // Held here so the title's buttons can still be looked at after the app has left the screen.
    auto title = m().titleScreen;
    ASSERT_TRUE(app.click("playTitle"));
    EXPECT_FALSE(title->getChildByName("playTitle")->hasEventListener(plat::EventType::CLICK));
    EXPECT_FALSE(title->getChildByName("moreg")->hasEventListener(plat::EventType::CLICK));
}

// Every button that leaves a screen takes the dispatcher's listeners off that screen's buttons.
class LeavingAScreen;
struct LeaveCase {
    const char* name;
    std::function<void(LeavingAScreen&)> reach;  // from the title to the screen
    // A pointer to member, because the clip is read only after reach has brought its screen up.
    std::shared_ptr<plat::MovieClip> Main::*screen;
    std::string leave;
    std::vector<std::string> buttons;
};

// The public methods wrap protected fixture members, which the reach lambdas in the table could
// not call.
class LeavingAScreen : public Screens, public ::testing::WithParamInterface<LeaveCase> {
public:
    void click(const std::string& name) { ASSERT_TRUE(app.click(name)); }
    void reachLevelSelection() { toLevelSelection(); }
    void end(double level, const std::string& result) {
        // Makes the ended course the highest unlocked one, as in ordinary play, so a win at 2
        // unlocks 3.
        m().selectableLevel = level;
        endCourse(level, result);
    }
    void backKey() { app.keyDown(plat::Keyboard::BACK); }
};

TEST_P(LeavingAScreen, DropsTheListenersOfItsButtons) {
    const LeaveCase& c = GetParam();
    c.reach(*this);
    const std::shared_ptr<plat::MovieClip> screen = m().*c.screen;
    ASSERT_TRUE(screen);
    // The listeners must be there first, or their absence after the click would prove nothing.
    for (const std::string& b : c.buttons)
        EXPECT_TRUE(screen->getChildByName(b)->hasEventListener(plat::EventType::CLICK)) << b;
    ASSERT_TRUE(app.click(c.leave));
    for (const std::string& b : c.buttons)
        EXPECT_FALSE(screen->getChildByName(b)->hasEventListener(plat::EventType::CLICK)) << b;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, LeavingAScreen,
    ::testing::Values(
        LeaveCase{"title", [](LeavingAScreen&) {}, &Main::titleScreen, "playTitle", {"playTitle", "moreg"}},
        LeaveCase{"instructions", [](LeavingAScreen& t) { t.click("playTitle"); }, &Main::instructionScreen,
                  "playInstr", {"playInstr", "moreg"}},
        LeaveCase{"levelSelection", [](LeavingAScreen& t) { t.reachLevelSelection(); }, &Main::selectLevelScreen,
                  "playSelectLvl", {"playSelectLvl", "moreg"}},
        LeaveCase{"lost", [](LeavingAScreen& t) { t.end(2, "lost"); }, &Main::lostScreen, "restart",
                  {"restart", "moreg"}},
        LeaveCase{"won", [](LeavingAScreen& t) { t.end(2, "win"); }, &Main::winScreen, "nextLevel",
                  {"nextLevel", "moreg"}},
        LeaveCase{"final", [](LeavingAScreen& t) { t.end(15, "win"); }, &Main::congraScreen, "playAgain",
                  {"playAgain", "moreg"}},
        LeaveCase{"exitPrompt", [](LeavingAScreen& t) { t.backKey(); }, &Main::exitScreen, "noBtn",
                  {"yesBtn", "noBtn"}}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

TEST_F(Screens, PlaySelectLvlStartsTheCurrentCourse) {
    startRide(2);
    EXPECT_EQ(m().currentLevel, 2);
    EXPECT_FALSE(m().getChildByName("SelectLevel"));
    EXPECT_FALSE(m().pauseGame);
}

TEST_F(Screens, NextLevelAfterCourseThreeMakesFourCurrent) {
    m().selectableLevel = 3;
    endCourse(3, "win");
    // The win itself saves 3 as the current course; this click makes it 4, and the play button
    // then starts that one.
    ASSERT_TRUE(app.click("nextLevel"));
    EXPECT_EQ(m().currentLevel, 4);
    EXPECT_EQ(flow::topScreen(m()), "SelectLevel");
    app.frames(1);
    ASSERT_TRUE(app.click("playSelectLvl"));
    app.frames(1);
    EXPECT_EQ(m().currentLevel, 4);
    EXPECT_TRUE(m().getChildByName("Interfata"));
}

TEST_F(Screens, RestartPlaysTheSameCourse) {
    // Course 5 is above the unlocked limit of 1, so the restart has to go by currentLevel alone.
    endCourse(5, "lost");
    ASSERT_TRUE(app.click("restart"));
    app.frames(1);
    EXPECT_EQ(m().currentLevel, 5);
    EXPECT_TRUE(m().getChildByName("Interfata"));
    EXPECT_FALSE(m().getChildByName("Lost"));
}

TEST_F(Screens, PlayAgainGivesASilentTitleWithoutASecondSetUp) {
    // The ad holder and the stage's child count are noted first; a second set-up would replace the
    // one or raise the other.
    auto holder = Main::bigAdContainer;
    const int stageChildren = app.stage().numChildren();
    m().selectableLevel = 15;
    endCourse(15, "win");
    app.sound().clearCalls();
    ASSERT_TRUE(app.click("playAgain"));
    app.frames(2);
    EXPECT_EQ(flow::topScreen(m()), "TitleScreen");
    EXPECT_EQ(m().numChildren(), 1);
    EXPECT_EQ(flow::soundCalls(app.sound(), Kind::StopAll), 1);
    EXPECT_EQ(flow::soundCalls(app.sound(), Kind::Play), 0);
    EXPECT_TRUE(app.sound().playing().empty());
    EXPECT_EQ(Main::bigAdContainer, holder);
    EXPECT_EQ(app.stage().numChildren(), stageChildren);
    EXPECT_EQ(m().selectableLevel, 15);  // no second load of the defaults
    ASSERT_TRUE(app.click("playTitle"));
    EXPECT_EQ(flow::topScreen(m()), "Instructions");
}

struct StoreCase {
    const char* name;
    std::string device;
    // A member of Settings instead of a fixed address, so the test follows whatever is configured.
    std::string Settings::*url;
};

class StoreLink : public Screens, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoreLink, MoregOpensTheStorePageOfTheDevice) {
    // Set after the title is up, so the link has to be chosen at the click.
    Main::TYPE_DEVICE = GetParam().device;
    ASSERT_TRUE(app.click("moreg"));
    ASSERT_EQ(app.runtime().openedURLs.size(), 1u);
    EXPECT_EQ(app.runtime().openedURLs[0], Settings::current().*GetParam().url);
    EXPECT_EQ(flow::topScreen(m()), "TitleScreen");
}

INSTANTIATE_TEST_SUITE_P(Devices, StoreLink,
    ::testing::Values(StoreCase{"android", Main::ANDROID_DEVICE, &Settings::androidStoreUrl},
                      StoreCase{"ios", Main::iOS_DEVICE, &Settings::iosStoreUrl}),
    [](const auto& info) { return info.param.name; });

TEST_F(Screens, MoregOnTheHudChangesNothingInTheRide) {
    startRide(1);
    ASSERT_TRUE(app.click("moreg"));
    EXPECT_EQ(app.runtime().openedURLs.size(), 1u);
    EXPECT_FALSE(m().pauseGame);
    EXPECT_TRUE(m().getChildByName("Interfata"));
}

TEST_F(Screens, ResetDuringTheCountdownBuildsTheCourseAgain) {
    startRide(1);
    Main::levelPass = true;  // the finish was reached
    app.frames(10);
    ASSERT_TRUE(app.click("reset"));
    EXPECT_FALSE(Main::levelPass);
    // Forty frames outlast the countdown, so one that survived the reset would have brought up Win
    // and saved.
    app.frames(40);
    EXPECT_FALSE(m().getChildByName("Win"));
    EXPECT_TRUE(m().getChildByName("Interfata"));
    EXPECT_EQ(m().selectableLevel, 1);
    EXPECT_FALSE(stored("currentLevel").has_value());
    EXPECT_FALSE(stored("selectableLevel").has_value());
}

TEST_F(Screens, PauseAndResumeResetTheClockReference) {
    startRide(1);
    app.frames(5);
    ASSERT_TRUE(app.click("pauseBtn"));
    EXPECT_TRUE(m().pauseGame);
    EXPECT_EQ(flow::topScreen(m()), "Pauza");
    const double clock = m().gameTime;
    // A minute passes on the harness clock while the ride is paused; gameTime must not take it in.
    app.clock().advance(60000);
    app.frames(3);
    EXPECT_EQ(m().gameTime, clock);
    app.clickAt(350, 262);
    EXPECT_FALSE(m().pauseGame);
    EXPECT_FALSE(m().getChildByName("Pauza"));
    EXPECT_DOUBLE_EQ(m().initialTime, app.runtime().getTimer());
    app.frames(1);
    // The step counts from the new initialTime, so it adds less than a second instead of 60000 ms.
    EXPECT_LT(m().gameTime - clock, 1000);
}

TEST_F(Screens, PauseStopsAndResumeStartsTheSounds) {
    startRide(1);
    app.sound().clearCalls();
    ASSERT_TRUE(app.click("pauseBtn"));
    EXPECT_EQ(flow::soundCalls(app.sound(), Kind::StopAll), 1);
    app.clickAt(350, 262);
    // Resuming a ride brings back both sounds, unlike activation on the title, which plays Music
    // alone.
    EXPECT_EQ(flow::soundCalls(app.sound(), Kind::Play, "Music"), 1);
    EXPECT_EQ(flow::soundCalls(app.sound(), Kind::Play, "Idle"), 1);
}

TEST_F(Screens, BackKeyOverPauseAndNoBtnReturnsToPause) {
    startRide(1);
    ASSERT_TRUE(app.click("pauseBtn"));
    app.keyDown(plat::Keyboard::BACK);
    EXPECT_TRUE(Main::exitScreenPop);
    EXPECT_EQ(flow::topScreen(m()), "ExitPopup");
    app.keyDown(plat::Keyboard::BACK);  // a second back key changes nothing
    EXPECT_EQ(m().numChildren(), 5);    // course, HUD, pedals, pause, prompt
    // Closing the prompt clears its own flag only; the pause underneath keeps the ride frozen.
    ASSERT_TRUE(app.click("noBtn"));
    EXPECT_FALSE(Main::exitScreenPop);
    EXPECT_EQ(flow::topScreen(m()), "Pauza");
    EXPECT_TRUE(m().pauseGame);
}

TEST_F(Screens, BackKeyDuringARideFreezesItWhileSoundsGoOn) {
    startRide(1);
    app.frames(3);
    app.sound().clearCalls();
    app.keyDown(plat::Keyboard::BACK);
    // The prompt freezes the clock without touching the sounds, whereas the pause button stops
    // them.
    EXPECT_EQ(flow::soundCalls(app.sound(), Kind::StopAll), 0);
    const double clock = m().gameTime;
    app.clock().advance(30000);
    app.frames(5);
    EXPECT_EQ(m().gameTime, clock);
    ASSERT_TRUE(app.click("noBtn"));
    // Closing the prompt restarts the clock reference as a resume does, so the 30000 ms spent in
    // it are left out.
    EXPECT_DOUBLE_EQ(m().initialTime, app.runtime().getTimer());
    app.frames(1);
    EXPECT_LT(m().gameTime - clock, 1000);
}

TEST_F(Screens, YesBtnStopsTheSoundsAndExits) {
    app.keyDown(plat::Keyboard::BACK);
    app.sound().clearCalls();
    ASSERT_TRUE(app.click("yesBtn"));
    EXPECT_TRUE(app.runtime().exitRequested());
    EXPECT_EQ(flow::soundCalls(app.sound(), Kind::StopAll), 1);
}

TEST_F(Screens, OtherKeysDoNotOpenThePrompt) {
    for (int key : {plat::Keyboard::UP, plat::Keyboard::SPACE, plat::Keyboard::ESCAPE})
        app.keyDown(key);
    EXPECT_FALSE(Main::exitScreenPop);
    EXPECT_FALSE(m().getChildByName("ExitPopup"));
}

TEST_F(Screens, DeactivationOnTheTitleBeforeTheFirstRide) {
    app.sound().clearCalls();
    app.runtime().deactivate();
    // stageFocus false records that the deactivation was handled; the second call below then stops
    // no sounds.
    EXPECT_FALSE(m().stageFocus);
    EXPECT_TRUE(m().pauseGame);
    EXPECT_DOUBLE_EQ(app.stage().frameRate(), 0);
    EXPECT_EQ(flow::soundCalls(app.sound(), Kind::StopAll), 1);
    app.runtime().deactivate();  // acted once already
    EXPECT_EQ(flow::soundCalls(app.sound(), Kind::StopAll), 1);
    app.runtime().activate();
    EXPECT_TRUE(m().stageFocus);
    EXPECT_FALSE(m().pauseGame);
    EXPECT_DOUBLE_EQ(app.stage().frameRate(), 30);
    EXPECT_EQ(flow::soundCalls(app.sound(), Kind::Play, "Music"), 1);
    // No ride has started yet, so Idle stays silent.
    EXPECT_EQ(flow::soundCalls(app.sound(), Kind::Play, "Idle"), 0);
    ASSERT_TRUE(app.click("playTitle"));  // the title still works
}

TEST_F(Screens, DeactivationOnAResultScreenDoesNothing) {
    endCourse(1, "lost");
    app.sound().clearCalls();
    app.runtime().deactivate();
    EXPECT_TRUE(m().stageFocus);
    EXPECT_DOUBLE_EQ(app.stage().frameRate(), 30);
    EXPECT_TRUE(app.sound().calls().empty());
    app.runtime().activate();
    EXPECT_TRUE(app.sound().calls().empty());
    // The result screen was already paused, and activation must not undo that.
    EXPECT_TRUE(m().pauseGame);
}

TEST_F(Screens, DeactivationOnThePauseScreenDoesNothing) {
    startRide(1);
    ASSERT_TRUE(app.click("pauseBtn"));
    app.sound().clearCalls();
    app.runtime().deactivate();
    EXPECT_TRUE(app.sound().calls().empty());
    // Focus stays true because the ride was already paused, so no deactivation is recorded for a
    // later activation to undo.
    EXPECT_TRUE(m().stageFocus);
}

TEST_F(Screens, DeactivationDuringARideFreezesItActivationGoesOn) {
    startRide(1);
    app.frames(3);
    app.runtime().deactivate();
    // Deactivation freezes the ride without putting up the pause screen, so activation continues
    // it with no click.
    EXPECT_FALSE(m().getChildByName("Pauza"));
    const double clock = m().gameTime;
    app.clock().advance(20000);
    app.frames(3);
    EXPECT_EQ(m().gameTime, clock);
    app.sound().clearCalls();
    app.runtime().activate();
    EXPECT_DOUBLE_EQ(m().initialTime, app.runtime().getTimer());
    EXPECT_EQ(flow::soundCalls(app.sound(), Kind::Play, "Music"), 1);
    EXPECT_EQ(flow::soundCalls(app.sound(), Kind::Play, "Idle"), 1);
    app.frames(1);
    // Both bounds matter: the clock moves again, but by one frame's share and not by the 20000 ms
    // spent away.
    EXPECT_GT(m().gameTime, clock);
    EXPECT_LT(m().gameTime - clock, 1000);
}

TEST_F(Screens, PauseDeactivationAndExitPromptAskForARedraw) {
    // Taking a request also clears it, so this drops any left from launch and the next true comes
    // from the key.
    app.stage().takeRedrawRequest();
    app.keyDown(plat::Keyboard::BACK);
    EXPECT_TRUE(app.stage().takeRedrawRequest());
    ASSERT_TRUE(app.click("noBtn"));
    // Cleared again after the click, so the last check can only see the request made by
    // deactivate.
    app.stage().takeRedrawRequest();
    app.runtime().deactivate();
    EXPECT_TRUE(app.stage().takeRedrawRequest());
}

struct DeviceCase {
    int width, height;
    double dpi;
    bool tablet, small;
};

class DeviceSize : public Screens, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceSize, FromTheDiagonal) {
    // Changed after launch, so the size has to be worked out from the current values, not from
    // ones kept since start-up.
    app.runtime().screen.width = GetParam().width;
    app.runtime().screen.height = GetParam().height;
    app.runtime().screen.dpi = GetParam().dpi;
    EXPECT_EQ(m().isTablet(), GetParam().tablet);
    EXPECT_EQ(m().isSmallScreen(), GetParam().small);
}

// The diagonal in pixels over dpi gives inches: 420 by 560 has a diagonal of 700, and 700 / 100 is
// 7, which still counts as a tablet.
INSTANTIATE_TEST_SUITE_P(Screens, DeviceSize,
    ::testing::Values(DeviceCase{960, 600, 120, true, false},   // 9.4 inches
                      DeviceCase{800, 480, 240, false, true},   // 3.9 inches
                      DeviceCase{1280, 720, 280, false, false}, // 5.2 inches
                      DeviceCase{420, 560, 100, true, false}));  // exactly 7 inches

}  // namespace
