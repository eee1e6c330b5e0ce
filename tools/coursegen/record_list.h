// Turns a ground line into a course's record list (levels/levelN.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "course_text.h"
#include "ground_line.h"

namespace coursegen {

// A value as it is written in the list, and the double that the literal gives.
struct Written {
    std::string literal;
    double value = 0;
};

struct EncodedRecord {
    enum Kind { Short, Long, Finish } kind = Short;
    Written x, y, width, height, rotation;
    std::optional<bool> showLast;  // set only where it differs from the kind's usual form
    Vec a, b;  // the segment's ends as rebuilt from the written values (ground pieces)
};

struct RecordListOut {
    std::vector<EncodedRecord> records;
    double worstJoint = 0;  // largest gap between joined pieces' ends, metres
    int runs = 0;
};

// Three decimals, trailing zeros dropped.
Written writeDecimal(double v);
// A ground piece from its segment a -> b: midpoint, half length, height 0.1, rotation = direction
// less pi/2, kept in (-pi/2, 3pi/2].
EncodedRecord encodePiece(Vec a, Vec b, EncodedRecord::Kind kind);

// Orders the pieces as the description asks and checks the joints; throws CourseError.
RecordListOut makeRecordList(const CourseText& course, const GroundLine& line);
// The C++ source of levels/levelN.cpp.
std::string recordListSource(const CourseText& course, const RecordListOut& list);

}  // namespace coursegen
