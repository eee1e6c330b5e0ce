// One landmark of its own for each course, standing among the distance layers near the start,
// where the first screen shows it.
#pragma once

#include <sstream>

#include "ground_line.h"
#include "looks.h"

namespace coursegen {

// Draws course n's landmark into a strip covering [x0, x1] pixels, if it reaches into it. It
// stands within the first screen, where the ground in front of it is lowest.
void landmark(int course, const Look& look, int seed, const GroundLine& ground, std::ostringstream& s, double x0,
              double x1);

// The landmark's name, for the programs' report; empty for a course without one.
const char* landmarkName(int course);

}  // namespace coursegen
