// Writes a course's art (art/levels/levelN.json and its drawings) from its ground line, so the
// drawn ground lies exactly over the simulated one.
#pragma once

#include <filesystem>

#include "course_text.h"
#include "ground_line.h"
#include "paint.h"
#include "record_list.h"

namespace coursegen {

// Stage units that a 5:4 screen shows beyond the stage's top and bottom.
constexpr double kTallScreenMargin = 17.5;
// Art above the course's top (symbol "LevelNEdge", with the art below its bottom), pixels: 17.5
// stage units are 8 to 9 pixels at the course's scale of 525 / 240 to 525 / 264.
constexpr double kEdge = 10;
// A checkpoint's art, pixels (1 x 1.6 m).
constexpr double kCheckpointHeight = 48;
// Art left of the course, pixels: a 21:9 screen shows 262.5 stage units left of the stage, and
// the camera lets the course's left edge come 11 more to the right: up to 138 pixels at the
// course's smallest scale, 525 / 264.
constexpr double kOutside = 140;

// Size of the shared prop symbols of art/levels/props.json, pixels; false when unknown.
bool propSize(const std::string& symbol, double* width, double* height);

// artLevels is art/levels; writes levelN.json and levelN/*.svg there.
void writeCourseArt(const CourseText& course, const GroundLine& line, const RecordListOut& records,
                    const std::filesystem::path& artLevels);

}  // namespace coursegen
