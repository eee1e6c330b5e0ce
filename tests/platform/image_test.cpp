// Decoding downloaded images, loading them through HTTP, and slides of a display property.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/image_decode.h"
#include "platform/image_loader.h"
#include "platform/tween.h"
#include "tests/harness/loopback_server.h"
#include "tests/harness/test_images.h"
#include "tests/platform/fixtures.h"

namespace plat::test {
namespace {

// Starts from a real 4 by 4 PNG and overwrites only the width (bytes 16 to 19) and the height
// (bytes 20 to 23), so a test can claim a huge picture without building one.
std::string pngHeaderOfSize(uint32_t w, uint32_t h) {
    std::string p = test_images::png(4, 4);
    for (int i = 0; i < 4; ++i) {
        // PNG stores these numbers high byte first: 4097 is 0x1001 and goes in as 00 00 10 01.
        p[16 + i] = static_cast<char>(w >> (24 - 8 * i));
        p[20 + i] = static_cast<char>(h >> (24 - 8 * i));
    }
    return p;
}

TEST(ImageDecode, PngJpegAndGifGiveTheirPixels) {
    auto p = decodeImage(test_images::png(7, 5, 0xff3366cc));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 7);
    EXPECT_EQ(p->height, 5);
    // 7 times 5 pixels in one flat array; the assert ends the test before pixels[0] is read from
    // an empty one.
    ASSERT_EQ(p->pixels.size(), 35u);
    // Alpha sits in the top byte, then red, green and blue. At full alpha premultiplying changes
    // nothing, so the colour comes back exactly.
    EXPECT_EQ(p->pixels[0], 0xff3366ccu);

    auto j = decodeImage(test_images::jpeg(16, 8));
    ASSERT_TRUE(j);
    EXPECT_EQ(j->width, 16);
    EXPECT_EQ(j->height, 8);
    EXPECT_EQ(j->pixels[0] >> 24, 0xffu);
    // JPEG is lossy, so red may be up to 12 away from 200.
    EXPECT_NEAR(static_cast<int>(j->pixels[0] >> 16 & 0xff), 200, 12);

    auto g = decodeImage(test_images::gif());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, 1);
    EXPECT_EQ(g->pixels[0] >> 24, 0u);  // transparent
}

// Red 0xff at alpha 0x80 becomes 255 * 128 / 255 = 128, which is 0x80 again. One step either way
// is left for rounding, while green and blue start at zero and must stay there.
TEST(ImageDecode, AlphaIsPremultiplied) {
    auto p = decodeImage(test_images::png(2, 2, 0x80ff0000));
    ASSERT_TRUE(p);
    const uint32_t px = p->pixels[0];
    EXPECT_NEAR(static_cast<int>(px >> 24), 0x80, 1);
    EXPECT_NEAR(static_cast<int>(px >> 16 & 0xff), 0x80, 1);
    EXPECT_EQ(px & 0xffff, 0u);
}

TEST(ImageDecode, WhatIsNotABitmapGivesNothing) {
    // The damaged row keeps the first 40 bytes, which cover the signature and the whole size
    // header (33 bytes), so the damage falls in what follows them.
    std::string full = test_images::png(40, 40);
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"html", "<html><body>not here</body></html>"},
        {"xml", "<?xml version=\"1.0\"?><games/>"},
        {"png signature only", full.substr(0, 8)},
        {"truncated png", full.substr(0, full.size() / 2)},
        {"damaged png data", full.substr(0, 40) + std::string(full.size() - 40, '\x55')},
        {"jpeg marker only", std::string("\xff\xd8\xff\xd9", 4)},
        {"bmp", std::string("BM") + std::string(60, '\0')},
        {"over 4096 wide", pngHeaderOfSize(4097, 10)},
        {"over 4096 high", pngHeaderOfSize(10, 4097)},
        {"huge", pngHeaderOfSize(100000, 100000)},
        {"zero wide", pngHeaderOfSize(0, 10)},
    };
    for (const auto& [what, bytes] : cases) {
        // Declared inside the loop so that a message from one row cannot satisfy the check for the
        // next.
        std::string error;
        EXPECT_EQ(decodeImage(bytes, &error), nullptr) << what;
        EXPECT_FALSE(error.empty()) << what;
        EXPECT_EQ(error.find('\n'), std::string::npos) << what;
    }
}

// The limit itself is allowed: 4096 decodes, while 4097 is refused in the table above.
TEST(ImageDecode, TheLargestAllowedSideDecodes) {
    auto p = decodeImage(test_images::png(4096, 2));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 4096);
}

struct ImageLoadTest : RuntimeTest {
    ::test::LoopbackServer server;
};

TEST_F(ImageLoadTest, CompletesWithDataOrNothingAndFailsOnErrors) {
    server.route("/a.png", test_images::png(3, 3), "image/png");
    server.route("/page.html", "<html/>", "text/html");
    // page starts out non-null, so the nullptr check at the end shows that the callback really
    // delivered null for the HTML page.
    std::shared_ptr<BitmapData> a, page = std::make_shared<BitmapData>();
    int completions = 0, errors = 0;
    loadImage(server.url("/a.png"), [&](std::shared_ptr<BitmapData> d) { a = d, ++completions; }, [&](const std::string&) { ++errors; });
    loadImage(server.url("/page.html"), [&](std::shared_ptr<BitmapData> d) { page = d, ++completions; },
              [&](const std::string&) { ++errors; });
    loadImage(server.url("/missing.png"), [&](std::shared_ptr<BitmapData>) { ++completions; },
              [&](const std::string&) { ++errors; });
    // Transfers have to end first, so that whatever they post is already queued when runPosted
    // works through the queue on this thread.
    rt->http().waitIdle();
    rt->runPosted();
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(errors, 1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width, 3);
    EXPECT_EQ(page, nullptr);
    EXPECT_EQ(imageLimits().maxBytes, 8u << 20);
}

struct TweenTest : RuntimeTest {
    void frame(double ms) {
        // The clock moves before the tick, so the tick sees the new time.
        clock->advance(ms);
        rt->tick();
    }
};

TEST_F(TweenTest, EasesInAndOutOverItsTime) {
    EXPECT_DOUBLE_EQ(Tween::easeInOut(0, 10, 100, 1), 10);
    // The arguments are time, start value, change and duration. The curve is quadratic: 2 * 0.25 *
    // 0.25 = 0.125 of the change of 100, so 12.5 above the start.
    EXPECT_DOUBLE_EQ(Tween::easeInOut(0.25, 10, 100, 1), 10 + 12.5);  // slow start
    EXPECT_DOUBLE_EQ(Tween::easeInOut(0.5, 10, 100, 1), 60);
    EXPECT_DOUBLE_EQ(Tween::easeInOut(0.75, 10, 100, 1), 10 + 87.5);  // slow end
    EXPECT_DOUBLE_EQ(Tween::easeInOut(1, 10, 100, 1), 110);

    auto obj = box(0, 0, 10, 10);
    stage().addChild(obj);
    obj->x = -933;
    // Unlike easeInOut, start takes the end value and not the change, and 0.3 is in seconds, so
    // the slide lasts 300 ms.
    auto t = Tween::start(obj, Tween::Property::X, obj->x, 0, 0.3);
    EXPECT_DOUBLE_EQ(obj->x, -933);
    frame(150);
    // Half of the 300 ms is half of the way: -933 / 2.
    EXPECT_NEAR(obj->x, -466.5, 1e-9);
    frame(100);
    EXPECT_GT(obj->x, -466.5);
    // Now at 350 ms, past the end: the value must rest on the target exactly and not overshoot.
    frame(100);
    EXPECT_DOUBLE_EQ(obj->x, 0);
    EXPECT_FALSE(t->running());
    obj->x = 5;
    frame(100);
    EXPECT_DOUBLE_EQ(obj->x, 5);  // a finished slide moves nothing
}

TEST_F(TweenTest, ANewSlideOfTheSamePropertyReplacesOneUnderWay) {
    auto obj = box(0, 0, 10, 10);
    stage().addChild(obj);
    auto first = Tween::start(obj, Tween::Property::X, 0, 100, 0.3);
    auto alpha = Tween::start(obj, Tween::Property::Alpha, 1, 0, 0.3);
    frame(150);
    const double at = obj->x;
    // Starts from wherever the first slide had got to, so the replacement causes no jump.
    auto second = Tween::start(obj, Tween::Property::X, obj->x, -100, 0.3);
    EXPECT_FALSE(first->running());
    EXPECT_TRUE(alpha->running());  // another property goes on
    EXPECT_DOUBLE_EQ(obj->x, at);
    // Ends both: x has had its own 300 ms, and alpha 450 ms in all.
    frame(300);
    EXPECT_DOUBLE_EQ(obj->x, -100);
    EXPECT_DOUBLE_EQ(obj->alpha, 0);
}

TEST_F(TweenTest, ADroppedSlideOrTargetStops) {
    auto obj = box(0, 0, 10, 10);
    stage().addChild(obj);
    Tween::start(obj, Tween::Property::Y, 0, 100, 0.3);  // not held: stops at once
    frame(150);
    EXPECT_DOUBLE_EQ(obj->y, 0);
    auto t = Tween::start(obj, Tween::Property::Y, 0, 100, 0.3);
    // The stage and obj each hold a reference. Both have to go before the target is destroyed,
    // which also shows that the slide does not keep it alive.
    stage().removeChild(obj.get());
    obj.reset();
    frame(150);  // the target is gone: nothing to move, no crash
    EXPECT_FALSE(t->running());
}

}  // namespace
}  // namespace plat::test
