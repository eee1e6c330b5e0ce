// LevelStore lookups: by course number (whole or real) and by name.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "levels/LevelStore.h"

namespace {

// Compares addresses, not contents: a course's list is one shared object, whether it is asked for
// by number or by name.
TEST(LevelStore, CoursesGiveTheirOwnListOnEveryCall) {
    for (std::uint32_t n = 1; n <= 15; ++n) {
        auto first = LevelStore::getLevel(n);
        auto again = LevelStore::getLevel(n);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first.get(), again.get()) << "course " << n;
        EXPECT_EQ(first.get(), LevelStore::named("level" + std::to_string(n))) << "course " << n;
        EXPECT_FALSE(first->empty());
    }
}

// Ties each name to its static member by address. The inner loop compares each list with those
// before it, so no two courses can share one.
TEST(LevelStore, NamedListsAreTheClassWideLists) {
    const RecordList* lists[] = {&LevelStore::level1,  &LevelStore::level2,  &LevelStore::level3,
                                 &LevelStore::level4,  &LevelStore::level5,  &LevelStore::level6,
                                 &LevelStore::level7,  &LevelStore::level8,  &LevelStore::level9,
                                 &LevelStore::level10, &LevelStore::level11, &LevelStore::level12,
                                 &LevelStore::level13, &LevelStore::level14, &LevelStore::level15};
    for (int n = 1; n <= 15; ++n) {
        EXPECT_EQ(LevelStore::named("level" + std::to_string(n)), lists[n - 1]);
        for (int m = 1; m < n; ++m) EXPECT_NE(lists[n - 1], lists[m - 1]);
    }
}

// A name has to match exactly: a leading zero, a capital, a missing number or a trailing character
// finds nothing, as do the numbers on either side of 1 to 15.
TEST(LevelStore, UnknownNamesFindNothing) {
    for (const char* name : {"level0", "level16", "level01", "Level1", "level", "level1x", "lvl1", "", "level-1"})
        EXPECT_EQ(LevelStore::named(name), nullptr) << name;
}

// Both lists are held at once, so differing addresses prove two objects and not one piece of
// memory used twice. 1e12 wraps to 3567587328, still no course.
TEST(LevelStore, OtherNumbersGiveNewDistinctEmptyLists) {
    for (double course : {0.0, 16.0, -1.0, 1e12, -0.0}) {
        auto a = LevelStore::getLevel(course);
        auto b = LevelStore::getLevel(course);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(a->empty()) << course;
        EXPECT_TRUE(b->empty()) << course;
        EXPECT_NE(a.get(), b.get()) << course;
    }
}

TEST(LevelStore, FillingAnEmptyListChangesNothingElse) {
    const size_t course2 = LevelStore::level2.size();
    auto a = LevelStore::getLevel(std::uint32_t{16});
    auto b = LevelStore::getLevel(std::uint32_t{16});
    // An unknown course's list is the caller's own.
    auto mine = std::const_pointer_cast<RecordList>(a);
    // The cast pointer shares the object with a, so the new record must show in a and nowhere
    // else, neither in b nor in a list fetched later.
    mine->push_back(levelrec::terrainShort(1, 2, 0.5, 1.571));
    EXPECT_EQ(a->size(), 1u);
    EXPECT_TRUE(b->empty());
    EXPECT_TRUE(LevelStore::getLevel(std::uint32_t{16})->empty());
    EXPECT_EQ(LevelStore::level2.size(), course2);
    for (std::uint32_t n = 1; n <= 15; ++n) EXPECT_NE(LevelStore::getLevel(n).get(), a.get());
}

TEST(LevelStore, RealCourseNumbersAreCutAndWrapped) {
    struct Case {
        double real;
        std::uint32_t whole;
    };
    const Case cases[] = {{2.7, 2},          {2.0, 2},          {15.99, 15},       {0.5, 0},
                          {-0.5, 0},         {-1, 4294967295u}, {16, 16},          {4294967297.0, 1},
                          {-4294967295.0, 1}, {4294967296.0 * 3 + 7.9, 7}};
    for (const Case& c : cases) EXPECT_EQ(LevelStore::toCourseNumber(c.real), c.whole) << c.real;
    EXPECT_EQ(LevelStore::getLevel(2.7).get(), &LevelStore::level2);
    // Cut to 4294967297, then wrapped to 1: a number far out of range can still reach a real
    // course.
    EXPECT_EQ(LevelStore::getLevel(4294967297.9).get(), &LevelStore::level1);
    EXPECT_TRUE(LevelStore::getLevel(-1.0)->empty());
}

// C++ leaves converting NaN or an infinity to an integer undefined, so these need a result of
// their own. It is 0, which belongs to no course and therefore gives an empty list.
TEST(LevelStore, NonFiniteNumbersGiveEmptyLists) {
    for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(LevelStore::toCourseNumber(v), 0u);
        EXPECT_TRUE(LevelStore::getLevel(v)->empty());
    }
}

}  // namespace
