// What the promotion images are kept at: no larger than they can be shown on the screen of the
// run, and all of them within one budget however many the catalogue lists.
#include "promo/_mobileSmallAd_25.h"
#include "tests/promo/promo_fixture.h"

namespace promo_test {
namespace {

size_t bytesOf(const std::vector<std::shared_ptr<plat::BitmapData>>& slots) {
    size_t bytes = 0;
    for (const auto& d : slots)
        if (d) bytes += d->pixels.size() * 4;
    return bytes;
}

struct Screen {
    const char* what;
    int width, height, largestWidth, largestHeight;
    int panelW, panelH, miniW, miniH;  // 450 x 350 and 254 x 194 stage units at the largest scale
};

TEST_F(PromoTest, ALargeImageIsKeptAtMostAtTheSizeItIsShown) {
    const Screen screens[] = {
        {"16:9", 1280, 720, 0, 0, 618, 480, 349, 267},
        {"4:3", 1024, 768, 0, 0, 659, 512, 372, 284},
        {"a window that can grow to a 2560 x 1440 desktop", 1280, 720, 2560, 1440, 1235, 960, 697, 533},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.what);
        plat::ScreenInfo& screen = app.runtime().screen;
        screen.width = s.width;
        screen.height = s.height;
        screen.largestWidth = s.largestWidth;
        screen.largestHeight = s.largestHeight;
        server.route("/big.png", test_images::png(2000, 1500), "image/png");
        server.route("/small.png", test_images::png(300, 200), "image/png");
        serve(catalogue(entry(cat(img("1", server.url("/big.png"), "l") + img("2", server.url("/small.png"), "l"))),
                        entry(cat(img("3", server.url("/big.png"), "l")), " DELAY=\"5\"")));
        makeHolder();
        settle();
        ASSERT_EQ(panel->_counter, 2);
        ASSERT_TRUE(panel->mMiniAdsReady);
        ASSERT_TRUE(panel->_loaders[0] && panel->_loaders[1] && panel->_loadersMiniAd[0]);
        EXPECT_EQ(panel->_loaders[0]->width, s.panelW);
        EXPECT_EQ(panel->_loaders[0]->height, s.panelH);
        EXPECT_EQ(panel->_loaders[1]->width, 300);  // never scaled up
        EXPECT_EQ(panel->_loaders[1]->height, 200);
        EXPECT_EQ(panel->_loadersMiniAd[0]->width, s.miniW);
        EXPECT_EQ(panel->_loadersMiniAd[0]->height, s.miniH);
        // Shown, it still fills the panel's 450 x 350.
        EXPECT_DOUBLE_EQ(ad().width(), 450);
        EXPECT_DOUBLE_EQ(ad().height(), 350);
        app.stage().removeChild(Main::bigAdContainer.get());
    }
}

TEST_F(PromoTest, AllImagesTogetherStayWithinTheBudget) {
    constexpr int kPanel = 60, kMini = 80;
    const std::string panelPng = test_images::png(800, 600), miniPng = test_images::png(400, 300);
    std::string panelList, miniList;
    for (int i = 0; i < kPanel; ++i) {
        server.route("/p" + std::to_string(i) + ".png", panelPng, "image/png");
        panelList += img(std::to_string(100 + i), server.url("/p" + std::to_string(i) + ".png"), "l");
    }
    for (int i = 0; i < kMini; ++i) {
        server.route("/m" + std::to_string(i) + ".png", miniPng, "image/png");
        miniList += img(std::to_string(100 + i), server.url("/m" + std::to_string(i) + ".png"), "l");
    }
    serve(catalogue(entry(cat(panelList)), entry(cat(miniList), " DELAY=\"5\"")));
    makeHolder();
    settle();
    ASSERT_EQ(panel->_counter, kPanel);
    ASSERT_TRUE(panel->mMiniAdsReady);
    for (const auto* slots : {&panel->_loaders, &panel->_loadersMiniAd})
        for (const auto& d : *slots) {
            ASSERT_TRUE(d);
            EXPECT_LE(d->width, 618);
            EXPECT_LE(d->height, 480);
            EXPECT_GT(d->width, 100);  // the budget is shared, not spent on the first few
        }
    EXPECT_LE(bytesOf(panel->_loaders), size_t(48) << 20);
    EXPECT_LE(bytesOf(panel->_loadersMiniAd), size_t(16) << 20);
    EXPECT_GT(bytesOf(panel->_loaders), size_t(40) << 20);  // and used: no needless loss
}

}  // namespace
}  // namespace promo_test
