// The engine loops: a single-cylinder four-stroke, one exhaust pulse per firing (every second
// turn of the crank), shaped by the exhaust's resonances, with valve-train noise and, under load,
// intake roar.
//
// A loop holds a whole number of firings, and every filter runs round the loop until it has
// settled, so the loop is periodic. The file is that periodic signal from its phase 0 to one loop
// past the game's loop start: played from the loop start, its last sample flows into the sample
// at the loop start.
#include <algorithm>
#include <cmath>

#include "tools/synth/dsp.h"
#include "tools/synth/synth.h"

namespace synth {
namespace {

struct Resonance {
    double hz, q, gain;
};

struct EngineModel {
    int firings;             // firings per loop
    double firingHz;         // mean firing rate (the loop length follows from it)
    double wobble;           // depth of the slow rpm swing, a fraction of the rate
    int wobbleCycles;        // swings per loop
    double timingJitter;     // of a firing period
    double levelJitter;      // of a firing's strength
    double weakFiring;       // strength of the odd weak firing (idle lumpiness), 1: none
    double thumpHz, thumpDecay, thumpLevel;  // the low pressure thump of each pulse
    double barkDecay, barkLevel;             // the noisy crack of each pulse
    std::vector<Resonance> exhaust;
    double direct;           // unresonated part of the pulse
    double lowpassHz;
    double drive;            // saturation: the engine's load
    double mechLevel;        // valve-train ticking
    double intakeLevel, intakeHz;  // intake roar, following the firing rhythm
    double peak;             // of the finished file
};

// Time in seconds of the engine's phase (firings counted from 0) under the slow rpm swing.
class RevCurve {
public:
    RevCurve(const EngineModel& m, double loopSeconds)
        : f_(m.firingHz), w_(m.wobble), k_(kTau * m.wobbleCycles / loopSeconds) {}
    double phase(double t) const { return w_ == 0 ? f_ * t : f_ * (t + w_ / k_ * (1 - std::cos(k_ * t))); }
    double rate(double t) const { return f_ * (1 + w_ * std::sin(k_ * t)); }
    double timeOf(double firing) const {
        double t = firing / f_;
        for (int i = 0; i < 20; ++i) t -= (phase(t) - firing) / rate(t);
        return t;
    }

private:
    double f_, w_, k_;
};

Samples renderEngine(const EngineModel& model, uint64_t seed) {
    Random rng(seed);
    const long loopLength = std::lround(model.firings / model.firingHz * kRate);
    EngineModel m = model;
    m.firingHz = m.firings * static_cast<double>(kRate) / loopLength;  // a whole number of firings
    const double loopSeconds = static_cast<double>(loopLength) / kRate;
    const RevCurve rev(m, loopSeconds);

    // Exhaust pulses, each placed at its firing time; tails wrap into the loop's start.
    LoopBuffer pulses(loopLength);
    const double pulseSeconds = 7 * std::max(m.thumpDecay, m.barkDecay);
    for (int k = 0; k < m.firings; ++k) {
        double start = rev.timeOf(k + m.timingJitter * rng.noise() * 0.5) * kRate;
        double strength = 1 + m.levelJitter * rng.noise();
        if (m.weakFiring < 1 && rng.uniform() < 0.18) strength *= m.weakFiring;
        long first = static_cast<long>(std::ceil(start));
        long count = static_cast<long>(pulseSeconds * kRate);
        for (long n = 0; n < count; ++n) {
            double tau = (first + n - start) / kRate;
            double sweep = m.thumpHz * (tau + 0.6 * 0.008 * (1 - std::exp(-tau / 0.008)));
            double thump = std::sin(kTau * sweep) * (1 - std::exp(-tau / 0.0015)) * std::exp(-tau / m.thumpDecay);
            double bark = rng.noise() * (1 - std::exp(-tau / 0.0005)) * std::exp(-tau / m.barkDecay);
            pulses.add(first + n, strength * (m.thumpLevel * thump + m.barkLevel * bark));
        }
    }

    // Valve train and intake: noise that follows the crank (two turns per firing).
    LoopBuffer mech(loopLength), intake(loopLength);
    for (long i = 0; i < loopLength; ++i) {
        double phase = rev.phase(static_cast<double>(i) / kRate);
        double tick = std::pow(0.5 + 0.5 * std::cos(kTau * 2 * phase), 12);
        mech.at(i) = rng.noise() * tick;
        double suck = 0.35 + 0.65 * std::pow(0.5 + 0.5 * std::cos(kTau * (phase - 0.3)), 3);
        intake.at(i) = rng.noise() * suck;
    }

    std::vector<Svf> res(m.exhaust.size());
    Svf lp1, lp2, dc, mechBand, intakeBand;
    auto out = settleCyclic(static_cast<size_t>(loopLength), 3, [&](size_t i) {
        double x = pulses.s[i];
        double y = m.direct * x;
        for (size_t r = 0; r < res.size(); ++r) y += m.exhaust[r].gain * res[r].band(x, m.exhaust[r].hz, m.exhaust[r].q, kRate);
        y += m.intakeLevel * intakeBand.band(intake.s[i], m.intakeHz, 1.2, kRate);
        y = std::tanh(m.drive * y) / m.drive;
        y = lp2.low(lp1.low(y, m.lowpassHz, 0.707, kRate), m.lowpassHz, 0.707, kRate);
        y += m.mechLevel * mechBand.band(mech.s[i], 3200, 1.5, kRate);
        return dc.high(y, 25, 0.707, kRate);
    });

    // The file: from phase 0 through one loop past the loop start.
    Samples file(static_cast<size_t>(kEngineLoopStart + loopLength));
    for (size_t i = 0; i < file.size(); ++i) file[i] = out[i % static_cast<size_t>(loopLength)];
    normalize(file, m.peak);
    // A played-once start (the boost) fades in over 4 ms, well before the loop start.
    const size_t fade = kRate * 4 / 1000;
    for (size_t i = 0; i < fade; ++i) file[i] *= static_cast<double>(i) / fade;
    return file;
}

}  // namespace

Samples renderIdle(uint64_t seed) {
    EngineModel m;
    m.firings = 18;
    m.firingHz = 12;  // about 1440 rpm: a lazy thumper idle, 1.5 s a loop
    m.wobble = 0.02;
    m.wobbleCycles = 1;
    m.timingJitter = 0.06;
    m.levelJitter = 0.15;
    m.weakFiring = 0.6;
    m.thumpHz = 62;
    m.thumpDecay = 0.026;
    m.thumpLevel = 0.35;
    m.barkDecay = 0.014;
    m.barkLevel = 0.8;
    m.exhaust = std::vector<Resonance>{{110, 2.5, 0.35}, {240, 3.0, 1.3}, {380, 3.5, 0.9}, {780, 4.0, 0.35}};
    m.direct = 0.25;
    m.lowpassHz = 2200;
    m.drive = 2.8;
    m.mechLevel = 0.018;
    m.intakeLevel = 0.02;
    m.intakeHz = 700;
    m.peak = kIdlePeak;
    return renderEngine(m, seed);
}

Samples renderAcc(uint64_t seed) {
    EngineModel m;
    m.firings = 64;
    m.firingHz = 52;  // about 6200 rpm, swinging a little: about 1.23 s a loop
    m.wobble = 0.035;
    m.wobbleCycles = 2;
    m.timingJitter = 0.02;
    m.levelJitter = 0.10;
    m.weakFiring = 1;
    m.thumpHz = 110;
    m.thumpDecay = 0.008;
    m.thumpLevel = 0.55;
    m.barkDecay = 0.005;
    m.barkLevel = 0.7;
    m.exhaust = std::vector<Resonance>{{160, 2.0, 0.8}, {420, 3.0, 0.7}, {1150, 3.5, 0.45}, {2300, 4.0, 0.2}};
    m.direct = 0.3;
    m.lowpassHz = 4200;
    m.drive = 3.0;
    m.mechLevel = 0.03;
    m.intakeLevel = 0.16;
    m.intakeHz = 900;
    m.peak = kAccPeak;
    return renderEngine(m, seed);
}

}  // namespace synth
