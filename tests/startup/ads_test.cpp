// The game's advert calls: banner request, course-end interstitial request, the four events and
// the release after the user leaves through an interstitial.
#include <gtest/gtest.h>

#include "tests/harness/app_harness.h"
#include "tests/harness/recording_ads.h"

namespace {

using Log = std::vector<std::string>;

// Drives the app's advert calls and events against a recording service, then compares the recorded
// log with the exact calls expected. The recorder is declared before the app, so it is installed
// by the time the app is constructed. SetUp plays through to the title and clears the log, which
// leaves each fixture test with only its own calls. TearDown runs before the fixture's members are
// destroyed, so the service is unset while the app still exists.
class Ads : public ::testing::Test {
protected:
    harness::RecordingAds* ads = harness::installRecordingAds(true);
    harness::AppHarness app;

    void SetUp() override {
        app.toTitle();
        ads->clear();
    }
    void TearDown() override { plat::setAdService(nullptr); }
    Main& m() { return app.main(); }
};

// adsExiste is the mark: while it is set, addAds sends nothing; once cleared, addAds sends one
// request and sets it again.
TEST_F(Ads, BannerRequestOnlyWhileNoneIsMarked) {
    ASSERT_TRUE(m().adsExiste);
    m().addAds();
    EXPECT_TRUE(ads->log().empty());
    m().adsExiste = false;
    m().addAds();
    EXPECT_EQ(ads->log(), Log{"showBanner"});
    EXPECT_TRUE(m().adsExiste);
}

TEST_F(Ads, BareHideReachesTheServiceWhateverTheMark) {
    m().hideBanner();
    m().adsExiste = false;
    m().hideBanner();
    EXPECT_EQ(ads->log(), (Log{"hideBanner", "hideBanner"}));
}

// canShow is put on the app, supported and ready on the recorder. The remaining fields are the
// calls and flags expected after a single showInterstitial.
struct InterstitialCase {
    const char* name;
    bool canShow, supported, ready;
    Log calls;
    bool canShowAfter, showAfterLoad;
};

class CourseEndInterstitial : public Ads, public ::testing::WithParamInterface<InterstitialCase> {};

TEST_P(CourseEndInterstitial, Request) {
    const InterstitialCase& c = GetParam();
    m().canShowInterstitial = c.canShow;
    ads->supported = c.supported;
    ads->ready = c.ready;
    m().showInterstitial();
    EXPECT_EQ(ads->log(), c.calls);
    EXPECT_EQ(m().canShowInterstitial, c.canShowAfter);
    EXPECT_EQ(m().showInterstitialAfterLoad, c.showAfterLoad);
}

// In "notReady" the request becomes a cacheInterstitial, canShowInterstitial is used up and
// showInterstitialAfterLoad is left set for the receive event. In "unsupported" nothing is sent
// and canShowInterstitial stays true.
INSTANTIATE_TEST_SUITE_P(
    Cases, CourseEndInterstitial,
    ::testing::Values(InterstitialCase{"ready", true, true, true, {"showInterstitial"}, false, false},
                      InterstitialCase{"notReady", true, true, false, {"cacheInterstitial"}, false, true},
                      InterstitialCase{"alreadyAsked", false, true, true, {}, false, false},
                      InterstitialCase{"unsupported", true, false, true, {}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ads, AtMostOneCourseEndRequestPerCourse) {
    m().initiateEveryTime();
    m().showInterstitial();
    // The first call cleared canShowInterstitial, so this one adds nothing to the log.
    m().showInterstitial();
    EXPECT_EQ(ads->log(), Log{"cacheInterstitial"});
    m().initiateEveryTime();  // "reset" or "restart": a new course
    ads->ready = true;
    m().showInterstitial();
    EXPECT_EQ(ads->log(), (Log{"cacheInterstitial", "showInterstitial"}));
}

TEST_F(Ads, ReceivedInterstitialIsShownOnlyWhenAsked) {
    ads->send(plat::AdEvent::INTERSTITIAL_RECEIVE);
    EXPECT_TRUE(ads->log().empty());
    // The flag works once: the next receive event shows the interstitial and clears it, so the
    // third event is ignored.
    m().showInterstitialAfterLoad = true;
    ads->send(plat::AdEvent::INTERSTITIAL_RECEIVE);
    EXPECT_EQ(ads->log(), Log{"showInterstitial"});
    EXPECT_FALSE(m().showInterstitialAfterLoad);
    ads->send(plat::AdEvent::INTERSTITIAL_RECEIVE);
    EXPECT_EQ(ads->log(), Log{"showInterstitial"});
}

TEST_F(Ads, PresentedAndDismissedFollowTheBannerMark) {
    ASSERT_TRUE(m().adsExiste);
    ads->send(plat::AdEvent::PRESENT_SCREEN);
    ads->send(plat::AdEvent::DISMISS_SCREEN);
    EXPECT_EQ(ads->log(), (Log{"hideBanner", "showBanner", "cacheInterstitial"}));
    EXPECT_TRUE(m().adsExiste);

    ads->clear();
    // Without the mark there is no banner to hide or bring back, but dismissing still caches the
    // next interstitial.
    m().adsExiste = false;
    ads->send(plat::AdEvent::PRESENT_SCREEN);
    ads->send(plat::AdEvent::DISMISS_SCREEN);
    EXPECT_EQ(ads->log(), Log{"cacheInterstitial"});
    EXPECT_FALSE(m().adsExiste);
}

TEST_F(Ads, LeavingThroughAnInterstitialReleasesTheServiceForGood) {
    m().showInterstitialAfterLoad = true;
    ads->send(plat::AdEvent::LEFT_APPLICATION);
    EXPECT_EQ(ads->log(), Log{"release"});
    ads->clear();

    // Clearing this mark and setting canShowInterstitial below removes the app's other reasons to
    // stay silent, so an empty log can only come from the release.
    m().adsExiste = false;
    m().addAds();
    m().hideBanner();
    m().canShowInterstitial = true;
    m().showInterstitial();
    for (const std::string& type : {plat::AdEvent::INTERSTITIAL_RECEIVE, plat::AdEvent::PRESENT_SCREEN,
                                    plat::AdEvent::DISMISS_SCREEN, plat::AdEvent::LEFT_APPLICATION})
        ads->send(type);
    EXPECT_TRUE(ads->log().empty());
    EXPECT_FALSE(m().adsExiste);  // a banner request no longer marks one
    EXPECT_TRUE(m().canShowInterstitial);
}

TEST(AdsUnsupported, NoSetUpNoBannerAndTheBareHideStillGoesOut) {
    harness::RecordingAds* ads = harness::installRecordingAds(false);
    {
        // The inner block destroys the app while the recorder is still installed; the service is
        // unset only afterwards.
        harness::AppHarness app;
        app.toTitle();
        app.main().addAds();
        app.main().showInterstitial();
        app.main().hideBanner();
        // The log was not cleared after the title, so this also shows that start-up sent no advert
        // calls.
        EXPECT_EQ(ads->log(), Log{"hideBanner"});
        EXPECT_FALSE(app.main().adsExiste);
        app.main().showInterstitialAfterLoad = true;
        ads->send(plat::AdEvent::INTERSTITIAL_RECEIVE);  // no handlers were registered
        EXPECT_EQ(ads->log(), Log{"hideBanner"});
    }
    plat::setAdService(nullptr);
}

}  // namespace
