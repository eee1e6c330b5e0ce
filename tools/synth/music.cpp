// The music loop: 16 bars at 125 beats a minute (30.72 s) in A minor, Am-F-C-G four times over.
// Bars 1-8 carry the first tune over off-beat chord stabs, bars 9-16 a higher answer over a pad,
// with a snare fill in the last bar that runs back into the first. Drums, bass, chords and lead
// are rendered into cyclic buffers, and the echo runs round the loop until it has settled, so
// every tail that passes the end sounds again at the start: the loop has no joint.
#include <array>
#include <cmath>

#include "tools/synth/dsp.h"
#include "tools/synth/synth.h"

namespace synth {
namespace {

constexpr int kBpm = 125;
constexpr long kStep = kRate * 60 / (kBpm * 4);  // a sixteenth: 2646 samples exactly
constexpr int kStepsPerBar = 16;
constexpr int kBars = 16;
constexpr long kLength = kStep * kStepsPerBar * kBars;
constexpr double kStepSeconds = static_cast<double>(kStep) / kRate;

struct Note {
    int step;     // sixteenth within the bar
    double len;   // in sixteenths
    int midi;
};

// Chords of the bars, as voiced for the stabs and pad, and their bass roots.
struct Chord {
    std::array<int, 3> voices;
    int root;
};
constexpr std::array<Chord, 4> kProgression = {{
    {{57, 60, 64}, 45},  // Am
    {{57, 60, 65}, 41},  // F
    {{55, 60, 64}, 48},  // C
    {{55, 59, 62}, 43},  // G
}};

// The tunes, bar by bar (each bar lists its notes).
using Bar = std::vector<Note>;
const std::array<Bar, 4> kTuneA = {{
    {{0, 2, 69}, {2, 2, 72}, {4, 3, 76}, {7, 1, 74}, {8, 2, 72}, {10, 2, 74}, {12, 4, 76}},
    {{0, 3, 77}, {3, 1, 76}, {4, 4, 72}, {8, 2, 69}, {10, 2, 72}, {12, 4, 72}},
    {{0, 3, 79}, {3, 1, 76}, {4, 2, 79}, {6, 2, 76}, {8, 2, 72}, {10, 2, 76}, {12, 4, 74}},
    {{0, 2, 74}, {2, 2, 71}, {4, 4, 67}, {8, 2, 71}, {10, 2, 74}, {12, 2, 74}, {14, 2, 71}},
}};
const Bar kTuneAEnd = {{0, 2, 74}, {2, 2, 76}, {4, 2, 74}, {6, 2, 71}, {8, 4, 67}, {12, 2, 74}, {14, 2, 76}};
const std::array<Bar, 4> kTuneB = {{
    {{0, 2, 81}, {3, 2, 81}, {6, 2, 79}, {8, 3, 76}, {11, 1, 79}, {12, 4, 81}},
    {{0, 2, 77}, {3, 2, 77}, {6, 2, 76}, {8, 3, 72}, {11, 1, 74}, {12, 4, 76}},
    {{0, 2, 79}, {3, 2, 79}, {6, 2, 76}, {8, 2, 72}, {10, 2, 74}, {12, 2, 76}, {14, 2, 79}},
    {{0, 3, 74}, {3, 1, 71}, {4, 2, 74}, {6, 2, 79}, {8, 4, 74}, {12, 2, 71}, {14, 2, 74}},
}};
// Last bar: climbs down to the B below the tune's first A, so bar 16 runs into bar 1.
const Bar kTuneBEnd = {{0, 2, 74}, {2, 2, 76}, {4, 4, 79}, {8, 2, 74}, {10, 2, 71}, {12, 2, 67}, {14, 2, 71}};

long at(int bar, double step) { return std::lround((bar * kStepsPerBar + step) * kStep); }

// ---- drums ----

void kick(LoopBuffer& out, long start, double vel, Random& rng) {
    long n = static_cast<long>(0.45 * kRate);
    for (long i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double phase = 45 * t + 110 * 0.032 * (1 - std::exp(-t / 0.032));
        double body = std::sin(kTau * phase) * std::exp(-t / 0.22) * (1 - std::exp(-t / 0.0008));
        double click = rng.noise() * std::exp(-t / 0.0015) * 0.25;
        out.add(start + i, vel * (body + click));
    }
}

void snare(LoopBuffer& out, long start, double vel, Random& rng) {
    Svf band;
    long n = static_cast<long>(0.35 * kRate);
    for (long i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double tone = (std::sin(kTau * 185 * t) + 0.5 * std::sin(kTau * 330 * t)) * std::exp(-t / 0.045);
        double noise = band.band(rng.noise(), 2600, 0.8, kRate) * std::exp(-t / 0.11);
        out.add(start + i, vel * (0.5 * tone + 1.1 * noise) * (1 - std::exp(-t / 0.0007)));
    }
}

void hat(LoopBuffer& out, long start, double vel, bool open, Random& rng) {
    Svf high;
    double decay = open ? 0.16 : 0.022;
    long n = static_cast<long>(decay * 7 * kRate);
    for (long i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        out.add(start + i, vel * high.high(rng.noise(), 7000, 0.9, kRate) * std::exp(-t / decay));
    }
}

void crash(LoopBuffer& out, long start, double vel, Random& rng) {
    Svf high;
    long n = static_cast<long>(2.5 * kRate);
    for (long i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        out.add(start + i, vel * high.high(rng.noise(), 4500, 0.7, kRate) * std::exp(-t / 0.7) * (1 - std::exp(-t / 0.002)));
    }
}

// ---- pitched voices ----

void bass(LoopBuffer& out, long start, double steps, int midi) {
    Oscillator saw, sub;
    Svf filter;
    Adsr env{0.003, 0.12, 0.55, 0.03};
    double hold = steps * kStepSeconds * 0.9, hz = midiToHz(midi);
    long n = static_cast<long>(env.length(hold) * kRate);
    for (long i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double cutoff = 260 + 1100 * std::exp(-t / 0.06);
        double v = filter.low(saw.saw(hz, kRate), cutoff, 1.4, kRate) + 0.4 * sub.sine(hz, kRate);
        out.add(start + i, v * env.at(t, hold));
    }
}

void stab(LoopBuffer& out, long start, double steps, const Chord& chord, double cutoffHz, const Adsr& env) {
    std::array<Oscillator, 6> osc{Oscillator(0.0), Oscillator(0.31), Oscillator(0.57), Oscillator(0.13), Oscillator(0.77), Oscillator(0.45)};
    Svf filter;
    double hold = steps * kStepSeconds;
    long n = static_cast<long>(env.length(hold) * kRate);
    for (long i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate, v = 0;
        for (size_t k = 0; k < 3; ++k) {
            double hz = midiToHz(chord.voices[k]);
            v += osc[2 * k].saw(hz * 1.004, kRate) + osc[2 * k + 1].saw(hz * 0.996, kRate);
        }
        out.add(start + i, filter.low(v / 6, cutoffHz, 0.9, kRate) * env.at(t, hold));
    }
}

void lead(LoopBuffer& out, long start, double steps, int midi) {
    Oscillator square(0.25), saw;
    Svf filter;
    Adsr env{0.006, 0.09, 0.7, 0.06};
    double hold = steps * kStepSeconds * 0.92, hz = midiToHz(midi);
    long n = static_cast<long>(env.length(hold) * kRate);
    for (long i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double vibrato = 1 + 0.006 * std::sin(kTau * 5.5 * t) * std::fmin(1.0, t / 0.25);  // sets in slowly
        double f = hz * vibrato;
        double v = 0.6 * square.pulse(f, kRate, 0.4) + 0.4 * saw.saw(f * 1.003, kRate);
        out.add(start + i, filter.low(v, 2600 + 1800 * std::exp(-t / 0.08), 1.1, kRate) * env.at(t, hold));
    }
}

// ---- the arrangement ----

void drums(LoopBuffer& kicks, LoopBuffer& snares, LoopBuffer& hats, Random& rng) {
    for (int bar = 0; bar < kBars; ++bar) {
        bool second = bar >= 8;
        for (int beat = 0; beat < 4; ++beat) kick(kicks, at(bar, beat * 4), 1.0, rng);
        if (bar == kBars - 1) {
            // Fill: snares gathering over the last half bar, into the crash of bar 1.
            snare(snares, at(bar, 4), 0.9, rng);
            const std::array<double, 6> steps = {8, 10, 12, 13, 14, 15};
            for (size_t k = 0; k < steps.size(); ++k) snare(snares, at(bar, steps[k]), 0.45 + 0.1 * k, rng);
        } else {
            snare(snares, at(bar, 4), 0.9, rng);
            snare(snares, at(bar, 12), 0.9, rng);
            if (bar % 4 == 3) snare(snares, at(bar, 15), 0.35, rng);  // ghost note into the next phrase
        }
        for (int step = 0; step < kStepsPerBar; ++step) {
            bool offbeat = step % 4 == 2;
            if (step == 14 && bar % 2 == 1) hat(hats, at(bar, step), 0.7, true, rng);
            else if (offbeat) hat(hats, at(bar, step), 0.9, false, rng);
            else if (second) hat(hats, at(bar, step), step % 2 ? 0.35 : 0.5, false, rng);
        }
    }
    crash(hats, at(0, 0), 0.8, rng);
    crash(hats, at(8, 0), 0.8, rng);
}

void bassLine(LoopBuffer& out) {
    // Eighths on the root with octave jumps; the second half pushes with an anticipation.
    const std::array<int, 8> offsets = {0, 0, 12, 0, 0, 0, 12, 7};
    for (int bar = 0; bar < kBars; ++bar) {
        int root = kProgression[bar % 4].root;
        for (int k = 0; k < 8; ++k) {
            if (bar >= 8 && k == 7) continue;  // replaced by the push below
            bass(out, at(bar, 2 * k), 1.8, root + offsets[k]);
        }
        if (bar >= 8) bass(out, at(bar, 14), 1.0, root + 12), bass(out, at(bar, 15), 1.0, kProgression[(bar + 1) % 4].root);
    }
}

void harmony(LoopBuffer& stabs, LoopBuffer& pads) {
    const Adsr stabEnv{0.003, 0.12, 0.0, 0.05};
    const Adsr padEnv{0.18, 0.6, 0.8, 0.3};
    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& chord = kProgression[bar % 4];
        for (int step = 2; step < kStepsPerBar; step += 4) stab(stabs, at(bar, step), 1.5, chord, bar >= 8 ? 1500 : 2200, stabEnv);
        if (bar >= 8) stab(pads, at(bar, 0), kStepsPerBar - 1, chord, 1100, padEnv);
    }
}

void melody(LoopBuffer& out) {
    for (int bar = 0; bar < kBars; ++bar) {
        int phrase = bar % 4;
        const Bar& notes = bar < 8 ? (bar == 7 ? kTuneAEnd : kTuneA[phrase]) : (bar == 15 ? kTuneBEnd : kTuneB[phrase]);
        for (const Note& n : notes) lead(out, at(bar, n.step), n.len, n.midi);
    }
}

// A dotted-eighth echo, darkened on each repeat.
std::vector<double> echo(const LoopBuffer& dry) {
    const size_t delay = static_cast<size_t>(3 * kStep);
    std::vector<double> line(delay, 0.0);
    size_t pos = 0;
    Svf tone;
    return settleCyclic(dry.s.size(), 3, [&](size_t i) {
        double wet = line[pos];
        line[pos] = dry.s[i] + 0.35 * tone.low(wet, 3000, 0.7, kRate);
        pos = (pos + 1) % delay;
        return dry.s[i] + 0.3 * wet;
    });
}

// The chords duck under each kick, which makes them pump with the beat.
double duck(long i) {
    double sinceBeat = static_cast<double>(i % (4 * kStep)) / kRate;
    return 1 - 0.55 * std::exp(-sinceBeat / 0.09);
}

}  // namespace

Samples renderMusic(uint64_t seed) {
    Random rng(seed);
    LoopBuffer kicks(kLength), snares(kLength), hats(kLength), bassTrack(kLength), stabs(kLength), pads(kLength), leadTrack(kLength);
    drums(kicks, snares, hats, rng);
    bassLine(bassTrack);
    harmony(stabs, pads);
    melody(leadTrack);
    std::vector<double> leadWet = echo(leadTrack);

    Samples mix(static_cast<size_t>(kLength));
    for (long i = 0; i < kLength; ++i) {
        size_t k = static_cast<size_t>(i);
        double v = 0.85 * kicks.s[k] + 0.42 * snares.s[k] + 0.16 * hats.s[k] + 0.38 * bassTrack.s[k] +
                   duck(i) * (0.30 * stabs.s[k] + 0.22 * pads.s[k]) + 0.27 * leadWet[k];
        mix[k] = std::tanh(1.2 * v) / 1.2;
    }
    // No DC and no rumble below the kick: a high pass, run round the loop.
    Svf rumble;
    mix = settleCyclic(mix.size(), 2, [&](size_t i) { return rumble.high(mix[i], 28, 0.707, kRate); });
    normalize(mix, kMusicPeak);
    return mix;
}

}  // namespace synth
