#include "course_art.h"

#include <algorithm>
#include <cmath>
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
constexpr double kTile = 600;   // distance layers repeat every kTile pixels

std::string px(double metres) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", metres * kPixelsPerMetre);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}
std::string num(double pixels) { return px(pixels / kPixelsPerMetre); }

struct Theme {
    const char* fill;      // pattern id for the ground's body
    const char* surface;   // the 0.2 m surface band
    const char* edge;
    std::vector<std::pair<const char*, double>> layers;  // distance tiles, bottom y in pixels
};

const Theme& theme(const std::string& name) {
    static const std::map<std::string, Theme> themes = {
        {"meadow", {"earth", "#7cb342", "#558b2f", {{"FarHills", 205}, {"TreeLine", 215}}}},
        {"quarry", {"strata", "#8d99ae", "#2b2d42", {{"FarHills", 200}, {"RockSpires", 215}}}},
        {"city", {"brick", "#8d99ae", "#023047", {{"FarHills", 190}, {"CitySkyline", 215}}}},
    };
    return themes.at(name);
}

const char* kPatterns = R"(<defs>
<pattern id="earth" width="48" height="36" patternUnits="userSpaceOnUse">
<rect width="48" height="36" fill="#6b4f3a"/>
<path d="M0 12 Q12 9 24 12 T48 12" fill="none" stroke="#4e3a2b" stroke-width="2"/>
<circle cx="9" cy="26" r="2.2" fill="#4e3a2b"/><circle cx="33" cy="30" r="1.6" fill="#4e3a2b"/>
<circle cx="40" cy="21" r="1.2" fill="#8d99ae"/>
</pattern>
<pattern id="strata" width="60" height="30" patternUnits="userSpaceOnUse">
<rect width="60" height="30" fill="#6b4f3a"/>
<path d="M0 8 L20 6 L40 9 L60 8 M0 22 L15 24 L35 21 L60 22" fill="none" stroke="#4e3a2b" stroke-width="3"/>
<rect x="44" y="12" width="7" height="5" fill="#8d99ae"/>
</pattern>
<pattern id="brick" width="40" height="20" patternUnits="userSpaceOnUse">
<rect width="40" height="20" fill="#2b2d42"/>
<path d="M0 0.5 H40 M0 10.5 H40 M10 0 V10 M30 10 V20" stroke="#023047" stroke-width="1.5"/>
</pattern>
<pattern id="rock" width="36" height="36" patternUnits="userSpaceOnUse">
<rect width="36" height="36" fill="#8d99ae"/>
<path d="M4 8 L12 5 L16 12 Z M22 24 L31 20 L33 29 Z" fill="#2b2d42" opacity="0.35"/>
</pattern>
</defs>
)";

// The pieces of the line, left to right, as polylines of joined segments.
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

std::string groundStrip(const CourseText& c, const GroundLine& g, double x0px, double wpx, double artWidthPx) {
    const Theme& t = theme(c.theme);
    double x0 = x0px / kPixelsPerMetre, x1 = (x0px + wpx) / kPixelsPerMetre, margin = 0.5;
    std::ostringstream s;
    s << svgOpen(x0px, 0, wpx, kArtHeight) << kPatterns;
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
    // The ground's body under the floor.
    std::string body;
    for (const auto& f : floors(g)) body += pathIn(f, x0 - margin, x1 + margin, true);
    if (!body.empty()) s << "<path fill=\"url(#" << t.fill << ")\" d=\"" << body << "\"/>\n";
    // The surface band: exactly the 0.2 m thick pieces, an edge around a lighter core.
    for (const Polyline& p : polylines(g)) {
        std::string d = pathIn(p.pts, x0 - margin, x1 + margin, false);
        if (d.empty()) continue;
        bool rocky = p.surface == Surface::Wall || p.surface == Surface::Ceiling;
        const char* edge = rocky ? "#2b2d42" : p.surface == Surface::Platform ? "#023047" : t.edge;
        const char* core = rocky ? "#8d99ae" : p.surface == Surface::Platform ? "#ffb703" : t.surface;
        s << "<path fill=\"none\" stroke=\"" << edge << "\" stroke-width=\"6\" stroke-linejoin=\"round\" d=\"" << d
          << "\"/>\n<path fill=\"none\" stroke=\"" << core
          << "\" stroke-width=\"3.6\" stroke-linejoin=\"round\" d=\"" << d << "\"/>\n";
    }
    s << "</svg>\n";
    return s.str();
}

std::string skySvg(double w) {
    std::ostringstream s;
    s << svgOpen(0, 0, w, kArtHeight)
      << "<defs><linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
         "<stop offset=\"0\" stop-color=\"#219ebc\"/><stop offset=\"0.75\" stop-color=\"#8ecae6\"/>"
         "<stop offset=\"1\" stop-color=\"#8ecae6\"/></linearGradient></defs>\n"
      << "<rect width=\"" << num(w) << "\" height=\"" << num(kArtHeight) << "\" fill=\"url(#sky)\"/>\n"
      << "<circle cx=\"" << num(std::min(w - 60, 520.0)) << "\" cy=\"46\" r=\"18\" fill=\"#ffb703\" opacity=\"0.9\"/>\n"
      << "</svg>\n";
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
    writeFile(dir / "bg.svg", skySvg(bgWidth));
    symbols[level + "Bg"] = {{"svg", dirName + "/bg.svg"}};
    children.push_back({{"name", "bg"}, {"symbol", level + "Bg"}});

    for (const auto& [tile, bottom] : theme(c.theme).layers) {
        double tileHeight = tile == std::string("FarHills") ? 120 : tile == std::string("CitySkyline") ? 150 : 110;
        for (double x = 0; x < bgWidth; x += kTile)
            children.push_back({{"symbol", tile}, {"x", static_cast<int>(x)}, {"y", static_cast<int>(bottom - tileHeight)}});
    }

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
