#include "tools/rider/rider.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "code/Bike.h"
#include "code/Main.h"

namespace rider {
namespace {

constexpr double kPi = std::numbers::pi;
// look() divides differences between views by this and landingSlope() steps its arc by it, so both
// rest on one view per 1/30 s.
constexpr double kFrame = 1.0 / 30;
constexpr double kGravity = 10;

// Brings an angle into (-pi, pi] by whole turns: 3.5 becomes about -2.78. The angle must be
// finite, or the loops may not end.
double wrap(double a) {
    while (a > kPi) a -= 2 * kPi;
    while (a <= -kPi) a += 2 * kPi;
    return a;
}

RideInput keys(bool up, bool down, bool left, bool right, bool space) {
    RideInput in;
    in.up = up, in.down = down, in.left = left, in.right = right, in.space = space;
    return in;
}

}  // namespace

std::string Settings::describe() const {
    char buf[200];
    // With two-digit speeds and a 20-digit seed the text is about 195 characters, close to the
    // buffer's limit. snprintf cuts what doesn't fit, and the seed at the end would go first.
    std::snprintf(buf, sizeof buf,
                  "delay %d+%d frames, tolerance %.2f rad, anticipation %.2f s, cruise %.1f m/s, caution %.2f, "
                  "jump lead %.2f s, nose-up %.2f rad, firmness %.2f rad, jumps steps over %.2f m, seed %llu",
                  delay, jitter, tolerance, anticipation, cruise, caution, jumpLead, noseUp, firmness, jumpAbove,
                  static_cast<unsigned long long>(seed));
    return buf;
}

std::string Pattern::describe() const {
    return "Up, and " + flagsWord(extra) + " for " + std::to_string(length) + " of every " + std::to_string(period) +
           " frames from frame " + std::to_string(phase);
}

// Width and height act as half extents, with the length running along rotation + pi/2. A piece at
// (10, 5) with rotation -pi/2, width 4 and height 0.2 gives the face from (6, 4.8) to (14, 4.8).
Ground::Ground(const RecordList& list) {
    for (const LevelRecord& r : list) {
        if (r.name != "terrain") continue;
        const double t = r.rotation + kPi / 2;
        double dx = r.width * std::cos(t), dy = r.width * std::sin(t);
        // Turning both signs keeps the same line but makes the normal below point up, and gives
        // surface() the x0 < x1 it relies on.
        if (dx < 0) dx = -dx, dy = -dy;  // left to right
        // Drops pieces steeper than about 72 degrees, which also keeps surface() from dividing by
        // a span near zero.
        if (dx < 0.3 * r.width) continue;  // walls and the faces of steps: seen as the change in height
        if (r.y < 0.3) continue;           // the ceiling
        // The top face: the centre line moved up by the half thickness.
        const double len = std::hypot(dx, dy);
        const double nx = dy / len * r.height, ny = -dx / len * r.height;
        segs_.push_back({r.x - dx + nx, r.y - dy + ny, r.x + dx + nx, r.y + dy + ny});
    }
}

std::optional<double> Ground::surface(double x, double fromY, double reach) const {
    std::optional<double> best;
    for (const Seg& s : segs_) {
        if (x < s.x0 || x > s.x1) continue;
        const double y = s.y0 + (s.y1 - s.y0) * (x - s.x0) / (s.x1 - s.x0);
        // Faces too far overhead are passed over, while those below count at any depth. From 5.0
        // with reach 1.8 the limit is 3.2, so of faces at 2.9, 4.8 and 7.0 the one at 4.8 wins.
        if (y < fromY - reach) continue;
        if (!best || y < *best) best = y;
    }
    return best;
}

double Ground::slope(double x, double fromY, double reach) const {
    std::optional<double> best;
    double angle = 0;
    for (const Seg& s : segs_) {
        if (x < s.x0 || x > s.x1) continue;
        const double y = s.y0 + (s.y1 - s.y0) * (x - s.x0) / (s.x1 - s.x0);
        if (y < fromY - reach) continue;
        if (!best || y < *best) best = y, angle = std::atan2(s.y1 - s.y0, s.x1 - s.x0);
    }
    return angle;
}

// Needs a started course, since it reads the current bike. Without a previous view the speeds and
// spin stay zero.
View look(HeadlessRide& ride, const View* previous) {
    const Bike& bike = *Main::masina;
    View v;
    const b2Vec2 p = bike.bodyB->GetPosition();
    v.x = p.x, v.y = p.y, v.angle = bike.bodyB->GetAngle();
    v.backX = bike.backWheel->GetPosition().x, v.backY = bike.backWheel->GetPosition().y;
    v.frontX = bike.frontWheel->GetPosition().x, v.frontY = bike.frontWheel->GetPosition().y;
    v.wheelRadius = bike.frontWheel->GetFixtureList()->GetShape()->m_radius;
    if (previous) {
        v.vx = (v.x - previous->x) / kFrame;
        v.vy = (v.y - previous->y) / kFrame;
        // Wrapping the difference keeps a turn past pi small: from 3.1 to -3.1 is +0.083 rad, or
        // 2.5 rad/s, not -186.
        v.spin = wrap(v.angle - previous->angle) / kFrame;
    }
    // The screen: the stage's visible width mapped back through the course container.
    const Main& app = ride.app();
    const double scale = app.levelContainer->scaleX * 30;
    v.screenLeft = (Main::STAGEOFFSETTO0 - app.levelContainer->x) / scale;
    v.screenRight = (Main::STAGEOFFSETTO0 + Main::STAGEWIDTHScale - app.levelContainer->x) / scale;
    return v;
}

Rider::Rider(const Settings& s, const RecordList& course) : s_(s), ground_(course), rng_(s.seed) {}

// Where the bike will come down, by the arc a person expects from its speed.
std::optional<double> Rider::landingSlope(const View& v, double& landX) const {
    double x = v.x, y = v.y, vx = v.vx, vy = v.vy;
    const double reach = v.wheelRadius + 0.35;
    for (int i = 0; i < 60; ++i) {
        vy += kGravity * kFrame;
        x += vx * kFrame;
        y += vy * kFrame;
        if (x > v.screenRight) return std::nullopt;  // off screen: it cannot see there
        auto g = ground_.surface(x, y + reach);
        if (g && y + reach >= *g) {
            landX = x;
            return ground_.slope(x, *g + 0.01);
        }
    }
    return std::nullopt;
}

RideInput Rider::decide(const View& v) {
    const double speed = std::hypot(v.vx, v.vy);
    const double r = v.wheelRadius;
    auto gb = ground_.surface(v.backX, v.backY + r), gf = ground_.surface(v.frontX, v.frontY + r);
    const double clearB = gb ? *gb - (v.backY + r) : 9, clearF = gf ? *gf - (v.frontY + r) : 9;
    const bool grounded = std::min(clearB, clearF) < 0.12;

    bool up = true, down = false, jump = false, wheelie = false;
    double target = 0, ground = 0;
    if (grounded && gb && gf) {
        target = std::atan2(*gf - *gb, v.frontX - v.backX);
        ground = target;
        // Read the ground ahead for what is coming.
        const double ahead = std::min(std::max(2.0, speed * 1.2), v.screenRight - v.frontX);
        double prev = *gf;
        bool careful = false;
        for (double d = 0.1; d <= ahead; d += 0.1) {
            auto g = ground_.surface(v.frontX + d, prev);
            if (!g) break;  // a gap: keep the speed up and ride over it
            if (*g < prev - 0.25) {  // a step up: a low one is taken with the front wheel up, a high one with a jump
                const bool near = d < speed * s_.jumpLead + 0.3;
                // Stuck against its face, it hops it whatever it meant to do.
                const bool stuck = d < 0.8 && speed < 1.5;
                if ((near && prev - *g > s_.jumpAbove) || stuck) jump = true;
                else if (near) wheelie = true;
                careful = prev - *g > s_.jumpAbove && d < speed * 0.6;
                break;
            }
            if (*g > prev + 0.3) {  // an edge: the ground falls away
                careful = true;
                break;
            }
            // A steep kicker: the slope ahead turns up hard.
            if (ground_.slope(v.frontX + d, prev) < -0.5) careful = true;
            prev = *g;
        }
        const double want = careful ? s_.cruise * s_.caution : s_.cruise;
        up = speed < want;
        down = speed > want + 2.5;
    } else {
        double landX = 0;
        auto slope = landingSlope(v, landX);
        target = (slope ? *slope : 0) - s_.noseUp;
    }
    if (jumpHold_ > 0) {
        --jumpHold_;
        jump = true;
    } else if (jump) {
        jumpHold_ = 2;
    }

    // It aims at where the bike is turning to, a little ahead; on the ground it leaves the bike
    // alone unless it rears or dives.
    const double err = wrap(v.angle + v.spin * s_.anticipation - target);
    const double tol = grounded ? s_.tolerance * 3 : s_.tolerance;
    lastTarget = target, lastErr = err, lastGrounded = grounded;
    // A lean is a tap, and then the rider waits to see what it did: its own lag is as long as
    // the delay, so it holds off that long before it judges again.
    bool left = false, right = false;
    if (leanFrames_ > 0) {
        --leanFrames_;
        (leanBack_ ? left : right) = true;
    } else if (waitFrames_ > 0) {
        --waitFrames_;
    } else if (std::abs(err) > tol) {
        leanBack_ = err > 0;
        leanFrames_ = std::clamp(static_cast<int>((std::abs(err) - tol) / s_.firmness), 0, 5);
        (leanBack_ ? left : right) = true;
        waitFrames_ = s_.delay;
    }
    // It jumps with no lean held: leaning back as the bike leaves the ground turns it over.
    if (jump) left = false, right = false;
    if (wheelie && v.angle > ground - 0.3) left = true, right = false;
    return keys(up, down, left, right, jump && grounded);
}

RunResult ride(HeadlessRide& ride, double course, const Settings& s, long maxFrames, std::FILE* trace) {
    ride.start(course, true);
    const RecordList* list = LevelStore::named("level" + std::to_string(static_cast<int>(course)));
    Rider rider(s, *list);
    std::mt19937_64 drift(s.seed * 7919 + 17);
    std::vector<View> seen;
    seen.push_back(look(ride, nullptr));
    RunResult out;
    int late = s.delay;
    for (long f = 0; f < maxFrames && ride.running(); ++f) {
        // The lag is redrawn every 8 frames from the seed, so a ride's delays repeat. The max
        // keeps the distribution's range valid if jitter is negative.
        if (f % 8 == 0) late = s.delay + std::uniform_int_distribution<int>(0, std::max(0, s.jitter))(drift);
        // Here seen holds f + 1 views, so this is f - late: frame 10 with a lag of 7 acts on view
        // 3. When the lag grows, the rider can see an older view again.
        const long at = static_cast<long>(seen.size()) - 1 - late;
        // Before its first reaction the rider holds the accelerator, as a player does at the start.
        const RideInput in = at >= 0 ? rider.decide(seen[static_cast<size_t>(at)]) : keys(true, false, false, false, false);
        out.input.push_back(in);
        ride.frame(in);
        // look() finishes before push_back may move the vector, so the pointer to its last view
        // holds. No view is added once the ride ends, so lastX comes from the last running frame.
        if (ride.running()) seen.push_back(look(ride, &seen.back()));
        if (trace && ride.running()) {
            const View& v = seen.back();
            std::fprintf(trace, "%4ld x %6.2f y %5.2f a %+5.2f v %5.2f spin %+5.2f  %-4s  target %+5.2f err %+5.2f %s\n",
                         f, v.x, v.y, v.angle, std::hypot(v.vx, v.vy), v.spin, flagsWord(in).c_str(), rider.lastTarget,
                         rider.lastErr, rider.lastGrounded ? "ground" : "air");
        }
    }
    out.outcome = ride.outcome();
    out.frames = ride.frames();
    out.lastX = seen.back().x;
    return out;
}

RunResult ride(HeadlessRide& ride, double course, const Pattern& p, long maxFrames) {
    ride.start(course, true);
    RunResult out;
    for (long f = 0; f < maxFrames && ride.running(); ++f) {
        // Testing the length first keeps a zero period out of the remainder when there is no extra
        // input. Period 8, length 3 and phase 4 press it on frames 4 to 6, then 12 to 14.
        const bool extra = p.length > 0 && (f + p.phase) % p.period < p.length;
        const RideInput in = extra ? p.extra : keys(true, false, false, false, false);
        out.input.push_back(in);
        ride.frame(in);
        if (ride.running()) out.lastX = Main::masina->bodyB->GetPosition().x;
    }
    out.outcome = ride.outcome();
    out.frames = ride.frames();
    return out;
}

// Gives four times perDelay riders. All values come from one generator, so adding or reordering a
// draw changes every rider after it for the same seed.
std::vector<Settings> riderSpread(int perDelay, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    auto uniform = [&rng](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    std::vector<Settings> out;
    for (int delay = 5; delay <= 8; ++delay) {
        for (int i = 0; i < perDelay; ++i) {
            Settings s;
            s.delay = delay;
            s.jitter = std::uniform_int_distribution<int>(0, 2)(rng);
            s.tolerance = uniform(0.06, 0.2);
            s.anticipation = uniform(0.1, 0.35);
            s.cruise = uniform(6, 12);
            s.caution = uniform(0.45, 0.85);
            s.jumpLead = uniform(0.15, 0.4);
            s.noseUp = uniform(0, 0.15);
            s.firmness = uniform(0.2, 0.6);
            s.jumpAbove = uniform(0.35, 1.0);
            s.seed = rng();
            out.push_back(s);
        }
    }
    return out;
}

std::vector<Pattern> heldInputs() {
    return {{1, 0, 0, keys(true, false, false, false, false)},
            {1, 1, 0, keys(true, false, true, false, false)},
            {1, 1, 0, keys(true, false, false, true, false)}};
}

std::vector<Pattern> patternGrid() {
    std::vector<Pattern> out;
    out.push_back(heldInputs()[0]);  // Up alone
    const RideInput extras[] = {keys(true, false, true, false, false), keys(true, false, false, true, false),
                                keys(false, true, false, false, false), keys(true, false, false, false, true),
                                keys(false, false, true, false, false), keys(false, false, false, false, false)};
    for (const RideInput& e : extras)
        for (int period : {8, 12, 16, 24, 32, 48, 64})
            for (int length : {1, 3, 6})
                for (int phase : {0, period / 2}) {
                    if (length >= period) continue;
                    out.push_back({period, length, phase, e});
                }
    return out;
}

}  // namespace rider
