/*
 * Places and draws one distant landmark per course, such as a windmill or a lighthouse, picked
 * from a fixed table by course number. Placement slides the drawing along the first screen,
 * measures the ground in front of it at each stop, scores the stops and keeps the best, moving the
 * sun when no stop avoids it. The result is a LandmarkPlace that the drawing function turns into
 * SVG text. Placement therefore has to run first, and the sun's position is final only afterwards.
 * Both functions take the same course number, because the place doesn't record which drawing it
 * was measured for.
 */
#include "landmarks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "paint.h"
#include "sky.h"

namespace coursegen {

namespace {

// Each drawing stands on its registration point (0, 0), up is negative y, in the palette's
// own colours; it is set back into the haze when it is placed.
struct Landmark {
    // Never drawn: it only comes back through landmarkName.
    const char* name;
    // A preference, not a position. Candidates lie on multiples of 5 from 170, so the windmill's
    // 262 is never met exactly; 260 is nearest and loses 0.1 points.
    double x;          // where it would rather stand in the course art, pixels
    // One figure serves both sides, so it is the larger reach of the two. The lighthouse's beam
    // runs to x = 52 while its rocks end at -28, and the width is 52.
    double halfWidth;  // its extent either side of x, before scaling
    // Has to cover the topmost ink, because the limit below the heads-up display is worked out
    // from it. The waterfall's tallest tree starts at -70 and rises 18, hence 88.
    double height;     // how far it reaches above its foot, before scaling
    // The largest scale allowed: placement may go below it but never above. The lighthouse at 1.25
    // stands 118 * 1.25 = 147.5 pixels tall.
    double scale;
    // Inserted as it is inside another group, so its elements must be balanced and its foot must
    // lie at y = 0.
    const char* svg;
};

// Position is meaning: entry 0 belongs to course 1 and entry 14 to course 15, so inserting or
// reordering entries changes other courses' landmarks. The count is part of the type, and the
// range checks use it. With fewer than 15 entries the rest would be zeroed, with null name and
// svg, and still pass those checks. The extents are typed by hand from the drawing, so an edit to
// the SVG that changes its outline needs new numbers here too.
const std::array<Landmark, 15> kLandmarks = {{
    {"windmill", 262, 44, 98, 1, R"svg(
<g stroke="#023047" stroke-width="1.2" stroke-linejoin="round">
<path d="M-13 0 L-7 -56 L7 -56 L13 0 Z" fill="#f1faee"/>
<path d="M-10 -54 Q0 -70 10 -54 Z" fill="#e63946"/>
<rect x="-3.5" y="-12" width="7" height="12" rx="3" fill="#6b4f3a"/>
<circle cx="0" cy="-34" r="3" fill="#8ecae6"/>
<g transform="translate(0 -57) rotate(22)" fill="#f1faee">
<path d="M0 0 V-40 M0 0 H40 M0 0 V40 M0 0 H-40" stroke-width="2.2"/>
<path d="M1.5 -40 H9 V-10 H1.5 Z M40 1.5 V9 H10 V1.5 Z M-1.5 40 H-9 V10 H-1.5 Z M-40 -1.5 V-9 H-10 V-1.5 Z" stroke-width="0.9"/>
<path d="M1.5 -30 H9 M1.5 -20 H9 M30 1.5 V9 M20 1.5 V9 M-1.5 30 H-9 M-1.5 20 H-9 M-30 -1.5 V-9 M-20 -1.5 V-9" stroke-width="0.7"/>
</g>
<circle cx="0" cy="-57" r="3" fill="#ffb703"/>
</g>)svg"},
    {"barn and silo", 268, 40, 67, 1, R"svg(
<g stroke="#023047" stroke-width="1.2" stroke-linejoin="round">
<rect x="14" y="-58" width="18" height="58" fill="#8d99ae"/>
<path d="M14 -58 A9 9 0 0 1 32 -58 Z" fill="#f1faee"/>
<path d="M14 -44 H32 M14 -30 H32 M14 -16 H32" stroke-width="0.8"/>
<path d="M-36 0 V-26 L-28 -40 L-12 -46 L4 -40 L12 -26 V0 Z" fill="#e63946"/>
<path d="M-38 -25 L-28 -41 L-12 -48 L4 -41 L14 -25" fill="none" stroke="#f1faee" stroke-width="2.4"/>
<rect x="-20" y="-20" width="16" height="20" fill="#f1faee"/>
<path d="M-20 -20 L-4 0 M-4 -20 L-20 0" stroke-width="1"/>
<rect x="-16" y="-36" width="8" height="7" fill="#ffb703"/>
</g>)svg"},
    {"hot-air balloon", 270, 26, 122, 1, R"svg(
<g stroke="#023047" stroke-width="1.2" stroke-linejoin="round">
<path d="M-7 -66 L-5 -58 M7 -66 L5 -58" stroke-width="0.9"/>
<path d="M0 -68 C-30 -82 -26 -122 0 -122 C26 -122 30 -82 0 -68 Z" fill="#ffb703"/>
<path d="M0 -68 C-14 -84 -12 -120 0 -122 C12 -120 14 -84 0 -68 Z" fill="#e63946"/>
<path d="M0 -68 C-4 -86 -4 -118 0 -122 C4 -118 4 -86 0 -68 Z" fill="#f1faee"/>
<rect x="-6" y="-59" width="12" height="8" rx="1.5" fill="#6b4f3a"/>
</g>)svg"},
    {"fire lookout", 262, 24, 96, 1, R"svg(
<g stroke="#023047" stroke-width="1.2" stroke-linejoin="round" fill="none">
<path d="M-16 0 L-9 -70 M16 0 L9 -70 M-5 0 L-4 -70 M5 0 L4 -70" stroke="#6b4f3a" stroke-width="2.4"/>
<path d="M-15 -10 L11 -26 L-13 -40 L10 -54 L-10 -68 M15 -10 L-11 -26 L13 -40 L-10 -54 L10 -68" stroke="#6b4f3a" stroke-width="1"/>
<rect x="-14" y="-86" width="28" height="16" fill="#ffb703"/>
<rect x="-10" y="-83" width="20" height="8" fill="#8ecae6" stroke-width="0.8"/>
<path d="M-18 -86 L0 -96 L18 -86 Z" fill="#e63946"/>
<path d="M-16 -70 H16" stroke-width="2"/>
</g>)svg"},
    {"log cabin", 266, 34, 77, 1, R"svg(
<g stroke="#023047" stroke-width="1.2" stroke-linejoin="round">
<circle cx="18" cy="-52" r="4" fill="#f1faee" stroke="none" opacity="0.9"/>
<circle cx="22" cy="-60" r="5.5" fill="#f1faee" stroke="none" opacity="0.75"/>
<circle cx="28" cy="-70" r="7" fill="#f1faee" stroke="none" opacity="0.55"/>
<rect x="12" y="-46" width="7" height="16" fill="#8d99ae"/>
<rect x="-28" y="-24" width="56" height="24" fill="#6b4f3a"/>
<path d="M-28 -18 H28 M-28 -12 H28 M-28 -6 H28" stroke="#4e3a2b" stroke-width="1.4"/>
<path d="M-34 -23 L0 -44 L34 -23 Z" fill="#4e3a2b"/>
<rect x="-6" y="-16" width="12" height="16" fill="#e63946"/>
<rect x="-22" y="-18" width="10" height="8" fill="#ffb703"/><rect x="12" y="-18" width="10" height="8" fill="#ffb703"/>
</g>)svg"},
    {"waterfall", 266, 46, 88, 1, R"svg(
<g stroke="#023047" stroke-width="1.2" stroke-linejoin="round">
<path d="M-44 0 L-40 -52 L-26 -66 L22 -70 L36 -56 L44 0 Z" fill="#8d99ae"/>
<path d="M-30 -40 L-22 -44 M24 -30 L32 -36 M-34 -16 L-26 -20" stroke="#2b2d42" stroke-width="1"/>
<path d="M-9 -68 H9 V-4 H-9 Z" fill="#8ecae6"/>
<path d="M-5 -66 V-8 M0 -64 V-4 M5 -66 V-10" stroke="#f1faee" stroke-width="1.6"/>
<ellipse cx="0" cy="-3" rx="22" ry="5" fill="#219ebc"/>
<path d="M-12 -4 Q-8 -10 -4 -5 Q0 -11 4 -5 Q8 -10 12 -4" fill="#f1faee" stroke="none"/>
<path d="M-34 -66 l5 -14 l5 14 Z M26 -70 l6 -18 l6 18 Z M-22 -68 l4 -12 l4 12 Z" fill="#33691e"/>
</g>)svg"},
    {"mine headframe", 270, 44, 90, 1, R"svg(
<g stroke="#023047" stroke-width="1.2" stroke-linejoin="round">
<rect x="16" y="-30" width="26" height="30" fill="#8d99ae"/>
<path d="M14 -30 L29 -40 L44 -30 Z" fill="#e63946"/>
<rect x="34" y="-64" width="6" height="36" fill="#6b4f3a"/>
<path d="M-20 0 L-6 -78 L8 0 M-16 -24 H4 M-11 -50 H0 M-6 -78 L22 -30" fill="none" stroke="#2b2d42" stroke-width="2.6"/>
<circle cx="-6" cy="-80" r="10" fill="none" stroke="#fb8500" stroke-width="2.4"/>
<path d="M-6 -90 V-70 M-16 -80 H4" stroke="#fb8500" stroke-width="1"/>
<path d="M4 -80 L29 -26" stroke-width="0.8"/>
<rect x="22" y="-20" width="6" height="7" fill="#ffb703"/>
</g>)svg"},
    {"haul truck", 272, 44, 60, 1, R"svg(
<g stroke="#023047" stroke-width="1.2" stroke-linejoin="round">
<path d="M-40 -26 L-36 -52 L20 -52 L24 -26 Z" fill="#ffb703"/>
<path d="M-30 -48 L-28 -30 M-14 -48 L-13 -30 M2 -48 L3 -30" stroke="#c98a00" stroke-width="1.6"/>
<path d="M-40 -55 L-44 -60 H22 L20 -52" fill="#ffb703"/>
<rect x="24" y="-46" width="16" height="20" fill="#ffb703"/>
<rect x="28" y="-43" width="9" height="8" fill="#8ecae6"/>
<rect x="-38" y="-26" width="78" height="6" fill="#2b2d42"/>
<circle cx="-22" cy="-12" r="12" fill="#2b2d42"/><circle cx="-22" cy="-12" r="4.5" fill="#8d99ae"/>
<circle cx="26" cy="-12" r="12" fill="#2b2d42"/><circle cx="26" cy="-12" r="4.5" fill="#8d99ae"/>
</g>)svg"},
    {"stone crusher", 268, 46, 70, 1, R"svg(
<g stroke="#023047" stroke-width="1.2" stroke-linejoin="round">
<path d="M22 0 L34 -22 L46 0 Z" fill="#8d99ae"/>
<path d="M-8 -60 L30 -22" stroke="#2b2d42" stroke-width="4"/>
<path d="M-4 -48 V0 M12 -34 V0" stroke="#2b2d42" stroke-width="1.6"/>
<rect x="-40" y="-52" width="30" height="52" fill="#fb8500"/>
<path d="M-44 -52 L-36 -70 L-14 -70 L-6 -52 Z" fill="#8d99ae"/>
<rect x="-34" y="-42" width="8" height="8" fill="#2b2d42"/><rect x="-22" y="-42" width="8" height="8" fill="#2b2d42"/>
<rect x="-30" y="-18" width="12" height="18" fill="#6b4f3a"/>
<rect x="-48" y="-34" width="8" height="34" rx="4" fill="#f1faee"/>
</g>)svg"},
    {"stone arch", 270, 50, 70, 1.35, R"svg(
<g stroke="#023047" stroke-width="1.2" stroke-linejoin="round">
<path d="M-48 0 L-44 -40 C-40 -62 -20 -70 2 -70 C26 -70 44 -60 46 -40 L48 0 L30 0 L28 -30 C24 -46 -20 -48 -26 -30 L-28 0 Z" fill="#d9773a"/>
<path d="M-45 -36 C-30 -54 30 -56 45 -36 M-40 -52 C-20 -62 20 -64 42 -52" fill="none" stroke="#8c5528" stroke-width="2.2"/>
<path d="M-46 -14 H-28 M29 -16 H47" stroke="#8c5528" stroke-width="2"/>
</g>)svg"},
    {"trestle viaduct", 272, 80, 88, 1, R"svg(
<g stroke="#023047" stroke-width="1.2" stroke-linejoin="round">
<path d="M-80 -50 H80" stroke="#4e3a2b" stroke-width="4"/>
<path d="M-64 0 L-58 -50 M-40 0 L-38 -50 M-16 0 L-16 -50 M16 0 L16 -50 M40 0 L38 -50 M64 0 L58 -50" stroke="#6b4f3a" stroke-width="2.4"/>
<path d="M-64 0 L-38 -50 M-40 0 L-58 -50 M-40 0 L-16 -50 M-16 0 L-38 -50 M-16 0 L16 -50 M16 0 L-16 -50 M16 0 L38 -50 M40 0 L16 -50 M40 0 L58 -50 M64 0 L38 -50 M-62 -25 H62" stroke="#6b4f3a" stroke-width="1"/>
<rect x="-30" y="-64" width="22" height="12" rx="2" fill="#e63946"/>
<rect x="-6" y="-64" width="22" height="12" rx="2" fill="#ffb703"/>
<path d="M18 -52 V-66 H32 V-72 H38 V-66 L44 -62 V-52 Z" fill="#2b2d42"/>
<rect x="22" y="-64" width="6" height="5" fill="#ffb703"/>
<circle cx="41" cy="-78" r="3" fill="#f1faee" stroke="none"/><circle cx="46" cy="-84" r="4" fill="#f1faee" stroke="none"/>
</g>)svg"},
    {"water tower", 264, 26, 90, 1.1, R"svg(
<g stroke="#023047" stroke-width="1.2" stroke-linejoin="round">
<path d="M-18 0 L-14 -50 M18 0 L14 -50 M-6 0 L-5 -50 M6 0 L5 -50" stroke="#6b4f3a" stroke-width="2.4"/>
<path d="M-17 -12 L15 -36 M17 -12 L-15 -36 M-16 -24 H16" stroke="#6b4f3a" stroke-width="1"/>
<rect x="-20" y="-76" width="40" height="26" fill="#8c5528"/>
<path d="M-20 -68 H20 M-20 -59 H20" stroke="#2b2d42" stroke-width="1"/>
<path d="M-23 -76 L0 -90 L23 -76 Z" fill="#4e3a2b"/>
<path d="M20 -56 H28 V-44" fill="none" stroke="#2b2d42" stroke-width="2"/>
</g>)svg"},
    {"radio mast", 262, 26, 154, 1.1, R"svg(
<g stroke="#023047" stroke-width="1.2" stroke-linejoin="round" fill="none">
<path d="M-16 0 L-2 -132 M16 0 L2 -132 M0 -132 V-150" stroke="#8d99ae" stroke-width="2"/>
<path d="M-15 -8 L13 -24 L-12 -40 L10 -56 L-9 -72 L8 -88 L-6 -104 L5 -118 M15 -8 L-13 -24 L12 -40 L-10 -56 L9 -72 L-8 -88 L6 -104 L-5 -118" stroke="#8d99ae" stroke-width="0.9"/>
<rect x="-9" y="-90" width="18" height="10" rx="3" fill="#2b2d42"/>
<path d="M-6 -85 H6" stroke="#ffb703" stroke-width="2"/>
<circle cx="0" cy="-151" r="2.6" fill="#e63946" stroke="none"/><circle cx="-6" cy="-66" r="2" fill="#e63946" stroke="none"/><circle cx="6" cy="-66" r="2" fill="#e63946" stroke="none"/>
</g>)svg"},
    {"Ferris wheel", 270, 46, 96, 1.3, R"svg(
<g stroke="#023047" stroke-width="1.2" stroke-linejoin="round">
<path d="M-26 0 L0 -52 L26 0" fill="none" stroke="#2b2d42" stroke-width="3"/>
<circle cx="0" cy="-52" r="40" fill="none" stroke="#f1faee" stroke-width="2.2"/>
<circle cx="0" cy="-52" r="34" fill="none" stroke="#8d99ae" stroke-width="1"/>
<path d="M0 -92 V-12 M-40 -52 H40 M-28.3 -80.3 L28.3 -23.7 M28.3 -80.3 L-28.3 -23.7" stroke="#8d99ae" stroke-width="1"/>
<g fill="#ffb703">
<rect x="-4" y="-96" width="8" height="8" rx="2"/><rect x="-4" y="-16" width="8" height="8" rx="2"/>
<rect x="-44" y="-56" width="8" height="8" rx="2"/><rect x="36" y="-56" width="8" height="8" rx="2"/>
<rect x="-32" y="-84" width="8" height="8" rx="2" fill="#e63946"/><rect x="24" y="-84" width="8" height="8" rx="2" fill="#e63946"/>
<rect x="-32" y="-28" width="8" height="8" rx="2" fill="#e63946"/><rect x="24" y="-28" width="8" height="8" rx="2" fill="#e63946"/>
</g>
<circle cx="0" cy="-52" r="4" fill="#ffb703"/>
</g>)svg"},
    {"lighthouse", 268, 52, 118, 1.25, R"svg(
<g stroke="#023047" stroke-width="1.2" stroke-linejoin="round">
<path d="M4 -96 L52 -118 L52 -84 Z" fill="#f8d878" stroke="none"/>
<path d="M-28 0 Q-24 -12 -10 -14 L14 -14 Q26 -10 30 0 Z" fill="#2b2d42"/>
<path d="M-11 -14 L-7 -86 L7 -86 L11 -14 Z" fill="#f1faee"/>
<path d="M-10.3 -30 L10.3 -30 L9.6 -44 L-9.6 -44 Z M-8.9 -58 L8.9 -58 L8.2 -72 L-8.2 -72 Z" fill="#e63946"/>
<rect x="-7" y="-98" width="14" height="12" fill="#ffb703"/>
<path d="M-10 -98 L0 -108 L10 -98 Z" fill="#e63946"/>
<path d="M-10 -86 H10" stroke-width="2"/>
</g>)svg"},
}};

// The ground's top over [x0, x1] pixels: its highest point (the smallest y) and its lowest.
struct Span {
    // Both start at the opposite extreme so that the first sample replaces them. Where no ground
    // is found they stay so: the highest point, at the bottom of the art, doesn't push a landmark
    // up, and the lowest, 0, gives the stop a poor score.
    double highest = kArtHeight, lowest = 0;
};
// Samples every 4 pixels and once more exactly at x1. From 215 to 221.5 it looks at 215, 219 and
// 221.5. Platforms count as ground here, since groundBelow reports them too.
Span groundTop(const GroundLine& ground, double x0, double x1) {
    Span span;
    for (double x = x0;; x += 4) {
        const double at = std::min(x, x1);
        // The ground line is in metres and the span in pixels, hence the division here and the
        // multiplication below. An x without ground, as over a gap, adds nothing to either
        // extreme.
        if (auto y = ground.groundBelow(at / kPixelsPerMetre, 0)) {
            // groundBelow gives the centre line; the visible top is 0.1 m above it, and up is the
            // smaller y. A floor at 7 m therefore has its top at 6.9 m.
            const double top = (*y - 0.1) * kPixelsPerMetre;
            span.highest = std::min(span.highest, top);
            span.lowest = std::max(span.lowest, top);
        }
        // The loop's only exit. It is tested after the sample, so the right end is always
        // measured, even when the width isn't a multiple of 4.
        if (at >= x1) break;
    }
    return span;
}

}  // namespace

// Tries each stop and returns the best, or an unshown place for a course without a table entry.
// look and seed should be those the scenery is drawn with, because the height of the distance
// layer is computed from them. The sun is read throughout and may be moved at the end, so draw it
// only after this call.
LandmarkPlace placeLandmark(int course, const Look& look, int seed, const GroundLine& ground, Sun* sun) {
    LandmarkPlace best;
    if (course < 1 || course > int(kLandmarks.size())) return best;
    const Landmark& l = kLandmarks[course - 1];
    double bestScore = 0;
    // Kept apart from the score because it outranks it: a stop clear of the sun beats one that
    // isn't, whatever their scores.
    bool bestClearOfSun = false;
    // Within the first screen of a 4:3 screen (320 pixels of art), right of the start.
    for (double at = 170; at <= 320 - l.halfWidth * l.scale * 0.6; at += 5) {
        LandmarkPlace p;
        p.shown = true;
        p.x = at;
        // The ground is measured over the full-size width, before the scale is known. A landmark
        // that is shrunk afterwards is narrower than the stretch checked, so the clearance still
        // holds for it.
        const double half = l.halfWidth * l.scale;
        const Span front = groundTop(ground, at - half, at + half);
        // On the nearest distance layer, a little into it, but always clearly above the ground
        // line in front of it, on a rise of that layer where the layer lies lower.
        p.layerTop = sceneryTop(look, seed, at) + 3;
        // The smaller y is the higher foot. When the ground in front is the deciding limit, the
        // base ends up above layerTop, and that difference is what later tells landmark() to draw
        // a rise.
        p.base = std::min(p.layerTop, front.highest - kLandmarkAboveGround);
        // Low enough to stay below the heads-up display.
        p.scale = std::min(l.scale, (p.base - kHudBand - 2) / l.height);
        // From here the shrunk size counts: the box is what the sun test, the drawing range and
        // the rise all work from.
        const double w = l.halfWidth * p.scale;
        p.box = {at - w, p.base - l.height * p.scale, at + w, p.base};
        const Box glow = sun->box();
        const bool clearOfSun = !p.box.overlaps({glow.x0 - 4, glow.y0 - 4, glow.x1 + 4, glow.y1 + 4});
        // Where the ground in front hides the least of it, near where it would rather stand,
        // on its own layer and at its own size.
        const double score = front.lowest - std::abs(at - l.x) * 0.05 - (p.base < p.layerTop ? 12 : 0) -
                             40 * (l.scale - p.scale);
        // The score is in pixels of ground height. A windmill at 200 loses 62 * 0.05 = 3.1 for
        // distance, needing a rise costs 12, and a lighthouse shrunk from 1.25 to 1 loses 40 *
        // 0.25 = 10. The first stop is taken unconditionally, so bestScore's initial 0 is never
        // compared and negative scores work. On a tie the stop further left stays.
        if (!best.shown || (clearOfSun && !bestClearOfSun) || (clearOfSun == bestClearOfSun && score > bestScore)) {
            best = p;
            bestScore = score;
            bestClearOfSun = clearOfSun;
        }
    }
    // Reached with every stop touching the sun's widened box. The sun's new x is counted from the
    // landmark's right edge, with its glow and 8 more pixels between them.
    if (best.shown && !bestClearOfSun) sun->x = best.box.x1 + sun->glow() + 8;  // the sun gives way
    return best;
}

// Appends the landmark to s if it comes near the range x0 to x1 and otherwise writes nothing. It
// is never clipped here: one that straddles two ranges is written whole for both.
void landmark(int course, const Look& look, const LandmarkPlace& p, std::ostringstream& s, double x0, double x1) {
    // This test must stay ahead of the table lookup, which has no range check of its own: a shown
    // place implies a valid course, provided the course is the one given to placeLandmark. The 20
    // pixels are there because the rise reaches beyond the box.
    if (!p.shown || p.box.x1 + 20 < x0 || p.box.x0 - 20 > x1) return;
    const Landmark& l = kLandmarks[course - 1];
    if (p.base < p.layerTop) {  // a rise of the distance layer to stand on; in the city, a lit quay
        // The flat top extends 6 pixels past the landmark on either side, and the slopes take 16
        // more. A box from 218 to 306 gives a top from 212 to 312 and a foot from 196 to 328 at
        // the bottom of the art.
        const double a = p.box.x0 - 6, b = p.box.x1 + 6;
        const bool city = look.name == "dusk";
        // Outside the city the rise takes the near layer's own colour, so that it reads as part of
        // that layer. It is written before the landmark because later SVG elements paint over
        // earlier ones.
        s << "<path fill=\"" << (city ? "#023047" : sceneryNearColour(look)) << "\" d=\"M" << num(a - 16) << " " << num(kArtHeight) << " C"
          << num(a - 8) << " " << num(p.base + 3) << " " << num(a - 4) << " " << num(p.base) << " " << num(a) << " "
          << num(p.base) << " H" << num(b) << " C" << num(b + 4) << " " << num(p.base) << " " << num(b + 8) << " "
          << num(p.base + 3) << " " << num(b + 16) << " " << num(kArtHeight) << " Z\"/>\n";
        // Dashes of 0.1 with round caps come out as dots 1.6 pixels wide, one every 11.1 pixels,
        // forming a row of lamps just below the quay's edge.
        if (city)
            s << "<path fill=\"none\" stroke=\"#ffb703\" stroke-width=\"1.6\" stroke-linecap=\"round\""
              << " stroke-dasharray=\"0.1 11\" d=\"M" << num(a) << " " << num(p.base + 2.5) << " H" << num(b) << "\"/>\n";
    }
    // The drawing is scaled about its foot and then moved, so the foot lands exactly on the base
    // at any scale. The data attribute records the box in art pixels as left, top, right, bottom
    // and has no effect on the picture. Only the landmark goes through fade; the rise keeps its
    // plain colour.
    s << "<g data-landmark=\"" << num(p.box.x0) << " " << num(p.box.y0) << " " << num(p.box.x1) << " "
      << num(p.box.y1) << "\" transform=\"translate(" << num(p.x) << " " << num(p.base) << ") scale("
      << num(p.scale) << ")\">" << fade(l.svg, look.haze, 0.12) << "</g>\n";
}

// Accepts the same courses, 1 to 15, as placeLandmark and gives an empty string, never null, for
// others. The text is a literal, so the caller must not free it.
const char* landmarkName(int course) {
    return course >= 1 && course <= int(kLandmarks.size()) ? kLandmarks[course - 1].name : "";
}

}  // namespace coursegen
