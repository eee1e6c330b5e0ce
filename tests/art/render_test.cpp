// The renderer on SDL's software renderer: show-all mapping, pixels of known content, caching.
#include <gtest/gtest.h>

#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>

#include "platform/art_library.h"
#include "platform/renderer.h"

namespace {

using namespace plat;

// Pixels read as 0xAARRGGBB with the alpha byte on top. That is also the layout of
// SDL_PIXELFORMAT_ARGB8888, so the same constants serve for the frame in memory and for the PNG
// read back after conversion.
constexpr uint32_t kBlack = 0xff000000, kRed = 0xffff0000, kBlue = 0xff0000ff, kGreen = 0xff00ff00,
                   kYellow = 0xffffff00;

// Screen size and the mapping expected for it. The scale is the smaller of w / 700 and h / 525,
// and each offset is half of what the scaled stage leaves over. For 1280 x 720 that is min(1.829,
// 1.371) = 1.371, the stage becomes 960 wide, and (1280 - 960) / 2 = 160.
struct ShowAllCase {
    int w, h;
    double scale, offsetX, offsetY;
};

class ShowAllMapping : public ::testing::TestWithParam<ShowAllCase> {};

TEST_P(ShowAllMapping, StagePointsAndScreenPixels) {
    const ShowAllCase c = GetParam();
    const ShowAll fit = ShowAll::fit(700, 525, c.w, c.h);
    EXPECT_NEAR(fit.scale, c.scale, 1e-4);
    EXPECT_NEAR(fit.offsetX, c.offsetX, 1e-4);
    EXPECT_NEAR(fit.offsetY, c.offsetY, 1e-4);
    // The stage corners touch the screen's edges along the filled axis.
    const Point tl = fit.toScreen({0, 0}), br = fit.toScreen({700, 525});
    // With equal margins the two corners add up to the screen size: 160 + 1120 = 1280 on the 1280
    // x 720 screen.
    EXPECT_NEAR(tl.x + br.x, c.w, 1e-6) << "centred";
    EXPECT_NEAR(tl.y + br.y, c.h, 1e-6) << "centred";
    EXPECT_TRUE(std::abs(br.x - tl.x - c.w) < 1e-6 || std::abs(br.y - tl.y - c.h) < 1e-6);
    // The last two points lie off the stage. The mapping must not clamp, because objects in the
    // margins are placed by it as well.
    for (Point p : {Point{0, 0}, Point{350, 262.5}, Point{-116, 10}, Point{812, 500}}) {
        const Point back = fit.toStage(fit.toScreen(p));
        EXPECT_NEAR(back.x, p.x, 1e-9);
        EXPECT_NEAR(back.y, p.y, 1e-9);
    }
}

// Both ways of fitting are covered: height limits the wide screens and width limits 1024 x 768 and
// 800 x 800. For the last, 525 * 800 / 700 = 600, which leaves (800 - 600) / 2 = 100 above and
// below.
INSTANTIATE_TEST_SUITE_P(Screens, ShowAllMapping,
                         ::testing::Values(ShowAllCase{1280, 720, 720.0 / 525, 160, 0},   // 16:9
                                           ShowAllCase{933, 525, 1, 116.5, 0},            // 16:9 at stage height
                                           ShowAllCase{1024, 768, 1024.0 / 700, 0, 0},    // 4:3
                                           ShowAllCase{700, 525, 1, 0, 0},                // the stage itself
                                           ShowAllCase{800, 800, 800.0 / 700, 0, 100}));  // 1:1, margins above and below

// The art library is loaded once and shared by the tests of this suite, while gtest builds a new
// fixture for each test, so the stage starts out empty every time.
class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lib().load(BRACKWEN_TEST_DATA_DIR "/art/library.json"); }
    static ArtLibrary& lib() {
        static ArtLibrary l;
        return l;
    }
    // The returned pointer refers to the object now in the display tree, so a test can change it
    // after adding it and see the change at the next draw.
    DisplayPtr add(const std::string& symbol, double x, double y, Container* parent = nullptr) {
        auto obj = lib().create(symbol);
        obj->x = x;
        obj->y = y;
        (parent ? *parent : static_cast<Container&>(stage)).addChild(obj);
        return obj;
    }
    Stage stage{700, 525};
};

TEST_F(RenderTest, DrawsKnownContentAndWritesPng) {
    add("Red", 0, 0);
    auto blue = add("Blue", 300, 200);
    blue->rotation = 45;  // the full affine path
    auto group = std::make_shared<Container>();
    group->x = 200;
    group->y = 300;
    group->scaleX = group->scaleY = 2;
    stage.addChild(group);
    // Both transforms multiply: x starts at 200 + 2 * 10 = 220 and the width is 100 * 0.5 * 2 =
    // 100, while y starts at 300 + 2 * 10 = 320 and keeps the full 200. Pixel 330 below is
    // therefore just past the right edge.
    add("Red", 10, 10, group.get())->scaleX = 0.5;  // covers stage x 220..320, y 320..520

    SurfaceTarget target(700, 525);
    target.draw(stage);
    EXPECT_EQ(target.pixel(50, 50), kRed);
    EXPECT_EQ(target.pixel(300, 200), kBlue);
    // The diamond holds points with |dx| + |dy| below about 14 from its centre. This pixel's
    // centre gives 0.5 + 10.5 = 11, inside; the next one gives 10.5 + 10.5 = 21, outside.
    EXPECT_EQ(target.pixel(300, 210), kBlue) << "rotated: the corner reaches 14 px down";
    EXPECT_EQ(target.pixel(310, 210), kBlack) << "rotated: outside the diamond";
    EXPECT_EQ(target.pixel(230, 400), kRed);
    EXPECT_EQ(target.pixel(330, 400), kBlack);
    EXPECT_EQ(target.pixel(600, 100), kBlack);

    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's file.
    const std::string png =
        (std::filesystem::temp_directory_path() / ("brackwen-render-" + std::to_string(::getpid()) + ".png")).string();
    std::string error;
    ASSERT_TRUE(target.savePng(png, &error)) << error;
    SDL_Surface* raw = IMG_Load(png.c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    // The loaded surface has whatever format the decoder chose. It has to be converted before its
    // pixels can be read as 32-bit values and compared with the constants.
    SDL_Surface* back = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->w, 700);
    EXPECT_EQ(back->h, 525);
    // Pitch is the length of a row in bytes and may include padding, so the row step comes from it
    // and not from the width.
    auto at = [&](int x, int y) { return static_cast<const uint32_t*>(back->pixels)[y * back->pitch / 4 + x]; };
    EXPECT_EQ(at(50, 50), kRed);
    EXPECT_EQ(at(300, 200), kBlue);
    EXPECT_EQ(at(600, 100), kBlack);
    SDL_FreeSurface(back);
    std::filesystem::remove(png);

    EXPECT_FALSE(target.savePng("/nonexistent-dir/x.png", &error));
    // rfind with position 0 can match only at the start, which makes this a prefix test. The rest
    // of the message is left open.
    EXPECT_EQ(error.rfind("\"/nonexistent-dir/x.png\": ", 0), 0u) << error;
    EXPECT_FALSE(target.savePng("/nonexistent-dir/x\ny.png", &error));
    // The path's newline must come out as a backslash and an n, so that the error stays on one
    // line.
    EXPECT_EQ(error.rfind("\"/nonexistent-dir/x\\ny.png\": ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

TEST_F(RenderTest, MarginsShowContentBeyondTheStage) {
    add("Red", -100, 0);  // left of the stage, in the 16:9 margin
    SurfaceTarget target(1280, 720);
    target.draw(stage);
    const ShowAll fit = ShowAll::fit(700, 525, 1280, 720);
    const Point inMargin = fit.toScreen({-50, 50});
    // Makes sure the sample really is in the margin: 160 - 50 * 1.371 is about 91, left of the
    // stage edge at 160.
    ASSERT_LT(inMargin.x, fit.offsetX);
    EXPECT_EQ(target.pixel(int(inMargin.x), int(inMargin.y)), kRed);
    const Point onStage = fit.toScreen({-10, 50});
    EXPECT_EQ(target.pixel(int(onStage.x), int(onStage.y)), kRed);
    EXPECT_EQ(target.pixel(int(fit.toScreen({5, 50}).x), int(inMargin.y)), kBlack);
    EXPECT_EQ(target.pixel(5, 700), kBlack) << "black where nothing is drawn";
}

TEST_F(RenderTest, AlphaAndHiddenObjects) {
    add("Red", 0, 0)->alpha = 0.5;
    add("Blue", 200, 200)->visible = false;
    SurfaceTarget target(700, 525);
    target.draw(stage);
    const uint32_t p = target.pixel(50, 50);
    // Half of 255 over the black background is 127.5. The mask below checks that green and blue
    // stay at zero.
    EXPECT_NEAR(static_cast<int>((p >> 16) & 255), 128, 3);
    EXPECT_EQ(p & 0xffff, 0u);
    EXPECT_EQ(target.pixel(200, 200), kBlack);
}

TEST_F(RenderTest, StillFramesRasteriseNothing) {
    for (int i = 0; i < 20; ++i) add("Wheel", 40 + i * 30, 100);
    auto scaled = add("Red", 100, 300);
    SurfaceTarget target(933, 525);
    target.draw(stage);
    // The counter adds up over frames, so an unchanged value later means that the frames in
    // between rasterised nothing.
    const long first = target.renderer().stats().rasterized;
    EXPECT_EQ(first, 2) << "one raster per drawing and scale";
    target.draw(stage);
    target.draw(stage);
    EXPECT_EQ(target.renderer().stats().rasterized, first);
    scaled->scaleX = scaled->scaleY = 1.5;  // rasterised at its new scale, once
    target.draw(stage);
    target.draw(stage);
    EXPECT_EQ(target.renderer().stats().rasterized, first + 1);
    // The row proves the new size: y 440 is past 400, where the unscaled square ended, and within
    // 450. The column is stage x 123.5, since this screen has a left margin of 116.5.
    EXPECT_EQ(target.pixel(int(100 + 140), int(300 + 140)), kRed) << "drawn at its new size";
    scaled->scaleX = scaled->scaleY = 1;  // back at a scale it has a raster for
    target.draw(stage);
    EXPECT_EQ(target.renderer().stats().rasterized, first + 1);
}

TEST_F(RenderTest, ArtIsComposedAtTheScaleItIsShown) {
    // Unrotated art at any scale (here 1.3714 x 1.07 x 0.93 on a 1280 x 720 screen, at a
    // fractional position) is rasterised at that scale and composed 1:1; only rotated art is mapped.
    auto red = add("Red", 100.3, 200.7);
    red->scaleX = 1.07;
    red->scaleY = 0.93;
    auto turned = add("Blue", 400, 200);
    turned->rotation = 30;
    SurfaceTarget target(1280, 720);
    target.draw(stage);
    const RenderStats& s = target.renderer().stats();
    EXPECT_EQ(s.quads, 2);
    EXPECT_EQ(s.mapped, 1) << "the rotated one only";
    const ShowAll fit = ShowAll::fit(700, 525, 1280, 720);
    const Point centre = fit.toScreen(red->localToGlobal({50, 50}));
    EXPECT_EQ(target.pixel(int(centre.x), int(centre.y)), kRed);
    turned->rotation = 0;
    target.draw(stage);
    // This count also runs on over frames, so staying at 1 means the second frame mapped nothing.
    EXPECT_EQ(s.mapped, 1) << "turned back: composed 1:1";
}

TEST_F(RenderTest, ArtShownAtEverNewScalesFallsBackToScaleSteps) {
    auto zoom = add("Red", 100, 100);
    SurfaceTarget target(933, 525);
    long before = 0;
    for (int i = 0; i < 40; ++i) {
        zoom->scaleX = zoom->scaleY = 1 + i * 0.001;
        target.draw(stage);
        // Taken once one more scale has been drawn than the cache keeps exactly. The limit has to
        // be below 40, or this is never reached and the check after the loop compares with 0.
        if (i == RasterCache::kMaxExactScales) before = target.renderer().stats().rasterized;
    }
    // Forty scales within one step after the first few exact ones: one raster more at most.
    EXPECT_LE(target.renderer().stats().rasterized, before + 1);
    const Point inside = ShowAll::fit(700, 525, 933, 525).toScreen({110, 110});
    EXPECT_EQ(target.pixel(int(inside.x), int(inside.y)), kRed);
}

TEST_F(RenderTest, LargeDrawingsRasteriseOnlyVisibleTiles) {
    // Course-sized art at 2.5x: 8250 x 525 raster pixels, 17 x 2 tiles.
    auto strip = add("Strip", 0, 0);
    strip->scaleX = strip->scaleY = 2.5;
    SurfaceTarget target(933, 525);
    target.draw(stage);
    const long visible = target.renderer().stats().rasterized;
    // The strip shows from the margin's end at 116.5 to 933, which is 816.5 raster pixels. That
    // touches two tile columns in two rows, so four tiles, with some room either way.
    EXPECT_GE(visible, 2);
    EXPECT_LE(visible, 6);
    const ShowAll fit = ShowAll::fit(700, 525, 933, 525);
    EXPECT_EQ(target.pixel(int(fit.toScreen({100, 100}).x), 100), kGreen);
    // Tiles of 512 raster pixels at the shown scale: the first seam lies at 512 px.
    const double seam = fit.toScreen({512, 0}).x;
    // The seam falls at 116.5 + 512 = 628.5, so columns 625 to 631 are read. Row 520 lies in the
    // second tile row, below the horizontal seam at 512.
    for (int x = int(seam) - 3; x <= int(seam) + 3; ++x)
        for (int y : {0, 100, 300, 520}) EXPECT_EQ(target.pixel(x, y), kGreen) << "no gap between tiles at " << x << "," << y;
    strip->x = -1650 * 2.5 + 300;  // the yellow half starts at stage x 300
    target.draw(stage);
    EXPECT_EQ(target.pixel(int(fit.toScreen({250, 0}).x), 100), kGreen);
    EXPECT_EQ(target.pixel(int(fit.toScreen({350, 0}).x), 100), kYellow);
    // The moved strip shows raster pixels 3708 to 4641, which touch three columns, or six tiles.
    // With four from the first frame that makes ten, just what 2 * 4 + 2 allows.
    EXPECT_LE(target.renderer().stats().rasterized, 2 * visible + 2);
}

TEST_F(RenderTest, TileCacheStaysWithinItsBudget) {
    auto strip = add("Strip", 0, 0);
    strip->scaleX = strip->scaleY = 2.5;
    const size_t budget = 64u << 10;  // flat colour packs small: a few tiles' worth
    Renderer r(budget);
    // The range ends while the strip still covers the sampled pixel: at the last x, -7600, its
    // right end is at stage x 650.
    for (double x = 0; x > -8000; x -= 400) {  // scroll along the whole course
        strip->x = x;
        r.draw(stage, 933, 525);
        // The allowance is six unpacked tiles of four bytes a pixel: a 933-pixel view can touch
        // three columns, and the strip is two rows high.
        EXPECT_LE(r.stats().cacheBytes, budget + 6 * 512 * 512 * 4) << "at most one frame's tiles above it";
        // Column 466 has its centre at stage x 350. The colour changes between x = -3600, where
        // yellow starts at 525, and x = -4000, where it starts at 125.
        EXPECT_EQ(r.frame().pixel(466, 300), strip->x + 1650 * 2.5 > 350 ? kGreen : kYellow) << "at " << x;
    }
    EXPECT_GT(r.stats().evictions, 0);
}

TEST_F(RenderTest, TextIsDrawnAndCachedUntilItChanges) {
    auto text = std::make_shared<TextField>();
    text->text = "MMMM";
    text->format.size = 40;
    text->format.bold = true;
    text->format.color = 0xffffff;
    text->boxWidth = 200;
    text->boxHeight = 50;
    text->x = 100;
    text->y = 100;
    stage.addChild(text);
    SurfaceTarget target(700, 525);
    target.draw(stage);
    // Counts fully white pixels in the box's rows, so blended glyph edges are left out. It reads
    // the target by reference and thus sees the latest frame at each call.
    auto whiteIn = [&](int x0, int x1) {
        int n = 0;
        for (int y = 100; y < 150; ++y)
            for (int x = x0; x < x1; ++x) n += target.pixel(x, y) == 0xffffffff;
        return n;
    };
    EXPECT_GT(whiteIn(100, 300), 200) << "glyphs drawn in the box";
    EXPECT_EQ(whiteIn(300, 400), 0) << "clipped to the box";
    const long once = target.renderer().stats().rasterized;
    EXPECT_EQ(once, 1) << "one glyph, four times";
    target.draw(stage);
    EXPECT_EQ(target.renderer().stats().rasterized, once);
    // Baseline for the left quarter of the box, taken before the alignment changes.
    const int leftAligned = whiteIn(100, 150);
    text->format.align = "right";
    target.draw(stage);
    EXPECT_EQ(target.renderer().stats().rasterized, once) << "laid out anew from the glyphs it has";
    EXPECT_LT(whiteIn(100, 150), leftAligned) << "right-aligned text leaves the left of the box";
    text->text = "MWM";
    target.draw(stage);
    EXPECT_EQ(target.renderer().stats().rasterized, once + 1) << "one new glyph";
    EXPECT_GT(whiteIn(100, 300), 150);
    text->text = "";
    target.draw(stage);
    EXPECT_EQ(whiteIn(100, 300), 0);
}

// Red then blue, one pixel each, shown unsmoothed ten times its size.
std::shared_ptr<BitmapData> redBlue() {
    auto data = std::make_shared<BitmapData>();
    data->width = 2;
    data->height = 1;
    data->pixels = {0xffff0000, 0xff0000ff};
    return data;
}

// Takes the pointer by value: a caller that passes its own copy keeps a handle on the data and can
// edit the pixels later. At scale 10 the first source pixel covers 0 to 10 from x and the second
// 10 to 20.
std::shared_ptr<Bitmap> stretched(std::shared_ptr<BitmapData> data, double x = 0) {
    auto b = std::make_shared<Bitmap>();
    b->bitmapData = std::move(data);
    b->x = x;
    b->smoothing = false;
    b->scaleX = b->scaleY = 10;
    return b;
}

TEST_F(RenderTest, BitmapsShowTheirCurrentPixels) {
    auto data = redBlue();
    auto a = stretched(data);
    auto b = stretched(data, 100);
    stage.addChild(a);
    stage.addChild(b);
    SurfaceTarget target(700, 525);
    target.draw(stage);
    EXPECT_EQ(target.pixel(5, 5), kRed);
    EXPECT_EQ(target.pixel(15, 5), kBlue) << "unsmoothed: no blend between the two pixels";
    EXPECT_EQ(target.pixel(105, 5), kRed) << "shared bitmap data";
    EXPECT_EQ(target.pixel(25, 5), kBlack);
    data->pixels[0] = 0xff00ff00;
    // Direct writes to the pixels go together with a higher version, set before the draw that has
    // to show them.
    ++data->version;
    target.draw(stage);
    EXPECT_EQ(target.pixel(5, 5), kGreen);
    EXPECT_EQ(target.renderer().stats().rasterized, 0) << "bitmaps are composed from their own pixels";
}

TEST_F(RenderTest, AStretchedBitmapIsResampledOnceAndThenMovesAs1To1) {
    auto bm = stretched(redBlue());
    stage.addChild(bm);
    SurfaceTarget target(700, 525);
    target.draw(stage);
    // Read after the first draw, so the one resampling is already counted and any further one
    // during the slide would show.
    const long mapped = target.renderer().stats().mapped;
    for (int x = 1; x <= 3; ++x) {  // a slide: the same size at new places
        bm->x = 100.0 * x;
        target.draw(stage);
        EXPECT_EQ(target.pixel(100 * x + 5, 5), kRed);
        EXPECT_EQ(target.pixel(100 * x + 15, 5), kBlue);
        EXPECT_EQ(target.pixel(100 * x - 5, 5), kBlack) << "nothing left behind";
    }
    EXPECT_EQ(target.renderer().stats().mapped, mapped) << "composed 1:1 after the first frame";
}

}  // namespace
