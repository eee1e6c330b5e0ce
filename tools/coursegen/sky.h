// A course's sky (its "LevelNBg" drawing): the look's gradient, the first stars, the sun with its
// soft glow (the title's sun), and clouds.
#pragma once

#include <string>

#include "looks.h"

namespace coursegen {

// A rectangle of the course art, pixels.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool overlaps(const Box& o) const {
        return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
};

// The sun: a disc of `radius` under a glow that fades out at `glow`.
struct Sun {
    double x = 0, y = 0, radius = 0;
    double glow() const { return radius * 84 / 38; }
    Box box() const { return {x - glow(), y - glow(), x + glow(), y + glow()}; }
};

// Where course n's sun stands, over the first screen or so.
Sun sunOf(const Look& look, int course);

// The look's sky as a vertical gradient "sky" over the art's height, in <defs>.
std::string skyGradient(const Look& look);

// The sky drawing, `width` pixels wide, with `sun`; no cloud overlaps `keepClear`.
std::string skySvg(const Look& look, int course, double width, const Sun& sun, const Box& keepClear);

}  // namespace coursegen
