// Keys and pedals in a real course started by the app (course 1).
#include <gtest/gtest.h>

#include "platform/art_library.h"
#include "screens/ScreenControl.h"
#include "tests/harness/app_harness.h"

namespace {

// Rides course 1 as the app itself starts it and follows keys and touches into Main's static
// flags. SetUp goes through the title to playGame and runs one frame, after which the pedal layer
// is looked up by name. The tests then cover the running course, a reset under a held finger and
// the time after the course has ended.
class CourseInput : public ::testing::Test {
protected:
    harness::AppHarness app{{.screenWidth = 1280, .screenHeight = 720}};

    void SetUp() override {
        app.toTitle();
        app.main().playGame(1);
        app.frames(1);
    }
    // Looked up afresh on each call, because a reset replaces the layer. Null once the course is
    // over.
    std::shared_ptr<ScreenControl> layer() { return app.main().child<ScreenControl>("ScreenControl"); }
    plat::Point centre(const char* pedal) { return app.centreOf(*layer()->getChildByName(pedal)); }
};

TEST_F(CourseInput, TheCourseStartPlacesThePedalLayerAndListensToKeys) {
    auto pedals = layer();
    ASSERT_NE(pedals, nullptr);
    EXPECT_EQ(pedals->y, 525);
    // The layer sits directly above interfata in the display order.
    EXPECT_EQ(app.main().getChildIndex(pedals.get()), app.main().getChildIndex(Main::interfata.get()) + 1);
    app.keyDown(plat::Keyboard::LEFT);
    EXPECT_TRUE(Main::isLeft);
    app.keyUp(plat::Keyboard::LEFT);
    EXPECT_FALSE(Main::isLeft);
    plat::Point acc = centre("accPedal");
    app.touchBegin(3, acc.x, acc.y);
    EXPECT_TRUE(Main::isUp);
    // On the 16:9 screen the drive pedals stand 116 units right of where the art places them.
    auto art = plat::ArtLibrary::instance().createClip("ScreenControl");
    EXPECT_EQ(pedals->getChildByName("accPedal")->x, art->getChildByName("accPedal")->x + 116);
    EXPECT_GT(acc.x, 700);
    app.touchEnd(3, acc.x, acc.y);
    EXPECT_FALSE(Main::isUp);
}

// The reset builds a new layer whose holder is 0 and whose pedal is on frame 1. The old finger's
// end then finds nothing to release, and the same identifier can press again.
TEST_F(CourseInput, ResetWhileAFingerHoldsAPedalGivesFreePedals) {
    plat::Point acc = centre("accPedal");
    auto before = layer();
    app.touchBegin(8, acc.x, acc.y);
    ASSERT_TRUE(Main::isUp);
    ASSERT_TRUE(app.click("reset"));
    app.frames(1);
    auto after = layer();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_FALSE(Main::isUp);
    EXPECT_EQ(after->touchIDA, 0);
    EXPECT_EQ(after->child<plat::MovieClip>("accPedal")->currentFrame(), 1);
    app.touchEnd(8, acc.x, acc.y);
    EXPECT_FALSE(Main::isUp);
    app.touchBegin(8, acc.x, acc.y);
    EXPECT_TRUE(Main::isUp);
}

TEST_F(CourseInput, AfterTheCourseEndsNoTouchOrKeyChangesAFlag) {
    // Taken while the layer still exists, since there is nothing to measure afterwards.
    plat::Point acc = centre("accPedal");
    plat::Point down = centre("downPedal");
    Main::gameOver = true;  // as the crash rule sets it
    app.frames(25);
    ASSERT_EQ(layer(), nullptr);
    ASSERT_NE(app.main().lostScreen, nullptr);
    // Cleared by hand, so that a flag found set below could come only from the input that follows.
    Main::isUp = Main::isLeft = false;
    app.touchBegin(1, acc.x, acc.y);
    app.touchBegin(2, down.x, down.y);
    app.keyDown(plat::Keyboard::UP);
    EXPECT_FALSE(Main::isUp);
    EXPECT_FALSE(Main::isLeft);
    EXPECT_FALSE(app.stage().hasEventListener(plat::EventType::TOUCH_BEGIN));
}

}  // namespace
