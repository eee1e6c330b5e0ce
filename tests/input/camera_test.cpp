// The camera on a small course container: a course art "graphics" holding a background "bg" of a
// chosen size, and the bike frame's art, moved by Main::onScroll.
#include <gtest/gtest.h>

#include "code/Viewport.h"
#include "code/ViewportScroll.h"
#include "platform/art_library.h"
#include "tests/harness/app_harness.h"

namespace {

// Turns an actor's place on the stage into scroll steps and checks each step's size, direction and
// limits. makeCamera hooks Main::onScroll and a recorder to the camera's scroll event, place sets
// the scene, and updateViewport sends the step that brings the actor back to the dead zone.
// Main::onScroll then moves the container while the recorder fills steps. Sizes and scales have to
// be set before makeCamera, because the tests read the limits as soon as the camera exists. Tests
// outside the fixture cover wider screens, the event class and the nudging of the zone.
class Camera : public ::testing::Test {
protected:
    // Declared first, so it is built before the display objects below and destroyed after the
    // fixture lets go of them.
    harness::AppHarness app;  // 4:3
    std::shared_ptr<plat::Container> container = std::make_shared<plat::Container>();
    std::shared_ptr<plat::MovieClip> graphics = std::make_shared<plat::MovieClip>();
    std::shared_ptr<plat::TextField> bg = std::make_shared<plat::TextField>();
    plat::DisplayPtr actor = std::make_shared<plat::DisplayObject>();
    // Null until makeCamera runs, so that a test can still change the art first.
    std::shared_ptr<Viewport> camera;
    // The x and y of each scroll event in order of arrival. It stays empty as long as the camera
    // sends nothing.
    std::vector<std::pair<int32_t, int32_t>> steps;

    void SetUp() override {
        app.toTitle();
        graphics->name = "graphics";
        bg->name = "bg";
        graphics->addChild(bg);
        container->addChild(graphics);
        container->addChild(actor);
        // The container hangs in the app's display tree, so localToGlobal gives real stage points.
        app.main().addChild(container);
        setBackground(3000, 525);
    }

    // Sets the box before scaling; bg's own scaleX counts on top of it. Call it before makeCamera.
    void setBackground(double width, double height) {
        bg->boxWidth = width;
        bg->boxHeight = height;
    }
    // The camera as the course start makes it, with onScroll as its listener.
    void makeCamera() {
        Main& m = app.main();
        // Runs before the dead zone is read below: the numbers in the tests rest on the zone as a
        // course start leaves it, with edges at x 350 and 351 and y 262 and 263.
        m.initiateEveryTime();
        m.levelContainer = container;
        camera = std::make_shared<Viewport>(m.dreptunghi, 30, container, actor, 700, 525);
        camera->addEventListener(ViewportScroll::ON_SCROLL, &m, &Main::onScroll);
        // A second listener on the same event, under its own key so that it stands beside Main's.
        // It checks the flags on each delivery and records the step.
        camera->addEventListener(ViewportScroll::ON_SCROLL, plat::ListenerKey::tagged(this, 1), [this](plat::Event& e) {
            auto& s = dynamic_cast<ViewportScroll&>(e);
            EXPECT_FALSE(s.bubbles);
            EXPECT_FALSE(s.cancelable);
            steps.emplace_back(s.x, s.y);
        });
    }
    // Puts the background's origin and the actor at these stage points (container unmoved).
    void place(double bgX, double bgY, double actorX, double actorY) {
        // With the container back at 0, local coordinates equal stage coordinates, so the numbers
        // given to place are what the camera compares.
        container->x = 0;
        container->y = 0;
        bg->x = bgX;
        bg->y = bgY;
        actor->x = actorX;
        actor->y = actorY;
    }
    // Includes the container's move: a local x of 400.6 with the container at -49 gives 351.6.
    plat::Point actorOnStage() { return container->localToGlobal({actor->x, actor->y}); }
};

// The background is scaled to the height of 525 and its width follows in proportion. The right
// limit is then 1750 - 2625 = -875.
TEST_F(Camera, LimitsFromTheBackground) {
    setBackground(2000, 400);
    makeCamera();
    EXPECT_EQ(camera->_graphics, bg);
    EXPECT_EQ(camera->_gh, 2625);  // 2000 x 525/400
    EXPECT_EQ(camera->_ge, 525);
    EXPECT_EQ(camera->_wh, 700 + 1050 - 2625);
    EXPECT_EQ(camera->_he, 545);
    EXPECT_EQ(camera->_viewRectangle, app.main().dreptunghi);  // shared, not copied
}

// A background height and the scaled height expected from it.
struct Floor {
    double height;
    double ge;
};

class CameraFloor : public Camera, public ::testing::WithParamInterface<Floor> {};

// Scaling by 525/height and multiplying back should give 525, but for 130.3 the product lands just
// under it in doubles and the floor makes it 524. The other heights come back to 525.
TEST_P(CameraFloor, ScaledHeightIsFlooredInDoublePrecision) {
    setBackground(1000, GetParam().height);
    makeCamera();
    EXPECT_EQ(camera->_ge, GetParam().ge);
}

INSTANTIATE_TEST_SUITE_P(Heights, CameraFloor,
                         ::testing::Values(Floor{130.3, 524}, Floor{600, 525}, Floor{525, 525}, Floor{1000, 525}));

// The width is 1000 x 2 = 2000 at a height that needs no scaling. The container's 0.25 leaves no
// trace in it.
TEST_F(Camera, BackgroundScaleCountsTheContainerScaleDoesNot) {
    bg->scaleX = 2;
    container->scaleX = container->scaleY = 0.25;
    setBackground(1000, 525);
    makeCamera();
    EXPECT_EQ(camera->_gh, 2000);
}

// The actor's position is cut to whole units before the comparison, so 351.99 counts as 351 and
// 263.99 as 263, both still on the zone's edge. The silent band is therefore almost two units wide
// on each axis.
TEST_F(Camera, TheDeadZoneBandSendsNothing) {
    makeCamera();
    for (double x : {350.0, 350.5, 351.0, 351.99})
        for (double y : {262.0, 262.7, 263.0, 263.99}) {
            // The background stands where these directions are free to scroll, so the silence
            // comes from the zone and not from a limit.
            place(-500, -500, x, y);  // left, right and up all allowed
            camera->updateViewport();
            EXPECT_TRUE(steps.empty()) << x << ", " << y;
        }
    place(-500, 30, 351.99, 263.99);  // down allowed
    camera->updateViewport();
    EXPECT_TRUE(steps.empty());
}

// One scene and the step it should cause: background origin and actor as stage points, then the
// expected move of the container.
struct Step {
    const char* name;
    double bgX, bgY, actorX, actorY;
    int32_t x, y;  // 0, 0: no event
};

class CameraStep : public Camera, public ::testing::WithParamInterface<Step> {};

TEST_P(CameraStep, OneEventWithBothStepsOrNone) {
    const Step& s = GetParam();
    makeCamera();
    // The background's origin decides whether a direction is open, and the limit itself is closed:
    // left scrolls at -10.5 but not at -10, right stops at -1250, and down scrolls at 30 but not
    // at 20.
    place(s.bgX, s.bgY, s.actorX, s.actorY);
    camera->updateViewport();
    // The camera keeps the step in its own x and y too, with 0 on an axis that does not scroll.
    EXPECT_EQ(camera->x, s.x);
    EXPECT_EQ(camera->y, s.y);
    if (s.x == 0 && s.y == 0) {
        EXPECT_TRUE(steps.empty());
    } else {
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0], std::make_pair(s.x, s.y));
        EXPECT_EQ(container->x, s.x);  // onScroll moved the container at once
        EXPECT_EQ(container->y, s.y);
    }
}

// _wh is 700 + 1050 - 4200 = -2450 for the 3000 x 525... background: 3000 x 525 gives _gh 3000
// and _wh -1250.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraStep,
    ::testing::Values(Step{"left", -500, -500, 300, 262.5, 50, 0}, Step{"leftAtLimit", -10, -500, 300, 262.5, 0, 0},
                      Step{"leftPastLimit", -10.5, -500, 300, 262.5, 50, 0},
                      Step{"right", -500, -500, 400.6, 262.5, -49, 0},
                      Step{"rightAtLimit", -1250, -500, 400, 262.5, 0, 0},
                      Step{"up", -500, -500, 351, 200, 0, 62}, Step{"upAtLimit", -500, -10, 351, 200, 0, 0},
                      Step{"down", -500, 30, 351, 300, 0, -37}, Step{"downAtLimit", -500, 20, 351, 300, 0, 0},
                      Step{"bothAxes", -500, -500, 300.2, 200.9, 50, 62},
                      Step{"negativeCutTowardZero", -500, -500, -3.7, 262, 353, 0},
                      Step{"negativeY", -500, -500, 351, -3.7, 0, 265}),
    [](const auto& info) { return std::string(info.param.name); });

// The step is 351 - 400 = -49, so the actor ends at 351.6 and not at 351. The leftover 0.6 is
// inside the silent band and causes no further step.
TEST_F(Camera, FractionCutOffStaysOnTheArt) {
    makeCamera();
    place(-500, -500, 400.6, 262.5);
    camera->updateViewport();
    EXPECT_NEAR(actorOnStage().x, 351.6, 1e-9);
}

// The limit is tested before the move, so a step may carry the background past it. Here -12 is
// below -10, the step is 350 - 340 = 10, and the origin ends at -2.
TEST_F(Camera, OvershootPastTheLeftLimitByOneStep) {
    makeCamera();
    place(-12, -500, 340, 262.5);
    camera->updateViewport();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].first, 10);
    EXPECT_EQ(camera->graphicsPosition.x, -12);  // tested before the move
    EXPECT_EQ(container->localToGlobal({bg->x, bg->y}).x, -2);
    actor->x -= 20;  // the bike goes on left, to stage x 330
    camera->updateViewport();
    // Two updates with the actor at 330, left of the zone, still send nothing, since the limit now
    // holds.
    camera->updateViewport();
    EXPECT_EQ(steps.size(), 1u);  // -2 is not below -10: no more scrolling left
}

// There is no cap on a step: 351 - 900 = -549 and 262 - 100 = 162 arrive together. The second
// update finds the actor on the zone's edge and is silent.
TEST_F(Camera, FollowsAcrossUpdatesAndCatchesUpInOneStep) {
    makeCamera();
    place(-500, -500, 900, 100);
    camera->updateViewport();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0], std::make_pair(-549, 162));
    EXPECT_EQ(actorOnStage(), (plat::Point{351, 262}));
    camera->updateViewport();
    EXPECT_EQ(steps.size(), 1u);
}

// Camera and Main hold the same rectangle. With its x at 300 the right edge is 301, so an actor at
// 340 gives -39; a private copy still at 350 would give +10.
TEST_F(Camera, ChangesToTheSharedDeadZoneApplyAtTheNextUpdate) {
    makeCamera();
    place(-500, -500, 340, 262.5);
    app.main().dreptunghi->x = 300;
    camera->updateViewport();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].first, 301 - 340);  // right of the moved zone: back to its right edge
}

// Screen width and height, with the stage offset expected for them.
class CameraRightLimit : public ::testing::TestWithParam<std::tuple<int, int, int32_t>> {};

// The offset moves the right limit: 700 + 1050 - 2000 is -250 on 4:3, and subtracting -116 makes
// it -134 on 16:9. A background at -200 may therefore still scroll on the first screen but not on
// the second.
TEST_P(CameraRightLimit, WiderScreensStopFollowingRightEarlier) {
    auto [w, h, offset] = GetParam();
    // The screen size comes from the parameter, so the app is built here and not taken from the
    // Camera fixture.
    harness::AppHarness app({.screenWidth = w, .screenHeight = h});
    ASSERT_EQ(Main::STAGEOFFSETTO0, offset);
    auto container = std::make_shared<plat::Container>();
    auto graphics = std::make_shared<plat::MovieClip>();
    auto bg = std::make_shared<plat::TextField>();
    auto actor = std::make_shared<plat::DisplayObject>();
    graphics->name = "graphics";
    bg->name = "bg";
    bg->boxWidth = 2000;
    bg->boxHeight = 525;
    graphics->addChild(bg);
    container->addChild(graphics);
    container->addChild(actor);
    // The same zone as in a course, made by hand. Main::onScroll is not attached, so the container
    // stays put and the test counts events alone.
    auto zone = std::make_shared<plat::Rect>(plat::Rect{350, 262, 1, 1});
    Viewport camera(zone, 30, container, actor, 700, 525);
    EXPECT_EQ(camera._wh, -250 - offset);  // 116 higher on 16:9 than on 4:3
    int events = 0;
    camera.addEventListener(ViewportScroll::ON_SCROLL, plat::ListenerKey::tagged(&events, 1),
                            [&events](plat::Event&) { ++events; });
    bg->x = -200;  // right of -250, left of -134
    actor->x = 400;
    actor->y = 262;
    camera.updateViewport();
    EXPECT_EQ(events, offset == 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, CameraRightLimit,
                         ::testing::Values(std::make_tuple(1024, 768, 0), std::make_tuple(1280, 720, -116)));

// The constructor itself throws when the graphics clip has no bg child, so no camera without
// limits can exist.
TEST_F(Camera, CourseArtWithoutABackgroundIsAnArtFault) {
    graphics->removeChild(bg.get());
    app.main().initiateEveryTime();
    EXPECT_THROW(Viewport(app.main().dreptunghi, 30, container, actor, 700, 525), plat::ArtError);
}

// Both clips are named graphics. The widths tell them apart: 1050 comes from the one added later,
// 3000 would come from the fixture's.
TEST_F(Camera, TheLastGraphicsChildWins) {
    auto other = std::make_shared<plat::MovieClip>();
    auto otherBg = std::make_shared<plat::TextField>();
    other->name = "graphics";
    otherBg->name = "bg";
    otherBg->boxWidth = 1050;
    otherBg->boxHeight = 525;
    other->addChild(otherBg);
    container->addChild(other);
    makeCamera();
    EXPECT_EQ(camera->_graphics, otherBg);
    EXPECT_EQ(camera->_gh, 1050);
}

TEST(ViewportScrollEvent, DefaultsCloneAndText) {
    ViewportScroll plain(ViewportScroll::ON_SCROLL);
    EXPECT_EQ(ViewportScroll::ON_SCROLL, "on_scroll");
    EXPECT_EQ(plain.type, "on_scroll");
    EXPECT_EQ(plain.x, 0);
    EXPECT_EQ(plain.y, 0);
    EXPECT_FALSE(plain.bubbles);
    EXPECT_FALSE(plain.cancelable);

    ViewportScroll step(ViewportScroll::ON_SCROLL, true, -49, 62);
    // Cloned through the base class, so the cast below proves that the copy is still a
    // ViewportScroll with its step, not a plain event.
    std::unique_ptr<plat::Event> copy = step.clone();
    auto* scroll = dynamic_cast<ViewportScroll*>(copy.get());
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->type, "on_scroll");
    EXPECT_TRUE(scroll->bubbles);
    EXPECT_EQ(scroll->x, -49);
    EXPECT_EQ(scroll->y, 62);

    // The text is the standard one for these four properties. The step's x and y are left out of
    // it, as the search for -49 confirms.
    plat::Event base(ViewportScroll::ON_SCROLL, true);
    std::string expected = base.formatToString("ViewportScroll", {"type", "bubbles", "cancelable", "eventPhase"});
    EXPECT_EQ(step.toString(), expected);
    EXPECT_EQ(step.toString().find("-49"), std::string::npos);
    // rfind from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(step.toString().rfind("[ViewportScroll", 0), 0u);
}

// The zone's corner, the target, and the corner expected after one call.
struct Nudge {
    double x, y, targetX, targetY, afterX, afterY;
};

class DeadZoneNudge : public ::testing::TestWithParam<Nudge> {};

// Each axis moves on its own by at most one unit per call, and the shared rectangle is changed in
// place with its size untouched.
TEST_P(DeadZoneNudge, OneUnitTowardTheTarget) {
    harness::AppHarness app;
    app.main().initiateEveryTime();
    *app.main().dreptunghi = plat::Rect{GetParam().x, GetParam().y, 1, 1};
    app.main().modifyDreptunghi(GetParam().targetX, GetParam().targetY);
    EXPECT_DOUBLE_EQ(app.main().dreptunghi->x, GetParam().afterX);
    EXPECT_DOUBLE_EQ(app.main().dreptunghi->y, GetParam().afterY);
    EXPECT_EQ(app.main().dreptunghi->width, 1);
}

// Half units do not behave alike in both directions: from 350 a target of 349.5 leaves x where it
// is, while from 262 a target of 262.5 takes y on to 263.
INSTANTIATE_TEST_SUITE_P(Targets, DeadZoneNudge,
                         ::testing::Values(Nudge{350, 262, 360, 250, 351, 261}, Nudge{350, 262, 350, 262, 350, 262},
                                           Nudge{350, 262, 300, 300, 349, 263},
                                           Nudge{350, 262, 349.5, 262.5, 350, 263}));

}  // namespace
