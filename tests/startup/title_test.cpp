// The title script of timeline frame 3: the first arrival does the one-time set-up, a later one
// (after "playAgain") only shows the title, asks for a banner and wires the buttons.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sound_recording.h"
#include "tests/harness/app_harness.h"
#include "tests/harness/recording_ads.h"

namespace {

// Looks at the stage's direct children and not below them, which is enough for the promotion
// holder because its parent is the stage itself.
int countOnStage(plat::Stage& stage, const std::string& symbol) {
    const auto& kids = stage.children();
    return static_cast<int>(std::count_if(kids.begin(), kids.end(), [&](const plat::DisplayPtr& c) {
        return c->symbolName == symbol;
    }));
}

// Counts the recorded Play calls, not the sounds still playing, so music that was started and then
// stopped would still be counted.
int musicStarts(const plat::RecordingSoundBackend& sound) {
    int n = 0;
    for (const plat::SoundCall& c : sound.calls())
        n += c.kind == plat::SoundCall::Kind::Play && c.symbol == "Music";
    return n;
}

class Title : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so the recording service is in place
    // before the app is built. Swapping the two lines would build the app without it.
    harness::RecordingAds* ads = harness::installRecordingAds(true);
    harness::AppHarness app;

    void SetUp() override { app.toTitle(); }
    // This runs while the app still exists, since members are destroyed after TearDown.
    void TearDown() override { plat::setAdService(nullptr); }
};

TEST_F(Title, FirstArrivalShowsTheTitleOnTheApp) {
    Main& main = app.main();
    EXPECT_EQ(main.currentFrame(), 3);
    EXPECT_FALSE(main.isPlaying());
    ASSERT_NE(main.titleScreen, nullptr);
    EXPECT_EQ(main.titleScreen->name, "TitleScreen");
    EXPECT_EQ(main.titleScreen->parent(), &main);
    // The last child is drawn on top, so this says that nothing in the app covers the title.
    EXPECT_EQ(main.getChildIndex(main.titleScreen.get()), main.numChildren() - 1);
    EXPECT_EQ(main.titleScreen->x, 0);
    EXPECT_EQ(main.titleScreen->y, 0);
    EXPECT_NE(app.find("playTitle"), nullptr);
    EXPECT_NE(app.find("moreg"), nullptr);
    EXPECT_EQ(app.find("preloaderScreen"), nullptr);  // frame 1's art has gone with frame 1
    EXPECT_EQ(app.stage().focus, &app.stage());
}

TEST_F(Title, FirstArrivalPutsThePromotionHolderAboveTheApp) {
    ASSERT_NE(Main::bigAdContainer, nullptr);
    plat::Stage& stage = app.stage();
    EXPECT_EQ(Main::bigAdContainer->parent(), &stage);
    EXPECT_EQ(Main::bigAdContainer->symbolName, "mobileBigAd");
    // Being a child of the stage, beside the app and not inside it, is what lets the holder
    // survive when playAgain removes the app's children.
    EXPECT_GT(stage.getChildIndex(Main::bigAdContainer.get()), stage.getChildIndex(&app.main()));
    EXPECT_NE(Main::bigAdContainer->getChildByName("container"), nullptr);
    EXPECT_EQ(countOnStage(stage, "mobileBigAd"), 1);
}

TEST_F(Title, FirstArrivalStartsTheMusicAndTheAppWideListeners) {
    const plat::PlayingSound* music = nullptr;
    for (const plat::PlayingSound& s : app.sound().playing())
        if (s.symbol == "Music") music = &s;
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->startMs, 0);
    EXPECT_EQ(music->loops, 999999);
    EXPECT_DOUBLE_EQ(music->volume, 0.4);
    EXPECT_EQ(musicStarts(app.sound()), 1);

    Main& main = app.main();
    EXPECT_TRUE(main.hasEventListener(plat::EventType::ACTIVATE));
    EXPECT_TRUE(main.hasEventListener(plat::EventType::DEACTIVATE));
    EXPECT_TRUE(main.pausedRecipient->hasEventListener(plat::EventType::CLICK));
    EXPECT_TRUE(app.runtime().nativeApplication().hasEventListener(plat::EventType::KEY_DOWN));
    EXPECT_TRUE(app.find("playTitle")->hasEventListener(plat::EventType::CLICK));
    EXPECT_TRUE(app.find("moreg")->hasEventListener(plat::EventType::CLICK));
}

// Comparing the whole log checks the order and rules out extra calls: the unit identifiers must be
// set before an interstitial is cached, and the banner comes last.
TEST_F(Title, FirstArrivalSetsUpAdvertsThenAsksForTheBanner) {
    const std::vector<std::string> expected = {
        "setUnitIds ca-app-pub-0000000000000000/0000000000 ca-app-pub-0000000000000000/0000000001",
        "cacheInterstitial", "showBanner"};
    EXPECT_EQ(ads->log(), expected);
    EXPECT_TRUE(app.main().adsExiste);
}

TEST_F(Title, TheForcedRedrawAsksForAnImmediateRedraw) {
    // A request left over from reaching the title is taken first, so the one found after the click
    // has to come from the click.
    app.stage().takeRedrawRequest();
    plat::MouseEvent click(plat::EventType::CLICK);
    app.main().pausedRecipient->dispatchEvent(click);
    EXPECT_TRUE(app.stage().takeRedrawRequest());
}

// "playAgain": all of the app's children removed, every sound stopped, the script without its
// once-only part.
class TitleAgain : public Title {
protected:
    // The order matters: frame3 must run last, or the title it makes would be removed with the old
    // children. Passing false skips the once-only part.
    void playAgain() {
        app.main().removeAllChilds(app.main());
        plat::SoundMixer::stopAll();
        app.main().frame3(false);
    }
};

TEST_F(TitleAgain, MakesANewTitleButNoSecondHolderNorSetUp) {
    // Both pointers are copied before the replay, because frame3 puts a new title in the member
    // and the old one could not be compared afterwards.
    auto firstTitle = app.main().titleScreen;
    auto holder = Main::bigAdContainer;
    Main::currentLevel = 7;  // a second initiateOnce would put it back to 1
    app.main().selectableLevel = 9;
    app.main().adsExiste = false;  // the ride's frames hid the banner
    // The log and the sound calls of the first arrival are dropped, so what is checked below comes
    // from the replay alone.
    ads->clear();
    app.sound().clearCalls();

    playAgain();

    EXPECT_NE(app.main().titleScreen, firstTitle);
    EXPECT_EQ(app.main().titleScreen->parent(), &app.main());
    // Everything was removed and only the title came back, so a count above 1 would mean that the
    // replay had repeated some set-up.
    EXPECT_EQ(app.main().numChildren(), 1);
    EXPECT_EQ(Main::bigAdContainer, holder);
    EXPECT_EQ(countOnStage(app.stage(), "mobileBigAd"), 1);
    EXPECT_EQ(Main::currentLevel, 7);
    EXPECT_EQ(app.main().selectableLevel, 9);
    EXPECT_EQ(musicStarts(app.sound()), 0);
    // stopAll ended the music and the part that starts it was skipped, so silence is the expected
    // state here.
    EXPECT_TRUE(app.sound().playing().empty());
    EXPECT_EQ(ads->log(), std::vector<std::string>{"showBanner"});
    EXPECT_TRUE(app.find("playTitle")->hasEventListener(plat::EventType::CLICK));
    EXPECT_TRUE(app.find("moreg")->hasEventListener(plat::EventType::CLICK));
}

TEST_F(TitleAgain, WithTheBannerStillUpAsksForNoSecondOne) {
    // This is the precondition of the test: the first arrival left the flag true. The test above
    // clears it and gets a banner, so the two cover both sides of the choice.
    ASSERT_TRUE(app.main().adsExiste);
    ads->clear();
    playAgain();
    EXPECT_TRUE(ads->log().empty());
}

// Does not use the Title fixture, which installs a supported service before the test body runs.
// The inner block destroys the app before the service is taken away.
TEST(TitleUnsupportedAds, NoAdvertCallsAtAll) {
    harness::RecordingAds* ads = harness::installRecordingAds(false);
    {
        harness::AppHarness app;
        app.toTitle();
        EXPECT_TRUE(ads->log().empty());
        EXPECT_FALSE(app.main().adsExiste);
        EXPECT_EQ(app.main().interstitialTime, 0);
    }
    plat::setAdService(nullptr);
}

}  // namespace
