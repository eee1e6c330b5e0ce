// The preloader of timeline frame 1: the bar follows the loaded percentage behind a clock of
// 100/90 per frame, and the timeline plays on through frame 2 to the title when the bar is at 99.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/harness/app_harness.h"

namespace {

class Preloader : public ::testing::Test {
protected:
    harness::AppHarness app;

    std::shared_ptr<plat::MovieClip> barClip;  // kept: frame 1's art goes when the title comes

    void SetUp() override {
        app.frames(1);  // the first frame runs the script of frame 1
        auto screen = app.main().child<plat::MovieClip>("preloaderScreen");
        ASSERT_NE(screen, nullptr);
        barClip = screen->child<plat::MovieClip>("preloaderBar");
        ASSERT_NE(barClip, nullptr);
    }

    plat::MovieClip& bar() { return *barClip; }
    bool ended() { return app.main().isPlaying(); }
    // Runs preloader calls (one per frame) until it ends; the number of the ending call.
    int callsUntilEnd(int limit) {
        for (int call = 1; call <= limit; ++call) {
            app.frames(1);
            if (ended()) return call;
        }
        return -1;
    }
};

TEST_F(Preloader, FrameOneStopsCentresTheScreenAndHidesTheBar) {
    Main& main = app.main();
    EXPECT_EQ(main.currentFrame(), 1);
    EXPECT_FALSE(main.isPlaying());
    EXPECT_EQ(main.timeP, 3);
    EXPECT_EQ(main.fpsP, 30);
    EXPECT_EQ(main.loadingTime, 0);
    EXPECT_TRUE(std::isnan(main.percent));
    ASSERT_NE(main.preloaderScreen, nullptr);
    EXPECT_EQ(main.preloaderScreen->name, "preloaderScreen");
    EXPECT_DOUBLE_EQ(main.preloaderScreen->x, 350 - main.preloaderScreen->width() / 2);
    EXPECT_DOUBLE_EQ(main.preloaderScreen->y, 262.5 - main.preloaderScreen->height() / 2);
    // The preloader's art spans the margins of any screen from 5:4 to 2.4:1: x -300 to 1000,
    // y -30 to 555 on the stage.
    EXPECT_DOUBLE_EQ(main.preloaderScreen->x, -300);
    EXPECT_DOUBLE_EQ(main.preloaderScreen->y, -30);
    EXPECT_FALSE(bar().visible);
    EXPECT_GE(bar().totalFrames(), 99);
    EXPECT_NE(app.find("loadingLogo"), nullptr);
    EXPECT_EQ(app.find("preloaderBar"), nullptr);  // never seen
}

TEST_F(Preloader, WithoutReportsEndsOnThe89thCall) {
    app.frames(88);
    EXPECT_FALSE(ended());
    EXPECT_EQ(bar().currentFrame(), 98);
    EXPECT_NEAR(app.main().loadingTime, 88 * 100.0 / 90, 1e-9);
    app.frames(1);
    EXPECT_TRUE(ended());
    EXPECT_EQ(bar().currentFrame(), 99);
    // Through frame 2, which runs nothing of the app's but still shows the preloader screen, to
    // the title on frame 3.
    app.frames(1);
    EXPECT_EQ(app.main().currentFrame(), 2);
    EXPECT_EQ(app.main().titleScreen, nullptr);
    EXPECT_NE(app.find("preloaderScreen"), nullptr);
    app.frames(1);
    EXPECT_EQ(app.main().currentFrame(), 3);
    EXPECT_FALSE(app.main().isPlaying());
    ASSERT_NE(app.main().titleScreen, nullptr);
    // Both listeners are gone: later reports and frames change nothing.
    double clock = app.main().loadingTime;
    app.reportProgress(10, 100);
    app.frames(3);
    EXPECT_EQ(app.main().loadingTime, clock);
    EXPECT_TRUE(std::isnan(app.main().percent));
}

struct EarlyReport {
    const char* name;
    double loaded, total;
};

class PreloaderReportedEarly : public Preloader, public ::testing::WithParamInterface<EarlyReport> {};

TEST_P(PreloaderReportedEarly, StillEndsOnThe89thCall) {
    app.reportProgress(GetParam().loaded, GetParam().total);
    EXPECT_EQ(callsUntilEnd(200), 89);
}

INSTANTIATE_TEST_SUITE_P(Reports, PreloaderReportedEarly,
                         ::testing::Values(EarlyReport{"complete", 5000, 5000}, EarlyReport{"at99", 99, 100},
                                           EarlyReport{"totalZero", 0, 0}, EarlyReport{"loadedOverZero", 7, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LateReport {
    const char* name;
    double loaded;
    int barFrame;
};

class PreloaderHeldBack : public Preloader, public ::testing::WithParamInterface<LateReport> {};

TEST_P(PreloaderHeldBack, AReportOf40KeepsTheBarThereUntilLoadingEnds) {
    app.reportProgress(40, 100);
    app.frames(120);
    EXPECT_FALSE(ended());
    EXPECT_EQ(bar().currentFrame(), 40);
    app.reportProgress(GetParam().loaded, 100);
    app.frames(1);
    EXPECT_TRUE(ended());
    EXPECT_EQ(bar().currentFrame(), GetParam().barFrame);
}

INSTANTIATE_TEST_SUITE_P(Reports, PreloaderHeldBack,
                         ::testing::Values(LateReport{"at99", 99, 99}, LateReport{"at100", 100, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Preloader, BarShowsTheSmallerOfPercentAndClock) {
    app.reportProgress(60, 100);
    app.frames(10);  // clock 11.1: the clock sets the bar
    EXPECT_EQ(bar().currentFrame(), 12);
    app.frames(60);  // clock 77.8: the report sets it
    EXPECT_EQ(bar().currentFrame(), 60);
    app.reportProgress(98, 100);
    app.frames(1);  // clock 78.9
    EXPECT_EQ(bar().currentFrame(), 79);
    EXPECT_FALSE(ended());
}

TEST_F(Preloader, ReportOfZeroShowsTheFirstFrameAndWaits) {
    app.reportProgress(0, 4096);
    app.frames(150);
    EXPECT_FALSE(ended());
    EXPECT_EQ(bar().currentFrame(), 1);
    app.reportProgress(4096, 4096);
    app.frames(1);
    EXPECT_TRUE(ended());
}

struct Rounding {
    double loaded, total, percent;
};

class PreloaderRounding : public Preloader, public ::testing::WithParamInterface<Rounding> {};

TEST_P(PreloaderRounding, PercentIsTheNearestWholeNumberHalvesUp) {
    app.reportProgress(GetParam().loaded, GetParam().total);
    if (std::isnan(GetParam().percent))
        EXPECT_TRUE(std::isnan(app.main().percent));
    else
        EXPECT_EQ(app.main().percent, GetParam().percent);
}

INSTANTIATE_TEST_SUITE_P(Reports, PreloaderRounding,
                         ::testing::Values(Rounding{1, 3, 33}, Rounding{2, 3, 67}, Rounding{1, 8, 13},
                                           Rounding{5, 1000, 1}, Rounding{4, 1000, 0}, Rounding{0, 100, 0},
                                           Rounding{100, 100, 100}, Rounding{3, 0, Main::NaN},
                                           Rounding{0, 0, Main::NaN}));

TEST_F(Preloader, TotalZeroAfterARealReportLeavesTheClockAlone) {
    app.reportProgress(30, 100);
    app.reportProgress(0, 0);
    app.frames(60);  // clock 66.7: an unset percent never wins
    EXPECT_EQ(bar().currentFrame(), 67);
    EXPECT_EQ(callsUntilEnd(100), 29);  // the 89th call in all
}

TEST_F(Preloader, BackKeyIsNotHandledBeforeTheTitle) {
    EXPECT_FALSE(app.runtime().nativeApplication().hasEventListener(plat::EventType::KEY_DOWN));
    app.keyDown(plat::Keyboard::BACK);
    app.frames(1);
    EXPECT_FALSE(Main::exitScreenPop);
    EXPECT_EQ(app.main().exitScreen, nullptr);
    EXPECT_FALSE(app.runtime().exitRequested());
    EXPECT_FALSE(app.main().hasEventListener(plat::EventType::ACTIVATE));
}

}  // namespace
