// Construction and the stage geometry, from the screen's full-screen size.
#include <gtest/gtest.h>

#include "tests/harness/app_harness.h"

namespace {

// Checks the stage figures the app derives from the screen size when it is constructed. The long
// side divided by the short side gives the ratio, so portrait and landscape screens of one shape
// agree. The stage itself stays 700 by 525; only the scaled width, the offset and the scaled
// height vary.
struct Shape {
    const char* name;
    int width, height;
    int32_t widthScale, offset, heightScale;
    double ratio;
};

class StageGeometry : public ::testing::TestWithParam<Shape> {};

TEST_P(StageGeometry, FollowsTheScreenShape) {
    const Shape& s = GetParam();
    harness::AppHarness app({.screenWidth = s.width, .screenHeight = s.height});
    EXPECT_EQ(Main::STAGEWIDTHScale, s.widthScale);
    EXPECT_EQ(Main::STAGEOFFSETTO0, s.offset);
    EXPECT_EQ(Main::STAGEHEIGHTScale, s.heightScale);
    EXPECT_DOUBLE_EQ(Main::rescaleRatio, s.ratio);
    EXPECT_EQ(Main::STAGEWIDTH, 700);
    EXPECT_EQ(Main::STAGEHEIGHT, 525);
}

// Fractions are cut toward zero. For 800x480 the ratio is 1.667, the width 525 * 1.667 = 875, and
// the offset (700 - 875) / 2 = -87.5 becomes -87. For 1280x1024 the width 656.25 becomes 656 and
// the offset is 22, positive because the screen is narrower than 4:3.
INSTANTIATE_TEST_SUITE_P(
    Screens, StageGeometry,
    ::testing::Values(Shape{"wide2to1", 2160, 1080, 1050, -175, 1080, 2.0},
                      Shape{"hd16to9", 1280, 720, 933, -116, 720, 1280.0 / 720},
                      Shape{"fullhd16to9", 1920, 1080, 933, -116, 1080, 1920.0 / 1080},
                      Shape{"s800x480", 800, 480, 875, -87, 480, 800.0 / 480},
                      Shape{"wxga16to10", 1280, 800, 840, -70, 800, 1.6},
                      Shape{"s3to2", 1500, 1000, 787, -43, 1000, 1.5},
                      Shape{"xga4to3", 1024, 768, 700, 0, 768, 1024.0 / 768},
                      Shape{"sxga5to4", 1280, 1024, 656, 22, 1024, 1.25},
                      Shape{"square", 1000, 1000, 525, 87, 1000, 1.0},
                      Shape{"portrait16to9", 720, 1280, 933, -116, 720, 1280.0 / 720},
                      Shape{"portrait4to3", 768, 1024, 700, 0, 768, 1024.0 / 768}),
    [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

TEST(Construction, PreparesTheStageAndKeepsTheDeviceAwake) {
    // Holding back the app lets the test set the stage first, so "showAll" and the keep-awake
    // state must come from the constructor.
    harness::AppHarness app({.makeApp = false});
    app.stage().scaleMode = "noScale";
    ASSERT_FALSE(app.runtime().keepingAwake());
    app.makeApp();
    EXPECT_EQ(app.stage().scaleMode, "showAll");
    EXPECT_TRUE(app.runtime().keepingAwake());
    EXPECT_EQ(Main::instance, &app.main());
    // Nothing of the game has run yet: no promotion holder, no defaults.
    EXPECT_EQ(Main::bigAdContainer, nullptr);
    EXPECT_TRUE(std::isnan(Main::currentLevel));
    EXPECT_NE(app.main().pausedRecipient, nullptr);
    EXPECT_EQ(app.main().pausedRecipient->parent(), nullptr);
}

TEST(Construction, GeometryIsComputedOnceOnly) {
    harness::AppHarness app({.screenWidth = 1280, .screenHeight = 720});
    // A 1024x768 screen would give 700 and 0. The figures stay at 933 and -116, so reaching the
    // title does not compute them again.
    app.runtime().screen.width = 1024;
    app.runtime().screen.height = 768;
    app.toTitle();
    EXPECT_EQ(Main::STAGEWIDTHScale, 933);
    EXPECT_EQ(Main::STAGEOFFSETTO0, -116);
}

}  // namespace
