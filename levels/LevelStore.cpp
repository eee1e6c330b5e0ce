/*
 * Finds a course's record list by number or by name. Both ways end in one table of pointers, where
 * course n sits at index n - 1; they differ for unknown courses, as getLevel gives an empty list
 * and named gives null.
 */
#include "levels/LevelStore.h"

#include <array>
#include <cmath>
#include <string>

namespace {

const std::array<const RecordList*, LevelStore::totalLevels>& courseLists() {
    // Holding addresses rather than copies means the table does not depend on the lists having
    // been initialised first.
    static const std::array<const RecordList*, LevelStore::totalLevels> lists = {
        &LevelStore::level1,  &LevelStore::level2,  &LevelStore::level3,  &LevelStore::level4,
        &LevelStore::level5,  &LevelStore::level6,  &LevelStore::level7,  &LevelStore::level8,
        &LevelStore::level9,  &LevelStore::level10, &LevelStore::level11, &LevelStore::level12,
        &LevelStore::level13, &LevelStore::level14, &LevelStore::level15};
    return lists;
}

}  // namespace

std::uint32_t LevelStore::toCourseNumber(double course) {
    // Zero is no course, so getLevel answers infinities and not-a-number with an empty list.
    if (!std::isfinite(course)) return 0;
    constexpr double two32 = 4294967296.0;
    double wrapped = std::fmod(std::trunc(course), two32);
    // fmod keeps the sign of its argument, and casting a negative double to unsigned is undefined.
    if (wrapped < 0) wrapped += two32;
    return static_cast<std::uint32_t>(wrapped);
}

std::shared_ptr<const RecordList> LevelStore::getLevel(std::uint32_t course) {
    if (course >= 1 && course <= static_cast<std::uint32_t>(totalLevels)) {
        // The course's own list, not owned by the pointer.
        return std::shared_ptr<const RecordList>(std::shared_ptr<void>(), courseLists()[course - 1]);
    }
    return std::make_shared<RecordList>();
}

std::shared_ptr<const RecordList> LevelStore::getLevel(double course) {
    return getLevel(toCourseNumber(course));
}

const RecordList* LevelStore::named(std::string_view name) {
    constexpr std::string_view prefix = "level";
    if (!name.starts_with(prefix)) return nullptr;
    std::string_view digits = name.substr(prefix.size());
    // Two digits at most keep n below 100; a leading zero is refused, so "level01" is not another
    // name for "level1".
    if (digits.empty() || digits.size() > 2 || digits.front() == '0') return nullptr;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return nullptr;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > totalLevels) return nullptr;
    return courseLists()[n - 1];
}
