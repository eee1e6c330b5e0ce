// The promotion panel in the whole game against a real server: the game executable parks the
// panel and opens it over the title; in a ride, the open panel freezes the course clock and the
// bike until it is closed, and the clock then counts the time it stood open.
#include <box2d/box2d.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "code/Bike.h"
#include "platform/image_decode.h"
#include "tests/promo/promo_fixture.h"

namespace promo_test {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fraction of pixels that differ between two images of one size.
double difference(const plat::BitmapData& a, const plat::BitmapData& b) {
    if (a.width != b.width || a.height != b.height) return 1;
    size_t differ = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) differ += a.pixels[i] != b.pixels[i];
    return static_cast<double>(differ) / static_cast<double>(a.pixels.size());
}

class PromoGame : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("brackwen-promo-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        server.route(BigAdContainerHolder_92::kCataloguePath,
                     catalogue(entry(cat(img("3", server.url("/a.png"), "https://l.example/a")))), "text/xml");
        server.route("/a.png", test_images::png(90, 70, 0xffe63946), "image/png");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the game executable headless with the settings pointing at the server.
    int run(const std::string& args) {
        std::ofstream(dir / "settings.json") << "{\"promoCatalogueHost\": \"" << server.base() << "\"}";
        const fs::path game = fs::path(BRACKWEN_BINARY_DIR) / "brackwen";
        const std::string cmd = "SDL_AUDIODRIVER=dummy '" + game.string() + "' --headless --data-dir '" +
                                (dir / "data").string() + "' --settings '" + (dir / "settings.json").string() + "' " +
                                args + " >'" + (dir / "out.txt").string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    ::test::LoopbackServer server;
    fs::path dir;
};

TEST_F(PromoGame, TheGameParksThePanelAndOpensItOverTheTitle) {
    std::ofstream(dir / "open.txt") << "120 click openBtn\n";
    ASSERT_EQ(run("--frames 135 --screenshot '" + (dir / "closed.png").string() + "'"), 0) << readAll(dir / "out.txt");
    ASSERT_EQ(run("--frames 135 --input '" + (dir / "open.txt").string() + "' --screenshot '" +
                  (dir / "open.png").string() + "'"),
              0)
        << readAll(dir / "out.txt");  // the click fails the run unless the parked button is there
    auto closed = plat::decodeImage(readAll(dir / "closed.png"));
    auto open = plat::decodeImage(readAll(dir / "open.png"));
    ASSERT_TRUE(closed && open);
    EXPECT_GT(difference(*closed, *open), 0.5);  // the panel covers the screen
    // The promotion image, stretched into the middle of the panel.
    const uint32_t middle = open->pixels[static_cast<size_t>(open->height / 2) * open->width + open->width / 2];
    EXPECT_EQ(middle, 0xffe63946u);
    int catalogueRequests = 0;
    for (const std::string& r : server.requests()) catalogueRequests += r.rfind(BigAdContainerHolder_92::kCataloguePath, 0) == 0;
    EXPECT_EQ(catalogueRequests, 2);  // one per start
}

TEST_F(PromoGame, TheOpenPanelFreezesTheRideUntilItCloses) {
    Settings::current().promoCatalogueHost = server.base();
    {
        harness::AppHarness app({.screenWidth = 1280, .screenHeight = 720});
        for (int i = 0; i < 400 && !(app.main().currentFrame() == 3 && app.main().titleScreen); ++i) app.netFrames(1);
        app.netFrames(4);
        auto panel = Main::bigAdContainer->child<BigAdContainerHolder_92>("container");
        ASSERT_TRUE(panel);
        ASSERT_TRUE(panel->requiredChild("openBtn")->hasEventListener(plat::EventType::CLICK));  // parked
        ASSERT_TRUE(app.click("playTitle"));
        ASSERT_TRUE(app.click("playInstr"));
        app.frames(1);
        ASSERT_TRUE(app.click("level1"));
        app.keyDown(plat::Keyboard::UP);
        app.frames(45);
        ASSERT_TRUE(Main::masina);
        const double clockBefore = app.main().gameTime;
        ASSERT_GT(clockBefore, 0);

        ASSERT_TRUE(app.click("openBtn"));
        ASSERT_TRUE(Main::bigAdContainerOn);
        app.frames(1);
        const b2Vec2 at = Main::masina->bodyB->GetPosition();
        const double clockFrozen = app.main().gameTime;
        app.frames(60);  // two seconds open, the accelerator held
        EXPECT_EQ(app.main().gameTime, clockFrozen);
        EXPECT_EQ(Main::masina->bodyB->GetPosition().x, at.x);
        EXPECT_EQ(Main::masina->bodyB->GetPosition().y, at.y);
        EXPECT_EQ(panel->x, 0);

        ASSERT_TRUE(app.click("closeBtn"));
        EXPECT_FALSE(Main::bigAdContainerOn);
        app.frames(1);
        // The first frame after closing adds the whole time the panel stood open.
        EXPECT_GE(app.main().gameTime - clockFrozen, 61 * 1000.0 / 30 - 1);
        app.frames(30);
        EXPECT_GT(Main::masina->bodyB->GetPosition().x, at.x);  // riding again
        app.keyUp(plat::Keyboard::UP);
    }
    Settings::current() = Settings::defaults();
}

}  // namespace
}  // namespace promo_test
