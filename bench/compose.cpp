// Compositing cost of a frame of cached content, and that a still frame rasterises nothing.
#include <benchmark/benchmark.h>

#include "platform/art_library.h"
#include "platform/renderer.h"

namespace {

using namespace plat;

void BM_Compose300(benchmark::State& state) {
    ArtLibrary lib;
    lib.load(BRACKWEN_TEST_DATA_DIR "/art/library.json");
    Stage stage(700, 525);
    const char* symbols[] = {"Wheel", "Red", "Blue", "Bike"};
    for (int i = 0; i < 300; ++i) {
        auto obj = lib.create(symbols[i % 4]);
        obj->x = -100 + (i * 37) % 900;
        obj->y = (i * 53) % 525;
        obj->scaleX = obj->scaleY = i % 4 == 1 ? 0.4 : 1.0;
        obj->rotation = (i % 3) * 30.0;  // two thirds take the full affine path
        obj->alpha = i % 5 == 0 ? 0.6 : 1.0;
        stage.addChild(obj);
    }
    SurfaceTarget target(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    target.draw(stage);  // rasterise once
    const long rasterised = target.renderer().stats().rasterized;
    const long quads0 = target.renderer().stats().quads;
    for (auto _ : state) target.draw(stage);
    const long again = target.renderer().stats().rasterized - rasterised;
    if (again != 0) state.SkipWithError("a still frame rasterised content again");
    state.counters["rasterised_per_frame"] = double(again) / double(state.iterations());
    state.counters["quads_per_frame"] =
        double(target.renderer().stats().quads - quads0) / double(state.iterations());
}
// At the stage's height (show-all scale 1) and on a 1280 x 720 window (scale 1.37).
BENCHMARK(BM_Compose300)->Args({933, 525})->Args({1280, 720})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
