// The one-time defaults at the first title and the per-course reset.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/store.h"
#include "tests/harness/app_harness.h"

namespace {

// Checks the game's state at three moments: before the title, when the title first appears, and
// after initiateEveryTime starts a course. Fields are unset until the title, where the defaults
// are filled in and any saved progress takes their place. The reset test first gives the fields
// values that differ from the expected ones, so a field that was skipped would show.
TEST(FirstLaunch, DefaultsOfTheGameState) {
    harness::AppHarness app;
    app.toTitle();
    Main& m = app.main();
    EXPECT_EQ(m.saveData, (std::vector<std::string>{"currentLevel", "selectableLevel"}));
    EXPECT_EQ(m.result, "undef");
    EXPECT_FALSE(m.debug);
    EXPECT_TRUE(Main::soundOn);
    EXPECT_TRUE(m.stageFocus);
    EXPECT_FALSE(Main::exitScreenPop);
    EXPECT_FALSE(m.pauseGame);
    ASSERT_NE(m.musicSnd, nullptr);
    ASSERT_NE(m.idleSnd, nullptr);
    ASSERT_NE(m.accSnd, nullptr);
    EXPECT_EQ(m.musicSnd->symbol, "Music");
    EXPECT_EQ(m.idleSnd->symbol, "Idle");
    EXPECT_EQ(m.accSnd->symbol, "Acc");
    EXPECT_NE(Main::contact_listener, nullptr);
    EXPECT_EQ(Main::currentLevel, 1);
    EXPECT_EQ(m.selectableLevel, 1);
    EXPECT_EQ(m.totalLevels, 15);
    EXPECT_DOUBLE_EQ(m.timeStep, 1.0 / 30);
    EXPECT_EQ(m.velocityIterations, 8);
    EXPECT_EQ(m.positionIterations, 3);
    EXPECT_EQ(Main::currentCar, 0);
    EXPECT_EQ(m.selectableCar, 1);
    EXPECT_TRUE(m.CheckPointArray.empty());
    EXPECT_EQ(m.playerSpeed, (std::vector<double>{26, 28, 38, 38}));
    // currentCar is a zero-based index into playerSpeed, so car 0 gets 26.
    EXPECT_EQ(m.playerSpeed.at(static_cast<size_t>(Main::currentCar)), 26);
    EXPECT_EQ(m.pretMasini, (std::vector<double>{0, 3, 6, 9}));
    EXPECT_EQ(m.ownedCars, (std::vector<double>{1, 0, 0, 0}));
    EXPECT_EQ(m.interstitialTime, 0);
    // Declared values of the app object.
    EXPECT_EQ(m.world_scale, 30);
    EXPECT_FALSE(m.isAcc);
    EXPECT_EQ(m.boxes, -1);
    EXPECT_EQ(m.HIGHSCORE_ID, 6927);
    EXPECT_FALSE(m.sendHighScore);
    EXPECT_EQ(m.highS, 1000);
    EXPECT_FALSE(Main::bigAdContainerOn);
}

TEST(FirstLaunch, FieldsAreUnsetBeforeTheTitle) {
    harness::AppHarness app;
    // Ten frames are too few to reach the title, so the defaults have not been applied yet.
    app.frames(10);
    Main& m = app.main();
    // NaN stands for an unset number. It compares unequal even to itself, hence isnan and not an
    // equality check.
    EXPECT_TRUE(std::isnan(Main::currentLevel));
    EXPECT_TRUE(std::isnan(m.totalLevels));
    EXPECT_TRUE(std::isnan(m.interstitialTime));
    EXPECT_FALSE(Main::soundOn);
    EXPECT_EQ(Main::contact_listener, nullptr);
    EXPECT_EQ(m.musicSnd, nullptr);
    EXPECT_TRUE(app.sound().calls().empty());
}

// Builds the four-byte form in which the tests save a level, highest byte first: 4 becomes 0, 0,
// 0, 4. The shifts are done on the unsigned copy, and each cast keeps the low eight bits.
plat::EncryptedLocalStore::Bytes bigEndian(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
            static_cast<uint8_t>(u)};
}

TEST(FirstLaunch, SavedProgressReplacesTheDefaultsBeforeTheTitleCanBeUsed) {
    harness::AppHarness app;
    // The items must be stored before toTitle, which is when they are read. 4 and 6 differ from
    // the default of 1, so they can only come from the store.
    ASSERT_TRUE(plat::EncryptedLocalStore::setItem("currentLevel", bigEndian(4)));
    ASSERT_TRUE(plat::EncryptedLocalStore::setItem("selectableLevel", bigEndian(6)));
    app.toTitle();
    EXPECT_EQ(Main::currentLevel, 4);
    EXPECT_EQ(app.main().selectableLevel, 6);
}

TEST(PerCourseReset, ResetsTheFourteenFieldsAndKeepsTheControlKey) {
    harness::AppHarness app;
    app.toTitle();
    Main& m = app.main();
    Main::isUp = Main::isDown = Main::isLeft = Main::isRight = true;
    m.spacePress = true;
    // The reset leaves this key alone, so it must still be true afterwards.
    m.controlPress = true;
    m.pauseGame = true;
    m.gameTime = 12345;
    Main::gameOver = Main::levelPass = Main::fall = true;
    m.timeBeforEndScreen = 3;
    Main::fallNr = 4;
    m.idleSndIsPlaying = m.isAcc = true;
    m.canShowInterstitial = m.canShowResults = false;
    // Holding the old rectangle keeps its address in use, so a different pointer after the reset
    // proves that a new object was made.
    auto oldRect = std::make_shared<plat::Rect>(plat::Rect{1, 2, 3, 4});
    m.dreptunghi = oldRect;
    app.clock().set(98765.4);

    m.initiateEveryTime();

    EXPECT_FALSE(Main::isUp || Main::isDown || Main::isLeft || Main::isRight);
    EXPECT_FALSE(m.spacePress);
    EXPECT_TRUE(m.controlPress);
    EXPECT_EQ(m.initialTime, app.runtime().getTimer());
    // The clock was set to 98765.4, and the timer gives the whole part.
    EXPECT_EQ(m.initialTime, 98765);
    EXPECT_EQ(m.gameTime, 0);
    EXPECT_FALSE(m.pauseGame);
    ASSERT_NE(m.dreptunghi, nullptr);
    EXPECT_NE(m.dreptunghi, oldRect);
    // The point lies at the middle of the 700 by 525 stage: 350, and 262 as the whole part of
    // 262.5.
    EXPECT_EQ(*m.dreptunghi, (plat::Rect{350, 262, 1, 1}));
    EXPECT_FALSE(Main::gameOver);
    EXPECT_EQ(m.timeBeforEndScreen, 20);
    EXPECT_FALSE(Main::levelPass);
    EXPECT_FALSE(Main::fall);
    EXPECT_EQ(Main::fallNr, 1);
    EXPECT_FALSE(m.idleSndIsPlaying);
    EXPECT_FALSE(m.isAcc);
    EXPECT_TRUE(m.canShowInterstitial);
    EXPECT_TRUE(m.canShowResults);
}

}  // namespace
