// The small rotating advert: its set-up against the panel's state, the rotation on its timer,
// taps, and its end when its screen leaves. The panel's lists come from a real catalogue load.
#include "promo/_mobileSmallAd_25.h"
#include "tests/promo/promo_fixture.h"

namespace promo_test {
namespace {

class SmallAdTest : public PromoTest {
protected:
    // The panel with a read catalogue: n small images, DELAY seconds apart; ready unless the
    // server holds one image back until release().
    void loadPanel(int n, int delay, bool ready = true) {
        std::string images = miniImages(n);
        if (!ready) {
            server.route("/late.png", Route::ok(test_images::png(5, 5), "image/png").heldBack());
            images = miniImages(n - 1) + img("9", server.url("/late.png"), "https://m.example/late");
        }
        serve(catalogue("", entry(cat(images), " DELAY=\"" + std::to_string(delay) + "\"")));
        makeHolder();
        app.netFrames(2);  // the catalogue is read; the small images are on their way
        if (ready) {
            settle(2);
            ASSERT_TRUE(panel->mMiniAdsReady);
        } else {
            for (int i = 0; i < 2000 && panel->_counterMiniAd < n - 1; ++i) {  // all but the late one
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                app.frames(1);
            }
            ASSERT_FALSE(panel->mMiniAdsReady);
        }
    }
    void release() {
        server.release("/late.png");
        settle(2);  // the reply, then its decoded data
        ASSERT_TRUE(panel->mMiniAdsReady);
    }

    // A small advert placed on a screen, set up at its first frame.
    std::shared_ptr<_mobileSmallAd_25> place() {
        if (!screen) {
            screen = std::make_shared<plat::MovieClip>();
            screen->name = "screen";
            app.stage().addChildAt(screen, 0);
        }
        auto small = std::dynamic_pointer_cast<_mobileSmallAd_25>(plat::ArtLibrary::instance().create("_mobileSmallAd_25"));
        EXPECT_TRUE(small);
        screen->addChild(small);
        app.frames(1);
        return small;
    }
    bool shows(const _mobileSmallAd_25& s) const {
        return s.requiredChild("adHolder")->visible && s.requiredChild("frame")->visible;
    }
    // The advert's image index, by the bitmap data it shows.
    int shownIndex(const _mobileSmallAd_25& s) const {
        auto holder = s.requiredChild<plat::MovieClip>("adHolder");
        if (holder->numChildren() != 1) return -1;
        auto b = std::dynamic_pointer_cast<plat::Bitmap>(holder->getChildAt(0));
        for (size_t i = 0; i < panel->_loadersMiniAd.size(); ++i)
            if (b && b->bitmapData == panel->_loadersMiniAd[i]) return static_cast<int>(i);
        return -1;
    }
    void seconds(double s) { app.frames(static_cast<int>(s * 30 + 0.5)); }

    std::shared_ptr<plat::MovieClip> screen;
};

TEST_F(SmallAdTest, BeforeTheCatalogueIsReadItStaysHiddenForGood) {
    server.route(BigAdContainerHolder_92::kCataloguePath,
                 Route::ok(catalogue("", entry(cat(miniImages(2)), " DELAY=\"1\"")), "text/xml").heldBack());
    makeHolder();
    app.frames(1);  // the catalogue request is out
    auto small = place();
    EXPECT_FALSE(small->_timer);
    EXPECT_FALSE(small->hasEventListener(plat::EventType::REMOVED_FROM_STAGE));
    server.release(BigAdContainerHolder_92::kCataloguePath);
    settle(3);
    ASSERT_TRUE(panel->mMiniAdsReady);
    seconds(3);
    EXPECT_FALSE(shows(*small));
    // A later visit makes a new small advert, which shows the images.
    auto later = place();
    EXPECT_TRUE(shows(*later));
}

TEST_F(SmallAdTest, ThreeReadyImagesRotateEveryDelay) {
    loadPanel(3, 5);
    auto small = place();
    ASSERT_TRUE(shows(*small));
    const int first = small->_next;
    EXPECT_EQ(shownIndex(*small), first);
    EXPECT_EQ(small->_textMiniAd, "https://m.example/" + std::to_string(first));
    auto holder = small->requiredChild<plat::MovieClip>("adHolder");
    EXPECT_DOUBLE_EQ(holder->width(), 254);
    EXPECT_DOUBLE_EQ(holder->height(), 194);
    ASSERT_TRUE(small->_timer);
    EXPECT_EQ(small->_timer->delay, 5000);

    seconds(4.9);
    EXPECT_EQ(shownIndex(*small), first);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        seconds(5);
        seen.push_back(shownIndex(*small));
        EXPECT_EQ(holder->getChildAt(0), small->newAD);
        EXPECT_EQ(holder->numChildren(), 1);  // lastAD went
    }
    EXPECT_EQ(seen, (std::vector<int>{(first + 1) % 3, (first + 2) % 3, first, (first + 1) % 3}));

    // A tap opens the link of the image shown; the rotation goes on.
    ASSERT_TRUE(app.click("adHolder"));
    EXPECT_EQ(app.runtime().openedURLs, std::vector<std::string>{"https://m.example/" + std::to_string(seen.back())});
    seconds(5);
    EXPECT_EQ(shownIndex(*small), (seen.back() + 1) % 3);
}

TEST_F(SmallAdTest, OneReadyImageStaysForGood) {
    loadPanel(1, 1);
    auto small = place();
    ASSERT_TRUE(shows(*small));
    auto shown = small->newAD;
    seconds(5);
    EXPECT_EQ(small->newAD, shown);
    EXPECT_EQ(shownIndex(*small), 0);
}

TEST_F(SmallAdTest, OneImageNotReadyAtSetUpStaysHidden) {
    loadPanel(1, 1, false);
    auto small = place();
    EXPECT_FALSE(shows(*small));
    ASSERT_TRUE(small->_timer);  // waiting
    release();
    seconds(4);
    EXPECT_FALSE(shows(*small));
}

TEST_F(SmallAdTest, ThreeImagesNotReadyShowFromIndexOneAfterReadiness) {
    loadPanel(3, 1, false);
    auto small = place();
    seconds(2.5);
    EXPECT_FALSE(shows(*small));
    release();
    EXPECT_FALSE(shows(*small));  // until the next tick
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        seconds(1);
        seen.push_back(shownIndex(*small));
    }
    EXPECT_TRUE(shows(*small));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
}

TEST_F(SmallAdTest, ImagesAreSharedNotDecodedAgain) {
    loadPanel(2, 1);
    auto a = place();
    auto b = place();
    ASSERT_TRUE(a->newAD && b->newAD);
    EXPECT_NE(a->newAD, b->newAD);  // a display of its own
    EXPECT_EQ(a->newAD->bitmapData, panel->_loadersMiniAd[a->_next]);
    EXPECT_EQ(b->newAD->bitmapData, panel->_loadersMiniAd[b->_next]);
    EXPECT_EQ(imageRequests().size(), 2u);  // downloaded once, by the panel
    EXPECT_NE(a->_timer.get(), b->_timer.get());
}

TEST_F(SmallAdTest, LeavingTheScreenStopsEverything) {
    loadPanel(3, 1);
    auto shown = place();
    auto waiting = std::shared_ptr<_mobileSmallAd_25>();
    {
        // A second one set up while the images are not ready yet (its list replaced anew).
        panel->mMiniAdsReady = false;
        waiting = place();
        panel->mMiniAdsReady = true;
    }
    auto before = shown->newAD;
    app.stage().removeChild(screen.get());
    EXPECT_FALSE(shown->_timer->running());
    EXPECT_FALSE(waiting->_timer->running());
    EXPECT_FALSE(shown->_timer->hasEventListener(plat::EventType::TIMER));
    EXPECT_FALSE(shown->requiredChild("adHolder")->hasEventListener(plat::EventType::CLICK));
    EXPECT_FALSE(shown->hasEventListener(plat::EventType::REMOVED_FROM_STAGE));
    seconds(5);
    EXPECT_EQ(shown->newAD, before);
    EXPECT_FALSE(waiting->newAD);
}

TEST_F(SmallAdTest, ASlotWithoutBitmapShowsNothingAndItsLinkStillOpens) {
    server.route("/text.png", "plain text", "text/plain");
    serve(catalogue("", entry(cat(img("3", server.url("/text.png"), "https://m.example/text")), " DELAY=\"1\"")));
    makeHolder();
    settle();
    ASSERT_TRUE(panel->mMiniAdsReady);
    auto small = place();
    ASSERT_TRUE(shows(*small));
    EXPECT_EQ(small->newAD->bitmapData, BigAdContainerHolder_92::blankImage());
    ASSERT_TRUE(app.click("adHolder"));
    EXPECT_EQ(app.runtime().openedURLs, std::vector<std::string>{"https://m.example/text"});
}

TEST_F(SmallAdTest, ADelayOfZeroTicksEveryFrame) {
    loadPanel(2, 0);
    auto small = place();
    const int first = shownIndex(*small);
    app.frames(1);
    EXPECT_EQ(shownIndex(*small), 1 - first);
    app.frames(1);
    EXPECT_EQ(shownIndex(*small), first);
}

}  // namespace
}  // namespace promo_test
