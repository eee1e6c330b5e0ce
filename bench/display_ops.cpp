// The runtime's per-frame walks on a display list of ride size: a course container with 300
// pieces of art, 60 timeline clips among them, 40 enter-frame listeners; plus the pointer hit
// test and a container's measured size.
#include <benchmark/benchmark.h>

#include "platform/runtime.h"

namespace {

using namespace plat;

// The single child spans both frames, so a clip on this timeline has the same content on either of
// them.
std::shared_ptr<MovieClip::Timeline> twoFrames() {
    auto tl = std::make_shared<MovieClip::Timeline>();
    tl->totalFrames = 2;
    MovieClip::TimelineChild c;
    c.firstFrame = 1;
    c.lastFrame = 2;
    // A factory, not an object: each call returns a fresh field, so the clips can share one
    // timeline without sharing a child.
    c.make = [] {
        auto t = std::make_shared<TextField>();
        t->boxWidth = 20;
        t->boxHeight = 20;
        return t;
    };
    tl->children.push_back(c);
    return tl;
}

struct Scene {
    Runtime rt{std::make_unique<VirtualClock>(), ScreenInfo{}};
    std::shared_ptr<Container> course = std::make_shared<Container>();
    long frames = 0;
    Scene() {
        rt.stage().addChild(course);
        auto tl = twoFrames();
        for (int i = 0; i < 300; ++i) {
            DisplayPtr o;
            if (i % 5 == 0) {
                auto mc = std::make_shared<MovieClip>();
                mc->setTimeline(tl);
                o = mc;
            } else {
                auto t = std::make_shared<TextField>();
                t->boxWidth = 30;
                t->boxHeight = 10;
                o = t;
            }
            // Thirty pieces to a row, 25 apart, with rows 50 apart through the integer division:
            // piece 47 lands at x 425, y 50 with rotation 50.
            o->x = (i % 30) * 25;
            o->y = (i / 30) * 50;
            o->rotation = i % 7 * 10;
            // True for 38 of the 300 indices (0, 8 and so on up to 296). The lambda captures this,
            // so the scene must stay where it was constructed.
            if (i % 8 == 0)
                o->addEventListener(EventType::ENTER_FRAME, ListenerKey::tagged(o.get(), 0), [this](Event&) { ++frames; });
            course->addChild(o);
        }
    }
};

void BM_Tick(benchmark::State& state) {
    Scene s;
    for (auto _ : state) s.rt.tick();
    benchmark::DoNotOptimize(s.frames);
}
BENCHMARK(BM_Tick);

void BM_HitTarget(benchmark::State& state) {
    Scene s;
    double x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.rt.hitTarget(x, 200));
        // Sweeps x through 0, 7 and so on up to 707 and then starts again, so the time averages
        // 102 points along y 200.
        x = x > 700 ? 0 : x + 7;
    }
}
BENCHMARK(BM_HitTarget);

void BM_ContainerHeight(benchmark::State& state) {
    Scene s;
    for (auto _ : state) benchmark::DoNotOptimize(s.course->height());
}
BENCHMARK(BM_ContainerHeight);

}  // namespace

BENCHMARK_MAIN();
