// The bike-selection screen, opened by showSelect on the real app: the unlock at each opening,
// the locks, paging with the arrows, clicks on the shown bike, and its two buttons.
#include "code/Bike.h"
#include "code/Settings.h"
#include "code/body_art.h"
#include "tests/flow/flow_fixture.h"

namespace {

using Log = std::vector<std::string>;

struct AdsFirst {
    harness::RecordingAds* ads = harness::installRecordingAds(true);
    ~AdsFirst() { plat::setAdService(nullptr); }
};

class SelectScreen : public AdsFirst, public flow::FlowTest {
protected:
    // Opens the screen from the title and runs its first frame.
    void open() {
        if (!m().titleScreen) launch();
        m().removeAllChilds(m());
        m().showSelect();
        app.frames(1);
        ASSERT_EQ(flow::topScreen(m()), "Select");
    }
    std::shared_ptr<plat::MovieClip> screen() { return m().selectScreen; }
    std::shared_ptr<plat::MovieClip> truck(int n) { return screen()->child<plat::MovieClip>("truck" + std::to_string(n)); }
    std::shared_ptr<plat::MovieClip> lock(int n) { return truck(n)->child<plat::MovieClip>("lacat"); }
    bool shown(const char* name) { return screen()->getChildByName(name)->visible; }
    // The one bike card shown (-1 for none or several).
    int shownTruck() {
        int found = -1, count = 0;
        for (int n = 0; n < 3; ++n)
            if (truck(n)->visible) found = n, ++count;
        return count == 1 ? found : -1;
    }
    void page(const char* arrow) {
        ASSERT_TRUE(app.click(arrow));
        app.frames(1);
    }
    // Every opening: the cards on their frames and place, the locks up to selectableCar.
    void expectCards(double unlocked) {
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE("truck" + std::to_string(n));
            auto card = truck(n);
            ASSERT_TRUE(card);
            EXPECT_EQ(card->currentFrame(), n + 1);
            EXPECT_FALSE(card->isPlaying());
            EXPECT_EQ(lock(n)->currentFrame(), n + 1);
            EXPECT_FALSE(lock(n)->isPlaying());
            EXPECT_EQ(card->x, 161);
            EXPECT_EQ(card->y, 167);
            const bool open = n < unlocked;
            EXPECT_EQ(lock(n)->visible, !open);
            EXPECT_EQ(card->hasEventListener(plat::EventType::CLICK), open);
            EXPECT_EQ(card->buttonMode, open);
            EXPECT_EQ(card->mouseChildren, !open);
        }
    }
};

struct UnlockCase {
    const char* name;
    int32_t course;
    std::vector<double> afterEachOpening;  // selectableCar
};

class SelectUnlock : public SelectScreen, public ::testing::WithParamInterface<UnlockCase> {};

// At most one bike unlocks per opening: bike 1 from course 3, bike 2 from course 6.
TEST_P(SelectUnlock, OneBikePerOpening) {
    launch(GetParam().course, GetParam().course);
    ASSERT_EQ(m().currentLevel, GetParam().course);
    for (size_t i = 0; i < GetParam().afterEachOpening.size(); ++i) {
        SCOPED_TRACE("opening " + std::to_string(i + 1));
        open();
        EXPECT_EQ(m().selectableCar, GetParam().afterEachOpening[i]);
        expectCards(m().selectableCar);
        EXPECT_EQ(shownTruck(), 0);
        EXPECT_EQ(Main::currentCar, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Courses, SelectUnlock,
    ::testing::Values(UnlockCase{"course1", 1, {1, 1}}, UnlockCase{"course2", 2, {1}},
                      UnlockCase{"course3", 3, {2, 2, 2}}, UnlockCase{"course6", 6, {2, 3, 3}},
                      UnlockCase{"course9", 9, {2, 3, 3}}),
    [](const auto& info) { return info.param.name; });

// Course 1: only bike 0. The next arrow shows bikes 1 and 2 under their locks; the choice stays.
TEST_F(SelectScreen, PagingOntoLockedBikesKeepsTheChoice) {
    launch(1, 1);
    open();
    EXPECT_FALSE(shown("prevBtn"));
    EXPECT_TRUE(shown("nextBtn"));
    page("nextBtn");
    EXPECT_EQ(shownTruck(), 1);
    EXPECT_TRUE(lock(1)->visible);
    EXPECT_EQ(Main::currentCar, 0);
    EXPECT_TRUE(shown("prevBtn"));
    EXPECT_TRUE(shown("nextBtn"));
    page("nextBtn");
    EXPECT_EQ(shownTruck(), 2);
    EXPECT_EQ(Main::currentCar, 0);
    EXPECT_FALSE(shown("nextBtn"));  // the last bike: no further
    EXPECT_FALSE(app.find("nextBtn"));
    EXPECT_TRUE(shown("prevBtn"));
    // A click on the shown locked bike, on its lock, does nothing.
    ASSERT_TRUE(app.click("truck2"));
    EXPECT_EQ(Main::currentCar, 0);
    page("prevBtn");
    page("prevBtn");
    EXPECT_EQ(shownTruck(), 0);
    EXPECT_FALSE(shown("prevBtn"));
    EXPECT_FALSE(app.find("prevBtn"));
    EXPECT_EQ(Main::currentCar, 0);
    EXPECT_EQ(m().ownedCars, (std::vector<double>{1, 0, 0, 0}));
}

// Bike 1 unlocked: paging onto it chooses it, paging on to locked bike 2 leaves it chosen, and
// paging back to bike 0 chooses bike 0 again.
TEST_F(SelectScreen, PagingOntoAnUnlockedBikeChoosesIt) {
    launch(3, 3);
    open();
    ASSERT_EQ(m().selectableCar, 2);
    page("nextBtn");
    EXPECT_EQ(Main::currentCar, 1);
    EXPECT_EQ(m().ownedCars, (std::vector<double>{1, 1, 0, 0}));
    page("nextBtn");
    EXPECT_EQ(shownTruck(), 2);
    EXPECT_EQ(Main::currentCar, 1);
    EXPECT_EQ(m().ownedCars, (std::vector<double>{1, 1, 0, 0}));
    page("prevBtn");
    page("prevBtn");
    EXPECT_EQ(Main::currentCar, 0);
    // The choice and the unlocked count last from one opening to the next.
    page("nextBtn");
    open();
    EXPECT_EQ(m().selectableCar, 2);
    EXPECT_EQ(Main::currentCar, 1);
    EXPECT_EQ(shownTruck(), 1);
}

// Opening with bike 1 chosen shows it first, with both arrows.
TEST_F(SelectScreen, OpeningWithBikeOneShowsItBetweenBothArrows) {
    launch(3, 3);
    open();
    page("nextBtn");
    ASSERT_EQ(Main::currentCar, 1);
    open();
    EXPECT_EQ(m().selectScreen->getChildByName("truck1")->visible, true);
    EXPECT_EQ(shownTruck(), 1);
    EXPECT_TRUE(shown("prevBtn"));
    EXPECT_TRUE(shown("nextBtn"));
    EXPECT_TRUE(app.find("prevBtn"));
    EXPECT_TRUE(app.find("nextBtn"));
}

// A click on the shown unlocked bike chooses it, whichever of its parts is hit: the card takes
// the click as a whole.
TEST_F(SelectScreen, ClickOnTheShownBikeChoosesIt) {
    launch(9, 9);
    open();
    open();
    ASSERT_EQ(m().selectableCar, 3);
    page("nextBtn");
    page("nextBtn");
    ASSERT_EQ(Main::currentCar, 2);
    Main::currentCar = 0;  // as if chosen elsewhere, with bike 2 still shown
    m().ownedCars = {1, 0, 0, 0};
    plat::DisplayObject* card = app.find("truck2");
    ASSERT_TRUE(card);
    const plat::Rect r = card->getBounds(&app.stage());
    const double x = r.x + 40, y = r.y + r.height - 30;  // on the picture's ground, not its centre
    ASSERT_EQ(app.runtime().hitTarget(x, y), card);
    app.clickAt(x, y);
    EXPECT_EQ(Main::currentCar, 2);
    EXPECT_EQ(m().ownedCars, (std::vector<double>{1, 0, 1, 0}));
}

TEST_F(SelectScreen, MoregOpensTheStorePageAndTheScreenStays) {
    open();
    ASSERT_TRUE(app.click("moreg"));
    ASSERT_EQ(app.runtime().openedURLs.size(), 1u);
    EXPECT_EQ(app.runtime().openedURLs[0], Settings::current().androidStoreUrl);
    EXPECT_EQ(flow::topScreen(m()), "Select");
}

// "playSelect" unwires both buttons, removes every screen and opens level selection with its
// banner request.
TEST_F(SelectScreen, PlayLeadsToLevelSelectionWithABanner) {
    open();
    auto play = screen()->getChildByName("playSelect");
    auto more = screen()->getChildByName("moreg");
    ASSERT_TRUE(play->hasEventListener(plat::EventType::CLICK));
    ASSERT_TRUE(more->hasEventListener(plat::EventType::CLICK));
    m().adsExiste = false;  // no banner up (the title's was hidden)
    ads->clear();
    ASSERT_TRUE(app.click("playSelect"));
    EXPECT_FALSE(play->hasEventListener(plat::EventType::CLICK));
    EXPECT_FALSE(more->hasEventListener(plat::EventType::CLICK));
    EXPECT_EQ(ads->log(), Log{"showBanner"});
    ASSERT_EQ(m().numChildren(), 1);
    EXPECT_EQ(flow::topScreen(m()), "SelectLevel");
}

// The social button that the art places on the screen opens the social page; the screen stays,
// and so does the choice.
TEST_F(SelectScreen, SocialButtonOpensTheSocialPage) {
    launch(3, 3);
    open();
    page("nextBtn");
    ASSERT_TRUE(app.click("facebook_btn"));
    app.frames(1);
    ASSERT_EQ(app.runtime().openedURLs.size(), 1u);
    EXPECT_EQ(app.runtime().openedURLs[0], Settings::current().socialUrl);
    EXPECT_EQ(flow::topScreen(m()), "Select");
    EXPECT_EQ(shownTruck(), 1);
    EXPECT_EQ(Main::currentCar, 1);
}

// The choice takes effect at the next course start: bike 1 from its own art at its own speed.
TEST_F(SelectScreen, ChosenBikeRidesTheNextCourse) {
    launch(3, 3);
    open();
    page("nextBtn");
    ASSERT_EQ(Main::currentCar, 1);
    ASSERT_TRUE(app.click("playSelect"));
    app.frames(1);
    ASSERT_TRUE(app.click("playSelectLvl"));
    app.frames(1);
    ASSERT_TRUE(Main::masina);
    EXPECT_EQ(Main::masina->type, 1);
    EXPECT_EQ(Main::masina->tip, "Motocicleta1");
    EXPECT_EQ(Main::masina->speed, 28);
    EXPECT_EQ(bodyArt(Main::masina->bodyB)->symbolName, "CorpMotocicleta1");
}

}  // namespace
