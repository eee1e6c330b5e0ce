/*
 * Turns lengths and colours into short drawing text and supplies repeatable noise for the shapes.
 * Pixel values go through the metre formatter so that both round alike, fading rewrites colours
 * one by one with the mixer, and smooth noise blends neighbouring hash values. No state is kept,
 * so equal arguments give equal results.
 */
#include "paint.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cctype>

namespace coursegen {

std::string px(double metres) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", metres * kPixelsPerMetre);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    // Two decimals are always printed, so the stripping of zeros stops at the point: 1.5 m gives
    // "45.00", then "45.", then "45".
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string num(double pixels) { return px(pixels / kPixelsPerMetre); }

namespace {
struct Rgb {
    double r, g, b;
};
Rgb hex(const std::string& h) {
    unsigned v = 0;
    std::sscanf(h.c_str() + 1, "%x", &v);
    return {double((v >> 16) & 255), double((v >> 8) & 255), double(v & 255)};
}
}  // namespace

std::string mix(const std::string& a, const std::string& b, double t) {
    Rgb x = hex(a), y = hex(b);
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", int(std::lround(x.r + (y.r - x.r) * t)),
                  int(std::lround(x.g + (y.g - x.g) * t)), int(std::lround(x.b + (y.b - x.b) * t)));
    return buf;
}

std::string fade(const std::string& svg, const std::string& b, double t) {
    auto hexDigit = [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)) != 0; };
    std::string out;
    out.reserve(svg.size());
    for (size_t i = 0; i < svg.size(); ++i) {
        // Exactly six hex digits must follow the '#', so references such as url(#cliff) pass
        // through unchanged.
        bool colour = svg[i] == '#' && i + 7 <= svg.size();
        for (size_t k = 1; colour && k <= 6; ++k) colour = hexDigit(svg[i + k]);
        if (colour && i + 7 < svg.size()) colour = !hexDigit(svg[i + 7]);
        if (!colour) {
            out += svg[i];
            continue;
        }
        out += mix(svg.substr(i, 7), b, t);
        i += 6;
    }
    return out;
}

double hash01(int seed, long i) {
    uint64_t h = uint64_t(i) * 0x9E3779B97F4A7C15ull ^ uint64_t(seed) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    // The top 53 bits fit a double exactly, so the result is below 1.
    return double(h >> 11) / double(1ull << 53);
}

double noise(int seed, double x, double cell) {
    double t = x / cell;
    // Floor, unlike a cast, keeps f in [0, 1) for negative x too.
    long i = long(std::floor(t));
    double f = t - i, u = f * f * (3 - 2 * f);
    return hash01(seed, i) * (1 - u) + hash01(seed, i + 1) * u;
}

}  // namespace coursegen
