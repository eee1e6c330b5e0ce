// A course's ground line: the straight segments that become both the ground pieces of the
// record list and the drawn ground of the course art.
#pragma once

#include <optional>
#include <vector>

#include "course_text.h"

namespace coursegen {

struct Vec {
    double x = 0, y = 0;
};

enum class Surface { Floor, Wall, Ceiling, Platform };

// One segment of the line, from a to b in the direction of its chain.
struct Piece {
    Vec a, b;
    Surface surface = Surface::Floor;
};

struct GroundLine {
    // Chains of joined pieces, each in line order. chains[0] is the main line: from the ceiling's
    // left end (or the right wall's top) along the ceiling, down the right wall, along the floor
    // leftward and up the left wall to its top. A gap in the floor splits it: the part left of
    // the gap is then the last chain before the extras. Platforms and an overlapping ceiling
    // piece are chains of their own.
    std::vector<std::vector<Piece>> chains;
    int mainChains = 1;  // how many leading chains the main line takes (2 with a gap)

    double finishGroundY = 0;  // floor centre line beneath the finish
    int pieceCount() const;
    // Centre-line y of the highest floor or platform piece at x lying below y0; nullopt if none.
    std::optional<double> groundBelow(double x, double y0) const;
};

// Builds the line with exactly course.pieces pieces, choosing how finely curves and flats are
// divided; throws CourseError when the description cannot give that count.
GroundLine buildGroundLine(const CourseText& course);

}  // namespace coursegen
