// brackwen-synth: renders the game's sounds (Music, Idle, Acc) from code, deterministically.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

constexpr int kRate = 22050;  // samples per second, mono

// The engine loops are played from this offset and loop back to it.
constexpr double kEngineLoopStartMs = 80;
constexpr long kEngineLoopStart = static_cast<long>(kEngineLoopStartMs * kRate / 1000);  // 1764

// Peak levels of the files. The game plays the music at volume 0.4, the idle loop at 0.6, the
// acceleration loop at 0.8 and, over it, the boost (the acceleration sound once more) at full
// volume: even with all four at their peaks in one instant the mix stays below -1 dBFS
// (0.4 * 0.31 + 0.6 * 0.30 + 1.8 * 0.315 = 0.871).
constexpr double kMusicPeak = 0.31;
constexpr double kIdlePeak = 0.30;
constexpr double kAccPeak = 0.315;

// A rendered sound, samples in [-1, 1].
using Samples = std::vector<double>;

Samples renderMusic(uint64_t seed);
Samples renderIdle(uint64_t seed);
Samples renderAcc(uint64_t seed);

// 16-bit PCM mono WAV; false when the file cannot be written.
bool writeWav(const std::string& path, const Samples& samples, int rate = kRate);

}  // namespace synth
