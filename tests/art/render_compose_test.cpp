// The compositor on real renders: rotated and translucent objects against the colours their
// geometry gives, seamless tiles and margins at several screen sizes, still frames, bands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/art_library.h"
#include "platform/renderer.h"

namespace {

using namespace plat;

constexpr uint32_t kBlack = 0xff000000, kRed = 0xffff0000, kBlue = 0xff0000ff, kGreen = 0xff00ff00,
                   kYellow = 0xffffff00;

int channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 255); }

class ComposeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lib().load(BRACKWEN_TEST_DATA_DIR "/art/library.json"); }
    static ArtLibrary& lib() {
        static ArtLibrary l;
        return l;
    }
    DisplayPtr add(const std::string& symbol, double x, double y) {
        auto obj = lib().create(symbol);
        obj->x = x;
        obj->y = y;
        stage.addChild(obj);
        return obj;
    }
    // Screen pixel whose centre shows local point p of obj.
    static Point screenOf(const DisplayObject& obj, const ShowAll& fit, Point p) {
        return (fit.matrix() * obj.transform()).apply(p);
    }
    Stage stage{700, 525};
};

// Every pixel whose centre lies well inside the square local [0, 100)^2 of obj has colour
// `in`, every one well outside it (up to 30 units off) `out`; returns how many were checked.
int checkSquare(const SurfaceTarget& t, const DisplayObject& obj, const ShowAll& fit, uint32_t in, uint32_t out,
                int tolerance) {
    const Matrix toLocal = (fit.matrix() * obj.transform()).inverted();
    int checked = 0;
    for (int y = 0; y < t.height(); y += 3)
        for (int x = 0; x < t.width(); x += 3) {
            const Point l = toLocal.apply(Point{x + 0.5, y + 0.5});
            const double margin = std::min({l.x, l.y, 100 - l.x, 100 - l.y});
            if (std::abs(margin) < 2 || margin < -30) continue;  // the antialiased edge; elsewhere
            const uint32_t want = margin > 0 ? in : out, got = t.pixel(x, y);
            for (int shift : {0, 8, 16, 24})
                EXPECT_NEAR(channel(got, shift), channel(want, shift), tolerance)
                    << std::hex << got << " at " << std::dec << x << "," << y << (margin > 0 ? " inside" : " outside");
            if (::testing::Test::HasFailure()) return checked;
            ++checked;
        }
    return checked;
}

TEST_F(ComposeTest, RotatedObjectsCoverTheirTransformedShape) {
    auto red = add("Red", 250, 80);
    red->rotation = 30;  // at its raster's own scale: nearest sampling
    SurfaceTarget target(933, 525);
    target.draw(stage);
    const ShowAll fit = ShowAll::fit(700, 525, 933, 525);
    EXPECT_GT(checkSquare(target, *red, fit, kRed, kBlack, 0), 1500);

    red->rotation = -50;
    red->scaleX = 1.7;  // between buckets: bilinear sampling
    red->scaleY = 0.8;
    SurfaceTarget wide(1280, 720);
    wide.draw(stage);
    EXPECT_GT(checkSquare(wide, *red, ShowAll::fit(700, 525, 1280, 720), kRed, kBlack, 0), 1500);
}

TEST_F(ComposeTest, TranslucentObjectsBlendOverWhatIsBelow) {
    add("Red", 100, 100)->scaleX = 3;  // red under the whole test area
    auto faded = add("Red", 450, 300);
    faded->alpha = 0.6;
    auto rotated = add("Red", 200, 250);
    rotated->alpha = 0.5;
    rotated->rotation = 20;
    rotated->scaleX = rotated->scaleY = 0.7;
    SurfaceTarget target(700, 525);
    target.draw(stage);
    // 60 % red over black; the rotated one's half over black.
    EXPECT_GT(checkSquare(target, *faded, ShowAll::fit(700, 525, 700, 525), 0xff990000u, kBlack, 1), 500);
    const Point overBlack = screenOf(*rotated, {}, Point{50, 90});
    ASSERT_GT(overBlack.y, 200);
    const uint32_t half = target.pixel(int(overBlack.x), int(overBlack.y));
    EXPECT_NEAR(channel(half, 16), 128, 1);
    EXPECT_EQ(half & 0xff00ffffu, 0xff000000u);

    // Translucent blue over red: 60 % of one and 40 % of the other.
    auto data = std::make_shared<BitmapData>();
    data->width = data->height = 4;
    data->pixels.assign(16, 0xff0000ffu);
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->bitmapData = data;
    bitmap->x = 120;
    bitmap->y = 110;
    bitmap->scaleX = bitmap->scaleY = 5;
    bitmap->alpha = 0.6;
    stage.addChild(bitmap);
    // And a premultiplied half-transparent green pixel at full alpha.
    auto glass = std::make_shared<BitmapData>();
    glass->width = glass->height = 1;
    glass->pixels = {0x80008000u};
    auto pane = std::make_shared<Bitmap>();
    pane->bitmapData = glass;
    pane->x = 180;
    pane->y = 180;
    pane->scaleX = pane->scaleY = 10;
    stage.addChild(pane);
    target.draw(stage);
    const uint32_t mix = target.pixel(130, 120);
    EXPECT_NEAR(channel(mix, 16), 102, 1) << std::hex << mix;
    EXPECT_NEAR(channel(mix, 0), 153, 1) << std::hex << mix;
    EXPECT_EQ(channel(mix, 8), 0);
    EXPECT_EQ(channel(mix, 24), 255);
    const uint32_t tinted = target.pixel(185, 185);
    EXPECT_NEAR(channel(tinted, 16), 127, 1) << std::hex << tinted;
    EXPECT_EQ(channel(tinted, 8), 128);
    EXPECT_EQ(channel(tinted, 0), 0);
}

struct Screen {
    int w, h;
};

class SeamTest : public ComposeTest, public ::testing::WithParamInterface<Screen> {};

// Course art is drawn in 512-pixel tiles: along every seam the art continues.
TEST_P(SeamTest, TiledArtAndMarginsHaveNoGaps) {
    const Screen s = GetParam();
    const ShowAll fit = ShowAll::fit(700, 525, s.w, s.h);
    auto strip = add("Strip", -120, 0);  // from the left margin on
    SurfaceTarget target(s.w, s.h);
    for (double scale : {1.0, 1.02, 2.5}) {
        for (double rotation : {0.0, 8.0}) {
            strip->scaleX = strip->scaleY = scale;
            strip->rotation = rotation;
            target.draw(stage);
            // Sample the strip's local space along its length, well inside its height.
            const Matrix toScreen = fit.matrix() * strip->transform();
            int checked = 0;
            for (double u = 2; u < 3298; u += 0.37) {
                if (std::abs(u - 1650) < 3) continue;  // green meets yellow
                for (double v : {3.0, 60.0, 150.0, 207.0}) {
                    const Point p = toScreen.apply(Point{u, v});
                    const int x = int(std::floor(p.x)), y = int(std::floor(p.y));
                    if (x < 0 || y < 0 || x >= s.w || y >= s.h) continue;
                    const Point back = toScreen.inverted().apply(Point{x + 0.5, y + 0.5});
                    if (back.x < 2 || back.y < 2 || back.x > 3298 || back.y > 208) continue;
                    if (std::abs(back.x - 1650) < 2) continue;
                    const uint32_t want = back.x < 1650 ? kGreen : kYellow;
                    ASSERT_EQ(target.pixel(x, y), want) << "scale " << scale << " rotation " << rotation << " at " << x
                                                        << "," << y << " (local " << back.x << "," << back.y << ")";
                    ++checked;
                }
            }
            EXPECT_GT(checked, 1000) << "scale " << scale << " rotation " << rotation;
        }
    }
    // The margin left of the stage shows the art right up to the stage's edge and on.
    strip->scaleX = strip->scaleY = 1;
    strip->rotation = 0;
    target.draw(stage);
    const int x0 = std::max(0, int(std::ceil(fit.toScreen({-118, 0}).x))), x1 = int(fit.toScreen({200, 0}).x);
    const int y = int(fit.toScreen({0, 100}).y);
    for (int x = x0; x < x1; ++x) ASSERT_EQ(target.pixel(x, y), kGreen) << "at " << x;
}

INSTANTIATE_TEST_SUITE_P(Screens, SeamTest,
                         ::testing::Values(Screen{933, 525}, Screen{1280, 720}, Screen{1024, 768}, Screen{800, 800}));

TEST_F(ComposeTest, AStillFrameRasterisesNothingAndRepeatsExactly) {
    for (int i = 0; i < 12; ++i) {
        auto wheel = add(i % 2 ? "Wheel" : "Bike", 60 + i * 50, 100 + (i % 3) * 120);
        wheel->rotation = i * 17.0;
        wheel->alpha = i % 4 == 0 ? 0.5 : 1.0;
        wheel->scaleX = wheel->scaleY = 0.6 + i * 0.1;
    }
    auto strip = add("Strip", -200, 300);
    strip->scaleX = strip->scaleY = 1.3;
    auto text = std::make_shared<TextField>();
    text->text = "RIDE";
    text->format.size = 30;
    text->format.color = 0xffffff;
    text->boxWidth = 120;
    text->boxHeight = 40;
    text->rotation = 10;
    stage.addChild(text);
    Renderer r;
    r.draw(stage, 1280, 720);
    const long once = r.stats().rasterized;
    ASSERT_GT(once, 0);
    const std::vector<uint32_t> first(r.frame().data(), r.frame().data() + 1280 * 720);
    for (int i = 0; i < 3; ++i) r.draw(stage, 1280, 720);
    EXPECT_EQ(r.stats().rasterized, once) << "a still frame rasterises nothing";
    EXPECT_EQ(std::memcmp(first.data(), r.frame().data(), first.size() * 4), 0) << "and draws the same pixels";
    strip->x += 37.25;  // moving content reuses its rasters
    for (auto& child : stage.children()) child->rotation += 5;
    r.draw(stage, 1280, 720);
    EXPECT_EQ(r.stats().rasterized, once);
    r.draw(stage, 1024, 768);  // another screen scale: rasterised again at it
    EXPECT_GT(r.stats().rasterized, once);
}

TEST_F(ComposeTest, BandsComposeTheSameFrameAsOneThread) {
    for (int i = 0; i < 40; ++i) {
        auto obj = add(i % 3 ? "Wheel" : "Red", -60 + i * 21, (i * 47) % 500);
        obj->rotation = i * 11.0;
        obj->alpha = i % 5 == 0 ? 0.4 : 1.0;
        obj->scaleX = 0.5 + (i % 4) * 0.3;
        obj->scaleY = 0.5 + (i % 3) * 0.4;
    }
    Renderer one(64u << 20, 1), four(64u << 20, 4);
    one.draw(stage, 1280, 720);
    four.draw(stage, 1280, 720);
    ASSERT_EQ(one.frame().width(), four.frame().width());
    int lit = 0;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            ASSERT_EQ(one.frame().pixel(x, y), four.frame().pixel(x, y)) << "at " << x << "," << y;
            lit += one.frame().pixel(x, y) != kBlack;
        }
    EXPECT_GT(lit, 50000);
}

}  // namespace
