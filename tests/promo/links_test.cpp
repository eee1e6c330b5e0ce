// The maker's logo and the social-network button: what a tap opens and that it changes nothing
// in the game (placement_test.cpp: where the screens place them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/Settings.h"
#include "promo/facebookBtn_8.h"
#include "promo/logoQuarnel_40.h"
#include "tests/flow/flow_fixture.h"

namespace {

using Urls = std::vector<std::string>;

// The settings are shared by the whole test program, so a changed address would leak into later
// tests. A destructor puts them back even when an ASSERT leaves the test early.
struct SettingsBack {
    ~SettingsBack() { Settings::current() = Settings::defaults(); }
};

// SettingsBack is the first base and so is destroyed last: the settings go back to their defaults
// only after the FlowTest part is gone.
class Links : public SettingsBack, public flow::FlowTest {
protected:
    void SetUp() override { launch(); }

    // A result screen as the end of a course shows it, its first frame run.
    void toResult(const std::string& screen) {
        // Congratulations needs the win of course 15 with selectableLevel at 15; the other two
        // results come from ending course 2.
        if (screen == "Congratulations") {
            m().selectableLevel = 15;
            endCourse(15, "win");
        } else {
            endCourse(2, screen == "Win" ? "win" : "lost");
        }
        app.frames(1);
        // A failed ASSERT in a helper leaves only the helper, not the test that called it. The
        // caller goes on, and the check at the end of toScreen reports the missing screen again.
        ASSERT_EQ(flow::topScreen(m()), screen);
    }
    // TitleScreen takes no step here, as launch() must already have brought it up; the last check
    // proves that.
    void toScreen(const std::string& screen) {
        if (screen == "Select") {
            m().showSelect();
            app.frames(1);
        } else if (screen != "TitleScreen") {
            toResult(screen);
        }
        ASSERT_TRUE(m().getChildByName(screen)) << app.tree();
    }
    // The list grows with each opened address and no test here empties it, so expectations name
    // all openings since the launch, in order.
    const Urls& opened() { return app.runtime().openedURLs; }
};

// ---- the addresses, as opened ----

struct Address {
    const char* name;
    // A null in this or the next three fields leaves that value as the launch set it.
    const char* site;
    const char* social;
    const char* domain;
    const char* gameName;
    const char* logoOpens;
    const char* socialOpens;
};

class LinkAddress : public Links, public ::testing::WithParamInterface<Address> {};

// The values are changed after the launch, when the title screen already stands, so the buttons
// must build their addresses at the tap and not when they are made.
TEST_P(LinkAddress, AsOpened) {
    const Address& a = GetParam();
    if (a.site) Settings::current().siteUrl = a.site;
    if (a.social) Settings::current().socialUrl = a.social;
    if (a.domain) app.runtime().localDomain = a.domain;
    if (a.gameName) Main::gameName = a.gameName;
    ASSERT_TRUE(app.click("logo"));
    ASSERT_TRUE(app.click("facebook_btn"));
    // Comparing the whole list also proves that each tap opened exactly one address.
    EXPECT_EQ(opened(), (Urls{a.logoOpens, a.socialOpens}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkAddress,
    ::testing::Values(
        Address{"defaults", nullptr, nullptr, nullptr, nullptr,
                "https://brackwen.example/?utm_source=localhost&utm_medium=game&utm_content=logo&utm_campaign=Brackwen",
                "https://social.brackwen.example/brackwengames"},
        Address{"otherSiteWithPort", "http://www.maker.example:8080", "https://social.maker.example/p?id=7", nullptr,
                nullptr,
                "http://www.maker.example:8080/?utm_source=localhost&utm_medium=game&utm_content=logo&utm_campaign="
                "Brackwen",
                "https://social.maker.example/p?id=7"},
        // The pieces are joined as they stand: nothing is encoded.
        Address{"domainAsReported", nullptr, nullptr, "app#com.brackwen.game&x=1", nullptr,
                "https://brackwen.example/?utm_source=app#com.brackwen.game&x=1&utm_medium=game&utm_content=logo"
                "&utm_campaign=Brackwen",
                "https://social.brackwen.example/brackwengames"},
        Address{"gameNameAsItStands", nullptr, nullptr, "games.brackwen.example", "Brackwen%20Moto",
                "https://brackwen.example/?utm_source=games.brackwen.example&utm_medium=game&utm_content=logo"
                "&utm_campaign=Brackwen%20Moto",
                "https://social.brackwen.example/brackwengames"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both taps hit the same logo on the same screen with the domain changed in between, so a value
// kept from the first tap would show up in the second address.
TEST_F(Links, TheDomainIsAskedAtEachTap) {
    ASSERT_TRUE(app.click("logo"));
    app.runtime().localDomain = "play.brackwen.example";
    ASSERT_TRUE(app.click("logo"));
    ASSERT_EQ(opened().size(), 2u);
    // The closing "&" makes the search match the whole value and not just its beginning.
    EXPECT_NE(opened()[0].find("utm_source=localhost&"), std::string::npos) << opened()[0];
    EXPECT_NE(opened()[1].find("utm_source=play.brackwen.example&"), std::string::npos) << opened()[1];
}

// Nothing sets a domain here, so this is the plain answer that the "localhost" in the expected
// addresses rests on.
TEST(LinkDomain, TheDesktopAnswerIsLocalhost) {
    harness::AppHarness app({.makeApp = false});
    EXPECT_EQ(plat::LocalConnection().domain(), "localhost");
}

// ---- a tap on every screen that carries them ----

class LinkScreen : public Links, public ::testing::WithParamInterface<const char*> {};

TEST_P(LinkScreen, ButtonsWithTheHandCursor) {
    toScreen(GetParam());
    auto screen = m().child<plat::MovieClip>(GetParam());
    // The cast gives null both when the child is missing and when it is of another type, so the
    // ASSERT below covers the two.
    auto logo = std::dynamic_pointer_cast<logoQuarnel_40>(screen->getChildByName("logo"));
    auto social = std::dynamic_pointer_cast<facebookBtn_8>(screen->getChildByName("facebook_btn"));
    ASSERT_TRUE(logo);
    ASSERT_TRUE(social);
    EXPECT_TRUE(logo->buttonMode && logo->useHandCursor);
    EXPECT_TRUE(social->buttonMode && social->useHandCursor);
    EXPECT_TRUE(logo->localDomainLC);
}

// The bike-selection screen carries the social button only.
TEST_F(Links, TheBikeSelectionScreenCarriesTheSocialButton) {
    toScreen("Select");
    auto screen = m().child<plat::MovieClip>("Select");
    auto social = std::dynamic_pointer_cast<facebookBtn_8>(screen->getChildByName("facebook_btn"));
    ASSERT_TRUE(social);
    EXPECT_TRUE(social->buttonMode && social->useHandCursor);
    // Taken after toScreen has run the screen's first frame, so what that frame sets up does not
    // count as a change made by the tap.
    const std::string treeBefore = app.tree();
    const double car = Main::currentCar;
    ASSERT_TRUE(app.click("facebook_btn"));
    app.frames(1);
    ASSERT_TRUE(app.click("facebook_btn"));
    app.frames(1);
    EXPECT_EQ(opened(), (Urls{"https://social.brackwen.example/brackwengames",
                              "https://social.brackwen.example/brackwengames"}));
    EXPECT_EQ(app.tree(), treeBefore);
    EXPECT_EQ(Main::currentCar, car);
}

// Two taps on each open two windows; the screen, the sound, the state and the store stay.
TEST_P(LinkScreen, TwoTapsTwoWindowsAndTheGameStaysAsItWas) {
    toScreen(GetParam());
    const std::string treeBefore = app.tree();
    // Only the number of sound calls is kept: one more call of any kind during the taps makes the
    // later comparison fail.
    const size_t soundBefore = app.sound().calls().size();
    const double current = m().currentLevel, selectable = m().selectableLevel;
    // The stored values are read beside the ones in memory, since a tap could save something
    // without changing the running game.
    const auto storedCurrent = stored("currentLevel"), storedSelectable = stored("selectableLevel");
    const bool paused = m().pauseGame;
    const std::string logoAddress =
        "https://brackwen.example/?utm_source=localhost&utm_medium=game&utm_content=logo&utm_campaign=Brackwen";
    const std::string socialAddress = "https://social.brackwen.example/brackwengames";

    // A frame runs after each tap, so anything a tap puts off until the next frame still happens
    // before the comparisons.
    for (int tap = 0; tap < 2; ++tap) {
        ASSERT_TRUE(app.click("logo"));
        app.frames(1);
        ASSERT_TRUE(app.click("facebook_btn"));
        app.frames(1);
    }
    EXPECT_EQ(opened(), (Urls{logoAddress, socialAddress, logoAddress, socialAddress}));
    EXPECT_EQ(app.tree(), treeBefore);
    EXPECT_EQ(app.sound().calls().size(), soundBefore);
    EXPECT_EQ(m().currentLevel, current);
    EXPECT_EQ(m().selectableLevel, selectable);
    EXPECT_EQ(m().pauseGame, paused);
    EXPECT_EQ(stored("currentLevel"), storedCurrent);
    EXPECT_EQ(stored("selectableLevel"), storedSelectable);
}

// "Select" is left out because the tests of this class tap or look up the logo too, and that
// screen has none; it has a test of its own above.
INSTANTIATE_TEST_SUITE_P(Screens, LinkScreen, ::testing::Values("TitleScreen", "Win", "Lost", "Congratulations"));

}  // namespace
