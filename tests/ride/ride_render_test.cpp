// Drawing a ride: the course start makes ready every raster the ride can show, so that none of
// the ride's frames rasterises anything, however the clock text and the camera change.
#include <gtest/gtest.h>

#include <string>

#include "code/Main.h"
#include "code/RideReplay.h"
#include "platform/renderer.h"
#include "tests/ride/ride_fixture.h"

namespace {

TEST(RideRender, FramesAfterTheCourseStartRasteriseNothing) {
    ride_test::useRideTestArt();
    HeadlessRide ride(ride_test::kRideTestArt);
    const auto replay = readReplayFile(BRACKWEN_SOURCE_DIR "/tests/replays/level3.replay");
    plat::Renderer r;
    plat::Stage& stage = ride.runtime().stage();
    for (int start = 0; start < 2; ++start) {  // a fresh start and a restart after a ride
        ride.start(3, true);
        r.draw(stage, 640, 360);
        const plat::RenderStats atStart = r.stats();
        EXPECT_GT(atStart.prepared, 0);
        long frames = 0;
        for (const RideInput& in : replay) {
            if (!ride.running()) break;
            ride.frame(in);
            r.draw(stage, 640, 360);
            ++frames;
        }
        EXPECT_GT(frames, 60) << "the ride went on for more than two seconds of its clock";
        EXPECT_EQ(r.stats().rasterized, atStart.rasterized) << "rasterised inside a ride frame";
        EXPECT_EQ(r.stats().evictions, atStart.evictions) << "evicted during the ride";
        EXPECT_EQ(outcomeName(ride.outcome()), std::string("win"));
    }
}

}  // namespace
