// From the preloader to a won course 1 and back: title, instructions, the grid, the ride played
// with course 1's winning replay through real key events, the Win screen, the unlock and the saved
// bytes; a second launch on the same data directory loads them.
#include <unistd.h>

#include "code/RideReplay.h"
#include "tests/flow/flow_fixture.h"

namespace {

namespace fs = std::filesystem;
using flow::be32;

// Taken from the source tree, so the test does not depend on the directory it is run from.
const fs::path kReplay = fs::path(BRACKWEN_SOURCE_DIR) / "tests/replays/level1.replay";

// Presses and releases keys so that the held set matches the frame's input.
struct KeyState {
    // Starts with nothing held, which matches a newly launched app. One KeyState must follow one
    // app, or the held set and the app's keys drift apart.
    RideInput held;
    void apply(harness::AppHarness& app, const RideInput& want) {
        const std::pair<bool RideInput::*, int> keys[] = {{&RideInput::up, plat::Keyboard::UP},
                                                          {&RideInput::down, plat::Keyboard::DOWN},
                                                          {&RideInput::left, plat::Keyboard::LEFT},
                                                          {&RideInput::right, plat::Keyboard::RIGHT},
                                                          {&RideInput::space, plat::Keyboard::SPACE}};
        // Only changes are sent: going from up to up and right sends a single key-down for RIGHT.
        // A key held over many frames thus gets one press and one release.
        for (const auto& [flag, code] : keys) {
            if (want.*flag && !(held.*flag)) app.keyDown(code);
            if (!(want.*flag) && held.*flag) app.keyUp(code);
        }
        held = want;
    }
};

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the real name over the X's, so the string has to be writable and is
        // copied to dataDir only afterwards.
        std::string tmpl = (fs::temp_directory_path() / "brackwen-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dataDir = tmpl;
    }
    void TearDown() override { fs::remove_all(dataDir); }
    fs::path dataDir;
};

TEST_F(EndToEnd, WinCourseOneThenRelaunch) {
    if (!fs::exists(kReplay)) GTEST_SKIP() << "no winning replay of course 1 yet: " << kReplay;
    const std::vector<RideInput> replay = readReplayFile(kReplay);
    {
        // The block ends the first app before the second starts, so progress can pass between them
        // only through the data directory and not through a live object.
        harness::AppHarness app;
        plat::EncryptedLocalStore::setDirectory(dataDir);
        app.toTitle();
        ASSERT_EQ(app.main().selectableLevel, 1);
        ASSERT_TRUE(app.click("playTitle"));
        ASSERT_TRUE(app.click("playInstr"));
        app.frames(1);
        ASSERT_TRUE(app.click("level1"));
        ASSERT_TRUE(Main::interfata);

        KeyState keys;
        for (const RideInput& in : replay) {
            if (app.main().getChildByName("Win")) break;
            // Keys go in before the frame runs, so replay entry n steers frame n. The loop stops
            // once "Win" appears, and any entries left are not played.
            keys.apply(app, in);
            app.frames(1);
        }
        keys.apply(app, RideInput{});
        // The bike may still reach the finish after the last input, so up to 60 more frames are
        // allowed with all keys released.
        for (int i = 0; i < 60 && !app.main().getChildByName("Win"); ++i) app.frames(1);

        ASSERT_EQ(flow::topScreen(app.main()), "Win") << app.tree();
        EXPECT_EQ(app.main().result, "win");
        EXPECT_EQ(app.main().selectableLevel, 2);
        // Searching backward from position 0 can match only at the start, so 0 means the text
        // begins with "Time: ".
        EXPECT_EQ(app.main().winScreen->child<plat::TextField>("time")->text.rfind("Time: ", 0), 0u);
        EXPECT_EQ(plat::EncryptedLocalStore::getItem("currentLevel"), be32(1));
        EXPECT_EQ(plat::EncryptedLocalStore::getItem("selectableLevel"), be32(2));
    }
    {
        harness::AppHarness app;
        plat::EncryptedLocalStore::setDirectory(dataDir);
        app.toTitle();
        EXPECT_EQ(app.main().currentLevel, 1);
        EXPECT_EQ(app.main().selectableLevel, 2);
        ASSERT_TRUE(app.click("playTitle"));
        ASSERT_TRUE(app.click("playInstr"));
        app.frames(1);
        auto grid = app.main().selectLevelScreen->child<plat::MovieClip>("containerNivele_13");
        // With selectableLevel at 2, course 2 has its "lacat" hidden and course 3 still shows it,
        // so the win opened exactly one course.
        EXPECT_FALSE(grid->child<plat::MovieClip>("level2")->child<plat::MovieClip>("lacat")->visible);
        EXPECT_TRUE(grid->child<plat::MovieClip>("level3")->child<plat::MovieClip>("lacat")->visible);
    }
}

}  // namespace
