// End of a course: teardown, the three result screens, the unlock rule, the save after every win,
// and the result screens' share of the interstitial policy.
#include <box2d/box2d.h>

#include "platform/store_detail.h"
#include "tests/flow/flow_fixture.h"

namespace {

using flow::be32;
using flow::Bytes;
using Log = std::vector<std::string>;

// Ends courses by calling showResults, mostly through endCourse without a ride before it, and
// checks what is left: the screen on top, the unlocked limit, the stored bytes and the advert
// calls. A win raises the limit when the highest unlocked course was won, and saves both numbers;
// a loss does neither. SetUp stores no progress, so an absent entry shows that no save took place.
// The advert tests follow interstitialTime, which counts the losses between two requests.
class Results : public flow::FlowTest {
protected:
    void SetUp() override { launch(); }
};

struct WinCase {
    const char* name;
    double current, selectable;
    const char* screen;
    double selectableAfter;
};

class WinResult : public Results, public ::testing::WithParamInterface<WinCase> {};

// The limit moves only when current equals selectable and is below 15: 7 and 7 give 8, 3 and 9
// stay at 9, 15 and 15 stay at 15. The stored current course is the one just won, not the next.
TEST_P(WinResult, ShowsTheScreenUnlocksAndSaves) {
    const WinCase& c = GetParam();
    m().selectableLevel = c.selectable;
    endCourse(c.current, "win");
    EXPECT_EQ(flow::topScreen(m()), c.screen);
    EXPECT_EQ(m().numChildren(), 1);
    EXPECT_EQ(m().selectableLevel, c.selectableAfter);
    EXPECT_EQ(stored("currentLevel"), be32(static_cast<int32_t>(c.current)));
    EXPECT_EQ(stored("selectableLevel"), be32(static_cast<int32_t>(c.selectableAfter)));
    EXPECT_TRUE(m().pauseGame);
}

INSTANTIATE_TEST_SUITE_P(Cases, WinResult,
    ::testing::Values(WinCase{"highest_unlocked_1", 1, 1, "Win", 2},
                      WinCase{"highest_unlocked_7", 7, 7, "Win", 8},
                      WinCase{"highest_unlocked_14", 14, 14, "Win", 15},
                      WinCase{"below_highest", 3, 9, "Win", 9},
                      WinCase{"final_course", 15, 15, "Congratulations", 15}),
    [](const auto& info) { return info.param.name; });

TEST_F(Results, StoredBytesAreBigEndianInSaveOrder) {
    m().selectableLevel = 4;
    endCourse(4, "win");
    // Written out as bytes instead of through be32, so an error in that helper cannot hide one in
    // the save.
    EXPECT_EQ(stored("currentLevel"), (Bytes{0x00, 0x00, 0x00, 0x04}));
    EXPECT_EQ(stored("selectableLevel"), (Bytes{0x00, 0x00, 0x00, 0x05}));
}

// The store's folder as it stands at each step of the save's file writes is what a kill at that
// step would leave: every one of them holds the old pair or the new pair.
TEST_F(Results, KillDuringTheSaveLeavesTheOldPairOrTheNew) {
    namespace fs = std::filesystem;
    using plat::store_detail::WriteStep;
    const fs::path live = app.dataDir();
    // The old pair (3, 7) is saved before the hook is set, so its own write steps are not
    // recorded.
    m().currentLevel = 3;
    m().selectableLevel = 7;
    m().Save();
    // Beside the live folder, not inside it, or each recursive copy would take in the earlier
    // snapshots.
    const fs::path snapshots = live.parent_path() / (live.filename().string() + "-snapshots");
    fs::remove_all(snapshots);
    fs::create_directories(snapshots);
    std::vector<fs::path> taken;
    plat::store_detail::setWriteStepHook([&](WriteStep) {
        taken.push_back(snapshots / std::to_string(taken.size()));
        fs::copy(live, taken.back(), fs::copy_options::recursive);
    });
    m().selectableLevel = 7;
    endCourse(7, "win");  // unlocks course 8 and saves (7, 8)
    // The hook holds references to locals of this test, so it has to go before they do.
    plat::store_detail::setWriteStepHook(nullptr);
    ASSERT_EQ(taken.size(), 7u);  // one replacement of the file, seven steps

    int oldPairs = 0, newPairs = 0;
    for (const fs::path& dir : taken) {
        SCOPED_TRACE(dir.string());
        // Reading through the store itself shows what a restart from this folder would find.
        plat::EncryptedLocalStore::setDirectory(dir);
        const auto current = stored("currentLevel"), selectable = stored("selectableLevel");
        if (current == be32(3) && selectable == be32(7)) ++oldPairs;
        else if (current == be32(7) && selectable == be32(8)) ++newPairs;
        else ADD_FAILURE() << "a mixed or missing pair";
    }
    EXPECT_EQ(oldPairs, 5);  // until the rename
    EXPECT_EQ(newPairs, 2);
    // The store returns to the live folder before the snapshot it points at is deleted.
    plat::EncryptedLocalStore::setDirectory(live);
    fs::remove_all(snapshots);
}

TEST_F(Results, FinalScreenHasNoTimeText) {
    m().selectableLevel = 15;
    endCourse(15, "win");
    ASSERT_TRUE(m().congraScreen);
    EXPECT_EQ(m().congraScreen->getChildByName("time"), nullptr);
    EXPECT_TRUE(m().congraScreen->getChildByName("playAgain"));
    EXPECT_TRUE(m().congraScreen->getChildByName("moreg"));
}

struct TimeCase {
    double ms;
    const char* text;
};

class WinTime : public Results, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(WinTime, TimeTextOnTheWinScreen) {
    endCourse(2, "win", GetParam().ms);
    ASSERT_TRUE(m().winScreen);
    EXPECT_EQ(m().winScreen->child<plat::TextField>("time")->text, GetParam().text);
}

// Part seconds are dropped: 65400 ms is 65 whole seconds, 01:05, and 7900 ms gives 00:07, not
// 00:08.
INSTANTIATE_TEST_SUITE_P(Times, WinTime,
    ::testing::Values(TimeCase{65400, "Time: 01:05"}, TimeCase{7900, "Time: 00:07"}, TimeCase{0, "Time: 00:00"}));

TEST_F(Results, LossShowsTryAgainAndSavesNothing) {
    endCourse(1, "lost");
    EXPECT_EQ(flow::topScreen(m()), "Lost");
    ASSERT_TRUE(m().lostScreen);
    EXPECT_EQ(m().lostScreen->child<plat::TextField>("mesaj")->text, "Try Again");
    EXPECT_EQ(m().selectableLevel, 1);
    EXPECT_FALSE(stored("currentLevel").has_value());
    EXPECT_FALSE(stored("selectableLevel").has_value());
}

TEST_F(Results, TeardownLeavesNothingOfTheRide) {
    startRide(1);
    // Shows that there was something to tear down, so the zero counts below mean removal.
    ASSERT_GT(m()._world->GetBodyCount(), 0);
    ASSERT_TRUE(m().getChildByName("Interfata"));
    m().result = "lost";
    m().mesaj = "Try Again";
    m().showResults();
    EXPECT_EQ(m()._world->GetBodyCount(), 0);
    EXPECT_EQ(m()._world->GetJointCount(), 0);
    EXPECT_EQ(flow::topScreen(m()), "Lost");
    EXPECT_EQ(m().numChildren(), 1);
    EXPECT_FALSE(m().hasEventListener(plat::EventType::ENTER_FRAME));
    EXPECT_DOUBLE_EQ(app.stage().frameRate(), 30);
    EXPECT_TRUE(Main::bigAdContainer->parent() == &app.stage());
    // Further frames change nothing.
    app.frames(5);
    EXPECT_EQ(flow::topScreen(m()), "Lost");
}

// ---- the result screens' advert calls ----

struct AdsFirst {
    harness::RecordingAds* ads = harness::installRecordingAds(true);
    ~AdsFirst() { plat::setAdService(nullptr); }
};

// AdsFirst is the first base, so the recording service is in place before the app is built and is
// removed after the app is gone.
class ResultAds : public AdsFirst, public flow::FlowTest {
protected:
    void SetUp() override {
        launch();
        // Drops the calls made on the way to the title, so the logs hold only those of the result
        // screens.
        ads->clear();
    }
};

TEST_F(ResultAds, SixLossesCountTheSeventhAsks) {
    for (int loss = 1; loss <= 6; ++loss) {
        endCourse(2, "lost");
        EXPECT_EQ(m().interstitialTime, loss);
    }
    EXPECT_TRUE(ads->log().empty());
    endCourse(2, "lost");
    EXPECT_EQ(m().interstitialTime, 0);
    EXPECT_EQ(ads->log(), Log{"cacheInterstitial"});
}

TEST_F(ResultAds, SeventhLossShowsAReadyInterstitial) {
    m().interstitialTime = 6;
    ads->ready = true;
    endCourse(2, "lost");
    EXPECT_EQ(ads->log(), Log{"showInterstitial"});
    EXPECT_EQ(m().interstitialTime, 0);
}

TEST_F(ResultAds, WinAsksAndRestartsTheCount) {
    m().interstitialTime = 4;
    endCourse(1, "win");
    EXPECT_EQ(ads->log(), Log{"cacheInterstitial"});
    EXPECT_EQ(m().interstitialTime, 0);
    ads->clear();
    ads->ready = true;
    endCourse(1, "win");
    EXPECT_EQ(ads->log(), Log{"showInterstitial"});
}

TEST_F(ResultAds, WithoutSupportNoCallAndLossesDoNotCount) {
    ads->supported = false;
    m().interstitialTime = 3;
    // Eight losses would pass the seven-loss threshold if they counted; the win still sets the
    // count to 0.
    for (int i = 0; i < 8; ++i) endCourse(2, "lost");
    EXPECT_EQ(m().interstitialTime, 3);
    endCourse(2, "win");
    EXPECT_EQ(m().interstitialTime, 0);
    EXPECT_TRUE(ads->log().empty());
}

}  // namespace
