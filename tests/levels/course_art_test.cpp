// Each course's art against its record list: the background covers the course and sets the
// camera's limits, the start anchor stands above the ground, prop anchors are well formed.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "course_geometry.h"
#include "levels/LevelStore.h"

namespace {

using namespace levels_test;
using nlohmann::json;

const std::string kArt = std::string(BRACKWEN_SOURCE_DIR) + "/art/levels/";

json readJson(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    return json::parse(in);
}

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
};

// The first viewBox="x y w h" attribute: four runs of digits, '-' and '.', one space apart.
std::optional<Box> findViewBox(const std::string& s) {
    const std::string key = "viewBox=\"";
    auto numberChar = [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; };
    for (size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + 1)) {
        size_t i = at + key.size();
        double v[4] = {};
        bool whole = true;
        for (int k = 0; k < 4 && whole; ++k) {
            const size_t start = i;
            while (i < s.size() && numberChar(s[i])) ++i;
            whole = i > start && i < s.size() && s[i] == (k < 3 ? ' ' : '"');
            if (whole) v[k] = std::stod(s.substr(start, i - start));
            ++i;
        }
        if (whole) return Box{v[0], v[1], v[2], v[3]};
    }
    return std::nullopt;
}

Box viewBox(const std::string& svgPath) {
    std::ifstream in(svgPath);
    std::stringstream text;
    text << in.rdbuf();
    const std::optional<Box> box = findViewBox(text.str());
    EXPECT_TRUE(box) << svgPath;
    return box.value_or(Box{});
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

    std::string n_;
    json manifest_, props_;
};

TEST_P(CourseArt, BackgroundCoversTheCourseAndSetsTheCameraLimit) {
    const json* bg = child("bg");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->value("x", 0.0), 0);
    EXPECT_EQ(bg->value("y", 0.0), 0);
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
    EXPECT_GE(shownRight, right);
    EXPECT_LE(shownRight, right + 15);
}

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
    double overhang = 0;
    for (const json& c : children()) {
        std::string name = c.value("name", "");
        if (name != "checkPointPoz" && !name.starts_with("poz")) continue;
        const json* sym = symbol(c["symbol"]);
        ASSERT_NE(sym, nullptr);
        overhang = std::max(overhang, viewBox(kArt + sym->at("svg").get<std::string>()).h / 2);
    }
    const double scale = 525 / (bg.h + overhang);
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
        ASSERT_GE(name.size(), 7u) << name;
        EXPECT_TRUE(std::isdigit(name[4]) && std::isdigit(name[5])) << name;
        std::string propSymbol = name.substr(6);
        EXPECT_EQ(c["symbol"], propSymbol) << "the anchor is the prop's own size";
        EXPECT_NE(props_["symbols"].find(propSymbol), props_["symbols"].end()) << name;
        EXPECT_EQ(c.value("visible", true), false) << name;
        double x = c["x"].get<double>() / 30, y = c["y"].get<double>() / 30;
        EXPECT_TRUE(groundBelow(list(), x, y).has_value()) << name;
    }
}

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

INSTANTIATE_TEST_SUITE_P(AllCourses, CourseArt, testing::Range(1, 16));

}  // namespace
