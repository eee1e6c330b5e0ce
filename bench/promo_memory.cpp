// What promotion images cost the game: peak resident memory of the real executable, run headless
// at 1280 x 720 against a catalogue on 127.0.0.1, and the longest frame while the images arrive.
//
//   bench_promo_memory [--exe PATH] [--repeats N] [--frames N] [--screen WxH]
//
// Memory (the game spawned --headless at 1280 x 720 or the --screen given, its peak RSS read from
// wait4, median of the repeats):
//   none      a catalogue address that answers 404: no promotion at all
//   thirty    thirty panel entries, each a 4000 x 4000 PNG (flat colour, small on the wire)
//   gif-frame one panel entry: a 35-byte GIF whose 1 x 1 screen holds a 16000 x 16000 frame
// Frames (in this process, as the window plays them: frames run on the real clock and never
// wait for the network): the thirty-image catalogue from its request to the parked panel; the
// longest and the median frame (tick) of that time.
//
// On the 15-core development machine (Release, median of 5; the PNG is 56 KB on the wire):
//                      decoded on the event thread      decoded on the worker, kept as shown
//   none               69 MB                            69 MB
//   thirty             1963 MB                          152 MB (166 MB at 2560 x 1440)
//   gif-frame          1290 MB                          69 MB (refused unread)
//   longest frame      9072 ms (all thirty in one)      0.17 ms (median frame 0.014 ms)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "code/Main.h"
#include "code/Settings.h"
#include "platform/art_library.h"
#include "platform/runtime.h"
#include "promo/BigAdContainerHolder_92.h"
#include "tests/harness/loopback_server.h"
#include "tests/harness/test_images.h"

namespace fs = std::filesystem;

namespace {

constexpr int kImages = 30;
constexpr int kSide = 4000;

std::string catalogueOf(const std::vector<std::string>& urls) {
    std::string xml = "<?xml version=\"1.0\"?><games><ads><ad TYPE=\"android\" ACTIVE=\"true\"><cat NAME=\"car-bike\">";
    for (size_t i = 0; i < urls.size(); ++i)
        xml += "<image ID=\"" + std::to_string(100 + i) + "\" URL=\"" + urls[i] + "\" LINK=\"https://brackwen.example/" +
               std::to_string(i) + "\"/>";
    return xml + "</cat></ad></ads><miniads/></games>";
}

// Serves one scenario's catalogue and images.
void serveScenario(test::LoopbackServer& server, const std::string& scenario, const std::string& bigPng) {
    std::vector<std::string> urls;
    if (scenario == "thirty") {
        for (int i = 0; i < kImages; ++i) {
            const std::string path = "/img/" + std::to_string(i) + ".png";
            server.route(path, bigPng, "image/png");
            urls.push_back(server.url(path));
        }
    } else if (scenario == "gif-frame") {
        server.route("/img/frame.gif", test_images::gifWithFrames(1, 1, {{16000, 16000}}), "image/gif");
        urls.push_back(server.url("/img/frame.gif"));
    }
    if (scenario == "none")
        server.route(BigAdContainerHolder_92::kCataloguePath, test::LoopbackServer::Route::code(404));
    else
        server.route(BigAdContainerHolder_92::kCataloguePath, catalogueOf(urls), "text/xml");
}

struct Run {
    double peakMb = 0;
    int status = -1;
    size_t imageRequests = 0;
};

Run runGame(const std::string& exe, const std::string& scenario, const std::string& screen, int frames,
            const std::string& bigPng) {
    test::LoopbackServer server;
    serveScenario(server, scenario, bigPng);
    const fs::path dir = fs::temp_directory_path() / ("brackwen-promo-memory-" + std::to_string(::getpid()));
    fs::create_directories(dir / "data");
    const fs::path settings = dir / "settings.json";
    std::ofstream(settings) << "{\"promoCatalogueHost\": \"" << server.base() << "\"}\n";
    const std::string framesArg = std::to_string(frames), settingsArg = settings.string(), dataArg = (dir / "data").string();
    Run run;
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::freopen("/dev/null", "w", stdout);
        std::vector<const char*> argv = {exe.c_str(), "--headless", "--screen", screen.c_str(), "--frames", framesArg.c_str(),
                                         "--settings", settingsArg.c_str(), "--data-dir", dataArg.c_str(), nullptr};
        ::execv(exe.c_str(), const_cast<char* const*>(argv.data()));
        std::perror("execv");
        std::_Exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    run.peakMb = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    for (const std::string& r : server.requests())
        if (r.rfind("/img/", 0) == 0) ++run.imageRequests;
    fs::remove_all(dir);
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The thirty-image catalogue loaded in this process with frames on the real clock, as the
// window runs them: from the catalogue request until the panel parks.
struct FrameTimes {
    double longestMs = 0, medianMs = 0, toParkedMs = 0;
    long frames = 0;
    bool parked = false;
};

FrameTimes windowFrames(const std::string& bigPng) {
    test::LoopbackServer server;
    serveScenario(server, "thirty", bigPng);
    plat::ArtLibrary::instance().load(BRACKWEN_ART_DIR "/library.json");
    Main::resetClassWideState();
    Main::STAGEWIDTHScale = 933;
    Main::STAGEOFFSETTO0 = -116;
    Settings::current().promoCatalogueHost = server.base();
    FrameTimes out;
    std::vector<double> ticks;
    {
        plat::Runtime rt(std::make_unique<plat::RealClock>(), plat::ScreenInfo{1280, 720});
        Main::bigAdContainer = plat::ArtLibrary::instance().createClip("mobileBigAd");
        rt.stage().addChild(Main::bigAdContainer);
        auto panel = Main::bigAdContainer->child<BigAdContainerHolder_92>("container");
        using Ms = std::chrono::duration<double, std::milli>;
        const auto start = std::chrono::steady_clock::now();
        while (Ms(std::chrono::steady_clock::now() - start).count() < 60000) {
            if (rt.frameDue()) {
                const auto t0 = std::chrono::steady_clock::now();
                rt.tick();
                ticks.push_back(Ms(std::chrono::steady_clock::now() - t0).count());
                if (panel->_total == kImages && panel->_counter == kImages) {
                    out.parked = true;
                    break;
                }
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
        out.toParkedMs = Ms(std::chrono::steady_clock::now() - start).count();
        out.frames = static_cast<long>(ticks.size());
        while (rt.stage().numChildren() > 0) rt.stage().removeChildAt(0);
        Main::resetClassWideState();
    }
    Settings::current() = Settings::defaults();
    out.longestMs = ticks.empty() ? 0 : *std::max_element(ticks.begin(), ticks.end());
    out.medianMs = median(ticks);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string exe = BRACKWEN_BINARY_DIR "/brackwen", screen = "1280x720";
    int repeats = 5, frames = 240;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--exe") exe = argv[i + 1];
        else if (flag == "--repeats") repeats = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--frames") frames = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--screen") screen = argv[i + 1];
    }
    const std::string bigPng = test_images::png(kSide, kSide);
    std::printf("executable %s, %d frames headless at %s, %d runs each\n", exe.c_str(), frames, screen.c_str(), repeats);
    std::printf("panel image: %d x %d PNG, %zu bytes\n", kSide, kSide, bigPng.size());
    for (const char* scenario : {"none", "thirty", "gif-frame"}) {
        std::vector<double> peaks;
        std::string runs;
        size_t requests = 0;
        for (int r = 0; r < repeats; ++r) {
            const Run run = runGame(exe, scenario, screen, frames, bigPng);
            peaks.push_back(run.peakMb);
            requests = std::max(requests, run.imageRequests);
            char one[48];
            std::snprintf(one, sizeof one, run.status ? " %.0f(exit %d)" : " %.0f", run.peakMb, run.status);
            runs += one;
        }
        std::printf("peak RSS %-10s median %7.1f MB (%zu image requests) runs:%s\n", scenario, median(peaks), requests,
                    runs.c_str());
    }
    std::vector<double> longest, medians, parked;
    for (int r = 0; r < repeats; ++r) {
        const FrameTimes t = windowFrames(bigPng);
        longest.push_back(t.longestMs);
        medians.push_back(t.medianMs);
        parked.push_back(t.toParkedMs);
        if (!t.parked) std::printf("run %d: the panel did not park within 60 s\n", r + 1);
    }
    std::printf("window frames while thirty images load: longest frame median %.2f ms, median frame %.3f ms, "
                "parked after %.0f ms\n",
                median(longest), median(medians), median(parked));
    return 0;
}
