// The five looks of the courses: the sky, the distance layers behind the ground and the ground's
// own colours. Courses name their look with their "theme" line.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace coursegen {

struct SkyStop {
    double offset;  // 0 at the art's top, 1 at its bottom
    std::string colour;
};

struct Look {
    std::string name;
    std::vector<SkyStop> sky;
    std::string haze;        // the sky at the horizon: distance layers fade into it
    double cloudiness;       // share of 170 px cells that hold a cloud
    std::string cloudLight, cloudShade;
    std::string sunCore;     // the sun's disc; its glow fades from it
    double sunY, sunRadius;  // the sun's height and size, pixels
    bool stars;
    std::string fill;        // pattern of the ground's body (kPatterns)
    std::string under;       // the darker layer just under the surface band
    std::string raised;      // the shade over the body of raised pieces (ramps, tables)
    std::string surface, edge;  // the 0.2 m surface band: core and edge
    std::string mark, markDash;  // dashes along the floor's band
    double markWidth;
};

// The look of that name; nullptr for an unknown one.
const Look* findLook(const std::string& name);
// The names, for messages: "meadow, forest, quarry, canyon, dusk".
std::string lookNames();

struct Box;
// The look's distance layers over [x0, x1] pixels of the course art; no farmhouse, crane,
// conveyor, spoil heap, hoodoo or cactus stands in keepClear's columns (the landmark's).
void scenery(const Look& look, std::ostringstream& s, int seed, double x0, double x1, const Box& keepClear);
// The colour of the nearest distance layer.
std::string sceneryNearColour(const Look& look);
// Top of the nearest distance layer at x, pixels: where a landmark stands.
double sceneryTop(const Look& look, int seed, double x);

// <defs> with the ground patterns of every look and the rock beyond the course's walls.
extern const char* const kPatterns;

}  // namespace coursegen
