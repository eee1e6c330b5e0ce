// Writes a course's art (art/levels/levelN.json and its drawings) from its ground line, so the
// drawn ground lies exactly over the simulated one.
#pragma once

#include <filesystem>

#include "course_text.h"
#include "ground_line.h"
#include "record_list.h"

namespace coursegen {

constexpr double kPixelsPerMetre = 30;
constexpr double kArtHeight = 240;  // course art height in pixels (8 m)

// Size of the shared prop symbols of art/levels/props.json, pixels; false when unknown.
bool propSize(const std::string& symbol, double* width, double* height);

// artLevels is art/levels; writes levelN.json and levelN/*.svg there.
void writeCourseArt(const CourseText& course, const GroundLine& line, const RecordListOut& records,
                    const std::filesystem::path& artLevels);

}  // namespace coursegen
