// WAV output: 16-bit PCM, mono.
#include <cmath>
#include <cstdio>

#include "tools/synth/synth.h"

namespace synth {
namespace {

// Low byte first whatever the host's byte order, as RIFF needs: 0x1234 goes out as 34 12.
void put16(std::FILE* f, uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
void put32(std::FILE* f, uint32_t v) {
    put16(f, static_cast<uint16_t>(v));
    put16(f, static_cast<uint16_t>(v >> 16));
}

}  // namespace

bool writeWav(const std::string& path, const Samples& samples, int rate) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // Counts the bytes after this field: 4 for WAVE, 24 for the fmt chunk, 8 for the data header,
    // then the samples.
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, 1);  // mono
    put32(f, static_cast<uint32_t>(rate));
    put32(f, static_cast<uint32_t>(rate * 2));
    put16(f, 2);
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    for (double v : samples) {
        // Clamping before scaling keeps q within ±32767, so the 16-bit cast cannot wrap.
        long q = std::lround(std::fmax(-1.0, std::fmin(1.0, v)) * 32767);
        put16(f, static_cast<uint16_t>(static_cast<int16_t>(q)));
    }
    bool ok = std::ferror(f) == 0;
    // fclose comes first in the test so the file is closed even after an error; its flush can fail
    // too.
    return std::fclose(f) == 0 && ok;
}

}  // namespace synth
