// The runtime: frame schedule, clock, timers, posted work, the system browser, the one runtime.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/platform/fixtures.h"

namespace plat::test {
namespace {

// Runs the runtime on a clock moved by hand, so frames, timers and posted work can be checked to
// the exact tick. Most schedule cases use ticksPerSlot, which ticks while a frame is due and then
// moves the clock on by one slot of a thirtieth of a second. The launcher cases replace PATH for
// the length of a call, start real processes and measure real time. The last case builds its own
// runtimes and needs none to be alive when it starts.
constexpr double kSlot = 1000.0 / 30;

struct Frames : RuntimeTest {
    // Front-end loop: in each slot, as many ticks as are due, then the clock moves one slot on.
    std::vector<int> ticksPerSlot(int slots) {
        std::vector<int> out;
        for (int i = 0; i < slots; ++i) {
            int n = 0;
            // Asking frameDue claims the frame when it says yes, so each yes needs its own tick.
            // The cap of 10 keeps a schedule that is always due from hanging the test.
            while (rt->frameDue() && n < 10) {
                rt->tick();
                ++n;
            }
            out.push_back(n);
            // The clock moves after the ticks, so the first slot runs at time 0.
            clock->advance(kSlot);
        }
        return out;
    }
};

TEST_F(Frames, ExactlyOneTickPerSlotAtThirtyFramesASecond) {
    // 18,000 slots of 33.33 ms add up rounding errors, and even so no slot may get zero ticks or
    // two.
    auto ticks = ticksPerSlot(30 * 60 * 10);  // ten minutes
    EXPECT_EQ(std::count(ticks.begin(), ticks.end(), 1), static_cast<long>(ticks.size()));
    EXPECT_EQ(rt->frameCount(), 30 * 60 * 10);
}

TEST_F(Frames, SlowerRateTicksEveryThirdSlotAndRateZeroNever) {
    // 10 frames a second is one every 100 ms, which is three slots.
    stage().setFrameRate(10);
    auto ticks = ticksPerSlot(9);
    EXPECT_EQ(ticks, (std::vector<int>{1, 0, 0, 1, 0, 0, 1, 0, 0}));

    stage().setFrameRate(0);
    ticks = ticksPerSlot(300);
    EXPECT_EQ(std::count(ticks.begin(), ticks.end(), 0), 300);
    // With no frame scheduled the wait is -1, which keeps it apart from 0, meaning due now.
    EXPECT_EQ(rt->msUntilNextFrame(), -1);

    stage().setFrameRate(30);  // back on: the first frame is due at once
    EXPECT_EQ(rt->msUntilNextFrame(), 0);
    EXPECT_TRUE(rt->frameDue());
    // The frameDue call above claimed the frame without a tick, so the next one is a full slot
    // away.
    EXPECT_NEAR(rt->msUntilNextFrame(), kSlot, 1e-9);
}

TEST_F(Frames, LateFramesAreNotCaughtUp) {
    EXPECT_TRUE(rt->frameDue());
    clock->advance(10 * kSlot);
    // Ten slots late still yields one frame: the first call claims it and the second finds nothing
    // due.
    EXPECT_TRUE(rt->frameDue());
    EXPECT_FALSE(rt->frameDue());
}

TEST_F(Frames, TimerIsWholeMilliseconds) {
    // Fractions are cut, not rounded: two slots are 66.67 ms and read 66. Whole values must
    // survive the rounding error of repeated addition, so 3000 slots read 100000 and not 99999.
    const std::pair<int, double> cases[] = {{0, 0}, {1, 33}, {2, 66}, {3, 100}, {12, 400}, {30, 1000}, {3000, 100000}};
    int at = 0;
    for (auto [slots, ms] : cases) {
        // The clock only moves forward and the slot count carries over between cases, so the table
        // has to be in rising order.
        for (; at < slots; ++at) clock->advance(kSlot);
        EXPECT_EQ(rt->getTimer(), ms) << slots << " slots";
    }
}

// ---- timers ----

struct Timers : Frames {
    std::vector<std::string> log;
    // Logs each firing as name@frame#count, so "t@31#1" is the first firing, in the 31st tick. The
    // listener refers to the timer itself, so the timer must be alive whenever it fires. The two
    // tags give the listeners separate keys.
    void watch(Timer& t, const std::string& name) {
        t.addEventListener(EventType::TIMER, ListenerKey::tagged(&t, 0), [this, name, &t](Event&) {
            log.push_back(name + "@" + std::to_string(rt->frameCount()) + "#" + std::to_string(t.currentCount()));
        });
        t.addEventListener(EventType::TIMER_COMPLETE, ListenerKey::tagged(&t, 1),
                           [this, name](Event&) { log.push_back(name + " done"); });
    }
};

TEST_F(Timers, RepeatingTimerFiresOnTheClockThenCompletes) {
    Timer t(1000, 3);
    watch(t, "t");
    t.start();
    // 1000 ms is 30 slots, so firings are 30 ticks apart. The third also completes the timer, and
    // the remaining ticks of the 200 add nothing to the log.
    ticksPerSlot(200);
    // Ticks fall at 0, 33.3, ... ms: tick n runs at (n - 1) slots.
    EXPECT_EQ(log, (std::vector<std::string>{"t@31#1", "t@61#2", "t@91#3", "t done"}));
    EXPECT_FALSE(t.running());
}

TEST_F(Timers, ZeroDelayFiresEveryTickAndStopHolds) {
    Timer t(0);
    watch(t, "z");
    t.start();
    ticksPerSlot(3);
    // A zero delay means once per tick, starting with the tick after start, and not repeatedly
    // within one tick.
    EXPECT_EQ(log, (std::vector<std::string>{"z@1#1", "z@2#2", "z@3#3"}));
    t.stop();
    ticksPerSlot(3);
    EXPECT_EQ(log.size(), 3u);
    t.reset();
    EXPECT_EQ(t.currentCount(), 0);
}

TEST_F(Timers, TimerDestroyedByAnotherTimersHandlerDoesNotFire) {
    Timer first(0);
    auto second = std::make_unique<Timer>(0);
    // Both timers are due in the same tick, and the one started first runs first. Its handler
    // destroys the other while that tick is still firing timers, so the runtime must notice before
    // it reaches the second.
    first.addEventListener(EventType::TIMER, ListenerKey::tagged(this, 0), [&](Event&) { second.reset(); });
    int secondFired = 0;
    second->addEventListener(EventType::TIMER, ListenerKey::tagged(this, 1), [&](Event&) { ++secondFired; });
    first.start();
    second->start();
    rt->tick();
    EXPECT_EQ(secondFired, 0);
}

// ---- posted work ----

TEST_F(Frames, PostedWorkFromThreadsRunsOnTheEventThreadAtTheStartOfATick) {
    std::atomic<int> ran{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            for (int i = 0; i < 500; ++i) rt->post([&] { ++ran; });
        });
    for (auto& t : workers) t.join();
    // All 2000 jobs are queued by now and none has run: post only stores the work, whichever
    // thread calls it.
    EXPECT_EQ(ran, 0);
    // Starts at -1 so that a listener that was never called differs from one that saw no work
    // done.
    int seenAtEnterFrame = -1;
    stage().addEventListener(EventType::ENTER_FRAME, ListenerKey::tagged(this, 0),
                             [&](Event&) { seenAtEnterFrame = ran; });
    rt->tick();
    EXPECT_EQ(seenAtEnterFrame, 2000);
}

TEST_F(Frames, FailingPostedWorkIsReportedAndTheRestRuns) {
    bool after = false;
    rt->post([] { throw std::runtime_error("decode failed"); });
    rt->post([&] { after = true; });
    testing::internal::CaptureStderr();
    // Each job's exception is caught on its own, so the one queued after the failure still runs.
    rt->runPosted();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "brackwen: error: decode failed\n");
    EXPECT_TRUE(after);
}

// ---- the system browser ----

TEST_F(Frames, OnlyWebAddressesAreOpened) {
    const std::pair<std::string, bool> cases[] = {
        {"http://example.com", true},
        {"HTTPS://Example.com/a?b=c&d=%20", true},
        {"hTTp://x", true},
        {"https://store.example/search?q=pub:Maker", true},
        {"http://", false},
        {"https://", false},
        {"ftp://example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:a@b.c", false},
        {"httpx://a", false},
        {" http://a", false},
        {"http://a b", false},
        {"http://a\nb", false},
        {"http://a\tb", false},
        {std::string("http://a\0b", 10), false},
        {"http://a\x7f", false},
        {"", false},
        // The settings' own check: a host, and nothing but a port beside it.
        {"https://:8080/?utm_source=localhost", false},
        {"https://user:pw@example.com/", false},
        {"https://example.com:65536/", false},
        {"https://exa%6dple.com/", false},
        {"https://example.com\\@evil.example/", false},
    };
    std::vector<std::string> expected;
    for (const auto& [url, ok] : cases) {
        EXPECT_EQ(rt->openURL(url), ok) << url;
        if (ok) expected.push_back(url);
    }
    EXPECT_EQ(rt->openedURLs, expected);
}

TEST_F(Frames, BrowserGetsTheAddressAsOneArgumentWithoutAShell) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    fs::path dir = fs::path(BRACKWEN_BINARY_DIR) / "test_tmp" / ("openurl_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path out = dir / "args.txt";
    fs::path fake = dir / "xdg-open";
    {
        // The script writes the argument count and the first argument to a temporary file, then
        // renames it, so the loop below never reads a half-written result. The enclosing block
        // closes the stream before the script is run.
        std::ofstream f(fake);
        f << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << (dir / "tmp").string() << "'\nmv '"
          << (dir / "tmp").string() << "' '" << out.string() << "'\n";
    }
    fs::permissions(fake, fs::perms::owner_all);
    // Copied into a string because setenv may invalidate the pointer from getenv, which is null
    // when PATH is unset.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The fake launcher's directory goes in front so it is found first, while the old entries
    // still let the script find mv.
    setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
    rt->launchBrowser = true;
    // A shell would act on the substitutions, the semicolon and the quotes. ${IFS} stands where a
    // space would be, since an address with a space is refused before any launch.
    const std::string url = "http://example.com/$(touch${IFS}pwned);x=`id`&y='q'";
    EXPECT_TRUE(rt->openURL(url));
    setenv("PATH", oldPath.c_str(), 1);
    // The launcher runs as a separate process, so its result is polled for up to 5 seconds.
    for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "1|" + url);
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    fs::remove_all(dir);
}

TEST_F(Frames, MissingBrowserLauncherIsOneLineNamingTheAddress) {
    namespace fs = std::filesystem;
    const fs::path empty = fs::path(BRACKWEN_BINARY_DIR) / "test_tmp" / ("nolauncher_" + std::to_string(getpid()));
    fs::create_directories(empty);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // This directory becomes the whole of PATH, so the lookup cannot fall back to an installed
    // launcher.
    setenv("PATH", empty.c_str(), 1);  // no xdg-open anywhere
    rt->launchBrowser = true;
    const std::string url = "https://store.example/search?q=pub:Maker";
    testing::internal::CaptureStderr();
    // Real time, because the runtime's own clock does not move by itself.
    const auto start = std::chrono::steady_clock::now();
    const bool opened = rt->openURL(url);
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string err = testing::internal::GetCapturedStderr();
    setenv("PATH", oldPath.c_str(), 1);
    fs::remove_all(empty);
    // The failed launch has to be known by the time openURL returns, and is not just printed
    // later.
    EXPECT_FALSE(opened);
    EXPECT_NE(err.find("\"" + url + "\""), std::string::npos) << err;
    EXPECT_NE(err.find("xdg-open"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_LT(took, std::chrono::seconds(5));
    // The game goes on: later addresses are still handed over.
    rt->launchBrowser = false;
    EXPECT_TRUE(rt->openURL("https://example.com/"));
}

// ---- the one runtime ----

TEST(OneRuntime, OneAtATimeOneAfterAnother) {
    EXPECT_FALSE(Runtime::exists());
    for (int i = 0; i < 3; ++i) {
        // The runtime is local to the loop, so each pass destroys it before the next one is built.
        Runtime rt(std::make_unique<VirtualClock>(), ScreenInfo{});
        EXPECT_EQ(&Runtime::get(), &rt);
        EXPECT_EQ(rt.stage().stageWidth, 700);
        EXPECT_EQ(rt.stage().stageHeight, 525);
        // The refused second runtime must leave the first in place, as the rest of the pass goes
        // on using it.
        EXPECT_THROW(Runtime(std::make_unique<VirtualClock>(), ScreenInfo{}), std::logic_error);
        auto kept = container();
        kept->addEventListener(EventType::ENTER_FRAME, ListenerKey::tagged(nullptr, 0), [](Event&) {});
        // The stage still holds the container and its listener when the runtime is destroyed, so
        // teardown has to cope with listeners that were never removed.
        rt.stage().addChild(kept);
        rt.tick();
    }
    EXPECT_FALSE(Runtime::exists());
}

}  // namespace
}  // namespace plat::test
