// Small helpers for writing the course drawings: numbers, colours, repeatable noise, shapes.
#pragma once

#include <sstream>
#include <string>

namespace coursegen {

constexpr double kPixelsPerMetre = 30;
constexpr double kArtHeight = 240;  // course art height in pixels (8 m)

// Metres as art pixels, and pixels, written with at most two decimals.
std::string px(double metres);
std::string num(double pixels);

// Colour a toward colour b by t (both "#rrggbb"), opaque, so that strips join cleanly.
std::string mix(const std::string& a, const std::string& b, double t);
// Every "#rrggbb" in svg moved toward b by t: a drawing set back into the distance.
std::string fade(const std::string& svg, const std::string& b, double t);

// Repeatable noise on absolute x, so that neighbouring strips agree.
double hash01(int seed, long i);
// Smooth value noise in [0, 1] with features about `cell` pixels apart.
double noise(int seed, double x, double cell);

// A filled silhouette y(x) over [x0, x1] pixels, closed along the bottom of the art.
template <class F>
std::string silhouette(double x0, double x1, double step, F y, const std::string& fill) {
    std::ostringstream d;
    d << "<path fill=\"" << fill << "\" d=\"M" << num(x0) << " " << num(kArtHeight);
    for (double x = x0; x < x1 + step; x += step) {
        double at = x < x1 ? x : x1;
        d << " L" << num(at) << " " << num(y(at));
    }
    d << " L" << num(x1) << " " << num(kArtHeight) << " Z\"/>\n";
    return d.str();
}

}  // namespace coursegen
