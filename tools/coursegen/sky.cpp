/*
 * Writes a course's sky as SVG text, painted back to front: gradient, stars, sun, clouds, so each
 * layer covers the ones before it. The caller gets the sun from sunOf and hands it to skySvg,
 * which takes the position as given. Scatter comes from hash01 on a seed made from the course
 * number, with a separate run of keys for each property, so no random state is kept here.
 */
#include "sky.h"

#include <sstream>

#include "paint.h"

namespace coursegen {

namespace {

std::string svgOpen(double w) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + num(w) + " " + num(kArtHeight) + "\" width=\"" +
           num(w) + "\" height=\"" + num(kArtHeight) + "\">\n";
}

int skySeed(int course) { return course * 37; }

}  // namespace

Sun sunOf(const Look& look, int course) {
    const int seed = skySeed(course);
    return {300 + 180 * hash01(seed, 1), look.sunY - 8 + 16 * hash01(seed, 2), look.sunRadius};
}

std::string skyGradient(const Look& look) {
    std::ostringstream s;
    s << "<defs><linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"" << num(kArtHeight)
      << "\" gradientUnits=\"userSpaceOnUse\">";
    for (const SkyStop& stop : look.sky)
        s << "<stop offset=\"" << stop.offset << "\" stop-color=\"" << stop.colour << "\"/>";
    // The last colour is repeated at offset 1 to close the gradient at the art's bottom edge.
    // back() needs at least one stop in look.sky.
    s << "<stop offset=\"1\" stop-color=\"" << look.sky.back().colour << "\"/></linearGradient></defs>\n";
    return s.str();
}

std::string skySvg(const Look& look, int course, double w, const Sun& sun, const Box& keepClear) {
    const int seed = skySeed(course);
    std::ostringstream s;
    s << svgOpen(w) << skyGradient(look)
      << "<rect width=\"" << num(w) << "\" height=\"" << num(kArtHeight) << "\" fill=\"url(#sky)\"/>\n";
    if (look.stars) {  // the first stars, high up where the sky is darkest
        std::ostringstream d;
        for (long i = 0; i * 23 < w; ++i) {
            if (hash01(seed, 500 + i) > 0.55) continue;
            // One star at most per 23 pixel cell. Multiplying two hashes crowds the stars towards
            // the top: two halves give y = 6 + 60 * 0.25 = 21, where a single one would give 36.
            double x = i * 23 + 23 * hash01(seed, 600 + i), y = 6 + 60 * hash01(seed, 700 + i) * hash01(seed, 800 + i);
            double r = 0.5 + 0.6 * hash01(seed, 900 + i);
            // Each star is two half-circle arcs, out from its left edge and back, so all of them
            // fit in one path.
            d << "M" << num(x - r) << " " << num(y) << " a" << num(r) << " " << num(r) << " 0 1 0 " << num(2 * r) << " 0 a"
              << num(r) << " " << num(r) << " 0 1 0 " << num(-2 * r) << " 0 ";
        }
        s << "<path fill=\"" << mix("#f1faee", look.sky.front().colour, 0.25) << "\" d=\"" << d.str() << "\"/>\n";
    }
    // The sun as on the title: a disc in a glow that fades to nothing.
    s << "<defs><radialGradient id=\"glow\"><stop offset=\"0.55\" stop-color=\"" << look.sunCore
      << "\" stop-opacity=\"0.45\"/><stop offset=\"1\" stop-color=\"" << look.sunCore
      << "\" stop-opacity=\"0\"/></radialGradient></defs>\n<circle cx=\"" << num(sun.x) << "\" cy=\"" << num(sun.y)
      << "\" r=\"" << num(sun.glow()) << "\" fill=\"url(#glow)\"/><circle cx=\"" << num(sun.x) << "\" cy=\""
      << num(sun.y) << "\" r=\"" << num(sun.radius) << "\" fill=\"" << look.sunCore << "\"/>\n";
    // Clouds: a few overlapping puffs on a flat base, clear of the art's top edge and of the
    // landmark.
    const double cell = 170;
    for (long i = 0; i * cell < w; ++i) {
        if (hash01(seed, 100 + i) > look.cloudiness) continue;
        double cx = i * cell + cell * hash01(seed, 200 + i), cy = 36 + 46 * hash01(seed, 300 + i);
        double size = 0.7 + 0.6 * hash01(seed, 400 + i);
        // The box holds every point of the larger puff path below, scaled, so it must change with
        // that path. With hashes from 0 to 1 the highest cloud top is 36 - 24 * 1.3 = 4.8, still
        // inside the art.
        const Box cloud{cx - 32 * size, cy - 24 * size, cx + 38 * size, cy + 6 * size};
        // An empty keepClear overlaps nothing, so it drops no cloud.
        if (cloud.overlaps(keepClear)) continue;
        s << "<g transform=\"translate(" << num(cx) << " " << num(cy) << ") scale(" << num(size) << ")\">"
          << "<path d=\"M-30 6 Q-32 -4 -20 -4 Q-18 -16 -4 -14 Q4 -24 16 -14 Q30 -14 28 -2 Q38 0 34 6 Z\" fill=\"" << look.cloudShade
          << "\"/><path d=\"M-26 3 Q-27 -5 -17 -5 Q-15 -15 -3 -13 Q5 -21 15 -13 Q26 -13 25 -3 Q33 -1 30 3 Z\" fill=\""
          << look.cloudLight << "\"/></g>\n";
    }
    s << "</svg>\n";
    return s.str();
}

}  // namespace coursegen
