// A real ride frame's render: course 3 ridden by its winning replay, one ride after another,
// the whole stage (course layers, props, bike and rider, heads-up display, pedals) drawn as the
// window draws it, at 1280 x 720, 1920 x 1080 and 2560 x 1440. The course start (which makes the
// course's rasters ready) is timed apart; each benchmark iteration is one ride frame's draw.
//
// Counters: cpu_ms (process CPU per frame, the compositing threads included),
// rasterised_per_frame (cairo rasterisations inside ride frames), cache_MB (raster cache
// bytes), over_33ms (ride frames whose draw took longer than a frame slot), max_ms, start_ms
// (the course start's draw, median of the rides), first_start_ms (the first course start, where
// the course's rasters are made).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "code/Main.h"
#include "code/RideReplay.h"
#include "platform/renderer.h"

namespace {

constexpr double kCourse = 3;

HeadlessRide& ride() {
    static HeadlessRide r(BRACKWEN_ART_DIR "/library.json");
    return r;
}

const std::vector<RideInput>& replay() {
    static const std::vector<RideInput> frames =
        readReplayFile(std::string(BRACKWEN_ART_DIR "/../tests/replays/level3.replay"));
    return frames;
}

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

using Clock = std::chrono::steady_clock;

void BM_RideRender(benchmark::State& state) {
    HeadlessRide& r = ride();
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    plat::Renderer renderer(0, static_cast<int>(state.range(2)));
    plat::Stage& stage = r.runtime().stage();
    const auto& input = replay();
    size_t frame = input.size();
    double cpu = 0;
    long rides = 0, over = 0, inFrames = 0;
    double maxMs = 0;
    std::vector<double> startMs;
    for (auto _ : state) {
        if (frame >= input.size() || !r.running()) {
            state.PauseTiming();
            r.start(kCourse, true);
            const auto t0 = Clock::now();
            renderer.draw(stage, w, h);  // the course start: its rasters are made ready here
            startMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            frame = 0;
            ++rides;
            state.ResumeTiming();
        }
        state.PauseTiming();
        r.frame(input[frame++]);
        const long before = renderer.stats().rasterized;
        state.ResumeTiming();
        const double c0 = cpuSeconds();
        const auto t0 = Clock::now();
        renderer.draw(stage, w, h);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        cpu += cpuSeconds() - c0;
        inFrames += renderer.stats().rasterized - before;
        maxMs = std::max(maxMs, ms);
        over += ms > 1000.0 / 30;
    }
    const double firstStart = startMs.empty() ? 0 : startMs.front();
    std::sort(startMs.begin(), startMs.end());
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = cpu * 1000 / n;
    state.counters["rasterised_per_frame"] = inFrames / n;
    state.counters["cache_MB"] = renderer.stats().cacheBytes / 1048576.0;
    state.counters["over_33ms"] = static_cast<double>(over);
    state.counters["max_ms"] = maxMs;
    state.counters["start_ms"] = startMs.empty() ? 0 : startMs[startMs.size() / 2];
    state.counters["first_start_ms"] = firstStart;
    state.counters["rides"] = static_cast<double>(rides);
}
// Screen size, then compositing threads: 0 as the renderer picks (one up to 1920 x 1080, the
// pool above), 1 and 4 to compare.
BENCHMARK(BM_RideRender)
    ->Args({1280, 720, 0})
    ->Args({1920, 1080, 0})
    ->Args({2560, 1440, 0})
    ->Args({1920, 1080, 4})
    ->Args({2560, 1440, 1})
    ->Iterations(1170)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
