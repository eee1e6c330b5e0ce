// Each course's art against its record list: the background covers the course and sets the
// camera's limits, the start anchor stands above the ground, prop anchors are well formed, the
// landmark stands clear of the track, the sky and the heads-up display, raised ground is solid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "course_geometry.h"
#include "levels/LevelStore.h"

namespace {

using namespace levels_test;
using nlohmann::json;

// File names are appended straight to this path, so it has to end in a slash. The tests read the
// source tree's art, where 30 art units make one metre of a record list.
const std::string kArt = std::string(BRACKWEN_SOURCE_DIR) + "/art/levels/";

// A file that can't be opened is reported by path first; parsing then throws on the empty input,
// which fails the test.
json readJson(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    return json::parse(in);
}

// ---- what the drawings hold, read without a regular expression ----

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The numbers in the attribute value that follows `key` (e.g. `data-landmark="`), at or after
// `from`; empty when there is none. *end is set past the value.
std::vector<double> numbersAfter(const std::string& s, const std::string& key, size_t from, size_t* end) {
    std::vector<double> out;
    size_t at = s.find(key, from);
    if (at == std::string::npos) return out;
    at += key.size();
    size_t stop = s.find('"', at);
    std::istringstream in(s.substr(at, stop - at));
    double v;
    while (in >> v) out.push_back(v);
    if (end) *end = stop;
    return out;
}
struct Box {
    double x = 0, y = 0, w = 0, h = 0;
};

Box viewBox(const std::string& svgPath) {
    std::vector<double> v = numbersAfter(readText(svgPath), "viewBox=\"", 0, nullptr);
    EXPECT_EQ(v.size(), 4u) << svgPath;
    if (v.size() < 4) return {};
    return {v[0], v[1], v[2], v[3]};
}

class CourseArt : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        n_ = std::to_string(GetParam());
        manifest_ = readJson(kArt + "level" + n_ + ".json");
        props_ = readJson(kArt + "props.json");
        ASSERT_TRUE(manifest_["symbols"].contains("Level" + n_));
    }
    const json& children() const { return manifest_["symbols"]["Level" + n_]["children"]; }
    const json* child(const std::string& name) const {
        for (const json& c : children())
            if (c.value("name", "") == name) return &c;
        return nullptr;
    }
    const json* symbol(const std::string& name) const {
        if (manifest_["symbols"].contains(name)) return &manifest_["symbols"][name];
        if (props_["symbols"].contains(name)) return &props_["symbols"][name];
        return nullptr;
    }
    const RecordList& list() const { return *LevelStore::named("level" + n_); }
    // Stage units per art pixel: 525 over the art's height widened by the prop and checkpoint
    // art that stands centred at the origin when the course start measures the course.
    double courseScale() const;

    std::string n_;
    json manifest_, props_;
};

double CourseArt::courseScale() const {
    Box bg = viewBox(kArt + symbol((*child("bg"))["symbol"])->at("svg").get<std::string>());
    double overhang = 0;
    for (const json& c : children()) {
        std::string name = c.value("name", "");
        if (name != "checkPointPoz" && !name.starts_with("poz")) continue;
        const json* sym = symbol(c["symbol"]);
        if (sym) overhang = std::max(overhang, viewBox(kArt + sym->at("svg").get<std::string>()).h / 2);
    }
    return 525 / (bg.h + overhang);
}

TEST_P(CourseArt, BackgroundCoversTheCourseAndSetsTheCameraLimit) {
    const json* bg = child("bg");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->value("x", 0.0), 0);
    EXPECT_EQ(bg->value("y", 0.0), 0);
    // A child only names its symbol; the drawing's path is in the symbol's entry.
    const json* sym = symbol((*bg)["symbol"]);
    ASSERT_NE(sym, nullptr);
    Box box = viewBox(kArt + sym->at("svg").get<std::string>());
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 0);
    double right = rightExtent(list()) * 30, bottom = bottomExtent(list()) * 30;
    EXPECT_GE(box.h, bottom);
    // The camera stops following when bg's right edge is 1050 stage units past the screen's
    // edge, at a scale of 525 / bg height: the course's right end is then in view.
    double shownRight = box.w - 1050 / (525 / box.h);
    // With a height of 240 the scale is 2.1875 and 1050 stage units are 480 art units, so a width
    // of 3750 gives 3270, or 109 m. The ground's right end may lie at most 15 units, half a metre,
    // short of that.
    EXPECT_GE(shownRight, right);
    EXPECT_LE(shownRight, right + 15);
}

// The comparison is vertical: a child's y plus the top of its viewBox must lie between 0 and the
// background's height. Symbols without an svg draw nothing and are passed over.
TEST_P(CourseArt, NothingReachesOutsideTheBackground) {
    Box bg = viewBox(kArt + symbol((*child("bg"))["symbol"])->at("svg").get<std::string>());
    for (const json& c : children()) {
        const json* sym = symbol(c["symbol"]);
        ASSERT_NE(sym, nullptr) << c.dump();
        if (!sym->contains("svg")) continue;
        Box b = viewBox(kArt + sym->at("svg").get<std::string>());
        double y = c.value("y", 0.0) + b.y;
        EXPECT_GE(y, 0) << c.dump();
        EXPECT_LE(y + b.h, bg.h) << c.dump();
    }
}

// "LevelNEdge", which the course start adds after measuring the course, covers what a 5:4
// screen (17.5 stage units) shows above and below the course and a 21:9 screen (262.5) left of
// it, at the course's scale: 525 over the art's height widened by the prop and checkpoint art
// that stands centred at the origin when the course is measured.
TEST_P(CourseArt, EdgeReachesPastTallAndWideScreens) {
    const json* edge = symbol("Level" + n_ + "Edge");
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(child("Level" + n_ + "Edge"), nullptr) << "not part of the measured course art";
    Box bg = viewBox(kArt + symbol((*child("bg"))["symbol"])->at("svg").get<std::string>());
    const double scale = courseScale();
    Box top{1e9, 1e9, 0, 0}, bottom{1e9, -1e9, 0, 0};
    for (const json& part : edge->at("children")) {
        Box b = viewBox(kArt + symbol(part["symbol"])->at("svg").get<std::string>());
        EXPECT_LE(b.x * scale, -262.5) << part.dump();
        EXPECT_GE(b.x + b.w, bg.w) << part.dump();
        if (b.y < 0) top = b;
        else bottom = b;
    }
    EXPECT_LE(top.y * scale, -17.5);
    EXPECT_GE(top.y + top.h, 0);
    EXPECT_LE(bottom.y, bg.h);
    EXPECT_GE((bottom.y + bottom.h) * scale, 525 + 17.5);
}

TEST_P(CourseArt, StartAnchorStandsAboveTheGroundInsideTheCourse) {
    const json* start = child("carPosition1");
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(symbol((*start)["symbol"])->contains("svg")) << "the anchor draws nothing";
    double x = (*start)["x"].get<double>() / 30, y = (*start)["y"].get<double>() / 30;
    auto ground = groundBelow(list(), x, y);
    ASSERT_TRUE(ground.has_value()) << "ground beneath the start";
    // groundBelow gives a centre line, and the surface is 0.1 m above it. An anchor at y 5 over a
    // centre line at y 6 has 0.9 m of room.
    EXPECT_GT(*ground - 0.1 - y, 0.5) << "room for the wheels";
    EXPECT_LT(*ground - 0.1 - y, 1.5);
    EXPECT_GT(x, 1.5);
    EXPECT_LT(x, 5);
}

TEST_P(CourseArt, PropAnchorsNameTheirShapeDensityAndSymbol) {
    for (const json& c : children()) {
        std::string name = c.value("name", "");
        if (name == "checkPointPoz") {
            EXPECT_NE(symbol(c["symbol"]), nullptr);
            continue;
        }
        if (!name.starts_with("poz")) continue;
        // Guards the fixed positions read below: "poz", one character, two digits, then at least
        // one character of symbol name. "pozX05Crate" would name the symbol "Crate".
        ASSERT_GE(name.size(), 7u) << name;
        EXPECT_TRUE(std::isdigit(name[4]) && std::isdigit(name[5])) << name;
        std::string propSymbol = name.substr(6);
        EXPECT_EQ(c["symbol"], propSymbol) << "the anchor is the prop's own size";
        EXPECT_NE(props_["symbols"].find(propSymbol), props_["symbols"].end()) << name;
        // A missing key counts as visible, so the anchor has to say false itself.
        EXPECT_EQ(c.value("visible", true), false) << name;
        double x = c["x"].get<double>() / 30, y = c["y"].get<double>() / 30;
        EXPECT_TRUE(groundBelow(list(), x, y).has_value()) << name;
    }
}

// The gate's viewBox is in course coordinates, so its centre is compared with the record directly.
// A record's width is half the gate's height: course 11's 44/15 makes 2 * 44/15 * 30 = 176 units.
TEST_P(CourseArt, FinishGateStandsAtTheFinishRecord) {
    const LevelRecord* f = finishOf(list());
    ASSERT_NE(f, nullptr);
    const json* gate = symbol("Level" + n_ + "Finish");
    ASSERT_NE(gate, nullptr);
    Box b = viewBox(kArt + gate->at("svg").get<std::string>());
    EXPECT_NEAR(b.x + b.w / 2, f->x * 30, 0.05);
    EXPECT_NEAR(b.y + b.h / 2, f->y * 30, 0.05);
    EXPECT_NEAR(b.h, 2 * f->width * 30, 0.05);
}

double attribute(const std::string& element, const std::string& name) {
    auto v = numbersAfter(element, " " + name + "=\"", 0, nullptr);
    return v.empty() ? 0 : v[0];
}

// Closed outlines of a path's data made of M, L and Z only.
std::vector<std::vector<std::pair<double, double>>> outlines(const std::string& d) {
    std::vector<std::vector<std::pair<double, double>>> out;
    std::istringstream in(d);
    std::string word;
    while (in >> word) {
        if (word[0] == 'M') out.emplace_back();
        if (word[0] == 'M' || word[0] == 'L') {
            double y;
            in >> y;
            out.back().emplace_back(std::stod(word.substr(1)), y);
        }
    }
    return out;
}
bool inside(const std::vector<std::pair<double, double>>& poly, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        auto [xi, yi] = poly[i];
        auto [xj, yj] = poly[j];
        if ((yi > y) != (yj > y) && x < xi + (y - yi) * (xj - xi) / (yj - yi)) in = !in;
    }
    return in;
}

// Every ground strip's drawing, in order.
std::vector<std::string> groundStrips(const std::string& n) {
    std::vector<std::string> out;
    for (int k = 1;; ++k) {
        std::ifstream probe(kArt + "level" + n + "/ground" + std::to_string(k) + ".svg");
        if (!probe) break;
        out.push_back(readText(kArt + "level" + n + "/ground" + std::to_string(k) + ".svg"));
    }
    return out;
}

// The course's landmark stands among the distance layers: its foot clearly above the ground line
// in front of it, so it never reads as something on the track; below the heads-up display's
// buttons (stage y 72); clear of the sun's glow and of every cloud; within the first screen.
TEST_P(CourseArt, LandmarkStandsBehindTheGroundClearOfTheSkyAndTheDisplay) {
    std::vector<double> box;
    for (const std::string& strip : groundStrips(n_)) {
        box = numbersAfter(strip, "data-landmark=\"", 0, nullptr);
        if (!box.empty()) break;
    }
    ASSERT_EQ(box.size(), 4u) << "a landmark in the ground strips";
    const double x0 = box[0], y0 = box[1], x1 = box[2], y1 = box[3];
    EXPECT_LE((x0 + x1) / 2, 320) << "on the first screen";
    EXPECT_GE(y0 * courseScale(), 72) << "below the heads-up display";
    for (double x = x0; x <= x1; x += 2) {
        auto ground = groundBelow(list(), x / 30, 0);
        if (ground) {
            EXPECT_GE((*ground - 0.1) * 30, y1 + 7.99) << "foot clear above the ground line at x " << x;
        }
    }
    const std::string sky = readText(kArt + symbol((*child("bg"))["symbol"])->at("svg").get<std::string>());
    const size_t glowAt = sky.find("fill=\"url(#glow)\"");
    ASSERT_NE(glowAt, std::string::npos) << "the sun's glow";
    const std::string glow = sky.substr(sky.rfind("<circle", glowAt), glowAt - sky.rfind("<circle", glowAt));
    const double cx = attribute(glow, "cx"), cy = attribute(glow, "cy"), r = attribute(glow, "r");
    const double nx = std::clamp(cx, x0, x1), ny = std::clamp(cy, y0, y1);
    EXPECT_GT(std::hypot(nx - cx, ny - cy), r) << "clear of the sun's glow";
    size_t at = 0;
    while (true) {  // clouds: puffs from -32 to 38 across and -24 to 6 down, times their size
        const size_t from = at;
        std::vector<double> t = numbersAfter(sky, "transform=\"translate(", from, &at);
        if (t.size() < 2) break;
        std::vector<double> size = numbersAfter(sky.substr(0, at), "scale(", from, nullptr);
        ASSERT_FALSE(size.empty());
        const double k = size[0];
        const bool apart = t[0] + 38 * k <= x0 || t[0] - 32 * k >= x1 || t[1] + 6 * k <= y0 || t[1] - 24 * k >= y1;
        EXPECT_TRUE(apart) << "a cloud at " << t[0] << ", " << t[1] << " over the landmark";
    }
}

// Every raised piece of ground (beside an upright step, the part above the step's foot) is drawn
// as solid ground, not left to show the distance layers behind it.
TEST_P(CourseArt, RaisedPiecesAreFilledSolid) {
    std::vector<std::vector<std::pair<double, double>>> raised;
    for (const std::string& strip : groundStrips(n_)) {
        size_t at = strip.find("class=\"raised\"");
        if (at == std::string::npos) continue;
        size_t d = strip.find(" d=\"", at) + 4;
        for (auto& o : outlines(strip.substr(d, strip.find('"', d) - d))) raised.push_back(std::move(o));
    }
    const LevelRecord* wall = rightWall(list());
    int steps = 0;
    for (const LevelRecord* r : groundPieces(list())) {
        if (!isUpright(*r) || r == wall) continue;
        const P a = endA(*r), b = endB(*r);
        const double x = a.x, foot = std::max(a.y, b.y), top = std::min(a.y, b.y);
        if (x < 2 || x > wall->x - 1.5 || foot - top > 2.5) continue;  // the walls and the course's ends
        auto left = groundBelow(list(), x - 0.15, top - 0.5), right = groundBelow(list(), x + 0.15, top - 0.5);
        if (!left || !right) continue;
        const double side = *left < *right ? -1 : 1;  // toward the higher ground
        const double px = (x + side * 0.25) * 30, py = ((top + foot) / 2) * 30;
        ++steps;
        bool filled = false;
        for (const auto& o : raised) filled = filled || inside(o, px, py);
        EXPECT_TRUE(filled) << "the raised ground beside the step at x " << x << " m";
    }
    if (steps == 0) GTEST_SKIP() << "no raised pieces on this course";
}

// Range leaves out its end, so this runs courses 1 to 15.
INSTANTIATE_TEST_SUITE_P(AllCourses, CourseArt, testing::Range(1, 16));

}  // namespace
