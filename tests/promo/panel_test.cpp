// The promotion panel against a real server: the catalogue request, the dropped and loading
// states, parking, opening and closing with the slide, image changes and taps.
#include <algorithm>

#include "tests/promo/promo_fixture.h"

namespace promo_test {
namespace {

// Runs the promotion panel against a loopback server and checks what it requests, shows and does
// when tapped. A test first registers its routes, partly as a side effect of building the XML,
// since panelImages and miniImages also serve the images they name. makeHolder then puts the panel
// on the stage, and settle plays frames with loads finished before each one. After that the
// counters, the panel's x and the server's request log tell what happened. A panel still at kArtX
// has not been parked.
constexpr double kArtX = -2000;  // where the art keeps the panel until set-up

TEST_F(PromoTest, TheCatalogueRequestIsThePathAndFourDigits) {
    serve(catalogue(""));
    makeHolder();
    settle(2);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string path = "/reclm/mobilegames.xml?";
    // Clamping the start to the request's length keeps substr from throwing when the request is
    // shorter than the path, so a wrong request fails the checks below instead.
    const std::string query = requests[0].substr(std::min(path.size(), requests[0].size()));
    EXPECT_EQ(requests[0].substr(0, path.size()), path);
    // Four characters with a first digit of 1 to 9 mean a number from 1000 to 9999. The size test
    // comes first because it guards query[0].
    EXPECT_TRUE(query.size() == 4 && query[0] >= '1' && query[0] <= '9' &&
                std::all_of(query.begin(), query.end(), [](char c) { return c >= '0' && c <= '9'; }))
        << requests[0];
    EXPECT_EQ(panel->XML_URL, server.base() + requests[0]);
    EXPECT_EQ(panel->myXMLURL.url, panel->XML_URL);
    // 1u << 20 is 1048576 bytes; the "over a mebibyte" case below goes past this limit.
    EXPECT_EQ(panel->myXMLURL.limits.maxBytes, 1u << 20);
    EXPECT_FALSE(panel->_loader);  // emptied once read
    EXPECT_EQ(BigAdContainerHolder_92::catalogueAddress("http://h:1", 1234), "http://h:1/reclm/mobilegames.xml?1234");
}

TEST_F(PromoTest, TheQueryIsDrawnFromTheSeededSource) {
    Main::seedRandom(99);
    const double expected = Main::randomNumber(1000, 9999);
    // Seeding again rewinds the source, so the holder draws the number just predicted. This holds
    // only while the query is the first draw after seeding; an earlier draw in the holder would
    // break the match.
    Main::seedRandom(99);
    serve(catalogue(""));
    makeHolder();
    settle(2);
    EXPECT_EQ(panel->XML_URL, BigAdContainerHolder_92::catalogueAddress(server.base(), static_cast<int32_t>(expected)));
}

// One way for the catalogue load to go wrong: the label that a failure message carries and the
// reply that the server gives.
struct Dropped {
    const char* what;
    Route reply;
};

TEST_F(PromoTest, AFailedOrUnreadableCatalogueDropsEverything) {
    const std::string panelImage = panelImages(1), miniImage = miniImages(1);
    // Holds both a panel entry and a small-advert entry, so a reply wrongly accepted would show up
    // in _total, in mMiniAdsActive and in the image requests.
    const std::string good = catalogue(entry(cat(panelImage)), entry(cat(miniImage)));
    // The good catalogue with more attributes on its panel entry.
    auto withEntryAttrs = [&](const std::string& attrs) {
        // The attributes land inside the ad start tag right after ACTIVE="true", so each string
        // has to begin with a space.
        return Route::ok(catalogue(entry(cat(panelImage), attrs), entry(cat(miniImage))), "text/xml");
    };
    // Each reply has a single reason to be dropped. The 404 carries the good catalogue, so its
    // status alone must decide. Trailing spaces are legal after the document element, so the
    // padded reply fails only by its size. The cut reply sends half the text while announcing the
    // full length. The second TYPE repeats the one that entry already writes.
    const std::vector<Dropped> cases = {
        {"not found", Route::code(404, good)},
        {"server error", Route::code(500)},
        {"not xml", Route::ok("<html><body>hello</body>", "text/html")},
        {"cut short", Route::ok(good.substr(0, good.size() / 2)).cutShortOf(good.size())},
        {"over a mebibyte", Route::ok(good + std::string(1 << 20, ' '), "text/xml")},
        {"redirect elsewhere", Route::redirect("file:///etc/passwd")},
        {"text after the document element", Route::ok(good + "more", "text/xml")},
        {"duplicate attribute", withEntryAttrs(" TYPE=\"android\"")},
        {"undeclared entity", withEntryAttrs(" NOTE=\"&nope;\"")},
        {"< in an attribute value", withEntryAttrs(" NOTE=\"a<b\"")},
        {"bare & in an attribute value", withEntryAttrs(" NOTE=\"?a=1&b=2\"")},
        {"control character", withEntryAttrs(" NOTE=\"\x01\"")},
    };
    for (const Dropped& c : cases) {
        SCOPED_TRACE(c.what);
        server.route(BigAdContainerHolder_92::kCataloguePath, c.reply);
        // The server's log runs on through the whole loop, so each case compares with the count
        // taken just before its own holder is made.
        const size_t requested = imageRequests().size();
        makeHolder();
        settle();
        EXPECT_FALSE(panel->_loader);
        EXPECT_EQ(panel->x, kArtX);
        EXPECT_EQ(panel->_total, 0);
        EXPECT_FALSE(panel->mMiniAdsActive);
        EXPECT_EQ(imageRequests().size(), requested);
        EXPECT_FALSE(child("openBtn").hasEventListener(plat::EventType::CLICK));
        // Takes this case's holder off the stage, so that the next one does not share it with a
        // leftover panel.
        app.stage().removeChild(Main::bigAdContainer.get());
    }
    // The same entry with a harmless attribute is read, and both images are requested.
    server.route(BigAdContainerHolder_92::kCataloguePath, withEntryAttrs(" NOTE=\"?a=1&amp;b=2\""));
    // Differs from the bare & case only in writing &amp;, which shows that the cases above were
    // dropped for their defect and not for having an extra attribute.
    makeHolder();
    settle();
    EXPECT_EQ(panel->_total, 1);
    EXPECT_TRUE(panel->mMiniAdsActive);
    std::vector<std::string> requests = imageRequests();
    // The two loads may reach the server in either order, hence the sort. The list covers the
    // whole test, so equality also confirms that no dropped catalogue led to an image request.
    std::sort(requests.begin(), requests.end());
    EXPECT_EQ(requests, (std::vector<std::string>{"/m0.png", "/p0.png"}));
}

TEST_F(PromoTest, NothingTheCatalogueNamesOutsideItselfIsFetched) {
    // An external DTD, an external parameter entity read inside the internal one, and an external
    // entity referred to among the entries: the document is read without any of them.
    const std::string doctype = "<!DOCTYPE games SYSTEM \"" + server.url("/games.dtd") + "\" [<!ENTITY more SYSTEM \"" +
                                server.url("/more.xml") + "\"><!ENTITY % decls SYSTEM \"" + server.url("/decls.dtd") +
                                "\"> %decls;]>";
    // All three are served, so a fetch would succeed, and it would appear in imageRequests, which
    // keeps every target except the catalogue's.
    for (const char* path : {"/games.dtd", "/more.xml", "/decls.dtd"}) server.route(path, "<!-- -->", "text/xml");
    std::string xml = catalogue(entry(cat(panelImages(1))) + "&more;");
    // A DOCTYPE has to follow the XML declaration; adding 2 steps over the "?>" that ends it.
    xml.insert(xml.find("?>") + 2, doctype);
    serve(xml);
    makeHolder();
    settle();
    EXPECT_EQ(panel->_counter, 1);
    EXPECT_EQ(imageRequests(), std::vector<std::string>{"/p0.png"});
}

TEST_F(PromoTest, ParksOnA16by9ScreenWithItsButtonAtTheLeftEdge) {
    serve(catalogue(entry(cat(panelImages(3)))));
    makeHolder();
    // Read before any frame is played, because parking moves these children and the art's own
    // positions would be lost.
    const double bg = child("bg").x, open = child("openBtn").x, close = child("closeBtn").x;
    settle();
    EXPECT_EQ(panel->_total, 3);
    EXPECT_EQ(panel->_counter, 3);
    // The shift is -STAGEOFFSETTO0. A 1280 x 720 screen shows the 525-high stage at 720 / 525, so
    // it is 933.33 units wide and reaches (933.33 - 700) / 2 = 116.67 beyond each side; the
    // whole-number offset is 116.
    EXPECT_EQ(child("bg").x, bg + 116);
    EXPECT_EQ(child("openBtn").x, open + 116);
    EXPECT_EQ(child("closeBtn").x, close + 116);
    // The screen's left edge lies at stage x -116.67, two thirds of a unit beyond STAGEOFFSETTO0.
    EXPECT_DOUBLE_EQ(panel->x, -116 - 2 / 3.0 - child("openBtn").x);
    EXPECT_TRUE(child("openBtn").visible);
    EXPECT_FALSE(child("closeBtn").visible);
    EXPECT_EQ(panel->requiredChild<plat::MovieClip>("closeBtn")->currentFrame(), 1);
    EXPECT_FALSE(panel->requiredChild<plat::MovieClip>("closeBtn")->isPlaying());
    // Parked, the open button shows at the screen's left edge and nothing else of the panel does.
    EXPECT_NEAR(child("openBtn").localToGlobal({0, 0}).x, screenLeft(), 1e-9);
    const plat::Rect button = child("openBtn").getBounds(&app.stage());
    EXPECT_GT(button.right(), screenLeft() + 50);
    EXPECT_LE(child("bg").getBounds(&app.stage()).right(), screenLeft() - 2);
    EXPECT_LE(panel->requiredChild("container")->getBounds(&app.stage()).right(), screenLeft() - 2);
    // Open, the backdrop reaches past every edge of the screen (x -116.67 to 816.67).
    const plat::Rect open0 = child("bg").getBounds(panel.get());
    // Measured in the panel's own coordinates, which stand for the stage's once the panel has slid
    // to x 0. The margin of 2 units keeps the edge of the backdrop out of sight.
    EXPECT_LE(open0.x, screenLeft() - 2);
    EXPECT_GE(open0.right(), 700 - screenLeft() + 2);
    EXPECT_LE(open0.y, -2);
    EXPECT_GE(open0.bottom(), 527);
    // The image shown: one bitmap display of its slot, stretched to 450 x 350.
    ASSERT_GE(panel->_next, 0);
    // Both bounds are asserted, not just expected, because _next indexes _loaders below.
    ASSERT_LT(panel->_next, 3);
    ASSERT_EQ(ad().numChildren(), 1);
    auto shown = std::dynamic_pointer_cast<plat::Bitmap>(ad().getChildAt(0));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->bitmapData, panel->_loaders[panel->_next]);
    EXPECT_DOUBLE_EQ(ad().width(), 450);
    EXPECT_DOUBLE_EQ(ad().height(), 350);
    // panelImages numbers its links from 0, so the link's number equals the slot's index and
    // proves that image and link belong together.
    EXPECT_EQ(panel->_text, "https://l.example/" + std::to_string(panel->_next));
}

TEST_F(PromoTest, OpensOverTheScreenAndClosesOnToTheNextImage) {
    serve(catalogue(entry(cat(panelImages(3)))));
    makeHolder();
    settle();
    const double parkedAt = parked();
    ASSERT_EQ(panel->x, parkedAt);
    const int first = panel->_next;
    EXPECT_FALSE(Main::bigAdContainerOn);
    ASSERT_TRUE(app.click("openBtn"));
    EXPECT_TRUE(Main::bigAdContainerOn);
    EXPECT_FALSE(child("openBtn").visible);
    EXPECT_TRUE(child("closeBtn").visible);
    ASSERT_TRUE(panel->mTween);
    app.frames(4);  // 0.133 s: slow start, then faster
    EXPECT_GT(panel->x, parkedAt);
    // Both values are negative: below parkedAt / 2 means that the panel has covered less than half
    // of its way to 0.
    EXPECT_LT(panel->x, parkedAt / 2);
    app.frames(5);  // past 0.3 s
    EXPECT_EQ(panel->x, 0);

    // A tap on the image opens its link; the panel stays.
    ASSERT_TRUE(app.click("ad"));
    ASSERT_EQ(app.runtime().openedURLs.size(), 1u);
    EXPECT_EQ(app.runtime().openedURLs[0], "https://l.example/" + std::to_string(first));
    EXPECT_EQ(panel->x, 0);

    ASSERT_TRUE(app.click("closeBtn"));
    EXPECT_FALSE(Main::bigAdContainerOn);
    EXPECT_TRUE(child("openBtn").visible);
    EXPECT_FALSE(child("closeBtn").visible);
    // The step wraps round: with three images, 2 is followed by 0.
    EXPECT_EQ(panel->_next, (first + 1) % 3);  // changed at once, while sliding out
    ASSERT_EQ(ad().numChildren(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<plat::Bitmap>(ad().getChildAt(0))->bitmapData, panel->_loaders[panel->_next]);
    app.frames(10);
    EXPECT_EQ(panel->x, parkedAt);

    // Each closing moves on, back to the first after the last.
    std::vector<int> seen;
    // Traced with first = 1: the closing above moved on to 2, so these three give 0, 1 and 2,
    // which is the list expected below.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(app.click("openBtn"));
        app.frames(10);
        ASSERT_TRUE(app.click("closeBtn"));
        app.frames(10);
        seen.push_back(panel->_next);
    }
    EXPECT_EQ(seen, (std::vector<int>{(first + 2) % 3, first, (first + 1) % 3}));
}

TEST_F(PromoTest, ASlideStartsFromWhereThePanelStands) {
    serve(catalogue(entry(cat(panelImages(2)))));
    makeHolder();
    settle();
    ASSERT_TRUE(app.click("openBtn"));
    app.frames(10);
    ASSERT_EQ(panel->x, 0);
    ASSERT_TRUE(app.click("closeBtn"));
    app.frames(4);
    // Four frames into the closing slide the panel is strictly between 0 and the parked position,
    // which makes a jump to either end detectable.
    const double between = panel->x;
    EXPECT_LT(between, 0);
    EXPECT_GT(between, parked());
    // Open again within the 0.3 s: from where the closing slide has brought it, back to 0.
    ASSERT_TRUE(app.click("openBtn"));
    // The tap itself must not move the panel; only the next frame does.
    EXPECT_EQ(panel->x, between);
    app.frames(1);
    EXPECT_GT(panel->x, between);
    app.frames(9);
    EXPECT_EQ(panel->x, 0);
}

TEST_F(PromoTest, OneImageThatFailsKeepsThePanelFromParking) {
    // No route serves the third image, so its load fails while the other two succeed.
    const std::string images = panelImages(2) + img("9", server.url("/missing.png"), "https://l.example/x");
    serve(catalogue(entry(cat(images)), entry(cat(miniImages(1)))));
    makeHolder();
    settle();
    EXPECT_EQ(panel->_total, 3);
    // Parking needs every image counted: 2 of 3 leaves the panel at the art's position, without a
    // click listener on its button.
    EXPECT_EQ(panel->_counter, 2);
    EXPECT_EQ(panel->x, kArtX);
    EXPECT_FALSE(child("openBtn").hasEventListener(plat::EventType::CLICK));
    // The ride is never frozen by it: a press where the parked button would be does nothing.
    app.clickAt(child("openBtn").getBounds(&app.stage()).x + 5, 260);
    EXPECT_FALSE(Main::bigAdContainerOn);
    EXPECT_TRUE(panel->mMiniAdsReady);  // the small adverts do not depend on the panel
}

TEST_F(PromoTest, AnImageWithoutUrlNeverCounts) {
    serve(catalogue(entry(cat(panelImages(1) + "<image ID=\"4\" LINK=\"https://l.example/n\"/>"))));
    makeHolder();
    settle();
    // The image without a URL still adds to the total but has nothing to load, so the counter
    // stops at 1 of 2 and the panel cannot park.
    EXPECT_EQ(panel->_total, 2);
    EXPECT_EQ(panel->_counter, 1);
    EXPECT_EQ(panel->x, kArtX);
}

TEST_F(PromoTest, ContentThatIsNotABitmapCountsAndShowsAsNothing) {
    server.route("/page.png", "<html>not an image</html>", "text/html");
    serve(catalogue(entry(cat(img("3", server.url("/page.png"), "https://l.example/page")))));
    makeHolder();
    settle();
    // The counter goes by finished loads, not by usable pictures, so 1 of 1 parks the panel even
    // though the slot is null.
    EXPECT_EQ(panel->_counter, 1);
    EXPECT_EQ(panel->x, parked());
    ASSERT_EQ(panel->_loaders.size(), 1u);
    EXPECT_EQ(panel->_loaders[0], nullptr);
    ASSERT_TRUE(app.click("openBtn"));
    app.frames(10);
    // A null slot is shown through the blank image, so the ad clip keeps one child and can still
    // be tapped.
    ASSERT_EQ(ad().numChildren(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<plat::Bitmap>(ad().getChildAt(0))->bitmapData,
              BigAdContainerHolder_92::blankImage());
    ASSERT_TRUE(app.click("ad"));  // its link still opens
    EXPECT_EQ(app.runtime().openedURLs, std::vector<std::string>{"https://l.example/page"});
}

TEST_F(PromoTest, OnlyTheLastPassingCategoryIsLoaded) {
    // Three images here against two in the next category, so the total tells the outcomes apart: 2
    // means replaced, 3 would mean the first was kept and 5 that both were joined.
    const std::string three = img("1", image("/a0.png"), "a") + img("2", image("/a1.png"), "a") +
                              img("3", image("/a2.png"), "a");
    const std::string two = img("4", image("/b0.png"), "https://l.example/b0") + img("5", image("/b1.png"), "https://l.example/b1");
    serve(catalogue(entry(cat(three) + cat(two))));
    makeHolder();
    settle();
    EXPECT_EQ(panel->_total, 2);
    auto requests = imageRequests();
    std::sort(requests.begin(), requests.end());
    EXPECT_EQ(requests, (std::vector<std::string>{"/b0.png", "/b1.png"}));
    EXPECT_EQ(panel->x, parked());
    // Either image may be the first one shown, so both links are accepted.
    EXPECT_TRUE(panel->_text == "https://l.example/b0" || panel->_text == "https://l.example/b1") << panel->_text;
}

TEST_F(PromoTest, LoadsOfAReplacedListAreAbandoned) {
    server.route("/slow.png", Route::ok(test_images::png(4, 4), "image/png").delay(300));
    serve(catalogue(entry(cat(img("1", server.url("/slow.png"), "https://l.example/slow")))));
    makeHolder();
    app.netFrames(2);  // the catalogue is read; the slow image is on its way
    ASSERT_EQ(panel->_total, 1);
    // A new list takes its place before the load completes.
    panel->_images = {PromoImage{"2", image("/fresh.png"), "https://l.example/fresh"}};
    // The list is replaced by hand, so the total must be set to its length as well; the counter is
    // measured against it.
    panel->_total = 1;
    panel->LoadImages();
    settle();
    // If the slow image's completion were still counted, this would be 2.
    EXPECT_EQ(panel->_counter, 1);  // the abandoned load did not count
    EXPECT_EQ(panel->_text, "https://l.example/fresh");
}

TEST_F(PromoTest, ItsOwnGameIsNeverPromoted) {
    serve(catalogue(entry(cat(img("65", image("/own.png"), "https://l.example/own"))), entry(cat(miniImages(2)), " DELAY=\"2\"")));
    makeHolder();
    settle();
    // ID 65 is the one left out. It was the only panel image, and an empty list leaves the panel
    // where the art put it, while the small adverts carry on.
    EXPECT_EQ(panel->_total, 0);
    EXPECT_EQ(panel->x, kArtX);
    EXPECT_TRUE(panel->mMiniAdsActive);
    EXPECT_TRUE(panel->mMiniAdsReady);
    EXPECT_EQ(panel->_totalMiniAd, 2);
    EXPECT_EQ(panel->_delayMiniAds, 2);
    for (const std::string& r : imageRequests()) EXPECT_NE(r, "/own.png");
}

TEST_F(PromoTest, OneImageShowsAgainAfterEveryClosing) {
    serve(catalogue(entry(cat(panelImages(1)))));
    makeHolder();
    settle();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(app.click("openBtn"));
        app.frames(10);
        ASSERT_TRUE(app.click("closeBtn"));
        app.frames(10);
        // (0 + 1) % 1 is 0, so the only image follows itself; the single child shows that it is
        // replaced and not stacked.
        EXPECT_EQ(panel->_next, 0);
        EXPECT_EQ(ad().numChildren(), 1);
    }
}

TEST_F(PromoTest, AMiniAdEntryWithoutACategoryIsActiveAndNeverReady) {
    // The category's name differs from the default car-bike that cat gives the others, so its
    // images are passed over, yet the entry's ACTIVE and DELAY still take effect.
    serve(catalogue(entry(cat(panelImages(1))), entry(cat(miniImages(2), "strategy"), " DELAY=\"4\"")));
    makeHolder();
    settle();
    EXPECT_TRUE(panel->mMiniAdsActive);
    EXPECT_FALSE(panel->mMiniAdsReady);
    EXPECT_EQ(panel->_delayMiniAds, 4);
    EXPECT_EQ(panel->_totalMiniAd, 0);
    for (const std::string& r : imageRequests()) EXPECT_EQ(r.find("/m"), std::string::npos) << r;
}

TEST_F(PromoTest, ImagesCompleteInAnyOrder) {
    std::string images;
    for (int i = 0; i < 4; ++i) {
        const std::string path = "/d" + std::to_string(i) + ".png";
        // The delays run 180, 120, 60, 0, so the last image tends to arrive first, and the widths
        // 10 to 13 identify each image in its slot.
        server.route(path, Route::ok(test_images::png(10 + i, 10), "image/png").delay((3 - i) * 60));
        images += img(std::to_string(i + 1), server.url(path), "https://l.example/" + std::to_string(i));
    }
    serve(catalogue(entry(cat(images))));
    makeHolder();
    settle();
    ASSERT_EQ(panel->_loaders.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(panel->_loaders[i]);
        EXPECT_EQ(panel->_loaders[i]->width, 10 + i);  // each in its own slot
    }
    EXPECT_EQ(panel->x, parked());
}

TEST_F(PromoTest, ImagesOnlyComeOverHttp) {
    serve(catalogue(entry(cat(img("1", "file:///etc/passwd", "https://l.example/f")))));
    makeHolder();
    settle();
    // Content that loads but is not a bitmap would count, as the HTML page does above, so 0 shows
    // that the file address was not loaded at all.
    EXPECT_EQ(panel->_counter, 0);
    EXPECT_EQ(panel->x, kArtX);
}

}  // namespace
}  // namespace promo_test
