// The fifteen record lists: invariants, each course's make-up, record shapes, precision, and
// the ground line's joints and order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>
#include <algorithm>
#include <numbers>
#include <string>

#include "course_geometry.h"
#include "levels/LevelStore.h"

namespace {

using namespace levels_test;
constexpr double pi = std::numbers::pi;

enum class Place { First, Eighth, Last };

struct Row {
    int course, pieces, shortCount, longCount;
    Place finish;
    bool bank;  // curved bank at the right end, else an upright wall
    int ceilings;
};

const Row kRows[] = {
    {1, 206, 13, 193, Place::Last, true, 1},    {2, 188, 188, 0, Place::First, true, 1},
    {3, 230, 7, 223, Place::Eighth, true, 1},   {4, 155, 155, 0, Place::First, true, 1},
    {5, 158, 40, 118, Place::Last, true, 1},    {6, 178, 41, 137, Place::Last, true, 1},
    {7, 174, 174, 0, Place::First, true, 1},    {8, 171, 171, 0, Place::First, true, 1},
    {9, 202, 202, 0, Place::First, true, 1},    {10, 160, 160, 0, Place::First, true, 1},
    {11, 145, 10, 135, Place::Last, false, 2},  {12, 175, 175, 0, Place::First, false, 1},
    {13, 198, 22, 176, Place::Last, false, 1},  {14, 188, 16, 172, Place::Last, false, 0},
    {15, 161, 161, 0, Place::First, false, 1},
};

class Course : public testing::TestWithParam<Row> {
protected:
    const Row& row() const { return GetParam(); }
    const RecordList& list() const { return *LevelStore::named("level" + std::to_string(GetParam().course)); }
};

std::string courseName(const testing::TestParamInfo<Row>& info) { return "course" + std::to_string(info.param.course); }

bool isShort(const LevelRecord& r) {
    return r.keyCount() == 9 && !r.sensor && r.showLast && !r.f && !r.d && !r.rest;
}
// Twelve keys, or thirteen where a long ground piece also carries showLast.
bool isLong(const LevelRecord& r) {
    return r.keyCount() == 12 + r.showLast.has_value() && r.sensor && r.f && r.d && r.rest;
}

TEST_P(Course, KeepsTheInvariants) {
    int finishes = 0;
    for (const LevelRecord& r : list()) {
        EXPECT_EQ(r.type, "rectangle");
        EXPECT_TRUE(r.name == "terrain" || r.name == "finish") << r.name;
        for (double v : {r.x, r.y, r.width, r.height}) EXPECT_TRUE(std::isfinite(v) && v > 0) << v;
        EXPECT_GT(r.rotation, -pi / 2);
        EXPECT_LE(r.rotation, 3 * pi / 2);
        EXPECT_EQ(r.bodyType, 0);
        if (r.name == "finish") {
            ++finishes;
            EXPECT_TRUE(isLong(r));
            EXPECT_EQ(r.sensor, true);
            EXPECT_EQ(r.rotation, 0);
        } else {
            EXPECT_EQ(r.height, 0.1);
            EXPECT_FALSE(r.isSensor());
        }
    }
    EXPECT_EQ(finishes, 1);
}

TEST_P(Course, MatchesItsRow) {
    const auto pieces = groundPieces(list());
    EXPECT_EQ(static_cast<int>(pieces.size()), row().pieces);
    int shorts = 0, longs = 0;
    for (const LevelRecord* r : pieces) {
        if (isShort(*r)) ++shorts;
        else if (isLong(*r) && r->sensor == false) ++longs;
        else ADD_FAILURE() << "piece of neither shape at x " << r->x;
    }
    EXPECT_EQ(shorts, row().shortCount);
    EXPECT_EQ(longs, row().longCount);

    size_t at = 0;
    while (at < list().size() && list()[at].name != "finish") ++at;
    size_t expected = row().finish == Place::First ? 0 : row().finish == Place::Eighth ? 7 : list().size() - 1;
    EXPECT_EQ(at, expected);

    int ceilings = 0;
    for (const LevelRecord* r : pieces)
        if (isLevel(*r) && r->y >= 0.12 && r->y <= 0.17) ++ceilings;
    EXPECT_EQ(ceilings, row().ceilings);
}

TEST_P(Course, ShortRecordsComeFirstAndHaveNoSensorKey) {
    bool seenLong = false;
    for (const LevelRecord& r : list()) {
        if (r.name == "finish") continue;
        if (isShort(r)) {
            EXPECT_FALSE(r.sensor.has_value());
            EXPECT_FALSE(seenLong) << "short record after a long one at x " << r.x;
        } else {
            seenLong = true;
        }
    }
}

// Every value is the double of a decimal with at most three places; course 11's finish alone
// carries 44/15 and 7/15 at full precision.
TEST_P(Course, WritesThreeDecimals) {
    auto threePlaces = [](double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.3f", v);
        return std::strtod(buf, nullptr) == v;
    };
    for (const LevelRecord& r : list()) {
        bool fullPrecision = row().course == 11 && r.name == "finish";
        for (double v : {r.x, r.y, r.rotation}) EXPECT_TRUE(threePlaces(v)) << v;
        if (fullPrecision) {
            EXPECT_EQ(r.width, 44.0 / 15);
            EXPECT_EQ(r.height, 7.0 / 15);
            EXPECT_FALSE(threePlaces(r.width));
        } else {
            EXPECT_TRUE(threePlaces(r.width)) << r.width;
            EXPECT_TRUE(threePlaces(r.height)) << r.height;
        }
    }
}

// Each piece end meets another piece's end within 2 mm, except the top of the left wall, the
// left ends of ceiling pieces, the edges of floating platforms and, in course 6, one gap of
// 0.55 m in the floor.
TEST_P(Course, PiecesJoinEndToEnd) {
    const auto pieces = groundPieces(list());
    std::vector<P> loose;
    for (size_t i = 0; i < pieces.size(); ++i) {
        for (P e : {endA(*pieces[i]), endB(*pieces[i])}) {
            bool joined = false;
            for (size_t j = 0; j < pieces.size() && !joined; ++j)
                joined = j != i && (dist(e, endA(*pieces[j])) <= 0.002 || dist(e, endB(*pieces[j])) <= 0.002);
            if (!joined) loose.push_back(e);
        }
    }
    // Cracks: two loose ends a few millimetres to centimetres apart on a level floor.
    std::vector<double> cracks;
    for (size_t i = 0; i < loose.size(); ++i)
        for (size_t j = i + 1; j < loose.size(); ++j)
            if (dist(loose[i], loose[j]) < 0.05 && std::abs(loose[i].y - loose[j].y) < 0.001)
                cracks.push_back(std::round(dist(loose[i], loose[j]) * 1000));
    const std::map<int, std::vector<double>> expected = {{3, {17}}, {5, {5}}, {11, {30}}};
    EXPECT_EQ(cracks, expected.count(row().course) ? expected.at(row().course) : std::vector<double>{});
    int gaps = 0;
    for (P e : loose) {
        bool leftWallTop = e.x < 1.2 && e.y < 2.4;
        bool ceiling = e.y < 0.3;
        auto below = groundBelow(list(), e.x, e.y + 0.3);
        bool platformEdge = below && *below - e.y > 0.5 && e.x > 2;
        bool gapEnd = false;
        for (P f : loose)
            if (std::abs(f.y - e.y) < 0.002 && std::abs(std::abs(f.x - e.x) - 0.55) < 0.003) gapEnd = true;
        if (gapEnd) ++gaps;
        bool crackEnd = false;
        for (P f : loose) crackEnd |= dist(e, f) > 0 && dist(e, f) < 0.05;
        EXPECT_TRUE(leftWallTop || ceiling || platformEdge || gapEnd || crackEnd) << "loose end at " << e.x << ", " << e.y;
    }
    EXPECT_EQ(gaps, row().course == 6 ? 2 : 0);
}

// Lists whose finish comes first give the line in one run from the ceiling's left end to the
// left wall's top; the others in 3 to 20 runs in another order.
TEST_P(Course, GivesTheLineInRuns) {
    const auto pieces = groundPieces(list());
    int runs = 1;
    for (size_t i = 1; i < pieces.size(); ++i)
        if (dist(endB(*pieces[i - 1]), endA(*pieces[i])) > 0.002) ++runs;
    if (row().finish == Place::First) {
        EXPECT_EQ(runs, 1);
        const LevelRecord& first = *pieces.front();
        const LevelRecord& last = *pieces.back();
        EXPECT_LT(endA(first).y, 0.3) << "the run starts on the ceiling";
        EXPECT_LT(endB(last).x, 1.2) << "the run ends on the left wall";
        EXPECT_LT(endB(last).y, 0.8);
    } else {
        EXPECT_GE(runs, 3);
        EXPECT_LE(runs, 20);
    }
}

TEST_P(Course, HasTheSharedShape) {
    const RecordList& l = list();
    const LevelRecord* wall = rightWall(l);
    ASSERT_NE(wall, nullptr);
    EXPECT_GE(wall->x, 108.65);
    EXPECT_LE(wall->x, 109.63);
    double wallTop = std::min(endA(*wall).y, endB(*wall).y), wallFoot = std::max(endA(*wall).y, endB(*wall).y);
    EXPECT_GE(wallTop, 0.12);
    EXPECT_LE(wallTop, 0.20);
    auto floor = groundBelow(l, wall->x - 5, 1.0);
    ASSERT_TRUE(floor.has_value());
    if (row().bank) {
        // The floor turns up into the wall through a curve of sloping pieces.
        int sloping = 0;
        double left = wall->x;
        for (const LevelRecord* r : groundPieces(l)) {
            if (isLevel(*r) || isUpright(*r) || r->x < wall->x - 5 || r->y < wallFoot - 0.01) continue;
            ++sloping;
            left = std::min({left, endA(*r).x, endB(*r).x});
        }
        EXPECT_GE(sloping, 6);
        EXPECT_LE(sloping, 9);
        EXPECT_GE(wall->x - left, 3.7);
        EXPECT_LE(wall->x - left, 4.7);
        EXPECT_GE(*floor - wallFoot, 3.9);
        EXPECT_LE(*floor - wallFoot, 4.8);
    } else {
        EXPECT_LT(*floor - wallFoot, 1.0) << "the upright wall stands near the floor";
    }

    const LevelRecord* finish = finishOf(l);
    ASSERT_NE(finish, nullptr);
    EXPECT_GE(finish->x, 105.31);
    EXPECT_LE(finish->x, 107.46);
    double before = wall->x - finish->x;
    EXPECT_GE(before, row().bank ? 3.1 : 1.5);
    EXPECT_LE(before, row().bank ? 4.3 : 3.2);
    double top = finish->y - finish->width, bottom = finish->y + finish->width;
    EXPECT_GE(top, 0.10);
    EXPECT_LE(top, 0.48);
    auto beneath = groundBelow(l, finish->x, 1.0);
    ASSERT_TRUE(beneath.has_value());
    EXPECT_NEAR(bottom, *beneath, 0.15) << "the finish spans down to the floor";

    for (const LevelRecord* r : groundPieces(l)) {
        if (!isLevel(*r) || r->y > 0.17) continue;
        double leftEnd = std::min(endA(*r).x, endB(*r).x);
        EXPECT_GE(finish->x - leftEnd, 0.3);
        EXPECT_LE(finish->x - leftEnd, 3.2);
        if (row().course != 11) {
            EXPECT_GE(r->y + 0.1, top + 0.04) << "the finish reaches into the ceiling";
        }
    }
    EXPECT_LE(bottomExtent(l), 7.83);
    EXPECT_GE(bottomExtent(l), 6.45);
}

// The ranges the fifteen courses share: the median piece is 0.44 to 0.72 m long, so curves are
// runs of short pieces; the highest floor or platform top lies at y 2.8 to 4.2 and the lowest
// floor's centre line at 6.35 to 7.73.
TEST_P(Course, KeepsWithinTheSharedRanges) {
    std::vector<double> lengths;
    double highest = 1e9, lowest = 0;
    const LevelRecord* finish = finishOf(list());
    for (const LevelRecord* r : groundPieces(list())) {
        lengths.push_back(2 * r->width);
        EXPECT_GE(2 * r->width, 0.028);
        EXPECT_LE(2 * r->width, 10.58);
        if (isUpright(*r) || tilt(*r) > 1.2 || r->y < 0.3) continue;  // walls, step faces, the ceiling
        const double left = std::min(endA(*r).x, endB(*r).x);
        if (left < 1.5 || left > finish->x - 1) continue;              // the left wall's steps, the right end
        highest = std::min({highest, endA(*r).y, endB(*r).y});
        lowest = std::max({lowest, endA(*r).y, endB(*r).y});
    }
    std::sort(lengths.begin(), lengths.end());
    const size_t n = lengths.size();
    const double median = n % 2 ? lengths[n / 2] : (lengths[n / 2 - 1] + lengths[n / 2]) / 2;
    EXPECT_GE(median, 0.44);
    EXPECT_LE(median, 0.72);
    EXPECT_GE(highest, 2.8);
    EXPECT_LE(highest, 4.2);
    EXPECT_GE(lowest, 6.35);
    EXPECT_LE(lowest, 7.73);
}

INSTANTIATE_TEST_SUITE_P(AllCourses, Course, testing::ValuesIn(kRows), courseName);

// showLast: true on 1,518 records and false on 29 across the lists; every short record and
// twelve long ground pieces carry it.
TEST(AllLists, CarryShowLastAsTheirTableGivesIt) {
    int shown = 0, hidden = 0, longCarrying = 0;
    for (int course = 1; course <= 15; ++course) {
        for (const LevelRecord& r : *LevelStore::named("level" + std::to_string(course))) {
            if (!r.showLast) continue;
            (*r.showLast ? shown : hidden) += 1;
            if (r.keyCount() == 13) ++longCarrying;
        }
    }
    EXPECT_EQ(shown, 1518);
    EXPECT_EQ(hidden, 29);
    EXPECT_EQ(longCarrying, 12);
}

TEST(RecordShapes, FinishIsALongSensorRecord) {
    LevelRecord f = levelrec::finish(105, 3.4, 3.2, 0.25);
    EXPECT_EQ(f.keyCount(), 12);
    EXPECT_TRUE(f.isSensor());
    EXPECT_EQ(f.rotation, 0);
    LevelRecord s = levelrec::terrainShort(1, 2, 0.5, 1.571);
    EXPECT_EQ(s.keyCount(), 9);
    EXPECT_FALSE(s.sensor.has_value());
    EXPECT_FALSE(s.isSensor());
    LevelRecord l = levelrec::terrainLong(1, 2, 0.5, 1.571);
    EXPECT_EQ(l.keyCount(), 12);
    EXPECT_EQ(l.sensor, false);
}

}  // namespace
