// The playability rider: it rides as a person does, its wins replay, and a small fixed sample of
// the playability table tells an easy course from a hard one.
#include <gtest/gtest.h>

#include "code/Main.h"
#include "code/RideReplay.h"
#include "tests/ride/ride_fixture.h"
#include "tools/rider/rider.h"

namespace {

class RiderTest : public ::testing::Test {
protected:
    RiderTest() { ride_test::useRideTestArt(); }
    HeadlessRide ride{ride_test::kRideTestArt};
};

TEST_F(RiderTest, UpAloneIsTheFirstPatternAndWinsCourseOne) {
    const auto grid = rider::patternGrid();
    ASSERT_GT(grid.size(), 200u);
    EXPECT_EQ(grid[0].length, 0);
    EXPECT_EQ(rider::ride(ride, 1, grid[0]).outcome, RideOutcome::win);
}

// Holding the throttle is enough for the first two courses only, and holding a lean with it wins
// nothing: from course 3 on every course asks for something to be done.
TEST_F(RiderTest, HeldInputsWinOnlyTheFirstTwoCoursesWithUpAlone) {
    const auto held = rider::heldInputs();
    ASSERT_EQ(held.size(), 3u);
    const char* names[] = {"Up alone", "Up+Left", "Up+Right"};
    for (int course = 1; course <= 15; ++course) {
        for (size_t h = 0; h < held.size(); ++h) {
            const bool wins = rider::ride(ride, course, held[h]).outcome == RideOutcome::win;
            EXPECT_EQ(wins, h == 0 && course <= 2) << names[h] << " on course " << course;
        }
    }
}

TEST_F(RiderTest, EveryRiderReactsAtLeastFiveFramesLate) {
    for (const rider::Settings& s : rider::riderSpread(3, 11)) {
        EXPECT_GE(s.delay, 5);
        EXPECT_LE(s.delay, 8);
    }
    // Until its first reaction a rider only holds the accelerator, whatever the course does.
    rider::Settings s;
    s.delay = 7;
    s.jitter = 0;
    rider::RunResult r = rider::ride(ride, 2, s, 40);
    ASSERT_EQ(r.input.size(), 40u);
    RideInput up;
    up.up = true;
    for (int f = 0; f < 7; ++f) EXPECT_EQ(r.input[f], up) << "frame " << f;
}

TEST_F(RiderTest, AWinReplaysAsRidden) {
    rider::Settings s;  // a middling rider
    rider::RunResult won = rider::ride(ride, 1, s);
    ASSERT_EQ(won.outcome, RideOutcome::win);
    ReplayResult again = playReplay(ride, 1, won.input);
    EXPECT_EQ(again.outcome, RideOutcome::win);
    EXPECT_EQ(again.frames, won.frames);
}

// Four riders, one at each delay, and a few patterns: the first course is won more often than
// the last.
TEST_F(RiderTest, SampleFindsTheLastCourseHarderThanTheFirst) {
    const auto spread = rider::riderSpread(1, 2026);
    const auto grid = rider::patternGrid();
    auto wins = [&](int course) {
        int n = 0;
        for (const rider::Settings& s : spread) n += rider::ride(ride, course, s).outcome == RideOutcome::win;
        for (size_t p : {size_t{0}, size_t{40}, size_t{120}})
            n += rider::ride(ride, course, grid[p]).outcome == RideOutcome::win;
        return n;
    };
    const int first = wins(1), last = wins(15);
    EXPECT_GE(first, 4);
    EXPECT_GT(first, last);
}

}  // namespace
