// Keys of a ride, delivered by the runtime to the stage's listeners.
#include <gtest/gtest.h>

#include "tests/input/ride_input.h"

namespace {

// Sends key codes through the runtime to a running course and watches six flags of Main. Each row
// pairs a code with a function that finds its flag, and allFlags takes a snapshot so a test can
// see that no other flag moved. RideInput starts and ends the course around the keys. The later
// tests cover unmapped codes, what a new course start clears, and keys mixed with pedals.
struct KeyRow {
    const char* name;
    int code;
    // A function and not a plain pointer, because spacePress and controlPress belong to a Main
    // object that exists only once the test has made its app.
    bool* (*flag)(Main&);
};

bool* upFlag(Main&) { return &Main::isUp; }
bool* downFlag(Main&) { return &Main::isDown; }
bool* leftFlag(Main&) { return &Main::isLeft; }
bool* rightFlag(Main&) { return &Main::isRight; }
bool* spaceFlag(Main& m) { return &m.spacePress; }
bool* controlFlag(Main& m) { return &m.controlPress; }

// The flags, for "only this one changed" checks.
std::vector<bool> allFlags(Main& m) {
    return {Main::isUp, Main::isDown, Main::isLeft, Main::isRight, m.spacePress, m.controlPress};
}

class Keys : public ::testing::TestWithParam<KeyRow> {};

// The snapshot is taken while the flag is false. After the key press the flag is put back by hand,
// so any difference left in the comparison would come from another flag.
TEST_P(Keys, DownSetsAndUpClearsOnlyItsFlag) {
    inputtest::RideInput ride;
    ride.startCourse();
    Main& m = ride.app.main();
    bool& flag = *GetParam().flag(m);
    ASSERT_FALSE(flag);
    std::vector<bool> expected = allFlags(m);

    ride.app.keyDown(GetParam().code);
    EXPECT_TRUE(flag);
    *GetParam().flag(m) = false;
    EXPECT_EQ(allFlags(m), expected);  // nothing else moved
    ride.app.keyDown(GetParam().code);
    ride.app.keyDown(GetParam().code);  // a held key repeats: still set, no toggling
    EXPECT_TRUE(flag);
    ride.app.keyUp(GetParam().code);
    EXPECT_FALSE(flag);
    // A second release without a press in between is harmless: the flag is set to false, not
    // toggled.
    ride.app.keyUp(GetParam().code);
    EXPECT_FALSE(flag);
}

INSTANTIATE_TEST_SUITE_P(Rows, Keys,
                         ::testing::Values(KeyRow{"up", plat::Keyboard::UP, upFlag},
                                           KeyRow{"down", plat::Keyboard::DOWN, downFlag},
                                           KeyRow{"left", plat::Keyboard::LEFT, leftFlag},
                                           KeyRow{"right", plat::Keyboard::RIGHT, rightFlag},
                                           KeyRow{"space", plat::Keyboard::SPACE, spaceFlag},
                                           KeyRow{"control", plat::Keyboard::CONTROL, controlFlag}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeysOther, OtherKeysChangeNothing) {
    inputtest::RideInput ride;
    ride.startCourse();
    Main& m = ride.app.main();
    const std::vector<bool> before = allFlags(m);
    // Includes zero, a negative code and a large one, so codes outside the usual range must be
    // ignored as well.
    for (int code : {65, 13, plat::Keyboard::ESCAPE, 0, -1, 1000})
        ride.app.keyDown(code);
    EXPECT_EQ(allFlags(m), before);
}

// All six flags are set, then the course ends and starts again. The one true value in the expected
// list is controlPress, the last entry of allFlags.
TEST(KeysOther, TheCourseStartClearsAllButTheControlKey) {
    inputtest::RideInput ride;
    ride.startCourse();
    Main& m = ride.app.main();
    for (int code : {plat::Keyboard::UP, plat::Keyboard::DOWN, plat::Keyboard::LEFT, plat::Keyboard::RIGHT,
                     plat::Keyboard::SPACE, plat::Keyboard::CONTROL})
        ride.app.keyDown(code);
    ride.endCourse();
    // A key held when the course ends keeps its flag until the next course start.
    EXPECT_TRUE(Main::isUp);
    ride.startCourse();
    EXPECT_EQ(allFlags(m), (std::vector<bool>{false, false, false, false, false, true}));
}

// The keys do nothing once the course has ended, so isUp stays as the course start left it.
TEST(KeysOther, NoKeyActsAfterTheTeardown) {
    inputtest::RideInput ride;
    ride.startCourse();
    ride.endCourse();
    ride.app.keyDown(plat::Keyboard::UP);
    EXPECT_FALSE(Main::isUp);
}

// Key and pedal write the same flag and neither counts the other. Releasing the key clears isUp
// although touch 5 still holds the pedal, and lifting the touch clears it although the key is
// down.
TEST(KeysOther, KeysAndPedalsShareTheFlagsAndTheLastEventWins) {
    inputtest::RideInput ride;
    ride.startCourse();
    ride.app.keyDown(plat::Keyboard::UP);
    ride.press(5, "accPedal");
    EXPECT_TRUE(Main::isUp);
    ride.app.keyUp(plat::Keyboard::UP);
    EXPECT_FALSE(Main::isUp);
    EXPECT_EQ(ride.pedal("accPedal").currentFrame(), 2);  // the pedal still looks pressed
    ride.app.keyDown(plat::Keyboard::UP);
    ride.lift(5, "accPedal");
    EXPECT_FALSE(Main::isUp);  // the touch's end clears it again
    EXPECT_EQ(ride.pedal("accPedal").currentFrame(), 1);
}

}  // namespace
