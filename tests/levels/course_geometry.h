// Reading a record list as geometry: piece ends, the floor beneath a point, the walls.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "levels/LevelStore.h"

namespace levels_test {

struct P {
    double x = 0, y = 0;
};
inline double dist(P a, P b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The ends of a record's first axis (the centre line of a ground piece).
inline P endA(const LevelRecord& r) {
    double t = r.rotation + std::numbers::pi / 2;
    return {r.x - r.width * std::cos(t), r.y - r.width * std::sin(t)};
}
inline P endB(const LevelRecord& r) {
    double t = r.rotation + std::numbers::pi / 2;
    return {r.x + r.width * std::cos(t), r.y + r.width * std::sin(t)};
}
// Angle of the piece's long axis folded into [0, pi/2]: 0 level, pi/2 upright.
inline double tilt(const LevelRecord& r) {
    double t = std::fmod(std::abs(r.rotation + std::numbers::pi / 2), std::numbers::pi);
    return t > std::numbers::pi / 2 ? std::numbers::pi - t : t;
}
inline bool isLevel(const LevelRecord& r) { return tilt(r) < 0.002; }
inline bool isUpright(const LevelRecord& r) { return tilt(r) > std::numbers::pi / 2 - 0.002; }

inline std::vector<const LevelRecord*> groundPieces(const RecordList& list) {
    std::vector<const LevelRecord*> out;
    for (const auto& r : list)
        if (r.name == "terrain") out.push_back(&r);
    return out;
}
inline const LevelRecord* finishOf(const RecordList& list) {
    for (const auto& r : list)
        if (r.name == "finish") return &r;
    return nullptr;
}

// Centre-line y of the highest non-upright piece at x lying below y0.
inline std::optional<double> groundBelow(const RecordList& list, double x, double y0) {
    std::optional<double> best;
    for (const LevelRecord* r : groundPieces(list)) {
        if (isUpright(*r)) continue;
        P a = endA(*r), b = endB(*r);
        if (x < std::min(a.x, b.x) - 0.001 || x > std::max(a.x, b.x) + 0.001) continue;
        double t = std::clamp((x - a.x) / (b.x - a.x), 0.0, 1.0);
        double y = a.y + (b.y - a.y) * t;
        if (y > y0 && (!best || y < *best)) best = y;
    }
    return best;
}

// The right wall: the upright piece standing furthest right.
inline const LevelRecord* rightWall(const RecordList& list) {
    const LevelRecord* best = nullptr;
    for (const LevelRecord* r : groundPieces(list))
        if (isUpright(*r) && (!best || r->x > best->x)) best = r;
    return best;
}
// Right extent of the ground: the rightmost face of any piece.
inline double rightExtent(const RecordList& list) {
    double x = 0;
    for (const LevelRecord* r : groundPieces(list)) x = std::max({x, endA(*r).x + 0.1, endB(*r).x + 0.1});
    return x;
}
inline double bottomExtent(const RecordList& list) {
    double y = 0;
    for (const LevelRecord* r : groundPieces(list)) y = std::max({y, endA(*r).y + 0.1, endB(*r).y + 0.1});
    return y;
}

}  // namespace levels_test
