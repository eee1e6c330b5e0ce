// Reads the committed sounds: a RIFF WAVE reader for 16-bit PCM mono, samples as written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sound_test {

struct Wav {
    int rate = 0, channels = 0, bits = 0, format = 0;
    std::vector<int16_t> pcm;  // mono
    std::vector<double> samples;  // pcm / 32768, in [-1, 1)
};

inline uint32_t le(const std::vector<unsigned char>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b.at(at + static_cast<size_t>(i));
    return v;
}

// Walks the chunks, takes "fmt " and "data"; a file it cannot read gives no samples.
inline Wav readWav(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wav w;
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" || std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return w;
    for (size_t at = 12; at + 8 <= b.size();) {
        std::string id(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
        size_t size = le(b, at + 4, 4);
        size_t body = at + 8;
        if (id == "fmt ") {
            w.format = static_cast<int>(le(b, body, 2));
            w.channels = static_cast<int>(le(b, body + 2, 2));
            w.rate = static_cast<int>(le(b, body + 4, 4));
            w.bits = static_cast<int>(le(b, body + 14, 2));
        } else if (id == "data" && w.bits == 16 && w.channels == 1) {
            for (size_t i = 0; i + 1 < size && body + i + 1 < b.size(); i += 2) {
                const auto v = static_cast<int16_t>(le(b, body + i, 2));
                w.pcm.push_back(v);
                w.samples.push_back(v / 32768.0);
            }
        }
        at = body + size + (size & 1);
    }
    return w;
}

}  // namespace sound_test
