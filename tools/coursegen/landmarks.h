// One landmark of its own for each course, standing among the distance layers near the start,
// where the first screen shows it.
#pragma once

#include <sstream>

#include "ground_line.h"
#include "looks.h"
#include "sky.h"

namespace coursegen {

// Art pixels above which the heads-up display's buttons lie (stage y 72 at the course's smallest
// scale, 525 / 264): no landmark reaches into it.
constexpr double kHudBand = 38;
// How far a landmark's foot stands above the ground line in front of it, pixels, so that it
// reads as distant scenery, not as something on the track.
constexpr double kLandmarkAboveGround = 8;

struct LandmarkPlace {
    bool shown = false;
    double x = 0, base = 0, scale = 1;  // its foot's centre and its size
    double layerTop = 0;                // the distance layer's top there: below base, it stands on a rise
    Box box;                            // what it covers
};

// Where course n's landmark stands: within the first screen, where the ground in front of it is
// lowest; its foot on the nearest distance layer and clear above the ground line, below the
// heads-up display's band (smaller where it must be), clear of the sun (which moves aside when
// nowhere is clear of it).
LandmarkPlace placeLandmark(int course, const Look& look, int seed, const GroundLine& ground, Sun* sun);

// Draws the landmark, and the rise it stands on, into a strip covering [x0, x1] pixels.
void landmark(int course, const Look& look, const LandmarkPlace& place, std::ostringstream& s, double x0, double x1);

// The landmark's name, for the programs' report; empty for a course without one.
const char* landmarkName(int course);

}  // namespace coursegen
