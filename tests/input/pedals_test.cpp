// The touch-pedal layer, driven by the runtime's touch events.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/art_library.h"
#include "tests/input/ride_input.h"

namespace {

// Drives the four touch pedals with touches and checks the flag, the picture frame and the holder
// of each. Every row of kRows ties a pedal's name to its flag in Main and to the field with the
// identifier of the touch holding it. A press sets all three, and the end of that same touch
// resets them, wherever it happens. A holder of 0 means free, which gives touch identifier 0 its
// special behaviour. Later tests cover screen shapes and the layer's fast arc tangent.
struct PedalRow {
    const char* pedal;
    bool* flag;
    // A pointer to member, because the layer is replaced at each course start; it is applied to
    // whichever layer is current.
    int ScreenControl::*holder;
};

const PedalRow kRows[] = {
    {"accPedal", &Main::isUp, &ScreenControl::touchIDA},
    {"backPedal", &Main::isDown, &ScreenControl::touchIDF},
    {"upPedal", &Main::isRight, &ScreenControl::touchIDU},
    {"downPedal", &Main::isLeft, &ScreenControl::touchIDD},
};

class Pedals : public ::testing::Test {
protected:
    inputtest::RideInput ride;
    void SetUp() override { ride.startCourse(); }
    // Frame 2 is the pressed picture and frame 1 the released one, so this counts pedals by how
    // they look, apart from the flags.
    int pressedCount() {
        int n = 0;
        for (const PedalRow& r : kRows) n += ride.pedal(r.pedal).currentFrame() == 2;
        return n;
    }
};

// Once the course has started, both touch listeners are on the stage, all holders are 0 and each
// pedal is stopped on frame 1.
TEST_F(Pedals, LayerSetsItselfUpOnItsFirstFrame) {
    ASSERT_NE(ride.layer, nullptr);
    EXPECT_EQ(ride.app.runtime().multitouchInputMode, "touchPoint");
    EXPECT_TRUE(ride.app.stage().hasEventListener(plat::EventType::TOUCH_BEGIN));
    EXPECT_TRUE(ride.app.stage().hasEventListener(plat::EventType::TOUCH_END));
    for (const PedalRow& r : kRows) {
        EXPECT_EQ((*ride.layer).*r.holder, 0) << r.pedal;
        EXPECT_EQ(ride.pedal(r.pedal).currentFrame(), 1) << r.pedal;
        EXPECT_FALSE(ride.pedal(r.pedal).isPlaying()) << r.pedal;
        // Within the logical stage, at its bottom.
        plat::Rect box = ride.pedal(r.pedal).getBounds(&ride.app.stage());
        // The boxes are measured in stage units: inside the 700 x 525 stage, and below 262.5,
        // which is half its height.
        EXPECT_GE(box.width, 80) << r.pedal;  // a thumb's size
        EXPECT_GE(box.x, 0) << r.pedal;
        EXPECT_LE(box.right(), 700) << r.pedal;
        EXPECT_GT(box.y, 262.5) << r.pedal;
        EXPECT_LE(box.bottom(), 525) << r.pedal;
    }
    // The lean pedals for the left thumb, gas and brake for the right.
    EXPECT_LT(ride.centre("downPedal").x, 350);
    EXPECT_LT(ride.centre("upPedal").x, 350);
    EXPECT_GT(ride.centre("backPedal").x, 350);
    EXPECT_GT(ride.centre("accPedal").x, 350);
}

class EachPedal : public Pedals, public ::testing::WithParamInterface<PedalRow> {};

// The flag, frame and holder must change together. The sum of the four flags shows that no other
// pedal reacted.
TEST_P(EachPedal, TouchPressesAndItsEndReleases) {
    const PedalRow& r = GetParam();
    ride.press(7, r.pedal);
    EXPECT_TRUE(*r.flag);
    EXPECT_EQ(ride.pedal(r.pedal).currentFrame(), 2);
    EXPECT_FALSE(ride.pedal(r.pedal).isPlaying());
    EXPECT_EQ((*ride.layer).*r.holder, 7);
    EXPECT_EQ(pressedCount(), 1);
    int flagsSet = Main::isUp + Main::isDown + Main::isLeft + Main::isRight;
    EXPECT_EQ(flagsSet, 1);
    EXPECT_FALSE(ride.app.main().spacePress);  // no pedal jumps

    // The release goes by the identifier and not by the point, so a lift at 10, 10 far from the
    // pedal frees it.
    ride.app.touchEnd(7, 10, 10);  // wherever the finger lifts
    EXPECT_FALSE(*r.flag);
    EXPECT_EQ(ride.pedal(r.pedal).currentFrame(), 1);
    EXPECT_EQ((*ride.layer).*r.holder, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, EachPedal, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.pedal); });

// The holder stays 1 when finger 2 arrives, so the end of touch 2 matches nothing and the pedal
// stays down until finger 1 lifts.
TEST_F(Pedals, SecondFingerOnAHeldPedalIsIgnored) {
    ride.press(1, "backPedal");
    ride.press(2, "backPedal");
    EXPECT_EQ(ride.layer->touchIDF, 1);
    ride.lift(2, "backPedal");
    EXPECT_TRUE(Main::isDown);
    EXPECT_EQ(ride.pedal("backPedal").currentFrame(), 2);
    ride.lift(1, "backPedal");
    EXPECT_FALSE(Main::isDown);
    EXPECT_EQ(ride.pedal("backPedal").currentFrame(), 1);
}

// Each pedal is tested against the touch on its own, with no stop at the first hit. One identifier
// can therefore hold two pedals, and its single end frees both.
TEST_F(Pedals, OneTouchInTwoOverlappingPedalsPressesAndReleasesBoth) {
    ride.pedal("backPedal").x = ride.pedal("accPedal").x - 30;  // overlap by 30 units
    plat::Rect acc = ride.pedal("accPedal").getBounds(&ride.app.stage());
    // Ten units inside the left edge of accPedal, a point that the moved backPedal covers too.
    const double x = acc.x + 10, y = acc.y + acc.height / 2;
    ride.app.touchBegin(3, x, y);
    EXPECT_TRUE(Main::isUp);
    EXPECT_TRUE(Main::isDown);
    EXPECT_EQ(pressedCount(), 2);
    ride.app.touchEnd(3, x, y);
    EXPECT_FALSE(Main::isUp);
    EXPECT_FALSE(Main::isDown);
    EXPECT_EQ(pressedCount(), 0);
}

// Each pedal remembers its own finger, so lifting touch 1 leaves the pedal of touch 2 down.
TEST_F(Pedals, TwoFingersHoldTwoPedalsApart) {
    ride.press(1, "accPedal");
    ride.press(2, "downPedal");
    EXPECT_TRUE(Main::isUp && Main::isLeft);
    ride.lift(1, "accPedal");
    EXPECT_FALSE(Main::isUp);
    EXPECT_TRUE(Main::isLeft);
    ride.lift(2, "downPedal");
    EXPECT_FALSE(Main::isLeft);
}

// Identifier 0 equals the mark for a free pedal. The press sets flag and frame, but the holder
// still reads 0, so touch 9 can take the pedal over.
TEST_F(Pedals, TouchIdentifierZeroPressesWithoutHolding) {
    ride.press(0, "accPedal");
    EXPECT_TRUE(Main::isUp);
    EXPECT_EQ(ride.pedal("accPedal").currentFrame(), 2);
    EXPECT_EQ(ride.layer->touchIDA, 0);  // still free
    ride.press(9, "accPedal");           // so a second touch presses it again and holds it
    EXPECT_EQ(ride.layer->touchIDA, 9);
    ride.lift(9, "accPedal");
    EXPECT_FALSE(Main::isUp);

    ride.app.keyDown(plat::Keyboard::RIGHT);  // upPedal is free, its flag set by a key
    ride.press(12, "downPedal");              // held by touch 12
    ride.press(0, "backPedal");
    // The end of touch 0 matches each pedal whose holder is 0. It therefore clears isRight, which
    // came from a key, while downPedal with holder 12 is left alone.
    ride.lift(0, "backPedal");  // the end of touch 0 releases every free pedal
    EXPECT_FALSE(Main::isRight);
    EXPECT_FALSE(Main::isDown);
    EXPECT_EQ(ride.pedal("upPedal").currentFrame(), 1);
    EXPECT_TRUE(Main::isLeft);  // the held one stays
    EXPECT_EQ(ride.layer->touchIDD, 12);
}

// What counts is where a touch begins. One that starts 5 units outside and lifts on the pedal
// never presses it, and one that starts on it releases it even when lifted far away.
TEST_F(Pedals, SlidingOntoOrOffAPedal) {
    plat::Rect acc = ride.pedal("accPedal").getBounds(&ride.app.stage());
    ride.app.touchBegin(4, acc.x - 5, acc.y - 5);  // beside it
    ride.app.touchEnd(4, acc.x + 20, acc.y + 20);  // lifts on it
    EXPECT_FALSE(Main::isUp);
    EXPECT_EQ(pressedCount(), 0);

    ride.press(6, "accPedal");
    ride.app.touchEnd(6, 350, 100);  // slid off, lifted far away
    EXPECT_FALSE(Main::isUp);
    EXPECT_EQ(pressedCount(), 0);
}

// There is no timeout: after 30 frames without an end the pedal is still down, and the late end of
// touch 11 frees it.
TEST_F(Pedals, AMissingEndKeepsThePedalUntilTheSameIdentifierEnds) {
    ride.press(11, "upPedal");
    ride.app.frames(30);
    EXPECT_TRUE(Main::isRight);
    ride.app.touchEnd(11, 0, 0);
    EXPECT_FALSE(Main::isRight);
}

TEST_F(Pedals, TheBoxDecidesNotWhatLiesAbove) {
    // A screen on top of the layer does not shield the pedals.
    ride.app.main().addStage("TitleScreen");
    // The press works by the pedal's box on the stage, so the title screen added above does not
    // take the touch.
    ride.press(2, "backPedal");
    EXPECT_TRUE(Main::isDown);
}

// The course start clears the flag and brings a layer with free holders. The late end of touch 8
// has no pedal to match, and a new touch with the same identifier works as usual.
TEST_F(Pedals, ARestartWhileAFingerHoldsAPedalGivesAFreshLayer) {
    ride.press(8, "accPedal");
    ASSERT_TRUE(Main::isUp);
    ride.endCourse();
    ride.startCourse();
    EXPECT_FALSE(Main::isUp);
    EXPECT_EQ(ride.pedal("accPedal").currentFrame(), 1);
    EXPECT_EQ(ride.layer->touchIDA, 0);
    ride.lift(8, "accPedal");  // that finger lifts on the new layer: nothing to release
    EXPECT_FALSE(Main::isUp);
    ride.press(8, "accPedal");
    EXPECT_TRUE(Main::isUp);
}

TEST_F(Pedals, AfterTheCourseEndsTouchesChangeNoFlag) {
    // The centres are read first, because the layer they come from goes with the course.
    plat::Point acc = ride.centre("accPedal");
    plat::Point down = ride.centre("downPedal");
    ride.endCourse();
    // Both listeners must be gone from the stage, or touches after the course would still reach
    // the flags.
    EXPECT_FALSE(ride.app.stage().hasEventListener(plat::EventType::TOUCH_BEGIN));
    EXPECT_FALSE(ride.app.stage().hasEventListener(plat::EventType::TOUCH_END));
    ride.app.main().addStage("TitleScreen");
    ride.app.touchBegin(1, acc.x, acc.y);
    ride.app.touchBegin(2, down.x, down.y);
    EXPECT_FALSE(Main::isUp || Main::isLeft);
    Main::isUp = true;  // a flag left by a held key stays
    ride.app.touchEnd(1, acc.x, acc.y);
    EXPECT_TRUE(Main::isUp);
}

// The pedals keep their distance to the screen's edges.
struct ShiftCase {
    const char* name;
    int width, height;
    int32_t offset;
};

// One screen shape per case, each with its own app, as the offset depends on the screen.
class PedalShift : public ::testing::TestWithParam<ShiftCase> {};

// A 1280 x 720 screen shows 525 x 1280/720 = 933.3 units across, about 116 more on each side than
// the 700 of the stage. Adding -116 moves the lean pedals left and subtracting it moves the drive
// pedals right. On 5:4 the view is narrower, and 22 moves both pairs inward.
TEST_P(PedalShift, LeanPedalsFollowTheLeftEdgeDrivePedalsTheRight) {
    inputtest::RideInput ride({.screenWidth = GetParam().width, .screenHeight = GetParam().height});
    ASSERT_EQ(Main::STAGEOFFSETTO0, GetParam().offset);
    // A second clip from the same art that never joins a course, so its pedals keep their drawn
    // places as the reference.
    auto art = plat::ArtLibrary::instance().createClip("ScreenControl");  // as the art places them
    ride.startCourse();
    const int32_t off = GetParam().offset;
    EXPECT_EQ(ride.pedal("upPedal").x, art->getChildByName("upPedal")->x + off);
    EXPECT_EQ(ride.pedal("downPedal").x, art->getChildByName("downPedal")->x + off);
    EXPECT_EQ(ride.pedal("accPedal").x, art->getChildByName("accPedal")->x - off);
    EXPECT_EQ(ride.pedal("backPedal").x, art->getChildByName("backPedal")->x - off);
    // On the screen, whatever its width.
    const double left = off, right = 700 - off;
    for (const char* name : {"accPedal", "backPedal", "upPedal", "downPedal"}) {
        plat::Rect box = ride.pedal(name).getBounds(&ride.app.stage());
        EXPECT_GE(box.x, left) << name;
        EXPECT_LE(box.right(), right) << name;
    }
    // A touch at the shifted place presses it.
    ride.press(1, "accPedal");
    EXPECT_TRUE(Main::isUp);
}

INSTANTIATE_TEST_SUITE_P(Screens, PedalShift,
                         ::testing::Values(ShiftCase{"hd16to9", 1280, 720, -116}, ShiftCase{"xga4to3", 1024, 768, 0},
                                           ShiftCase{"wxga16to10", 1280, 800, -70},
                                           ShiftCase{"sxga5to4", 1280, 1024, 22}),
                         [](const auto& info) { return std::string(info.param.name); });

// Arguments in the order of atan2, y before x, and the angle expected in radians.
struct Atan {
    double y, x, expected;
};

class ArcTangent : public ::testing::TestWithParam<Atan> {};

TEST_P(ArcTangent, FastApproximationIsExactOnAxesAndDiagonals) {
    EXPECT_NEAR(ScreenControl::arctan2(GetParam().y, GetParam().x), GetParam().expected, 1e-12);
}

const double kPi = 3.141592653589793;
// At y 0 and x -1 the result is -pi, where std::atan2 gives +pi for a positive zero. The pair 2, 2
// gives the same angle as 1, 1, so length does not matter.
INSTANTIATE_TEST_SUITE_P(Points, ArcTangent,
                         ::testing::Values(Atan{1, 0, kPi / 2}, Atan{1, 1, kPi / 4}, Atan{1, -1, 3 * kPi / 4},
                                           Atan{0, -1, -kPi}, Atan{-1, -1, -3 * kPi / 4}, Atan{-1, 0, -kPi / 2},
                                           Atan{-1, 1, -kPi / 4}, Atan{0, 1, 0}, Atan{2, 2, kPi / 4}));

// Walks round the circle in steps of 0.05 and allows an error of 0.08 radians, about 4.6 degrees.
// The range stops short of pi on both sides, where the angle jumps between +pi and -pi and a plain
// difference would mean nothing.
TEST(ArcTangentApprox, StaysNearTheTrueAngleAndAbsIsTheMagnitude) {
    for (double a = -3.1; a < 3.1; a += 0.05) {
        const double y = std::sin(a), x = std::cos(a);
        EXPECT_NEAR(ScreenControl::arctan2(y, x), std::atan2(y, x), 0.08) << a;
    }
    EXPECT_EQ(ScreenControl::abs(-2.5), 2.5);
    EXPECT_EQ(ScreenControl::abs(3), 3);
    EXPECT_EQ(ScreenControl::abs(0), 0);
}

}  // namespace
