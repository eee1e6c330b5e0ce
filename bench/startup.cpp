// Start-up to the first drawn frame with the real art library loading on the worker thread,
// and the resident memory after it.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "platform/art_library.h"
#include "platform/renderer.h"
#include "platform/runtime.h"

namespace {

using namespace plat;

// Takes the number after the six characters of "VmRSS:"; stod skips the blanks before it and stops
// at the unit. The kernel reports kB, so 51200 becomes 50. Gives 0 if the line is not found.
double residentMb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void BM_StartupToFirstFrame(benchmark::State& state) {
    double rss = 0, fullLoadMs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Runtime rt(std::make_unique<VirtualClock>(), ScreenInfo{});
        rt.stage().stageWidth = 700;
        rt.stage().stageHeight = 525;
        ArtLibrary lib;
        lib.loadAsync(BRACKWEN_ART_DIR "/library.json");
        auto root = std::make_shared<MovieClip>();
        if (lib.has("Main")) root->setTimeline(lib.timeline("Main"));
        rt.stage().addChild(root);
        rt.tick();
        SurfaceTarget target(1280, 720);
        target.draw(rt.stage());
        // The memory is read before waitLoaded, so it counts what the loader holds at the first
        // frame, not the finished library.
        state.PauseTiming();
        rss = residentMb();
        lib.waitLoaded();
        fullLoadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // rt is declared before lib and so outlives it; taking root off the stage lets the clip go
        // before the library does.
        rt.stage().removeChild(root.get());
        state.ResumeTiming();
    }
    state.counters["VmRSS_MB"] = rss;
    state.counters["full_load_ms"] = fullLoadMs;
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
