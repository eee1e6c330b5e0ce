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

// A rendered sound, samples in [-1, 1].
using Samples = std::vector<double>;

Samples renderMusic(uint64_t seed);
Samples renderIdle(uint64_t seed);
Samples renderAcc(uint64_t seed);

// 16-bit PCM mono WAV; false when the file cannot be written.
bool writeWav(const std::string& path, const Samples& samples, int rate = kRate);

}  // namespace synth
