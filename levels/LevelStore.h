// The fifteen courses' record lists: ground pieces ("terrain") and one finish sensor ("finish").
//
// Records are constant data, written by tools/coursegen (levels/levelN.cpp); the course builder
// reads the list named "level" + course number through LevelStore::named.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// One oriented rectangle of a course, metres and radians, y growing downward. The box's first
// axis points at rotation + pi/2. Keys that a record may lack are optional, so a short record
// (nine keys) and a long one (twelve) keep their shapes.
struct LevelRecord {
    double x = 0;
    double y = 0;
    double width = 0;   // half-extent along the first axis
    double height = 0;  // half-extent across it
    double rotation = 0;
    std::string_view type = "rectangle";
    std::string_view name;
    std::optional<bool> sensor;  // absent counts as false
    int bodyType = 0;
    std::optional<bool> showLast;
    std::optional<int> f;
    std::optional<int> d;
    std::optional<int> rest;

    bool isSensor() const { return sensor.value_or(false); }
    // x, y, width, height, rotation, type, name, bodyType, plus the optional keys present.
    int keyCount() const {
        return 8 + sensor.has_value() + showLast.has_value() + f.has_value() + d.has_value() + rest.has_value();
    }
};

using RecordList = std::vector<LevelRecord>;

// Record makers for the generated lists.
namespace levelrec {
constexpr LevelRecord piece(double x, double y, double width, double height, double rotation, std::string_view name) {
    LevelRecord r;
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
    r.rotation = rotation;
    r.name = name;
    return r;
}
// Short ground piece: nine keys, no sensor.
constexpr LevelRecord terrainShort(double x, double y, double width, double rotation, bool showLast = true) {
    LevelRecord r = piece(x, y, width, 0.1, rotation, "terrain");
    r.showLast = showLast;
    return r;
}
// Long ground piece: twelve keys, sensor false.
constexpr LevelRecord terrainLong(double x, double y, double width, double rotation) {
    LevelRecord r = piece(x, y, width, 0.1, rotation, "terrain");
    r.sensor = false;
    r.f = 1;
    r.d = 1;
    r.rest = 0;
    return r;
}
// Long ground piece that also carries showLast (true): thirteen keys.
constexpr LevelRecord terrainLongShown(double x, double y, double width, double rotation) {
    LevelRecord r = terrainLong(x, y, width, rotation);
    r.showLast = true;
    return r;
}
// Finish sensor: a long record with sensor true, upright once the builder adds its quarter turn.
constexpr LevelRecord finish(double x, double y, double width, double height) {
    LevelRecord r = piece(x, y, width, height, 0, "finish");
    r.sensor = true;
    r.f = 1;
    r.d = 1;
    r.rest = 0;
    return r;
}
}  // namespace levelrec

class LevelStore {
public:
    LevelStore() = delete;

    static constexpr int totalLevels = 15;

    static const RecordList level1, level2, level3, level4, level5, level6, level7, level8, level9,
        level10, level11, level12, level13, level14, level15;

    // Course n's own list for n in 1..15, the same object on every call. Any other number gives a
    // new empty list of the caller's own, a distinct one on each call.
    static std::shared_ptr<const RecordList> getLevel(std::uint32_t course);
    // A real course number is cut toward zero and wrapped modulo 2^32 first (2.7 -> 2, -1 -> 2^32 - 1).
    static std::shared_ptr<const RecordList> getLevel(double course);

    // The list named "level" + course number ("level1" ... "level15"); nullptr for any other name.
    static const RecordList* named(std::string_view name);

    // Course number as getLevel takes a real one.
    static std::uint32_t toCourseNumber(double course);
};
