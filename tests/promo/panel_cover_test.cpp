// The promotion panel as the renderer draws it on screens from 5:4 to 21:9: parked, nothing of
// it shows but its open button, whole and at the screen's left edge; open, it covers every pixel.
// The game runs with the panel fed by a real server; only the holder is drawn (the app hidden),
// over a plain stage colour.
#include <algorithm>
#include <cstdlib>

#include "platform/renderer.h"
#include "tests/promo/promo_fixture.h"

namespace promo_test {
namespace {

struct Shape {
    const char* name;
    int width, height;
};

const Shape kShapes[] = {
    {"5x4", 1280, 1024},       {"4x3", 1024, 768},    {"3x2", 1440, 960},    {"16x10", 1280, 800},
    {"5x3", 800, 480},         {"16x9", 1280, 720},   {"1366x768", 1366, 768}, {"2x1", 2160, 1080},
    {"20x9", 2400, 1080},      {"21x9", 2520, 1080},  {"2560x1080", 2560, 1080},
};

constexpr uint32_t kWhite = 0xffffffffu, kBlack = 0xff000000u;

int channelDifference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)));
    return most;
}

struct ScreenRect {
    int x0, y0, x1, y1;  // pixels, x1 and y1 excluded
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

class PanelCover : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override {
        Settings::current().promoCatalogueHost = server.base();
        server.route(BigAdContainerHolder_92::kCataloguePath,
                     catalogue(entry(cat(img("3", server.url("/a.png"), "https://l.example/a")))), "text/xml");
        server.route("/a.png", test_images::png(90, 70, 0xffe63946), "image/png");
        app.toTitle();
        app.netFrames(6);
        panel = Main::bigAdContainer->child<BigAdContainerHolder_92>("container");
        ASSERT_TRUE(panel);
        ASSERT_TRUE(panel->requiredChild("openBtn")->hasEventListener(plat::EventType::CLICK)) << "not parked";
        app.main().visible = false;  // the holder alone, over the stage colour
    }
    void TearDown() override { Settings::current() = Settings::defaults(); }

    void draw(uint32_t stageColour) {
        app.stage().color = stageColour & 0xffffff;
        target.draw(app.stage());
    }
    uint32_t pixel(int x, int y) const { return target.pixel(x, y); }

    // An object's bounds on the screen, out to whole pixels and one more for edge smoothing.
    ScreenRect onScreen(const plat::DisplayObject& obj) {
        const plat::Rect r = obj.getBounds(&app.stage());
        const plat::Point a = fit.toScreen({r.x, r.y}), b = fit.toScreen({r.right(), r.bottom()});
        return {int(std::floor(a.x)) - 1, int(std::floor(a.y)) - 1, int(std::ceil(b.x)) + 1, int(std::ceil(b.y)) + 1};
    }

    const int w = GetParam().width, h = GetParam().height;
    const plat::ShowAll fit = plat::ShowAll::fit(700, 525, w, h);
    ::test::LoopbackServer server;
    harness::AppHarness app{{.screenWidth = w, .screenHeight = h}};
    plat::SurfaceTarget target{w, h};
    std::shared_ptr<BigAdContainerHolder_92> panel;
};

TEST_P(PanelCover, ParkedOnlyTheOpenButtonShowsWholeAtTheLeftEdge) {
    const plat::DisplayObject& open = *panel->requiredChild("openBtn");
    ASSERT_TRUE(open.visible);
    draw(kWhite);
    const ScreenRect tab = onScreen(open);
    long outside = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pixel(x, y) != kWhite && !tab.contains(x, y) && outside++ == 0) {
                firstX = x;
                firstY = y;
            }
    EXPECT_EQ(outside, 0) << "pixels of the parked panel beside its open button, the first at " << firstX << ", "
                          << firstY;

    // The tab's face, 56 units wide, shows whole from the screen's first column on.
    const plat::Point origin = fit.toScreen(open.localToGlobal({0, 0}));
    EXPECT_NEAR(origin.x, 0, 0.5);
    const int middle = (tab.y0 + tab.y1) / 2;
    ASSERT_GE(middle, 0);
    ASSERT_LT(middle, h);
    int run = 0;
    while (run < w && pixel(run, middle) != kWhite) ++run;
    EXPECT_GE(run, int(56 * fit.scale) - 1);
    for (int y = tab.y0 + int(20 * fit.scale); y < tab.y1 - int(20 * fit.scale); ++y) {
        if (pixel(0, y) == kWhite) {
            ADD_FAILURE() << "the screen's edge shows beside the tab at row " << y;
            break;
        }
    }
}

TEST_P(PanelCover, OpenItCoversEveryPixel) {
    ASSERT_TRUE(app.click("openBtn"));
    app.frames(10);
    ASSERT_EQ(panel->x, 0);
    draw(kBlack);
    std::vector<uint32_t> overBlack(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) overBlack[static_cast<size_t>(y) * w + x] = pixel(x, y);
    draw(kWhite);
    // The backdrop is 94 % opaque: over black and over white a covered pixel differs by 6 % at
    // most, an uncovered one by all of it.
    long uncovered = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (channelDifference(overBlack[static_cast<size_t>(y) * w + x], pixel(x, y)) > 20 && uncovered++ == 0) {
                firstX = x;
                firstY = y;
            }
    EXPECT_EQ(uncovered, 0) << "pixels the open panel leaves uncovered, the first at " << firstX << ", " << firstY;
}

INSTANTIATE_TEST_SUITE_P(Shapes, PanelCover, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace promo_test
