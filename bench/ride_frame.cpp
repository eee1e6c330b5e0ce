// A ride frame (Update: clock and texts, control, physics with contacts, held detachment, camera
// and art sync; no rendering) beside the bare b2World::Step of the same world, on the course
// with the most records. Both ride the same input (accelerator held) from the same start and
// start over every 300 frames; manual timing keeps the set-up out of the numbers.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>

#include "code/Bike.h"
#include "code/Main.h"
#include "code/RideReplay.h"
#include "code/custom_contact_listener.h"
#include "levels/LevelStore.h"

namespace {

constexpr int kFramesPerRide = 300;

HeadlessRide& ride() {
    static HeadlessRide r(BRACKWEN_ART_DIR "/library.json");
    return r;
}

double biggestCourse() {
    double best = 1;
    size_t most = 0;
    for (int n = 1; n <= 15; ++n) {
        const RecordList* list = LevelStore::named("level" + std::to_string(n));
        if (list && list->size() > most) {
            most = list->size();
            best = n;
        }
    }
    return best;
}

using Clock = std::chrono::steady_clock;

void BM_RideFrame(benchmark::State& state) {
    HeadlessRide& r = ride();
    const double course = biggestCourse();
    Main& app = r.app();
    plat::Event enterFrame(plat::EventType::ENTER_FRAME);
    int frame = kFramesPerRide;
    for (auto _ : state) {
        if (frame++ == kFramesPerRide || !r.running()) {
            r.start(course);
            frame = 1;
        }
        Main::isUp = true;
        r.clock().advance(1000.0 / 30);
        const auto t0 = Clock::now();
        app.Update(enterFrame);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.counters["records"] = static_cast<double>(LevelStore::named("level" + std::to_string(int(course)))->size());
    state.counters["course"] = course;
}
BENCHMARK(BM_RideFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(6000);

// The same frames, but only the world's step and force clearing are timed; the control and
// the art sync still run (untimed) so that the world moves as in the ride.
void BM_BareStep(benchmark::State& state) {
    HeadlessRide& r = ride();
    const double course = biggestCourse();
    Main& app = r.app();
    int frame = kFramesPerRide;
    for (auto _ : state) {
        if (frame++ == kFramesPerRide || Main::gameOver || Main::levelPass) {
            r.start(course);
            frame = 1;
        }
        Bike& bike = *Main::masina;
        bike.getKeys(true, false, false, false, false, false, Main::contact_listener->isInAir());
        b2World& world = *app._world;
        const auto t0 = Clock::now();
        world.Step(1.0f / 30, 8, 3);
        world.ClearForces();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        bike.carryOutDetachment();
    }
    state.counters["course"] = course;
}
BENCHMARK(BM_BareStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(6000);

}  // namespace

BENCHMARK_MAIN();
