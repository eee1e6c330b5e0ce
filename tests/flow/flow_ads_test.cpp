// Banner calls of the pause screen and the exit prompt.
#include "tests/flow/flow_fixture.h"

namespace {

using Log = std::vector<std::string>;

struct AdsFirst {
    harness::RecordingAds* ads = harness::installRecordingAds(true);
    ~AdsFirst() { plat::setAdService(nullptr); }
};

class FlowAds : public AdsFirst, public flow::FlowTest {
protected:
    void SetUp() override { launch(); }
};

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
