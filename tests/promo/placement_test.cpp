// Where the screens place the link buttons and the small adverts: whole on the screen, clear of
// every button of their screen and of the parked panel's open button, and reached by a tap, on
// every screen shape from 5:4 to 21:9. The panel and the small adverts are fed by a real server.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tests/flow/flow_fixture.h"
#include "tests/promo/promo_fixture.h"

namespace promo_test {
namespace {

struct Shape {
    const char* name;
    int width, height;
};

const Shape kShapes[] = {{"16x9", 1280, 720},  {"4x3", 1024, 768},   {"5x4", 1280, 1024},
                         {"16x10", 1280, 800}, {"20x9", 2400, 1080}, {"21x9", 2560, 1080}};

struct Placed {
    const char* screen;
    std::vector<const char*> objects;  // what the screen places and must keep clear
};

const Placed kPlaced[] = {
    {"TitleScreen", {"logo", "facebook_btn"}},
    {"Win", {"logo", "facebook_btn", "smallAd"}},
    {"Lost", {"logo", "facebook_btn", "smallAd"}},
    {"Congratulations", {"logo", "facebook_btn", "smallAd"}},
    {"Select", {"facebook_btn"}},
    {"SelectLevel", {"smallAd"}},
};

const char* const kButtons[] = {"playTitle", "moreg",   "nextLevel", "restart",       "playAgain",
                                "prevBtn",   "nextBtn", "playSelect", "playSelectLvl", "containerNivele_13",
                                "truck0",    "truck1",  "truck2"};

bool overlap(const plat::Rect& a, const plat::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class Placement : public ::testing::TestWithParam<Shape> {
protected:
    void TearDown() override { Settings::current() = Settings::defaults(); }
    ::test::LoopbackServer server;
};

TEST_P(Placement, WholeAndClearOfEveryButtonAndOfTheParkedPanel) {
    Settings::current().promoCatalogueHost = server.base();
    server.route(BigAdContainerHolder_92::kCataloguePath,
                 catalogue(entry(cat(img("3", server.url("/a.png"), "https://l.example/a"))),
                           entry(cat(img("4", server.url("/m.png"), "https://m.example/m")), " DELAY=\"5\"")),
                 "text/xml");
    server.route("/a.png", test_images::png(45, 35), "image/png");
    server.route("/m.png", test_images::png(25, 19), "image/png");
    harness::AppHarness app({.screenWidth = GetParam().width, .screenHeight = GetParam().height});
    app.toTitle();
    app.netFrames(6);
    Main& m = app.main();
    auto panel = Main::bigAdContainer->child<BigAdContainerHolder_92>("container");
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->mMiniAdsReady);
    const plat::DisplayObject& tab = *panel->requiredChild("openBtn");
    ASSERT_TRUE(tab.hasEventListener(plat::EventType::CLICK)) << "the panel has not parked";
    const plat::Rect parkedTab = tab.getBounds(&app.stage());
    // The part of the stage that every screen shape from 5:4 on shows.
    const double left = std::max(0, Main::STAGEOFFSETTO0), right = std::min(700, 700 - Main::STAGEOFFSETTO0);

    for (const Placed& placed : kPlaced) {
        const std::string name = placed.screen;
        if (name == "Congratulations") m.selectableLevel = 15;
        if (name == "Select") {
            m.removeAllChilds(m);
            m.showSelect();
        } else if (name == "SelectLevel") {
            m.removeAllChilds(m);
            m.addStage("SelectLevel");
        } else if (name != "TitleScreen") {
            m.currentLevel = name == "Congratulations" ? 15 : 2;
            m.result = name == "Lost" ? "lost" : "win";
            m.mesaj = "Try Again";
            m.gameTime = 30000;
            m.showResults();
        }
        app.frames(1);
        auto screen = m.child<plat::MovieClip>(name);
        ASSERT_TRUE(screen) << name;
        for (const char* objectName : placed.objects) {
            SCOPED_TRACE(name + " " + objectName);
            auto obj = screen->getChildByName(objectName);
            ASSERT_TRUE(obj);
            const plat::Rect r = obj->getBounds(&app.stage());
            EXPECT_GE(r.x, left);
            EXPECT_LE(r.x + r.width, right);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.y + r.height, 525);
            EXPECT_FALSE(overlap(r, parkedTab)) << "under the parked panel's open button";
            // Every other child that takes taps: the named buttons and whatever listens for clicks.
            for (const plat::DisplayPtr& other : screen->children()) {
                if (other == obj) continue;
                const bool button = std::find_if(std::begin(kButtons), std::end(kButtons), [&](const char* b) {
                                        return other->name == b;
                                    }) != std::end(kButtons);
                auto* clip = dynamic_cast<plat::MovieClip*>(other.get());
                if (!button && !other->hasEventListener(plat::EventType::CLICK) && !(clip && clip->buttonMode)) continue;
                EXPECT_FALSE(overlap(r, other->getBounds(&app.stage()))) << "on " << other->name;
            }
            // A tap at its centre reaches it: for a small advert, the image it shows.
            const plat::DisplayObject* target = obj.get();
            if (std::string(objectName) == "smallAd") {
                auto holder = std::static_pointer_cast<plat::Container>(obj)->requiredChild("adHolder");
                ASSERT_TRUE(holder->visible) << "the small advert shows no image";
                target = holder.get();
            }
            const plat::Point c = app.centreOf(*obj);
            EXPECT_TRUE(flow::hitLandsIn(app.runtime(), c.x, c.y, target));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Placement, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace promo_test
