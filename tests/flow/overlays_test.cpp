// Nothing under the pause screen or the exit prompt takes a click while they are up, on the stage
// and in the margins of wide and narrow screens.
#include <box2d/box2d.h>

#include "tests/flow/flow_fixture.h"

namespace {

struct ScreenShape {
    const char* name;
    int width, height;
};

class Overlays : public ::testing::TestWithParam<ScreenShape> {
protected:
    harness::AppHarness app{{.screenWidth = GetParam().width, .screenHeight = GetParam().height}};
    Main& m() { return app.main(); }

    // Every point of a grid over the visible area, margins included.
    std::vector<plat::Point> visiblePoints() const {
        const double left = std::min(0, Main::STAGEOFFSETTO0), right = 700 - left;
        const double top = Main::STAGEOFFSETTO0 > 0 ? -Main::STAGEOFFSETTO0 : 0, bottom = 525 - top;
        std::vector<plat::Point> points;
        for (double x = left + 1; x < right; x += 23)
            for (double y = top + 1; y < bottom; y += 19) points.push_back({x, y});
        return points;
    }
};

TEST_P(Overlays, ExitPromptOverTheTitleCoversEverything) {
    app.toTitle();
    app.keyDown(plat::Keyboard::BACK);
    auto prompt = m().exitScreen;
    ASSERT_TRUE(prompt);
    for (const plat::Point& p : visiblePoints())
        ASSERT_TRUE(flow::hitLandsIn(app.runtime(), p.x, p.y, prompt.get())) << p.x << ", " << p.y;
    // The title's buttons, where they stand, do not react.
    const plat::Point play = app.centreOf(*m().titleScreen->getChildByName("playTitle"));
    app.clickAt(play.x, play.y);
    EXPECT_EQ(flow::topScreen(m()), "ExitPopup");
    EXPECT_FALSE(m().getChildByName("Instructions"));
}

TEST_P(Overlays, PauseScreenCoversTheRideAndAnyClickResumes) {
    app.toTitle();
    m().currentLevel = 1;
    ASSERT_TRUE(app.click("playTitle"));
    ASSERT_TRUE(app.click("playInstr"));
    app.frames(1);
    ASSERT_TRUE(app.click("playSelectLvl"));
    app.frames(1);
    ASSERT_TRUE(app.click("pauseBtn"));
    auto pause = m().pauseScreen;
    for (const plat::Point& p : visiblePoints())
        ASSERT_TRUE(flow::hitLandsIn(app.runtime(), p.x, p.y, pause.get())) << p.x << ", " << p.y;
    // A click where "reset" stands resumes instead of rebuilding the course.
    const auto world = m()._world.get();
    const plat::Point reset = app.centreOf(*Main::interfata->getChildByName("reset"));
    app.clickAt(reset.x, reset.y);
    EXPECT_FALSE(m().pauseGame);
    EXPECT_FALSE(m().getChildByName("Pauza"));
    EXPECT_EQ(m()._world.get(), world);
}

TEST_P(Overlays, ExitPromptOverThePauseScreenCoversIt) {
    app.toTitle();
    m().currentLevel = 1;
    ASSERT_TRUE(app.click("playTitle"));
    ASSERT_TRUE(app.click("playInstr"));
    app.frames(1);
    ASSERT_TRUE(app.click("playSelectLvl"));
    app.frames(1);
    ASSERT_TRUE(app.click("pauseBtn"));
    app.keyDown(plat::Keyboard::BACK);
    auto prompt = m().exitScreen;
    for (const plat::Point& p : visiblePoints())
        ASSERT_TRUE(flow::hitLandsIn(app.runtime(), p.x, p.y, prompt.get())) << p.x << ", " << p.y;
    app.clickAt(20, 20);  // a click beside the panel leaves both up
    EXPECT_TRUE(m().pauseGame);
    EXPECT_EQ(flow::topScreen(m()), "ExitPopup");
}

INSTANTIATE_TEST_SUITE_P(Shapes, Overlays,
    ::testing::Values(ScreenShape{"wide_2_1", 1440, 720}, ScreenShape{"hd_16_9", 1280, 720},
                      ScreenShape{"four_three", 1024, 768}, ScreenShape{"square", 800, 800}),
    [](const auto& info) { return info.param.name; });

}  // namespace
