// A rider that plays a course as a person does: it sees what the screen shows (the bike's place,
// angle and speed, and the ground on screen), acts on what it saw a few frames ago, and knows
// nothing else of the physics. Also the simple periodic inputs that the playability table rides.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "code/RideReplay.h"
#include "levels/LevelStore.h"

namespace rider {

// How one rider plays. Times are seconds, angles radians, speeds metres per second.
struct Settings {
    int delay = 6;             // frames between what it sees and what it does (at least 5)
    int jitter = 2;            // a further 0..jitter frames, drifting during the ride
    double tolerance = 0.12;   // how far off the ground's angle it lets the bike go before leaning
    double anticipation = 0.2; // how far ahead it extrapolates the bike's spin
    double cruise = 9;         // the speed it likes on open ground
    double caution = 0.6;      // share of the cruise speed it keeps before a drop or a kicker
    double jumpLead = 0.25;    // how long before a step it presses jump
    double noseUp = 0.08;      // how much nose-up it likes on landing
    double firmness = 0.3;     // radians off per extra frame of a lean tap
    double jumpAbove = 0.6;    // steps higher than this are jumped; lower ones taken front wheel up
    std::uint64_t seed = 1;
    std::string describe() const;
};

// What the player sees in one frame.
struct View {
    double x = 0, y = 0, angle = 0;    // bike frame centre and angle
    double vx = 0, vy = 0, spin = 0;   // as the eye reads them from the last frames
    double backX = 0, backY = 0, frontX = 0, frontY = 0, wheelRadius = 0.3;
    double screenLeft = 0, screenRight = 0;  // the part of the course on screen, metres
};

// The ground line as drawn: the top faces of the record list's ground pieces.
class Ground {
public:
    explicit Ground(const RecordList& list);
    // Top of the ground at x seen from a rider at height fromY: the highest face that is not more
    // than reach metres above fromY; nullopt over a gap. Only x within [left, right] is seen.
    std::optional<double> surface(double x, double fromY, double reach = 1.8) const;
    // The angle of that face at x (0 over a gap): what the eye reads as the lie of the ground there.
    double slope(double x, double fromY, double reach = 1.8) const;

private:
    struct Seg {
        double x0, y0, x1, y1;
    };
    std::vector<Seg> segs_;
};

View look(HeadlessRide& ride, const View* previous);

// One rider's ride of a course; input is recorded so that a win can be kept as a replay.
struct RunResult {
    RideOutcome outcome = RideOutcome::none;
    long frames = 0;
    double lastX = 0;  // where the bike was at the end
    std::vector<RideInput> input;
};

class Rider {
public:
    Rider(const Settings& s, const RecordList& course);
    RideInput decide(const View& seen);  // input for a frame, from what was seen `delay` frames ago
    const Settings& settings() const { return s_; }
    double lastTarget = 0, lastErr = 0;  // of the last decision, for traces
    bool lastGrounded = false;

private:
    std::optional<double> landingSlope(const View& v, double& landX) const;

    Settings s_;
    Ground ground_;
    std::mt19937_64 rng_;
    int jumpHold_ = 0;
    int leanFrames_ = 0, waitFrames_ = 0;
    bool leanBack_ = false;
};

RunResult ride(HeadlessRide& ride, double course, const Settings& s, long maxFrames = 2400, std::FILE* trace = nullptr);

// A periodic input: Up held, and every `period` frames `length` frames of another input.
struct Pattern {
    int period = 30, length = 4, phase = 0;
    RideInput extra;
    std::string describe() const;
};
RunResult ride(HeadlessRide& ride, double course, const Pattern& p, long maxFrames = 2400);

// The spread of riders and the grid of patterns that the table rides.
std::vector<Settings> riderSpread(int perDelay, std::uint64_t seed);
std::vector<Pattern> patternGrid();
// Inputs held for the whole ride: Up alone, Up with Left (lean back), Up with Right (lean forward).
std::vector<Pattern> heldInputs();

}  // namespace rider
