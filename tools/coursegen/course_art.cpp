#include "course_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

namespace coursegen {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

constexpr double kStrip = 600;  // ground drawings are cut into strips this wide
constexpr double kOutside = 240;  // art left of the course, for screens wider than the stage

std::string px(double metres) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", metres * kPixelsPerMetre);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}
std::string num(double pixels) { return px(pixels / kPixelsPerMetre); }

// ---- colours ----

struct Rgb {
    double r, g, b;
};
Rgb hex(const char* h) {
    unsigned v = 0;
    std::sscanf(h + 1, "%x", &v);
    return {double((v >> 16) & 255), double((v >> 8) & 255), double(v & 255)};
}
// a toward b by t; the distance layers fade into the sky this way, opaque, so strips join cleanly.
std::string mix(const char* a, const char* b, double t) {
    Rgb x = hex(a), y = hex(b);
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", int(std::lround(x.r + (y.r - x.r) * t)),
                  int(std::lround(x.g + (y.g - x.g) * t)), int(std::lround(x.b + (y.b - x.b) * t)));
    return buf;
}
constexpr const char* kHaze = "#8ecae6";  // the sky at the horizon

// ---- repeatable noise on absolute x, so that neighbouring strips agree ----

double hash01(int seed, long i) {
    uint64_t h = uint64_t(i) * 0x9E3779B97F4A7C15ull ^ uint64_t(seed) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return double(h >> 11) / double(1ull << 53);
}
// Smooth value noise in [0, 1] with features about `cell` pixels apart.
double noise(int seed, double x, double cell) {
    double t = x / cell;
    long i = long(std::floor(t));
    double f = t - i, u = f * f * (3 - 2 * f);
    return hash01(seed, i) * (1 - u) + hash01(seed, i + 1) * u;
}

// ---- themes ----

struct Theme {
    const char* fill;     // pattern of the ground's body
    const char* under;    // the darker layer just under the surface band
    const char* surface;  // the 0.2 m surface band: core and edge
    const char* edge;
};

const Theme& theme(const std::string& name) {
    static const std::map<std::string, Theme> themes = {
        {"meadow", {"earth", "#558b2f", "#7cb342", "#33691e"}},
        {"quarry", {"strata", "#4e3a2b", "#c9b79c", "#4e3a2b"}},
        {"city", {"concrete", "#2b2d42", "#8d99ae", "#023047"}},
    };
    return themes.at(name);
}

const char* kPatterns = R"(<defs>
<pattern id="earth" width="60" height="40" patternUnits="userSpaceOnUse">
<rect width="60" height="40" fill="#6b4f3a"/>
<path d="M0 14 Q15 10 30 14 T60 14" fill="none" stroke="#5c4332" stroke-width="3"/>
<path d="M0 32 Q15 35 30 32 T60 32" fill="none" stroke="#5c4332" stroke-width="2"/>
<ellipse cx="10" cy="24" rx="3.2" ry="2.2" fill="#4e3a2b"/><ellipse cx="41" cy="6" rx="2.4" ry="1.6" fill="#4e3a2b"/>
<ellipse cx="50" cy="24" rx="2.2" ry="1.5" fill="#8d99ae"/><ellipse cx="25" cy="38" rx="1.8" ry="1.2" fill="#8d99ae"/>
</pattern>
<pattern id="strata" width="90" height="48" patternUnits="userSpaceOnUse">
<rect width="90" height="48" fill="#8a6a4c"/>
<path d="M0 10 L30 8 L60 11 L90 10 V22 L60 23 L30 21 L0 22 Z" fill="#6b4f3a"/>
<path d="M0 34 L22 36 L55 33 L90 34 V44 L55 43 L22 45 L0 44 Z" fill="#4e3a2b"/>
<path d="M18 24 L24 30 M64 12 L70 20 M40 38 L44 46" stroke="#4e3a2b" stroke-width="1.4"/>
<rect x="72" y="26" width="8" height="5" rx="1" fill="#8d99ae"/><rect x="8" y="2" width="6" height="4" rx="1" fill="#8d99ae"/>
</pattern>
<pattern id="concrete" width="48" height="24" patternUnits="userSpaceOnUse">
<rect width="48" height="24" fill="#4f566b"/>
<path d="M0 0.5 H48 M0 12.5 H48 M12 0 V12 M36 12 V24" stroke="#2b2d42" stroke-width="1.4"/>
<rect x="2" y="3" width="8" height="2" fill="#5c637a"/><rect x="26" y="15" width="8" height="2" fill="#5c637a"/>
</pattern>
<pattern id="rock" width="48" height="40" patternUnits="userSpaceOnUse">
<rect width="48" height="40" fill="#8d99ae"/>
<path d="M0 20 H48 M24 0 V20 M10 20 V40 M38 20 V40" stroke="#6f7a8f" stroke-width="1.6"/>
<path d="M4 6 L12 4 L15 10 Z M28 28 L36 25 L38 33 Z" fill="#2b2d42" opacity="0.3"/>
</pattern>
</defs>
)";

// ---- the ground line as polylines ----

struct Polyline {
    std::vector<Vec> pts;
    Surface surface;
};

std::vector<Polyline> polylines(const GroundLine& g) {
    std::vector<Polyline> out;
    for (const auto& chain : g.chains) {
        for (const Piece& p : chain) {
            if (!out.empty() && out.back().surface == p.surface && out.back().pts.back().x == p.a.x &&
                out.back().pts.back().y == p.a.y) {
                out.back().pts.push_back(p.b);
            } else {
                out.push_back({{p.a, p.b}, p.surface});
            }
        }
    }
    return out;
}

// The floor of the main line as left-to-right polylines (one per side of a gap).
std::vector<std::vector<Vec>> floors(const GroundLine& g) {
    std::vector<std::vector<Vec>> out;
    for (int c = g.mainChains - 1; c >= 0; --c) {
        std::vector<Vec> pts;
        for (auto it = g.chains[c].rbegin(); it != g.chains[c].rend(); ++it) {
            if (it->surface != Surface::Floor) continue;
            if (pts.empty()) pts.push_back(it->b);
            pts.push_back(it->a);
        }
        if (!pts.empty()) out.push_back(std::move(pts));
    }
    return out;
}

// Sub-paths of pts whose segments reach into [x0, x1] (metres).
std::string pathIn(const std::vector<Vec>& pts, double x0, double x1, bool closeToBottom) {
    std::ostringstream d;
    size_t i = 0;
    while (i + 1 < pts.size()) {
        auto inside = [&](size_t k) {
            return std::max(pts[k].x, pts[k + 1].x) >= x0 && std::min(pts[k].x, pts[k + 1].x) <= x1;
        };
        if (!inside(i)) { ++i; continue; }
        size_t j = i;
        while (j + 1 < pts.size() && inside(j)) ++j;
        d << "M" << px(pts[i].x) << " " << px(pts[i].y);
        for (size_t k = i + 1; k <= j; ++k) d << " L" << px(pts[k].x) << " " << px(pts[k].y);
        if (closeToBottom)
            d << " L" << px(pts[j].x) << " " << num(kArtHeight + 4) << " L" << px(pts[i].x) << " "
              << num(kArtHeight + 4) << " Z";
        d << " ";
        i = j;
    }
    return d.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw CourseError(path.string() + ": cannot write");
}

std::string svgOpen(double x, double y, double w, double h) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + num(x) + " " + num(y) + " " + num(w) + " " +
           num(h) + "\" width=\"" + num(w) + "\" height=\"" + num(h) + "\">\n";
}

// A filled silhouette y(x) over [x0, x1] pixels, closed along the bottom of the art.
template <class F>
std::string silhouette(double x0, double x1, double step, F y, const std::string& fill) {
    std::ostringstream d;
    d << "<path fill=\"" << fill << "\" d=\"M" << num(x0) << " " << num(kArtHeight);
    for (double x = x0; x < x1 + step; x += step) d << " L" << num(std::min(x, x1)) << " " << num(y(std::min(x, x1)));
    d << " L" << num(x1) << " " << num(kArtHeight) << " Z\"/>\n";
    return d.str();
}

// ---- distance layers, drawn in each strip under the ground ----

void meadowScenery(std::ostringstream& s, int seed, double x0, double x1) {
    auto far = [&](double x) { return 112 + 34 * noise(seed, x, 260) + 10 * noise(seed + 1, x, 90); };
    auto near = [&](double x) { return 158 + 22 * noise(seed + 2, x, 200) + 5 * noise(seed + 3, x, 60); };
    s << silhouette(x0, x1, 6, far, mix("#558b2f", kHaze, 0.62));
    // Hedgerows striping the far fields.
    s << silhouette(x0, x1, 6, [&](double x) { return far(x) + 14 + 6 * noise(seed + 4, x, 120); },
                    mix("#7cb342", kHaze, 0.5));
    s << silhouette(x0, x1, 6, near, mix("#7cb342", kHaze, 0.12));
    // Trees and the odd farmhouse on the near hills, one per 40 px cell at most.
    const double cell = 40;
    for (long i = long(std::floor((x0 - 40) / cell)); i * cell < x1 + 40; ++i) {
        double r = hash01(seed + 5, i);
        double cx = i * cell + 8 + 24 * hash01(seed + 6, i), base = near(cx) + 3;
        if (r < 0.08 && i % 9 == 0) {
            // farmhouse: walls, roof, door
            s << "<g stroke=\"#023047\" stroke-width=\"0.8\" stroke-linejoin=\"round\">"
              << "<rect x=\"" << num(cx - 11) << "\" y=\"" << num(base - 14) << "\" width=\"22\" height=\"15\" fill=\""
              << mix("#e63946", kHaze, 0.2) << "\"/>"
              << "<path d=\"M" << num(cx - 13) << " " << num(base - 13) << " L" << num(cx) << " " << num(base - 23)
              << " L" << num(cx + 13) << " " << num(base - 13) << " Z\" fill=\"" << mix("#023047", kHaze, 0.25) << "\"/>"
              << "<rect x=\"" << num(cx - 3) << "\" y=\"" << num(base - 8) << "\" width=\"6\" height=\"9\" fill=\"#f1faee\"/>"
              << "</g>\n";
        } else if (r < 0.55) {
            double h = 13 + 12 * hash01(seed + 7, i), cr = 9 + 7 * hash01(seed + 8, i);
            s << "<rect x=\"" << num(cx - 1.6) << "\" y=\"" << num(base - h) << "\" width=\"3.2\" height=\"" << num(h + 2)
              << "\" fill=\"" << mix("#4e3a2b", kHaze, 0.15) << "\"/>"
              << "<circle cx=\"" << num(cx) << "\" cy=\"" << num(base - h - cr * 0.6) << "\" r=\"" << num(cr)
              << "\" fill=\"" << mix("#558b2f", kHaze, 0.15) << "\" stroke=\"" << mix("#023047", kHaze, 0.4)
              << "\" stroke-width=\"0.8\"/>"
              << "<circle cx=\"" << num(cx - cr * 0.3) << "\" cy=\"" << num(base - h - cr * 0.9) << "\" r=\""
              << num(cr * 0.45) << "\" fill=\"" << mix("#7cb342", kHaze, 0.1) << "\"/>\n";
        }
    }
}

void quarryScenery(std::ostringstream& s, int seed, double x0, double x1) {
    const std::string sand = mix("#6b4f3a", "#fb8500", 0.35);
    // Far mesas: flat tops with steep sides, faded into the haze.
    auto far = [&](double x) {
        double n = noise(seed, x, 220);
        return 150 - 62 * std::clamp((n - 0.35) * 3.0, 0.0, 1.0) + 5 * noise(seed + 1, x, 40);
    };
    s << silhouette(x0, x1, 5, far, mix(sand.c_str(), kHaze, 0.5));
    // The quarry face: a cut cliff in benches, its strata in bands, cracks down it.
    auto cliff = [&](double x) {
        double t = x / 130;
        long i = long(std::floor(t));
        double f = t - i, a = std::floor(4 * hash01(seed + 2, i)), b = std::floor(4 * hash01(seed + 2, i + 1));
        double u = std::clamp((f - 0.78) * 4.5, 0.0, 1.0);
        return 104 + 18 * (a + (b - a) * u) + 3 * noise(seed + 3, x, 14);
    };
    s << "<clipPath id=\"cliff\">" << silhouette(x0, x1, 4, cliff, "#000") << "</clipPath>\n";
    s << silhouette(x0, x1, 4, cliff, mix(sand.c_str(), kHaze, 0.2));
    s << "<g clip-path=\"url(#cliff)\">";
    const std::string bands[] = {mix("#6b4f3a", kHaze, 0.25), mix(sand.c_str(), kHaze, 0.32), mix("#8d99ae", kHaze, 0.3),
                                 mix("#4e3a2b", kHaze, 0.3)};
    for (int k = 0; k < 9; ++k) {
        double y = 112 + 14 * k;
        s << "<path fill=\"" << bands[(k + seed) % 4] << "\" d=\"M" << num(x0) << " " << num(y);
        for (double x = x0; x < x1 + 20; x += 20) s << " L" << num(std::min(x, x1)) << " " << num(y + 2.5 * noise(seed + 9 + k, x, 60));
        s << " L" << num(x1) << " " << num(y + 7) << " L" << num(x0) << " " << num(y + 7) << " Z\"/>";
    }
    std::ostringstream cracks;
    for (long i = long(std::floor(x0 / 23)) - 1; i * 23 < x1 + 23; ++i) {
        if (hash01(seed + 30, i) > 0.4) continue;
        double x = i * 23 + 10 * hash01(seed + 31, i), y = cliff(x) + 4;
        cracks << "M" << num(x) << " " << num(y) << " l2 9 l-2 8 l3 12 ";
    }
    s << "<path fill=\"none\" stroke=\"" << mix("#4e3a2b", kHaze, 0.25) << "\" stroke-width=\"1.2\" d=\"" << cracks.str()
      << "\"/></g>\n";
    // Bench edges, lit from above.
    s << "<path fill=\"none\" stroke=\"" << mix("#ffb703", kHaze, 0.45) << "\" stroke-width=\"1.6\" d=\"M" << num(x0) << " "
      << num(cliff(x0));
    for (double x = x0; x < x1 + 4; x += 4) s << " L" << num(std::min(x, x1)) << " " << num(cliff(std::min(x, x1)));
    s << "\"/>\n";
    // Spoil heaps, a crane or a conveyor now and then, in front of the face.
    const double cell = 160;
    for (long i = long(std::floor((x0 - 160) / cell)); i * cell < x1 + 160; ++i) {
        double r = hash01(seed + 3, i), cx = i * cell + 40 + 80 * hash01(seed + 4, i);
        if (r < 0.4) {
            double h = 16 + 14 * hash01(seed + 5, i);
            s << "<path d=\"M" << num(cx - 2.2 * h) << " 205 Q" << num(cx) << " " << num(205 - 2 * h) << " "
              << num(cx + 2.2 * h) << " 205 Z\" fill=\"" << mix("#4e3a2b", kHaze, 0.12) << "\"/>\n";
        } else if (r < 0.55) {
            std::string c = mix("#fb8500", "#2b2d42", 0.25);
            s << "<g fill=\"none\" stroke=\"" << c << "\" stroke-width=\"2.2\">"
              << "<path d=\"M" << num(cx) << " 205 V58 M" << num(cx - 16) << " 60 H" << num(cx + 52) << " M" << num(cx)
              << " 50 L" << num(cx - 16) << " 60 M" << num(cx) << " 50 L" << num(cx + 52) << " 60\"/>"
              << "<path d=\"M" << num(cx + 40) << " 60 V92\" stroke=\"#2b2d42\" stroke-width=\"0.8\"/>"
              << "</g><rect x=\"" << num(cx + 35) << "\" y=\"92\" width=\"10\" height=\"7\" fill=\"#2b2d42\"/>"
              << "<rect x=\"" << num(cx - 20) << "\" y=\"57\" width=\"9\" height=\"7\" fill=\"#2b2d42\"/>\n";
        } else if (r < 0.68) {
            std::string c = mix("#2b2d42", kHaze, 0.2);
            s << "<path d=\"M" << num(cx - 50) << " 192 L" << num(cx + 40) << " 124\" stroke=\"" << c
              << "\" stroke-width=\"4\"/><path d=\"M" << num(cx - 30) << " 205 V177 M" << num(cx) << " 205 V154 M"
              << num(cx + 30) << " 205 V131\" stroke=\"" << c << "\" stroke-width=\"2\"/>"
              << "<path d=\"M" << num(cx + 36) << " 126 q12 2 14 20 q-10 -4 -20 -12 Z\" fill=\"" << mix("#4e3a2b", kHaze, 0.12)
              << "\"/>\n";
        }
    }
}

void cityScenery(std::ostringstream& s, int seed, double x0, double x1) {
    // Far skyline, then the near blocks with their windows.
    struct Row {
        double cell, base, minH, maxH, fade;
    };
    const Row rows[] = {{34, 190, 40, 120, 0.62}, {52, 200, 36, 118, 0.2}};
    for (int k = 0; k < 2; ++k) {
        const Row& row = rows[k];
        std::string wall = mix(k ? "#2b2d42" : "#023047", kHaze, row.fade);
        for (long i = long(std::floor((x0 - row.cell) / row.cell)); i * row.cell < x1 + row.cell; ++i) {
            double w = row.cell * (0.75 + 0.45 * hash01(seed + 10 * k, i));
            double h = row.minH + (row.maxH - row.minH) * hash01(seed + 10 * k + 1, i);
            double x = i * row.cell + (row.cell - w) / 2, top = row.base - h;
            s << "<rect x=\"" << num(x) << "\" y=\"" << num(top) << "\" width=\"" << num(w) << "\" height=\""
              << num(kArtHeight - top) << "\" fill=\"" << wall << "\"/>\n";
            double roof = hash01(seed + 10 * k + 2, i);
            if (roof < 0.25)
                s << "<rect x=\"" << num(x + w / 2 - 1) << "\" y=\"" << num(top - 14) << "\" width=\"2\" height=\"14\" fill=\""
                  << wall << "\"/>\n";
            else if (roof < 0.4 && k == 1)
                s << "<path d=\"M" << num(x + w - 14) << " " << num(top) << " v-8 h10 v8 M" << num(x + w - 15) << " "
                  << num(top - 8) << " l6 -6 l6 6 z\" fill=\"" << wall << "\" stroke=\"" << wall << "\"/>\n";
            if (k == 0) continue;
            std::ostringstream lit, dark;
            for (double wy = top + 6; wy < row.base - 4; wy += 11)
                for (double wx = x + 5; wx < x + w - 8; wx += 10) {
                    double q = hash01(seed + 20, long(wx * 7 + wy * 131));
                    (q < 0.35 ? lit : dark) << "M" << num(wx) << " " << num(wy) << " h5 v6 h-5 Z ";
                }
            s << "<path fill=\"#ffb703\" d=\"" << lit.str() << "\"/><path fill=\"" << mix("#2b2d42", kHaze, 0.35)
              << "\" d=\"" << dark.str() << "\"/>\n";
        }
    }
}

std::string groundStrip(const CourseText& c, const GroundLine& g, double x0px, double wpx, double artWidthPx) {
    const Theme& t = theme(c.theme);
    // One pixel of overlap with the next strip keeps the seam closed at any scale.
    double x1px = std::min(x0px + wpx + 1, artWidthPx);
    double x0 = x0px / kPixelsPerMetre, x1 = x1px / kPixelsPerMetre, margin = 0.5;
    std::ostringstream s;
    s << svgOpen(x0px, 0, x1px - x0px, kArtHeight) << kPatterns;
    int seed = c.course * 101;
    if (c.theme == "meadow") meadowScenery(s, seed, x0px, x1px);
    else if (c.theme == "quarry") quarryScenery(s, seed, x0px, x1px);
    else cityScenery(s, seed, x0px, x1px);

    // Rock outside the course: left of the left wall, right of the right wall, above the ceiling.
    const auto& tail = g.chains[g.mainChains - 1];
    Vec top = tail.back().b;
    std::vector<Vec> left = {{0, top.y}, top};
    for (auto it = tail.rbegin(); it != tail.rend() && it->surface == Surface::Wall; ++it) left.push_back(it->a);
    left.push_back({left.back().x, kArtHeight / kPixelsPerMetre});
    left.push_back({0, kArtHeight / kPixelsPerMetre});
    if (x0 <= left[1].x + margin) {
        s << "<path fill=\"url(#rock)\" d=\"M" << px(left[0].x) << " " << px(left[0].y);
        for (size_t i = 1; i < left.size(); ++i) s << " L" << px(left[i].x) << " " << px(left[i].y);
        s << " Z\"/>\n";
    }
    double artRight = artWidthPx / kPixelsPerMetre;
    if (x1 >= c.rightX - margin)
        s << "<rect fill=\"url(#rock)\" x=\"" << px(c.rightX) << "\" y=\"0\" width=\"" << px(artRight - c.rightX)
          << "\" height=\"" << num(kArtHeight) << "\"/>\n";
    if (c.hasCeiling && x1 >= c.ceilingLeft - margin)
        s << "<rect fill=\"url(#rock)\" x=\"" << px(c.ceilingLeft) << "\" y=\"0\" width=\""
          << px(artRight - c.ceilingLeft) << "\" height=\"" << px(c.rightTop) << "\"/>\n";

    // The ground's body under the floor, with a darker layer just under the surface (clipped to
    // the body, so nothing is drawn above the ground line).
    std::string body;
    auto parts = floors(g);
    for (const auto& f : parts) body += pathIn(f, x0 - margin, x1 + margin, true);
    // A gap in the floor opens on a dark pit.
    std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.front().x < b.front().x; });
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        Vec a = parts[i].back(), b = parts[i + 1].front();
        if (b.x < x0 - margin || a.x > x1 + margin) continue;
        double y = std::min(a.y, b.y);
        s << "<rect x=\"" << px(a.x - 0.2) << "\" y=\"" << px(y) << "\" width=\"" << px(b.x - a.x + 0.4)
          << "\" height=\"" << num(kArtHeight + 4 - y * kPixelsPerMetre) << "\" fill=\"" << mix("#4e3a2b", "#023047", 0.45)
          << "\"/>\n";
    }
    if (!body.empty()) {
        s << "<clipPath id=\"body\"><path d=\"" << body << "\"/></clipPath>\n"
          << "<path fill=\"url(#" << t.fill << ")\" d=\"" << body << "\"/>\n<g clip-path=\"url(#body)\" fill=\"none\""
          << " stroke-linejoin=\"round\">";
        for (const auto& f : floors(g)) {
            std::string d = pathIn(f, x0 - margin, x1 + margin, false);
            if (d.empty()) continue;
            s << "<path stroke=\"" << t.under << "\" stroke-width=\"20\" stroke-opacity=\"0.55\" d=\"" << d << "\"/>"
              << "<path stroke=\"" << t.under << "\" stroke-width=\"11\" d=\"" << d << "\"/>";
        }
        s << "</g>\n";
    }
    // The surface band: exactly the 0.2 m thick pieces, an edge around a lighter core.
    for (const Polyline& p : polylines(g)) {
        std::string d = pathIn(p.pts, x0 - margin, x1 + margin, false);
        if (d.empty()) continue;
        bool rocky = p.surface == Surface::Wall || p.surface == Surface::Ceiling;
        bool platform = p.surface == Surface::Platform;
        const char* edge = rocky ? "#2b2d42" : platform ? "#023047" : t.edge;
        const char* core = rocky ? "#8d99ae" : platform ? "#ffb703" : t.surface;
        s << "<path fill=\"none\" stroke=\"" << edge << "\" stroke-width=\"6\" stroke-linejoin=\"round\" d=\"" << d
          << "\"/>\n<path fill=\"none\" stroke=\"" << core
          << "\" stroke-width=\"3.6\" stroke-linejoin=\"round\" d=\"" << d << "\"/>\n";
        if (platform)  // hazard marks along a hanging platform
            s << "<path fill=\"none\" stroke=\"#023047\" stroke-width=\"3.6\" stroke-dasharray=\"3 6\" d=\"" << d << "\"/>\n";
        else if (p.surface == Surface::Floor && c.theme == "city")  // road marking
            s << "<path fill=\"none\" stroke=\"#ffb703\" stroke-width=\"0.9\" stroke-dasharray=\"6 6\" d=\"" << d << "\"/>\n";
        else if (p.surface == Surface::Floor && c.theme == "meadow")  // a lighter blade line
            s << "<path fill=\"none\" stroke=\"#9ccc65\" stroke-width=\"1\" stroke-dasharray=\"2 3\" d=\"" << d << "\"/>\n";
        else if (p.surface == Surface::Floor)  // gravel
            s << "<path fill=\"none\" stroke=\"#8d99ae\" stroke-width=\"1.4\" stroke-dasharray=\"1.5 4\" d=\"" << d << "\"/>\n";
    }
    s << "</svg>\n";
    return s.str();
}

// Beyond the course's left edge, for screens wider than the stage: sky over rock.
std::string outsideSvg(double w, double wallTop) {
    std::ostringstream s;
    s << svgOpen(-w, 0, w, kArtHeight) << kPatterns
      << "<defs><linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"" << num(kArtHeight)
      << "\" gradientUnits=\"userSpaceOnUse\"><stop offset=\"0\" stop-color=\"#219ebc\"/>"
         "<stop offset=\"0.75\" stop-color=\"#8ecae6\"/><stop offset=\"1\" stop-color=\"#8ecae6\"/></linearGradient></defs>\n"
      << "<rect x=\"" << num(-w) << "\" width=\"" << num(w + 1) << "\" height=\"" << num(kArtHeight)
      << "\" fill=\"url(#sky)\"/>\n<rect fill=\"url(#rock)\" x=\"" << num(-w) << "\" y=\"" << px(wallTop)
      << "\" width=\"" << num(w + 1) << "\" height=\"" << num(kArtHeight) << "\"/>\n"
      << "<path d=\"M" << num(-w) << " " << px(wallTop) << " H1\" stroke=\"#2b2d42\" stroke-width=\"1.5\"/>\n</svg>\n";
    return s.str();
}

std::string skySvg(const CourseText& c, double w) {
    const int seed = c.course * 37;
    std::ostringstream s;
    s << svgOpen(0, 0, w, kArtHeight)
      << "<defs><linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
         "<stop offset=\"0\" stop-color=\"#219ebc\"/><stop offset=\"0.75\" stop-color=\"#8ecae6\"/>"
         "<stop offset=\"1\" stop-color=\"#8ecae6\"/></linearGradient></defs>\n"
      << "<rect width=\"" << num(w) << "\" height=\"" << num(kArtHeight) << "\" fill=\"url(#sky)\"/>\n";
    // The sun, over the first screen or so, and a soft halo.
    double sunX = 260 + 220 * hash01(seed, 1), sunY = 30 + 16 * hash01(seed, 2);
    s << "<circle cx=\"" << num(sunX) << "\" cy=\"" << num(sunY) << "\" r=\"27\" fill=\"" << mix("#ffb703", "#8ecae6", 0.7)
      << "\"/><circle cx=\"" << num(sunX) << "\" cy=\"" << num(sunY) << "\" r=\"18\" fill=\"#ffb703\"/>\n";
    // Clouds: a few overlapping puffs on a flat base.
    const double cell = 170;
    const double cloudy = c.theme == "city" ? 0.45 : c.theme == "quarry" ? 0.55 : 0.75;
    for (long i = 0; i * cell < w; ++i) {
        if (hash01(seed, 100 + i) > cloudy) continue;
        double cx = i * cell + cell * hash01(seed, 200 + i), cy = 22 + 50 * hash01(seed, 300 + i);
        double size = 0.7 + 0.6 * hash01(seed, 400 + i);
        std::string shade = mix("#f1faee", "#8ecae6", 0.35), light = "#f1faee";
        s << "<g transform=\"translate(" << num(cx) << " " << num(cy) << ") scale(" << num(size) << ")\">"
          << "<path d=\"M-30 6 Q-32 -4 -20 -4 Q-18 -16 -4 -14 Q4 -24 16 -14 Q30 -14 28 -2 Q38 0 34 6 Z\" fill=\"" << shade
          << "\"/><path d=\"M-26 3 Q-27 -5 -17 -5 Q-15 -15 -3 -13 Q5 -21 15 -13 Q26 -13 25 -3 Q33 -1 30 3 Z\" fill=\""
          << light << "\"/></g>\n";
    }
    s << "</svg>\n";
    return s.str();
}

std::string finishSvg(const EncodedRecord& f) {
    // The upright sensor box: width runs vertically once the builder adds its quarter turn.
    double x0 = (f.x.value - f.height.value) * kPixelsPerMetre, y0 = (f.y.value - f.width.value) * kPixelsPerMetre;
    double w = 2 * f.height.value * kPixelsPerMetre, h = 2 * f.width.value * kPixelsPerMetre;
    std::ostringstream s;
    s << svgOpen(x0, y0, w, h);
    int cols = std::max(2, static_cast<int>(std::round(w / 7.5)));
    double cell = w / cols;
    int rows = static_cast<int>(std::ceil(h / cell));
    s << "<rect x=\"" << num(x0) << "\" y=\"" << num(y0) << "\" width=\"" << num(w) << "\" height=\"" << num(h)
      << "\" fill=\"#ffffff\" opacity=\"0.85\"/>\n<path fill=\"#023047\" opacity=\"0.85\" d=\"";
    for (int r = 0; r < rows; ++r)
        for (int k = r % 2; k < cols; k += 2) {
            double ch = std::min(cell, h - r * cell);
            s << "M" << num(x0 + k * cell) << " " << num(y0 + r * cell) << " h" << num(cell) << " v" << num(ch) << " h"
              << num(-cell) << " Z ";
        }
    s << "\"/>\n</svg>\n";
    return s.str();
}

// A "FINISH" banner over the gate, hung from the ceiling (or standing free where there is none).
std::string bannerSvg(const CourseText& c, const EncodedRecord& f) {
    double cx = f.x.value * kPixelsPerMetre;
    double hang = c.hasCeiling ? c.rightTop * kPixelsPerMetre + 3 : 4;
    double top = std::max(hang + 6, 46.0), w = 84, h = 22, x = cx - w / 2;  // below the heads-up display
    std::ostringstream s;
    s << svgOpen(x - 2, hang, w + 4, top + h + 3 - hang);
    s << "<path d=\"M" << num(x + 10) << " " << num(hang) << " V" << num(top) << " M" << num(x + w - 10) << " "
      << num(hang) << " V" << num(top) << "\" stroke=\"#2b2d42\" stroke-width=\"1.4\"/>\n"
      << "<rect x=\"" << num(x) << "\" y=\"" << num(top + 2) << "\" width=\"" << num(w) << "\" height=\"" << num(h)
      << "\" rx=\"4\" fill=\"#c98a00\"/>\n<rect x=\"" << num(x) << "\" y=\"" << num(top) << "\" width=\"" << num(w)
      << "\" height=\"" << num(h) << "\" rx=\"4\" fill=\"#ffb703\" stroke=\"#023047\" stroke-width=\"1.5\"/>\n"
      << "<text x=\"" << num(cx) << "\" y=\"" << num(top + 16) << "\" font-family=\"DejaVu Sans\" font-weight=\"bold\""
      << " font-size=\"14\" text-anchor=\"middle\" fill=\"#023047\">FINISH</text>\n</svg>\n";
    return s.str();
}

std::string densityDigits(int d10) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02d", d10);
    return buf;
}

}  // namespace

bool propSize(const std::string& symbol, double* width, double* height) {
    static const std::map<std::string, std::pair<double, double>> sizes = {
        {"Tyre", {24, 24}}, {"Crate", {21, 21}}, {"Barrel", {18, 24}}};
    auto it = sizes.find(symbol);
    if (it == sizes.end()) return false;
    *width = it->second.first;
    *height = it->second.second;
    return true;
}

void writeCourseArt(const CourseText& c, const GroundLine& g, const RecordListOut& records, const fs::path& artLevels) {
    const std::string n = std::to_string(c.course), level = "Level" + n, dirName = "level" + n;
    const fs::path dir = artLevels / dirName;
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".svg") fs::remove(entry.path());

    // The camera stops following once bg's right edge is 1050 stage units past the screen's
    // right edge; at the course's scale of 525 / art height that leaves the right wall in view.
    const double scale = 525.0 / kArtHeight;
    const double rightExtentPx = std::ceil((c.rightX + 0.1) * kPixelsPerMetre) + 6;
    const double bgWidth = rightExtentPx + std::ceil(1050.0 / scale);

    ordered_json symbols = ordered_json::object();
    ordered_json children = ordered_json::array();
    writeFile(dir / "bg.svg", skySvg(c, bgWidth));
    symbols[level + "Bg"] = {{"svg", dirName + "/bg.svg"}};
    children.push_back({{"name", "bg"}, {"symbol", level + "Bg"}});

    const auto& tail = g.chains[g.mainChains - 1];
    writeFile(dir / "outside.svg", outsideSvg(kOutside, tail.back().b.y));
    symbols[level + "Outside"] = {{"svg", dirName + "/outside.svg"}};
    children.push_back({{"symbol", level + "Outside"}});

    // Scenery and ground in strips, so that only what is on screen is drawn.
    int strip = 0;
    for (double x = 0; x < bgWidth; x += kStrip) {
        std::string file = "ground" + std::to_string(++strip) + ".svg";
        writeFile(dir / file, groundStrip(c, g, x, std::min(kStrip, bgWidth - x), bgWidth));
        std::string sym = level + "Ground" + std::to_string(strip);
        symbols[sym] = {{"svg", dirName + "/" + file}};
        children.push_back({{"symbol", sym}});
    }

    const EncodedRecord* finish = nullptr;
    for (const auto& r : records.records)
        if (r.kind == EncodedRecord::Finish) finish = &r;
    writeFile(dir / "finish.svg", finishSvg(*finish));
    symbols[level + "Finish"] = {{"svg", dirName + "/finish.svg"}};
    children.push_back({{"symbol", level + "Finish"}});
    writeFile(dir / "banner.svg", bannerSvg(c, *finish));
    symbols[level + "FinishBanner"] = {{"svg", dirName + "/banner.svg"}};
    children.push_back({{"symbol", level + "FinishBanner"}});

    auto ground = [&](double x, int line) {
        auto y = g.groundBelow(x, 0.5);
        if (!y) throw CourseError(c.where(line) + ": no ground beneath x " + std::to_string(x));
        return *y;
    };
    for (double x : c.checkpoints) {
        double y = ground(x, 0) - 0.1 - 0.8;  // a 1 x 1.6 m box standing on the ground
        children.push_back({{"name", "checkPointPoz"}, {"symbol", "CheckPointAnchor"}, {"x", std::stod(px(x))},
                            {"y", std::stod(px(y))}});
    }
    for (const Prop& p : c.props) {
        double w = 0, h = 0;
        if (!propSize(p.symbol, &w, &h)) throw CourseError(c.where(p.line) + ": unknown prop \"" + p.symbol + "\"");
        double y = ground(p.x, p.line) - 0.1 - h / 2 / kPixelsPerMetre - 0.02;
        std::string name = std::string("poz") + p.shape + densityDigits(p.density10) + p.symbol;
        children.push_back({{"name", name}, {"symbol", p.symbol}, {"x", std::stod(px(p.x))}, {"y", std::stod(px(y))},
                            {"visible", false}});
    }
    double startY = ground(c.startX, 0) - c.startAbove;
    children.push_back({{"name", "carPosition1"}, {"symbol", "StartAnchor"}, {"x", std::stod(px(c.startX))},
                        {"y", std::stod(px(startY))}});

    // One child or symbol a line, so that a change to a course reads well in a diff.
    std::ostringstream json;
    json << "{\n \"version\": 1,\n \"symbols\": {\n  \"" << level << "\": {\"children\": [\n";
    for (size_t i = 0; i < children.size(); ++i)
        json << "   " << children[i].dump() << (i + 1 < children.size() ? ",\n" : "\n");
    json << "  ]}";
    for (auto& [k, v] : symbols.items()) json << ",\n  \"" << k << "\": " << v.dump();
    json << "\n }\n}\n";
    writeFile(artLevels / (dirName + ".json"), json.str());
}

}  // namespace coursegen
