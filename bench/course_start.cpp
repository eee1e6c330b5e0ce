// Course start: initiateGame alone (the teardown before it untimed), and 1,000 restarts of one
// course (teardown and start, with a few ridden frames each) with the resident memory before and
// after.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>

#include "code/Main.h"
#include "code/RideReplay.h"

namespace {

HeadlessRide& ride() {
    static HeadlessRide r(BRACKWEN_ART_DIR "/library.json");
    return r;
}

double residentMiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_InitiateGame(benchmark::State& state) {
    HeadlessRide& r = ride();
    const double course = static_cast<double>(state.range(0));
    Main& app = r.app();
    r.start(course);
    for (auto _ : state) {
        state.PauseTiming();
        app.resetLevel();
        app.removeAllChilds(app);
        state.ResumeTiming();
        app.initiateGame(course);
    }
}
BENCHMARK(BM_InitiateGame)->DenseRange(1, 15)->Unit(benchmark::kMillisecond);

void BM_ThousandRestarts(benchmark::State& state) {
    HeadlessRide& r = ride();
    RideInput up;
    up.up = true;
    for (int i = 0; i < 50; ++i) {  // warm-up: caches, allocator pools
        r.start(6);
        r.frame(up);
    }
    double before = 0, after = 0;
    for (auto _ : state) {
        before = residentMiB();
        for (int i = 0; i < 1000; ++i) {
            r.start(6);
            for (int f = 0; f < 5; ++f) r.frame(up);
        }
        after = residentMiB();
    }
    state.counters["rss_before_MiB"] = before;
    state.counters["rss_after_MiB"] = after;
    state.counters["rss_growth_MiB"] = after - before;
}
BENCHMARK(BM_ThousandRestarts)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
