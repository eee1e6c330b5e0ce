// Making and clearing screens: addStage and removeAllChilds.
#include <gtest/gtest.h>

#include "platform/art_library.h"
#include "tests/harness/app_harness.h"

namespace {

// Exercises addStage and removeAllChilds on an app that has reached its title, so one screen is
// already present. addStage creates a screen from its symbol name, puts it on top and gives the
// stage the focus. removeAllChilds empties whichever container it is given.
class Screens : public ::testing::Test {
protected:
    harness::AppHarness app;
    void SetUp() override { app.toTitle(); }
};

TEST_F(Screens, AddStageNamesTheScreenAndPutsItOnTop) {
    Main& main = app.main();
    // Focus is dropped first, so the final check proves that addStage set it.
    app.stage().focus = nullptr;
    auto a = main.addStage("TitleScreen");
    auto b = main.addStage("mobileBigAd");
    EXPECT_EQ(a->name, "TitleScreen");
    EXPECT_EQ(b->name, "mobileBigAd");
    EXPECT_EQ(main.getChildIndex(b.get()), main.numChildren() - 1);
    EXPECT_EQ(main.getChildIndex(a.get()), main.numChildren() - 2);
    for (const auto& screen : {a, b}) {
        EXPECT_EQ(screen->x, 0);
        EXPECT_EQ(screen->y, 0);
    }
    EXPECT_EQ(app.stage().focus, &app.stage());
}

TEST_F(Screens, AddStagePlacesThePedalLayerAtTheStageBottom) {
    auto layer = app.main().addStage("ScreenControl");
    EXPECT_EQ(layer->name, "ScreenControl");
    EXPECT_EQ(layer->x, 0);
    // 525 is the stage height; the other screens tested are placed at 0.
    EXPECT_EQ(layer->y, 525);
    EXPECT_EQ(layer->parent(), &app.main());
}

TEST_F(Screens, AddStageOfAnUnknownSymbolAddsNothingAndGoesNoFurther) {
    Main& main = app.main();
    const int before = main.numChildren();
    // Focus starts on the title screen, so the check after the throw would reveal a call that went
    // on to move it.
    app.stage().focus = main.titleScreen.get();
    EXPECT_THROW(main.addStage("NoSuchScreen"), plat::ArtError);
    EXPECT_EQ(main.numChildren(), before);
    EXPECT_EQ(app.stage().focus, main.titleScreen.get());
}

TEST_F(Screens, RemoveAllChildsClearsTheAppButLeavesTheHolder) {
    Main& main = app.main();
    main.addStage("TitleScreen");
    main.addStage("ScreenControl");
    // The title screen from SetUp plus the two added here.
    ASSERT_EQ(main.numChildren(), 3);
    main.removeAllChilds(main);
    EXPECT_EQ(main.numChildren(), 0);
    ASSERT_NE(Main::bigAdContainer, nullptr);
    // The holder is a child of the stage and not of the app, so emptying the app does not reach
    // it.
    EXPECT_EQ(Main::bigAdContainer->parent(), &app.stage());
    EXPECT_EQ(main.parent(), &app.stage());
}

TEST_F(Screens, RemoveAllChildsOfAnEmptyContainerDoesNothing) {
    plat::Container empty;
    app.main().removeAllChilds(empty);
    EXPECT_EQ(empty.numChildren(), 0);
    app.main().removeAllChilds(app.main());
    // The first call removed the title screen; this one meets an app that is already empty.
    app.main().removeAllChilds(app.main());
    EXPECT_EQ(app.main().numChildren(), 0);
}

TEST_F(Screens, RemovedScreensLeaveTheStage) {
    auto screen = app.main().addStage("TitleScreen");
    ASSERT_NE(screen->stage(), nullptr);
    app.main().removeAllChilds(app.main());
    // The local pointer still refers to the screen after its removal, so its cleared stage and
    // parent can be read.
    EXPECT_EQ(screen->stage(), nullptr);
    EXPECT_EQ(screen->parent(), nullptr);
}

}  // namespace
