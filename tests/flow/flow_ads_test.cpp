// Advert calls along the screen flow: title, instructions, level selection, a ride through the
// real ride loop to its result screen, and the pause screen and the exit prompt.
#include "code/Settings.h"
#include "tests/flow/flow_fixture.h"

namespace {

using Log = std::vector<std::string>;

// A recording service that also notes which screen is on top of the app at each interstitial call.
class ScreenNotingAds : public harness::RecordingAds {
public:
    std::vector<std::string> screens;
    void cacheInterstitial() override {
        note();
        RecordingAds::cacheInterstitial();
    }
    void showInterstitial() override {
        note();
        RecordingAds::showInterstitial();
    }

private:
    void note() { screens.push_back(Main::instance ? flow::topScreen(*Main::instance) : ""); }
};

struct AdsFirst {
    ScreenNotingAds* ads = [] {
        auto service = std::make_unique<ScreenNotingAds>();
        ScreenNotingAds* raw = service.get();
        plat::setAdService(std::move(service));
        return raw;
    }();
    ~AdsFirst() { plat::setAdService(nullptr); }
};

class FlowAds : public AdsFirst, public flow::FlowTest {
protected:
    void SetUp() override { launch(); }

    // Runs the ride loop until the countdown after a crash (or a finish) has shown the result
    // screen; the flag is set between frames, as the contact rules set it inside a step.
    // Returns the advert calls of the frame that showed it.
    Log rideToResult(bool crash) {
        (crash ? Main::gameOver : Main::levelPass) = true;
        for (int i = 0; i < 40 && m().interfata && !m().getChildByName(crash ? "Lost" : "Win") &&
                        !m().getChildByName("Congratulations");
             ++i) {
            ads->clear();
            app.frames(1);
        }
        return ads->log();
    }
};

TEST_F(FlowAds, TitleToARideOneBannerThenTheCourseStartHidesIt) {
    const Settings& settings = Settings::current();
    EXPECT_EQ(ads->log(),
              (Log{"setUnitIds " + settings.adUnitId1 + " " + settings.adUnitId2, "cacheInterstitial", "showBanner"}));
    ads->clear();
    ASSERT_TRUE(app.click("playTitle"));
    ASSERT_TRUE(app.click("playInstr"));
    app.frames(1);
    EXPECT_TRUE(ads->log().empty());  // the title's banner stays up and marked
    EXPECT_TRUE(m().adsExiste);
    ASSERT_TRUE(app.click("playSelectLvl"));
    EXPECT_EQ(ads->log(), Log{"hideBanner"});  // before the ride's first frame
    EXPECT_FALSE(m().adsExiste);
}

TEST_F(FlowAds, EveryRunningFrameOfARideHidesTheBannerFrozenOnesDoNot) {
    startRide(1);
    ads->clear();
    app.frames(5);
    EXPECT_EQ(ads->log(), Log(5, "hideBanner"));
    ASSERT_TRUE(app.click("pauseBtn"));
    ads->clear();
    app.frames(5);
    EXPECT_TRUE(ads->log().empty());
}

// The course-end request follows the result screen's own: after a loss the result screens only
// count, after a win both ask; each request is made with the result screen already up.
TEST_F(FlowAds, CourseEndAsksForAnInterstitialOnTheResultScreen) {
    startRide(1);
    EXPECT_EQ(rideToResult(true), Log{"cacheInterstitial"});
    EXPECT_EQ(flow::topScreen(m()), "Lost");
    EXPECT_EQ(ads->screens.back(), "Lost");
    EXPECT_EQ(m().interstitialTime, 1);

    ASSERT_TRUE(app.click("restart"));
    app.frames(2);
    ads->screens.clear();
    EXPECT_EQ(rideToResult(false), (Log{"cacheInterstitial", "cacheInterstitial"}));
    EXPECT_EQ(flow::topScreen(m()), "Win");
    EXPECT_EQ(ads->screens, (Log{"Win", "Win"}));
}

TEST_F(FlowAds, ACourseEndWithNothingReadyShowsTheNextInterstitialThatArrives) {
    startRide(1);
    rideToResult(true);
    ads->clear();
    ads->send(plat::AdEvent::INTERSTITIAL_RECEIVE);
    EXPECT_EQ(ads->log(), Log{"showInterstitial"});
}

TEST_F(FlowAds, NextLevelAsksForTheBannerThatTheRideTookDown) {
    startRide(1);
    rideToResult(false);
    ASSERT_EQ(flow::topScreen(m()), "Win");
    ASSERT_FALSE(m().adsExiste);
    ads->clear();
    ASSERT_TRUE(app.click("nextLevel"));
    EXPECT_EQ(ads->log(), Log{"showBanner"});
    EXPECT_TRUE(m().adsExiste);
    EXPECT_EQ(flow::topScreen(m()), "SelectLevel");
}

TEST_F(FlowAds, BackKeyOnTheMarkedTitleAddsNoBannerAndNoBtnLeavesIt) {
    ASSERT_TRUE(m().adsExiste);
    ads->clear();
    app.keyDown(plat::Keyboard::BACK);
    ASSERT_TRUE(app.click("noBtn"));
    EXPECT_TRUE(ads->log().empty());
    EXPECT_TRUE(m().adsExiste);
}

TEST_F(FlowAds, BackKeyDuringARideShowsAnUnmarkedBannerThatNoBtnHides) {
    startRide(1);
    app.frames(2);
    ads->clear();
    app.keyDown(plat::Keyboard::BACK);
    EXPECT_EQ(ads->log(), Log{"showBanner"});
    EXPECT_FALSE(m().adsExiste);
    ads->clear();
    ASSERT_TRUE(app.click("noBtn"));
    EXPECT_EQ(ads->log(), Log{"hideBanner"});
}

TEST_F(FlowAds, PauseAsksForABannerResumeHidesIt) {
    startRide(1);
    app.frames(2);
    ads->clear();
    ASSERT_TRUE(app.click("pauseBtn"));
    EXPECT_EQ(ads->log(), Log{"showBanner"});
    EXPECT_TRUE(m().adsExiste);
    ads->clear();
    app.clickAt(350, 262);
    EXPECT_EQ(ads->log(), Log{"hideBanner"});
    EXPECT_FALSE(m().adsExiste);
}

TEST_F(FlowAds, PausingDuringTheCountdownFreezesIt) {
    startRide(1);
    Main::gameOver = true;
    app.frames(5);
    ASSERT_TRUE(app.click("pauseBtn"));
    const double left = m().timeBeforEndScreen;
    app.frames(40);
    EXPECT_EQ(m().timeBeforEndScreen, left);
    EXPECT_FALSE(m().getChildByName("Lost"));
    app.clickAt(350, 262);
    app.frames(25);
    EXPECT_EQ(flow::topScreen(m()), "Lost");
}

}  // namespace
