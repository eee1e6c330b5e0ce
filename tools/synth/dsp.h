// Small DSP building blocks for the synthesiser: a seeded random source, oscillators without
// aliasing, filters and envelopes, and a loop buffer whose writes wrap around its end.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace synth {

constexpr double kTau = 2 * std::numbers::pi;

// xorshift64*: the same stream on every platform, unlike the standard distributions.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    double noise() { return 2 * uniform() - 1; }  // white, [-1, 1)

private:
    uint64_t state_;
};

// PolyBLEP correction for a discontinuity at phase 0 (t in [0, 1), dt the phase step).
inline double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// Band-limited sawtooth and pulse waves; advance by a frequency in Hz each sample.
class Oscillator {
public:
    explicit Oscillator(double phase = 0) : phase_(phase) {}
    double saw(double freq, double rate) {
        double dt = freq / rate;
        double v = 2 * phase_ - 1 - polyBlep(phase_, dt);
        advance(dt);
        return v;
    }
    double pulse(double freq, double rate, double width = 0.5) {
        double dt = freq / rate;
        double t2 = phase_ + 1 - width;
        t2 -= std::floor(t2);
        double v = (phase_ < width ? 1.0 : -1.0) + polyBlep(phase_, dt) - polyBlep(t2, dt);
        advance(dt);
        return v;
    }
    double sine(double freq, double rate) {
        double v = std::sin(kTau * phase_);
        advance(freq / rate);
        return v;
    }

private:
    void advance(double dt) {
        phase_ += dt;
        phase_ -= std::floor(phase_);
    }
    double phase_;
};

// State-variable filter (topology-preserving): low, band and high pass from one state.
class Svf {
public:
    struct Out {
        double low, band, high;
    };
    Out process(double x, double cutoff, double q, double rate) {
        double g = std::tan(std::numbers::pi * std::fmin(cutoff, 0.45 * rate) / rate);
        double k = 1 / q;
        double a1 = 1 / (1 + g * (g + k));
        double v3 = x - ic2_;
        double v1 = a1 * ic1_ + g * a1 * v3;
        double v2 = ic2_ + g * v1;
        ic1_ = 2 * v1 - ic1_;
        ic2_ = 2 * v2 - ic2_;
        return {v2, v1, x - k * v1 - v2};
    }
    double low(double x, double cutoff, double q, double rate) { return process(x, cutoff, q, rate).low; }
    double band(double x, double cutoff, double q, double rate) { return process(x, cutoff, q, rate).band; }
    double high(double x, double cutoff, double q, double rate) { return process(x, cutoff, q, rate).high; }

private:
    double ic1_ = 0, ic2_ = 0;
};

// Attack-decay-sustain-release, in seconds; the note is held for `hold` seconds.
struct Adsr {
    double attack = 0.005, decay = 0.1, sustain = 0.7, release = 0.05;
    double at(double t, double hold) const {
        auto held = [&](double u) {
            if (u < attack) return u / attack;
            u -= attack;
            return sustain + (1 - sustain) * std::exp(-u / decay);
        };
        if (t < hold) return held(t);
        return held(hold) * std::exp(-(t - hold) / release);
    }
    double length(double hold) const { return hold + 7 * release; }  // down to about -60 dB
};

// A cyclic buffer: what is written past the end comes in again at the start, so a sound whose
// tail runs over the loop's end flows into its beginning.
class LoopBuffer {
public:
    explicit LoopBuffer(long length) : s(static_cast<size_t>(length), 0.0) {}
    long size() const { return static_cast<long>(s.size()); }
    double& at(long i) {
        long n = size();
        return s[static_cast<size_t>(((i % n) + n) % n)];
    }
    void add(long i, double v) { at(i) += v; }
    std::vector<double> s;
};

// Runs a stateful per-sample process (sample index -> output) round a cyclic signal until its
// state has settled (`passes` times round), keeping the last round: the result is periodic, so
// its end flows into its start.
template <class Process>
std::vector<double> settleCyclic(size_t length, int passes, Process process) {
    std::vector<double> out(length);
    for (int p = 0; p < passes; ++p)
        for (size_t i = 0; i < length; ++i) out[i] = process(i);
    return out;
}

inline double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12); }

// Scales so that the largest magnitude is `peak`.
inline void normalize(std::vector<double>& s, double peak) {
    double m = 0;
    for (double v : s) m = std::fmax(m, std::fabs(v));
    if (m > 0)
        for (double& v : s) v *= peak / m;
}

}  // namespace synth
