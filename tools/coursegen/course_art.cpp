#include "course_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "landmarks.h"
#include "looks.h"
#include "sky.h"

namespace coursegen {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

constexpr double kStrip = 600;  // ground drawings are cut into strips this wide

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

// The raised pieces of the floor: where the floor runs above its level on the far side of an
// upright step (a ramp's lip, a table, a step up and back down), the part above that level, as
// closed outlines in one turning sense, so that one path fills their union. Ground that does not
// come back down to that level within kRaisedReach of the step is a change of level, not a piece.
constexpr double kRaisedReach = 20;  // metres
std::vector<std::vector<Vec>> raisedPieces(const GroundLine& g) {
    std::vector<std::vector<Vec>> out;
    for (const auto& f : floors(g)) {
        for (size_t i = 0; i + 1 < f.size(); ++i) {
            const Vec a = f[i], b = f[i + 1];
            if (std::abs(b.x - a.x) > 1e-6 || std::abs(b.y - a.y) < 0.05) continue;
            const double level = std::max(a.y, b.y);  // the foot of the step
            auto crossing = [&](Vec p, Vec q) {  // where p..q comes down to the level
                double t = std::abs(q.y - p.y) < 1e-9 ? 0 : (level - p.y) / (q.y - p.y);
                return Vec{p.x + (q.x - p.x) * t, level};
            };
            std::vector<Vec> piece;
            if (b.y > a.y) {  // a step down: the piece lies to its left
                size_t j = i;
                while (j > 0 && f[j].y < level - 1e-6) --j;
                if (f[j].y < level - 1e-6 || a.x - f[j].x > kRaisedReach) continue;
                piece.push_back(crossing(f[j + 1], f[j]));
                for (size_t k = j + 1; k <= i; ++k) piece.push_back(f[k]);
                piece.push_back({a.x, level});
            } else {  // a step up: the piece lies to its right
                size_t j = i + 1;
                while (j + 1 < f.size() && f[j].y < level - 1e-6) ++j;
                if (f[j].y < level - 1e-6 || f[j].x - b.x > kRaisedReach) continue;
                piece.push_back({b.x, level});
                for (size_t k = i + 1; k < j; ++k) piece.push_back(f[k]);
                piece.push_back(crossing(f[j - 1], f[j]));
            }
            out.push_back(std::move(piece));
        }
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

// The rock left of the left wall, from the art's left edge: the wall's top, down its pieces, to
// the bottom of the art.
std::vector<Vec> leftRock(const GroundLine& g) {
    const auto& tail = g.chains[g.mainChains - 1];
    Vec top = tail.back().b;
    std::vector<Vec> left = {{0, top.y}, top};
    for (auto it = tail.rbegin(); it != tail.rend() && it->surface == Surface::Wall; ++it) left.push_back(it->a);
    left.push_back({left.back().x, kArtHeight / kPixelsPerMetre});
    left.push_back({0, kArtHeight / kPixelsPerMetre});
    return left;
}

// The gaps in the floor, left to right, as [left, right] x in metres and the pit's top y.
struct Pit {
    double x0, x1, y;
};
std::vector<Pit> pits(const GroundLine& g) {
    auto parts = floors(g);
    std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.front().x < b.front().x; });
    std::vector<Pit> out;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        Vec a = parts[i].back(), b = parts[i + 1].front();
        out.push_back({a.x - 0.2, b.x + 0.2, std::min(a.y, b.y)});
    }
    return out;
}
const std::string kPitColour = mix("#4e3a2b", "#023047", 0.45);

std::string groundStrip(const CourseText& c, const GroundLine& g, const LandmarkPlace& landmarkAt, double x0px,
                        double wpx, double artWidthPx) {
    const Look& t = *findLook(c.theme);
    // One pixel of overlap with the next strip keeps the seam closed at any scale.
    double x1px = std::min(x0px + wpx + 1, artWidthPx);
    double x0 = x0px / kPixelsPerMetre, x1 = x1px / kPixelsPerMetre, margin = 0.5;
    std::ostringstream s;
    s << svgOpen(x0px, 0, x1px - x0px, kArtHeight) << kPatterns;
    int seed = c.course * 101;
    scenery(t, s, seed, x0px, x1px, landmarkAt.box);
    landmark(c.course, t, landmarkAt, s, x0px, x1px);

    // Rock outside the course: left of the left wall, right of the right wall, above the ceiling.
    const std::vector<Vec> left = leftRock(g);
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
    for (const Pit& pit : pits(g)) {
        if (pit.x1 < x0 - margin || pit.x0 > x1 + margin) continue;
        s << "<rect x=\"" << px(pit.x0) << "\" y=\"" << px(pit.y) << "\" width=\"" << px(pit.x1 - pit.x0) << "\" height=\""
          << num(kArtHeight + 4 - pit.y * kPixelsPerMetre) << "\" fill=\"" << kPitColour << "\"/>\n";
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
    // Raised pieces are solid earth: the body's own fill, darker, without the surface's layer.
    std::ostringstream raised;
    for (const auto& piece : raisedPieces(g)) {
        double lo = piece.front().x, hi = piece.back().x;
        if (hi < x0 - margin || lo > x1 + margin) continue;
        raised << "M" << px(piece[0].x) << " " << px(piece[0].y);
        for (size_t k = 1; k < piece.size(); ++k) raised << " L" << px(piece[k].x) << " " << px(piece[k].y);
        raised << " Z ";
    }
    if (!raised.str().empty())
        s << "<path class=\"raised\" fill=\"url(#" << t.fill << ")\" d=\"" << raised.str() << "\"/><path fill=\"" << t.raised
          << "\" fill-opacity=\"0.5\" d=\"" << raised.str() << "\"/>\n";
    // The surface band: exactly the 0.2 m thick pieces, an edge around a lighter core.
    for (const Polyline& p : polylines(g)) {
        std::string d = pathIn(p.pts, x0 - margin, x1 + margin, false);
        if (d.empty()) continue;
        bool rocky = p.surface == Surface::Wall || p.surface == Surface::Ceiling;
        bool platform = p.surface == Surface::Platform;
        const std::string edge = rocky ? "#2b2d42" : platform ? "#023047" : t.edge;
        const std::string core = rocky ? "#8d99ae" : platform ? "#ffb703" : t.surface;
        s << "<path fill=\"none\" stroke=\"" << edge << "\" stroke-width=\"6\" stroke-linejoin=\"round\" d=\"" << d
          << "\"/>\n<path fill=\"none\" stroke=\"" << core
          << "\" stroke-width=\"3.6\" stroke-linejoin=\"round\" d=\"" << d << "\"/>\n";
        if (platform)  // hazard marks along a hanging platform
            s << "<path fill=\"none\" stroke=\"#023047\" stroke-width=\"3.6\" stroke-dasharray=\"3 6\" d=\"" << d << "\"/>\n";
        else if (p.surface == Surface::Floor)  // blades, leaves, gravel, sand ripples, road marking
            s << "<path fill=\"none\" stroke=\"" << t.mark << "\" stroke-width=\"" << num(t.markWidth)
              << "\" stroke-dasharray=\"" << t.markDash << "\" d=\"" << d << "\"/>\n";
    }
    s << "</svg>\n";
    return s.str();
}

// Beyond the course's left edge, for screens wider than the stage: sky over rock.
std::string outsideSvg(const Look& look, double w, double wallTop) {
    std::ostringstream s;
    s << svgOpen(-w, 0, w, kArtHeight) << kPatterns << skyGradient(look)
      << "<rect x=\"" << num(-w) << "\" width=\"" << num(w + 1) << "\" height=\"" << num(kArtHeight)
      << "\" fill=\"url(#sky)\"/>\n<rect fill=\"url(#rock)\" x=\"" << num(-w) << "\" y=\"" << px(wallTop)
      << "\" width=\"" << num(w + 1) << "\" height=\"" << num(kArtHeight) << "\"/>\n"
      << "<path d=\"M" << num(-w) << " " << px(wallTop) << " H1\" stroke=\"#2b2d42\" stroke-width=\"1.5\"/>\n</svg>\n";
    return s.str();
}

// Past the top (above y 0, to -kEdge) or the bottom (below the art, to `bottom`) of the course,
// from the outside's left edge to the background's right edge, overlapping the course art by a
// pixel: sky and the rock over the ceiling above; rock, the ground's body and its pits below.
std::string edgeSvg(const CourseText& c, const GroundLine& g, bool top, double artWidthPx, double bottom) {
    const Look& look = *findLook(c.theme);
    const double x0 = -kOutside, w = artWidthPx + kOutside;
    const double y0 = top ? -kEdge : kArtHeight - 1, h = top ? kEdge + 1 : bottom - y0;
    const double artRight = artWidthPx / kPixelsPerMetre;
    std::ostringstream s;
    s << svgOpen(x0, y0, w, h) << kPatterns;
    auto rect = [&](const std::string& fill, double fromX, double toX) {  // metres, the band's full height
        s << "<rect fill=\"" << fill << "\" x=\"" << px(fromX) << "\" y=\"" << num(y0) << "\" width=\"" << px(toX - fromX)
          << "\" height=\"" << num(h) << "\"/>\n";
    };
    if (top) {
        rect(look.sky.front().colour, x0 / kPixelsPerMetre, artRight);
        rect("url(#rock)", c.hasCeiling ? c.ceilingLeft : c.rightX, artRight);
    } else {
        const std::vector<Vec> left = leftRock(g);
        const double foot = left[left.size() - 2].x;
        rect("url(#rock)", x0 / kPixelsPerMetre, foot);
        rect("url(#" + look.fill + ")", foot, c.rightX);
        for (const Pit& pit : pits(g)) rect(kPitColour, pit.x0, pit.x1);
        rect("url(#rock)", c.rightX, artRight);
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
    const Look& look = *findLook(c.theme);
    Sun sun = sunOf(look, c.course);
    const LandmarkPlace landmarkAt = placeLandmark(c.course, look, c.course * 101, g, &sun);
    writeFile(dir / "bg.svg", skySvg(look, c.course, bgWidth, sun, landmarkAt.box));
    symbols[level + "Bg"] = {{"svg", dirName + "/bg.svg"}};
    children.push_back({{"name", "bg"}, {"symbol", level + "Bg"}});

    const auto& tail = g.chains[g.mainChains - 1];
    writeFile(dir / "outside.svg", outsideSvg(look, kOutside, tail.back().b.y));
    symbols[level + "Outside"] = {{"svg", dirName + "/outside.svg"}};
    children.push_back({{"symbol", level + "Outside"}});

    // Scenery and ground in strips, so that only what is on screen is drawn.
    int strip = 0;
    for (double x = 0; x < bgWidth; x += kStrip) {
        std::string file = "ground" + std::to_string(++strip) + ".svg";
        writeFile(dir / file, groundStrip(c, g, landmarkAt, x, std::min(kStrip, bgWidth - x), bgWidth));
        std::string sym = level + "Ground" + std::to_string(strip);
        symbols[sym] = {{"svg", dirName + "/" + file}};
        children.push_back({{"symbol", sym}});
    }

    // Past the art's top and bottom, for screens taller than 4:3. The course start adds it to the
    // course art after measuring the course, so it is a symbol of its own, not a child. That
    // measure takes in the prop and checkpoint art, centred at the origin at that moment: the
    // tallest widens the measured height beyond the art's, shrinks the course's scale, and so
    // brings more of what lies below the art onto the screen.
    double overhang = c.checkpoints.empty() ? 0 : kCheckpointHeight / 2;
    for (const Prop& p : c.props) {
        double w = 0, h = 0;
        if (propSize(p.symbol, &w, &h)) overhang = std::max(overhang, h / 2);
    }
    const double measured = kArtHeight + overhang;
    const double bottom = std::ceil(measured * (525 + kTallScreenMargin) / 525) + 2;
    writeFile(dir / "edge_top.svg", edgeSvg(c, g, true, bgWidth, bottom));
    writeFile(dir / "edge_bottom.svg", edgeSvg(c, g, false, bgWidth, bottom));
    symbols[level + "Edge"] = {
        {"children", ordered_json::array({{{"symbol", level + "EdgeTop"}}, {{"symbol", level + "EdgeBottom"}}})}};
    symbols[level + "EdgeTop"] = {{"svg", dirName + "/edge_top.svg"}};
    symbols[level + "EdgeBottom"] = {{"svg", dirName + "/edge_bottom.svg"}};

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
        double y = ground(x, 0) - 0.1 - kCheckpointHeight / 2 / kPixelsPerMetre;  // standing on the ground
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
