// A ride frame (Update: clock and texts, control, physics with contacts, held detachment, camera
// and art sync; no rendering) beside the bare b2World::Step of the same world, on the course
// with the most records. Both ride that course's winning replay from the same start and start
// over when it reaches the finish (or its end); manual timing keeps the set-up out of the numbers.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <string>
#include <vector>

#include "code/Bike.h"
#include "code/Main.h"
#include "code/RideReplay.h"
#include "code/custom_contact_listener.h"
#include "levels/LevelStore.h"

namespace {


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

const std::vector<RideInput>& replay(double course) {
    static const std::vector<RideInput> frames = readReplayFile(
        std::string(BRACKWEN_ART_DIR "/../tests/replays/level") + std::to_string(int(course)) + ".replay");
    return frames;
}

// Where the two benchmarks start over: at the finish or a crash (the countdown is not riding).
bool rideOver(size_t frame, size_t frames) { return frame >= frames || Main::gameOver || Main::levelPass; }

void BM_RideFrame(benchmark::State& state) {
    HeadlessRide& r = ride();
    const double course = biggestCourse();
    const auto& input = replay(course);
    Main& app = r.app();
    plat::Event enterFrame(plat::EventType::ENTER_FRAME);
    size_t frame = input.size();
    for (auto _ : state) {
        if (rideOver(frame, input.size())) {
            r.start(course, true);
            frame = 0;
        }
        const RideInput& in = input[frame++];
        Main::isUp = in.up;
        Main::isDown = in.down;
        Main::isLeft = in.left;
        Main::isRight = in.right;
        app.spacePress = in.space;
        r.clock().advance(1000.0 / 30);
        const auto t0 = Clock::now();
        app.Update(enterFrame);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.counters["records"] = static_cast<double>(LevelStore::named("level" + std::to_string(int(course)))->size());
    state.counters["course"] = course;
}
BENCHMARK(BM_RideFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(8000);

// The same frames, but only the world's step and force clearing are timed; the control and
// the held detachment still run (untimed) so that the world moves as in the ride.
void BM_BareStep(benchmark::State& state) {
    HeadlessRide& r = ride();
    const double course = biggestCourse();
    const auto& input = replay(course);
    Main& app = r.app();
    size_t frame = input.size();
    for (auto _ : state) {
        if (rideOver(frame, input.size())) {
            r.start(course, true);
            frame = 0;
        }
        const RideInput& in = input[frame++];
        Bike& bike = *Main::masina;
        bike.getKeys(in.up, in.down, in.left, in.right, false, in.space, Main::contact_listener->isInAir());
        b2World& world = *app._world;
        const auto t0 = Clock::now();
        world.Step(1.0f / 30, 8, 3);
        world.ClearForces();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        bike.carryOutDetachment();
    }
    state.counters["course"] = course;
}
BENCHMARK(BM_BareStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(8000);

}  // namespace

BENCHMARK_MAIN();
