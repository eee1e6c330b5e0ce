// The preloader and the title fill every screen shape from 5:4 to 2.4:1: drawn on such a screen,
// their frame's outermost rows and columns show nothing of the stage's own colour.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/renderer.h"
#include "tests/harness/app_harness.h"

namespace {

constexpr uint32_t kStageColour = 0xff00ff;  // a colour no drawing uses

struct Shape {
    const char* name;
    int width, height;
};
// 5:4, 4:3, 21:9, 2560 x 1080 and 3440 x 1440 (both wider than 21:9) and 2.4:1, at small sizes.
const Shape kShapes[] = {{"5:4", 500, 400},  {"4:3", 480, 360},  {"21:9", 840, 360},
                         {"64:27", 640, 270}, {"43:18", 860, 360}, {"2.4:1", 864, 360}};

// How many edge pixels of the frame show the stage colour.
int bareEdgePixels(const plat::Stage& stage, const Shape& s) {
    plat::SurfaceTarget target(s.width, s.height);
    target.draw(stage);
    int bare = 0;
    auto at = [&](int x, int y) { bare += (target.pixel(x, y) & 0xffffff) == kStageColour; };
    for (int x = 0; x < s.width; ++x) at(x, 0), at(x, s.height - 1);
    for (int y = 0; y < s.height; ++y) at(0, y), at(s.width - 1, y);
    return bare;
}

TEST(ScreenEdges, PreloaderAndTitleReachPastEveryScreenUpTo2_4To1) {
    harness::AppHarness app;
    app.stage().color = kStageColour;
    app.frames(1);
    ASSERT_EQ(app.main().currentFrame(), 1);
    for (const Shape& s : kShapes) EXPECT_EQ(bareEdgePixels(app.stage(), s), 0) << "preloader at " << s.name;
    app.toTitle();
    ASSERT_NE(app.main().titleScreen, nullptr);
    for (const Shape& s : kShapes) EXPECT_EQ(bareEdgePixels(app.stage(), s), 0) << "title at " << s.name;
}

}  // namespace
