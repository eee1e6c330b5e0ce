// Decoding downloaded images (within their size limits and the size they are kept at), loading
// them through HTTP and the decode worker, and slides of a display property.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "platform/image_decode.h"
#include "platform/image_loader.h"
#include "platform/tween.h"
#include "tests/harness/loopback_server.h"
#include "tests/harness/test_images.h"
#include "tests/platform/fixtures.h"

namespace plat::test {
namespace {

// Decodes generated images straight from bytes, loads them through a loopback server, and slides
// display properties on a clock moved by hand. Decode cases call decodeImage directly, and
// SdlAllocations swaps SDL's allocator to measure the largest block requested meanwhile. A load
// crosses two workers, so its cases drain in a fixed order: HTTP, posted work, decoder, posted
// work again. Slide cases move the clock first and then tick, since the property is updated by the
// tick.
std::string pngHeaderOfSize(uint32_t w, uint32_t h) {
    // Starts from a real PNG and overwrites just the width and height in its header chunk. They
    // sit at offsets 16 and 20, after the 8-byte signature, the chunk length and the chunk type.
    // The chunk's checksum is not recomputed, so the result suits cases that expect a refusal.
    std::string p = test_images::png(4, 4);
    for (int i = 0; i < 4; ++i) {
        // PNG stores integers with the high byte first: 4097 becomes 00 00 10 01.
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
    // 7 x 5 pixels with no padding at the row ends.
    ASSERT_EQ(p->pixels.size(), 35u);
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

TEST(ImageDecode, AlphaIsPremultiplied) {
    auto p = decodeImage(test_images::png(2, 2, 0x80ff0000));
    ASSERT_TRUE(p);
    const uint32_t px = p->pixels[0];
    // Pure red at alpha 0x80 is stored as 255 * 128 / 255 = 128, so red equals alpha. The
    // tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(static_cast<int>(px >> 24), 0x80, 1);
    EXPECT_NEAR(static_cast<int>(px >> 16 & 0xff), 0x80, 1);
    EXPECT_EQ(px & 0xffff, 0u);
}

TEST(ImageDecode, WhatIsNotABitmapGivesNothing) {
    std::string full = test_images::png(40, 40);
    // The sized headers go one past the limit on each side in turn, then far past it, then to
    // zero. The damaged PNG keeps its first 40 bytes, so its signature and header chunk stay whole
    // and the damage starts in the chunk after them.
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
        std::string error;
        EXPECT_EQ(decodeImage(bytes, &error), nullptr) << what;
        EXPECT_FALSE(error.empty()) << what;
        // The reason for a refusal has to fit on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << what;
    }
}

TEST(ImageDecode, TheLargestAllowedSideDecodes) {
    // The limit is inclusive: 4096 decodes, while 4097 is refused in the test above.
    auto p = decodeImage(test_images::png(4096, 2));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 4096);
}

// The largest block that SDL (and SDL_image through it) asks for while one is alive.
class SdlAllocations {
public:
    // Only one instance may be alive at a time. A second would save the first one's wrappers as
    // the real functions, and each wrapper would then call itself without end.
    SdlAllocations() {
        SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
        // The maximum is static, so it is cleared here or a reading would carry over from the
        // previous instance.
        largest_ = 0;
        // SDL takes plain function pointers, so these lambdas capture nothing and reach the saved
        // functions through static members. Each notes the size and forwards the call; free asks
        // for no memory and is passed on unwrapped.
        SDL_SetMemoryFunctions(
            [](size_t n) { return note(n), malloc_(n); }, [](size_t k, size_t n) { return note(k * n), calloc_(k, n); },
            [](void* p, size_t n) { return note(n), realloc_(p, n); }, free_);
    }
    ~SdlAllocations() { SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_); }
    size_t largest() const { return largest_; }

private:
    static void note(size_t n) {
        // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends once
        // this size is stored or another thread has stored one at least as large.
        for (size_t seen = largest_; n > seen && !largest_.compare_exchange_weak(seen, n);) {}
    }
    static inline SDL_malloc_func malloc_ = nullptr;
    static inline SDL_calloc_func calloc_ = nullptr;
    static inline SDL_realloc_func realloc_ = nullptr;
    static inline SDL_free_func free_ = nullptr;
    static inline std::atomic<size_t> largest_{0};
};

TEST(ImageDecode, AGifFrameOverTheLimitIsRefusedBeforeItsPixelsAreAllocated) {
    const std::string bomb = test_images::gifWithFrames(1, 1, {{16000, 16000}});
    // 35 bytes are enough to claim a frame of 256 million pixels.
    EXPECT_EQ(bomb.size(), 35u);
    // The size is the text expected in the message. One side over the limit is enough (4097 x 1),
    // a screen within the limit does not excuse its frame, and frames after the first are checked
    // too. The stray byte goes in at offset 13, right after the 6-byte signature and the 7-byte
    // screen descriptor.
    const struct {
        const char* what;
        std::string bytes;
        const char* size;
    } cases[] = {
        {"16000 x 16000 frame on a 1 x 1 screen", bomb, "16000 x 16000"},
        {"60000 x 60000 frame", test_images::gifWithFrames(1, 1, {{60000, 60000}}), "60000 x 60000"},
        {"wide frame", test_images::gifWithFrames(4096, 4096, {{4097, 1}}), "4097 x 1"},
        {"second frame", test_images::gifWithFrames(1, 1, {{1, 1}, {1, 20000}}), "1 x 20000"},
        // SDL_image passes over a byte that starts no block and reads the frame after it.
        {"stray byte before the frame", bomb.substr(0, 13) + '\x00' + bomb.substr(13), "16000 x 16000"},
    };
    for (const auto& c : cases) {
        SdlAllocations sdl;
        std::string error;
        EXPECT_EQ(decodeImage(c.bytes, &error), nullptr) << c.what;
        EXPECT_EQ(error, std::string("GIF frame of ") + c.size + " pixels (at most 4096 on a side)") << c.what;
        // At even one byte a pixel, a 16000 x 16000 frame would need 256,000,000 bytes, so staying
        // under 1 MiB shows the refusal came before that allocation.
        EXPECT_LT(sdl.largest(), 1u << 20) << c.what;
    }
    // Frames within the limit decode as before: the first one is the image.
    auto two = decodeImage(test_images::gifWithFrames(1, 1, {{1, 1}, {1, 1}}));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->width, 1);
    EXPECT_EQ(two->height, 1);
}

TEST(ImageDecode, KeepsNoMoreThanItsFit) {
    // Each side is capped on its own, so proportions may change: 2000 x 100 becomes 618 x 100. The
    // byte budget shrinks both sides by the same factor: 1000 x 500 needs 2,000,000 bytes, 125,000
    // is a sixteenth of that, and each side is divided by 4. Neither side falls below 1, even when
    // the budget cannot hold one pixel.
    const struct {
        const char* what;
        int w, h;
        ImageFit fit;
        int keptW, keptH;
    } cases[] = {
        {"own size", 300, 200, ImageFit{}, 300, 200},
        {"smaller than the fit: never scaled up", 300, 200, ImageFit{618, 480, SIZE_MAX}, 300, 200},
        {"both sides over", 2000, 1500, ImageFit{618, 480, SIZE_MAX}, 618, 480},
        {"one side over: the other kept", 2000, 100, ImageFit{618, 480, SIZE_MAX}, 618, 100},
        {"over the bytes: both sides alike", 1000, 500, ImageFit{4096, 4096, 250 * 125 * 4}, 250, 125},
        {"a budget under a pixel", 64, 64, ImageFit{4096, 4096, 1}, 1, 1},
    };
    for (const auto& c : cases) {
        int w = 0, h = 0;
        // The size is worked out alone first, then the decoder has to arrive at the same one.
        c.fit.keep(c.w, c.h, &w, &h);
        EXPECT_EQ(w, c.keptW) << c.what;
        EXPECT_EQ(h, c.keptH) << c.what;
        auto d = decodeImage(test_images::png(c.w, c.h), c.fit);
        ASSERT_TRUE(d) << c.what;
        EXPECT_EQ(d->width, c.keptW) << c.what;
        EXPECT_EQ(d->height, c.keptH) << c.what;
        EXPECT_EQ(d->pixels.size(), static_cast<size_t>(c.keptW) * c.keptH) << c.what;
        EXPECT_EQ(d->pixels[0], 0xff3366ccu) << c.what;
    }
    // A large image within the panel's fit on a 1280 x 720 screen.
    SdlAllocations sdl;
    // 450 * 720 / 525 is 617.14, rounded up to 618, and 350 * 720 / 525 is exactly 480. A
    // thirtieth of 48 MiB is 1,677,721 bytes; 618 x 480 needs 1,186,560, so the budget does not
    // shrink it further.
    auto big = decodeImage(test_images::png(3000, 2000), ImageFit::share(450 * 720 / 525.0, 350 * 720 / 525.0, 48 << 20, 30));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->width, 618);
    EXPECT_EQ(big->height, 480);
    EXPECT_LE(sdl.largest(), size_t(3000) * 2000 * 4);  // SDL_image's own decode, no full-size copy beside it
}

TEST(ImageDecode, ScalingDownAveragesEachCell) {
    // 4 x 2: the left half red, the right half a black and white checker.
    const uint32_t r = 0xffff0000, k = 0xff000000, w = 0xffffffff;
    // Each kept pixel averages a 2 x 2 cell. The right cell holds two black and two white pixels,
    // so each colour channel is 510 / 4 = 127.5, rounded up to 0x80.
    auto d = decodeImage(test_images::pngOf(4, 2, {r, r, k, w, r, r, w, k}), ImageFit{2, 1, SIZE_MAX});
    ASSERT_TRUE(d);
    ASSERT_EQ(d->pixels.size(), 2u);
    EXPECT_EQ(d->pixels[0], r);
    EXPECT_EQ(d->pixels[1], 0xff808080u);
    // Transparency is averaged premultiplied: a transparent pixel adds no colour.
    auto t = decodeImage(test_images::png(2, 2, 0x00ffffff), ImageFit{1, 1, SIZE_MAX});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pixels[0], 0u);
}

TEST(ImageFitShare, SplitsTheBudgetEvenlyAndCoversTheShownSize) {
    const ImageFit one = ImageFit::share(617.1, 480, 48 << 20, 1);
    EXPECT_EQ(one.maxWidth, 618);
    EXPECT_EQ(one.maxHeight, 480);
    EXPECT_EQ(one.maxBytes, size_t(48) << 20);
    // Whole-number division drops the remainder, so the shares together never exceed the budget.
    EXPECT_EQ(ImageFit::share(617.1, 480, 48 << 20, 30).maxBytes, (size_t(48) << 20) / 30);
    // A count of zero gives the whole budget, as a count of one does.
    EXPECT_EQ(ImageFit::share(617.1, 480, 48 << 20, 0).maxBytes, size_t(48) << 20);
    // An oversized width is cut to the side limit, and a zero height is raised to 1.
    EXPECT_EQ(ImageFit::share(1e9, 0, 1, 1).maxWidth, kMaxImageSide);
    EXPECT_EQ(ImageFit::share(1e9, 0, 1, 1).maxHeight, 1);
}

struct ImageLoadTest : RuntimeTest {
    ::test::LoopbackServer server;
};

TEST_F(ImageLoadTest, CompletesWithDataOrNothingAndFailsOnErrors) {
    server.route("/a.png", test_images::png(3, 3), "image/png");
    server.route("/page.html", "<html/>", "text/html");
    // The page pointer starts non-null, so finding it null later proves that its callback ran and
    // handed over nothing.
    std::shared_ptr<BitmapData> a, page = std::make_shared<BitmapData>();
    int completions = 0, errors = 0;
    loadImage(server.url("/a.png"), {}, [&](std::shared_ptr<BitmapData> d) { a = d, ++completions; },
              [&](const std::string&) { ++errors; });
    // A reply that arrives but is not an image completes with null; the error callback is for the
    // request itself failing, as with the missing path below.
    loadImage(server.url("/page.html"), {}, [&](std::shared_ptr<BitmapData> d) { page = d, ++completions; },
              [&](const std::string&) { ++errors; });
    loadImage(server.url("/missing.png"), {}, [&](std::shared_ptr<BitmapData>) { ++completions; },
              [&](const std::string&) { ++errors; });
    // The order matters: the first runPosted passes the replies to the decoder, and the second
    // delivers what it decoded. Waiting for the decoder any earlier would find it with no work.
    rt->http().waitIdle();
    rt->runPosted();
    rt->decoder().waitIdle();
    rt->runPosted();
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(errors, 1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width, 3);
    EXPECT_EQ(page, nullptr);
    EXPECT_EQ(imageLimits().maxBytes, 8u << 20);
}

TEST_F(ImageLoadTest, DecodesOffTheEventThreadAndHandsTheDataBackThroughThePostQueue) {
    server.route("/big.png", test_images::png(2000, 1000), "image/png");
    std::shared_ptr<BitmapData> data;
    int completions = 0;
    std::thread::id ranOn;
    loadImage(server.url("/big.png"), ImageFit{450, 350, SIZE_MAX}, [&](std::shared_ptr<BitmapData> d) {
        data = d;
        ++completions;
        ranOn = std::this_thread::get_id();
    }, nullptr);
    rt->http().waitIdle();
    rt->runPosted();  // the reply: its bytes go to the decoder, nothing is decoded here
    EXPECT_EQ(completions, 0);
    rt->decoder().waitIdle();  // decoded, the data waits in the event thread's queue
    // A decode stops counting as in flight once its result is queued, even though the callback has
    // not run yet.
    EXPECT_EQ(rt->decoder().inFlight(), 0u);
    EXPECT_EQ(completions, 0);
    rt->runPosted();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->width, 450);
    EXPECT_EQ(data->height, 350);
}

TEST_F(ImageLoadTest, ACancelledLoadNeverCompletes) {
    server.route("/a.png", test_images::png(400, 400), "image/png");
    // The three moments leave the load in a different place each time: with the HTTP worker, with
    // the decoder, or as a finished result in the post queue.
    for (const char* when : {"downloading", "decoding", "decoded"}) {
        SCOPED_TRACE(when);
        int calls = 0;
        const ImageLoadId id = loadImage(server.url("/a.png"), {}, [&](std::shared_ptr<BitmapData>) { ++calls; },
                                         [&](const std::string&) { ++calls; });
        if (std::string(when) != "downloading") {
            rt->http().waitIdle();
            rt->runPosted();
            if (std::string(when) == "decoded") rt->decoder().waitIdle();
        }
        cancelImageLoad(id);
        // Both stages are drained twice after the cancel, so a callback that slipped through would
        // have run before the count is checked.
        rt->http().waitIdle();
        rt->decoder().waitIdle();
        rt->runPosted();
        rt->decoder().waitIdle();
        rt->runPosted();
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(rt->decoder().inFlight(), 0u);
    }
    // Decodes still waiting when the runtime goes are dropped unseen.
    int calls = 0;
    for (int i = 0; i < 4; ++i) loadImage(server.url("/a.png"), {}, [&](std::shared_ptr<BitmapData>) { ++calls; }, nullptr);
    // The decoder is not waited for here, so the runtime may be destroyed with decodes still
    // queued or running.
    rt->http().waitIdle();
    rt->runPosted();
    rt.reset();
    EXPECT_EQ(calls, 0);
}

struct TweenTest : RuntimeTest {
    // Takes milliseconds, while slides are given in seconds: 150 here is half of a 0.3 slide.
    void frame(double ms) {
        clock->advance(ms);
        rt->tick();
    }
};

TEST_F(TweenTest, EasesInAndOutOverItsTime) {
    // The arguments are time, start, change and duration, so the end is 10 + 100 = 110. The first
    // half follows 2t²: at 0.25 that is 0.125 of the change, or 12.5. The second half mirrors it.
    EXPECT_DOUBLE_EQ(Tween::easeInOut(0, 10, 100, 1), 10);
    EXPECT_DOUBLE_EQ(Tween::easeInOut(0.25, 10, 100, 1), 10 + 12.5);  // slow start
    EXPECT_DOUBLE_EQ(Tween::easeInOut(0.5, 10, 100, 1), 60);
    EXPECT_DOUBLE_EQ(Tween::easeInOut(0.75, 10, 100, 1), 10 + 87.5);  // slow end
    EXPECT_DOUBLE_EQ(Tween::easeInOut(1, 10, 100, 1), 110);

    auto obj = box(0, 0, 10, 10);
    stage().addChild(obj);
    obj->x = -933;
    // Unlike easeInOut, start takes the end value itself and not the change.
    auto t = Tween::start(obj, Tween::Property::X, obj->x, 0, 0.3);
    EXPECT_DOUBLE_EQ(obj->x, -933);
    frame(150);
    EXPECT_NEAR(obj->x, -466.5, 1e-9);
    frame(100);
    EXPECT_GT(obj->x, -466.5);
    // 350 ms have passed by now, beyond the 300 ms of the slide, and the value still lands exactly
    // on its end.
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
    // Starting from the current value keeps the object from jumping when the slide is replaced.
    auto second = Tween::start(obj, Tween::Property::X, obj->x, -100, 0.3);
    EXPECT_FALSE(first->running());
    EXPECT_TRUE(alpha->running());  // another property goes on
    EXPECT_DOUBLE_EQ(obj->x, at);
    frame(300);
    EXPECT_DOUBLE_EQ(obj->x, -100);
    EXPECT_DOUBLE_EQ(obj->alpha, 0);
}

TEST_F(TweenTest, ADroppedSlideOrTargetStops) {
    auto obj = box(0, 0, 10, 10);
    stage().addChild(obj);
    // The caller owns the slide through the returned pointer, so ignoring the result ends it.
    Tween::start(obj, Tween::Property::Y, 0, 100, 0.3);  // not held: stops at once
    frame(150);
    EXPECT_DOUBLE_EQ(obj->y, 0);
    auto t = Tween::start(obj, Tween::Property::Y, 0, 100, 0.3);
    // The stage and obj both hold the target, so both have to let go before it is destroyed.
    stage().removeChild(obj.get());
    obj.reset();
    frame(150);  // the target is gone: nothing to move, no crash
    EXPECT_FALSE(t->running());
}

}  // namespace
}  // namespace plat::test
