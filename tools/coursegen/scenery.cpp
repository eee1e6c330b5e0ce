// The distance layers of each look, drawn in every ground strip under the ground. Everything is
// a function of absolute x, so that neighbouring strips agree at their seams.
#include <algorithm>
#include <cmath>

#include "looks.h"
#include "paint.h"
#include "sky.h"

namespace coursegen {

namespace {

// Whether a prop spanning [x0, x1] would stand in the landmark's way.
bool inTheWay(const Box& keepClear, double x0, double x1) {
    // Only columns are compared, not heights, with a 6 px margin on either side; an empty box
    // blocks nothing. With a box over 100 to 150, a prop over 152 to 178 is refused and one over
    // 156 to 182 may stand. Callers pass the prop's absolute extent, not the part inside the
    // strip, so both strips at a seam decide alike.
    return !keepClear.empty() && x0 < keepClear.x1 + 6 && keepClear.x0 - 6 < x1;
}

// A pine of height h and half width w standing at (x, base): three tiers, as path data.
std::string pine(double x, double base, double h, double w) {
    std::ostringstream d;
    // Apex and foot are shares of h above the base, width a share of w. The tiers overlap: for h
    // 20 the top one spans 9 to 20 px up and the middle one 4 to 15. All three are wound the same
    // way, so SVG's default fill rule leaves no holes where they overlap.
    const double tiers[3][3] = {{1.0, 0.45, 0.55}, {0.75, 0.2, 0.8}, {0.5, 0, 1}};  // apex, foot, width
    for (const auto& t : tiers)
        d << "M" << num(x - w * t[2]) << " " << num(base - h * t[1]) << " L" << num(x) << " " << num(base - h * t[0])
          << " L" << num(x + w * t[2]) << " " << num(base - h * t[1]) << " Z ";
    return d.str();
}

// Used both for drawing the hills and by sceneryTop, so a landmark's foot meets the hill that is
// really drawn. The result lies between 158 and 185; y grows downward, so 158 is the highest
// crest.
double meadowNear(int seed, double x) { return 158 + 22 * noise(seed + 2, x, 200) + 5 * noise(seed + 3, x, 60); }

// Layers are painted from back to front, and later shapes cover earlier ones, so the order of the
// blocks matters.
void meadowScenery(std::ostringstream& s, int seed, double x0, double x1, const std::string& haze, const Box& keepClear) {
    // Runs from 112 to 156, which is above the near hills' highest crest at 158, so a strip of far
    // field shows everywhere.
    auto far = [&](double x) { return 112 + 34 * noise(seed, x, 260) + 10 * noise(seed + 1, x, 90); };
    auto near = [&](double x) { return meadowNear(seed, x); };
    s << silhouette(x0, x1, 6, far, mix("#558b2f", haze, 0.62));
    // Hedgerows striping the far fields.
    s << silhouette(x0, x1, 6, [&](double x) { return far(x) + 14 + 6 * noise(seed + 4, x, 120); },
                    mix("#7cb342", haze, 0.5));
    // The colour comes from the table's own meadow look, not from the haze argument. The name is
    // in the table, so the result of findLook needs no null check.
    s << silhouette(x0, x1, 6, near, sceneryNearColour(*findLook("meadow")));
    // Trees and the odd farmhouse on the near hills, one per 40 px cell at most.
    const double cell = 40;
    // Cells are numbered from absolute x 0, and floor keeps the numbering even for negative x. The
    // loop starts and ends beyond the strip so that a tree rooted next door still draws the part
    // that reaches in. For x0 = 100 it starts at cell 1, which covers 40 to 80.
    for (long i = long(std::floor((x0 - 40) / cell)); i * cell < x1 + 40; ++i) {
        double r = hash01(seed + 5, i);
        // The foot is sunk 3 px into the hill, so that no gap opens under a prop on a slope.
        double cx = i * cell + 8 + 24 * hash01(seed + 6, i), base = near(cx) + 3;
        // Farmhouses are limited to every ninth cell, thus 360 px or more from cell to cell. A low
        // r in another cell falls through to a tree, while a farmhouse in the landmark's way
        // leaves its cell empty. From 0.55 up the cell stays bare.
        if (r < 0.08 && i % 9 == 0) {
            if (inTheWay(keepClear, cx - 13, cx + 13)) continue;
            s << "<g stroke=\"#023047\" stroke-width=\"0.8\" stroke-linejoin=\"round\">"
              << "<rect x=\"" << num(cx - 11) << "\" y=\"" << num(base - 14) << "\" width=\"22\" height=\"15\" fill=\""
              << mix("#e63946", haze, 0.2) << "\"/>"
              << "<path d=\"M" << num(cx - 13) << " " << num(base - 13) << " L" << num(cx) << " " << num(base - 23)
              << " L" << num(cx + 13) << " " << num(base - 13) << " Z\" fill=\"" << mix("#023047", haze, 0.25) << "\"/>"
              << "<rect x=\"" << num(cx - 3) << "\" y=\"" << num(base - 8) << "\" width=\"6\" height=\"9\" fill=\"#f1faee\"/>"
              << "</g>\n";
        } else if (r < 0.55) {
            // The crown's centre sits 0.6 of its radius above the trunk's nominal top, so its
            // lower part hides the trunk's end. Trees are not tested against keepClear.
            double h = 13 + 12 * hash01(seed + 7, i), cr = 9 + 7 * hash01(seed + 8, i);
            s << "<rect x=\"" << num(cx - 1.6) << "\" y=\"" << num(base - h) << "\" width=\"3.2\" height=\"" << num(h + 2)
              << "\" fill=\"" << mix("#4e3a2b", haze, 0.15) << "\"/>"
              << "<circle cx=\"" << num(cx) << "\" cy=\"" << num(base - h - cr * 0.6) << "\" r=\"" << num(cr)
              << "\" fill=\"" << mix("#558b2f", haze, 0.15) << "\" stroke=\"" << mix("#023047", haze, 0.4)
              << "\" stroke-width=\"0.8\"/>"
              << "<circle cx=\"" << num(cx - cr * 0.3) << "\" cy=\"" << num(base - h - cr * 0.9) << "\" r=\""
              << num(cr * 0.45) << "\" fill=\"" << mix("#7cb342", haze, 0.1) << "\"/>\n";
        }
    }
}

// Lies between 174 and 184. Both the near pines and sceneryTop use it, so they agree on where the
// ground is.
double forestNear(int seed, double x) { return 174 + 10 * noise(seed + 5, x, 140); }

void forestScenery(std::ostringstream& s, int seed, double x0, double x1, const std::string& haze) {
    // Far peaks: ridges between summits about 150 px apart, snow above a ragged line.
    auto peaks = [&](double x) {
        // The surface is the highest of the nearby summits' slopes, with a valley floor at 175. A
        // summit at 58 falling 0.95 px per px reaches that floor after about 123 px, and summits
        // outside the two cells looked at on each side are farther away than that. So no step
        // appears where x crosses into another cell.
        long i = long(std::floor(x / 150));
        double y = 175;
        for (long k = i - 2; k <= i + 2; ++k) {
            double at = k * 150 + 40 + 70 * hash01(seed, k), top = 58 + 52 * hash01(seed + 1, k);
            y = std::min(y, top + 0.95 * std::abs(x - at));
        }
        return y + 3 * noise(seed + 2, x, 22);
    };
    s << silhouette(x0, x1, 4, peaks, mix("#2b2d42", haze, 0.55));
    // Snow is the same ridge drawn again in a light colour, clipped to what lies above a wavering
    // line at 90 to 97 px. A summit at 58 gets a deep cap, one at 105 none. Both silhouettes must
    // use the same step, or snow would stick out past the rock.
    s << "<clipPath id=\"snow\"><path d=\"M" << num(x0) << " 0";
    // Running one step past x1 and clamping puts the last point exactly on x1, whatever the
    // strip's width. The other hand-written outlines below do the same.
    for (double x = x0; x < x1 + 8; x += 8) s << " L" << num(std::min(x, x1)) << " " << num(90 + 7 * noise(seed + 3, x, 16));
    s << " L" << num(x1) << " 0 Z\"/></clipPath>\n<g clip-path=\"url(#snow)\">"
      << silhouette(x0, x1, 4, peaks, mix("#f1faee", haze, 0.25)) << "</g>\n";
    // Two bands of pines, the far one hazy, the near one dark.
    struct Band {
        int seed;
        double base, wave, cell, minH, maxH, w;
        std::string ground, tree;
    };
    // The near band's base and wave are zero because its ridge comes from forestNear. Its seed
    // offset keeps its trees from repeating the far band's pattern.
    const Band bands[] = {
        {seed + 10, 148, 14, 7, 9, 19, 3.5, mix("#33691e", haze, 0.6), mix("#33691e", haze, 0.5)},
        {seed + 20, 0, 0, 12, 24, 52, 8, sceneryNearColour(*findLook("forest")), mix("#1b3a1b", haze, 0.18)},
    };
    for (int b = 0; b < 2; ++b) {
        const Band& band = bands[b];
        auto ridge = [&](double x) {
            return b ? forestNear(seed, x) : band.base + band.wave * noise(band.seed, x, 160);
        };
        s << silhouette(x0, x1, 6, ridge, band.ground);
        std::string d, light;
        // The 12 px margin exceeds the widest pine's half width, 8 * 1.2 = 9.6 px, so no tree is
        // cut off at a seam.
        for (long i = long(std::floor((x0 - 12) / band.cell)); i * band.cell < x1 + 12; ++i) {
            double x = i * band.cell + band.cell * 0.8 * hash01(band.seed + 1, i);
            // The pines go into two paths, one for each colour, instead of one element a tree.
            // About three in ten near pines go into the light path, which is drawn last and so
            // stands in front of the dark ones.
            double h = band.minH + (band.maxH - band.minH) * hash01(band.seed + 2, i);
            (b && hash01(band.seed + 3, i) < 0.3 ? light : d) += pine(x, ridge(x) + 3, h, band.w * (0.8 + 0.4 * hash01(band.seed + 4, i)));
        }
        s << "<path fill=\"" << band.tree << "\" d=\"" << d << "\"/>";
        if (!light.empty()) s << "<path fill=\"" << mix("#558b2f", haze, 0.15) << "\" d=\"" << light << "\"/>";
        s << "\n";
    }
}

// The top of the quarry's cut face: benches 130 px wide at four heights.
double quarryBench(int seed, double x) {
    // Within a cell the bench stays level for the first 78 percent, then slopes to the next cell's
    // height over the last 29 px or so. Heights are 18 px apart, with a up to 3. For a = 1, b = 3
    // and f = 0.89, u is 0.495 and the face stands at about 139.8 before the noise. Reading the
    // next cell's b with the same hash is what makes the slope end where that cell begins.
    double t = x / 130;
    long i = long(std::floor(t));
    double f = t - i, a = std::floor(4 * hash01(seed + 2, i)), b = std::floor(4 * hash01(seed + 2, i + 1));
    double u = std::clamp((f - 0.78) * 4.5, 0.0, 1.0);
    return 104 + 18 * (a + (b - a) * u) + 3 * noise(seed + 3, x, 14);
}

void quarryScenery(std::ostringstream& s, int seed, double x0, double x1, const std::string& haze, const Box& keepClear) {
    const std::string sand = mix("#6b4f3a", "#fb8500", 0.35);
    // Far mesas: flat tops with steep sides, faded into the haze.
    auto far = [&](double x) {
        double n = noise(seed, x, 220);
        // Clamping turns smooth noise into mesas: below 0.35 it gives the plain at 150, above
        // about 0.68 a flat top at 88, and between them a steep side. A noise of 0.5 gives 122.1.
        // The second noise roughens the result by up to 5 px.
        return 150 - 62 * std::clamp((n - 0.35) * 3.0, 0.0, 1.0) + 5 * noise(seed + 1, x, 40);
    };
    s << silhouette(x0, x1, 5, far, mix(sand, haze, 0.5));
    // The quarry face: a cut cliff in benches, its strata in bands, cracks down it.
    auto cliff = [&](double x) { return quarryBench(seed, x); };
    // A clip path uses only the shape, so the fill given here doesn't matter. It holds the strata
    // and cracks inside the face, whose top varies while the bands run at fixed heights.
    s << "<clipPath id=\"cliff\">" << silhouette(x0, x1, 4, cliff, "#000") << "</clipPath>\n";
    s << silhouette(x0, x1, 4, cliff, sceneryNearColour(*findLook("quarry")));
    s << "<g clip-path=\"url(#cliff)\">";
    const std::string bands[] = {mix("#6b4f3a", haze, 0.25), mix(sand, haze, 0.32), mix("#8d99ae", haze, 0.3),
                                 mix("#4e3a2b", haze, 0.3)};
    // Bands start every 14 px from 112 to 224. The upper edge wavers by up to 2.5 px over a
    // straight lower edge, leaving each 4.5 to 7 px thick.
    for (int k = 0; k < 9; ++k) {
        double y = 112 + 14 * k;
        // The seed turns the order of the four colours. It must not be negative, since % would
        // then give a negative index.
        s << "<path fill=\"" << bands[(k + seed) % 4] << "\" d=\"M" << num(x0) << " " << num(y);
        for (double x = x0; x < x1 + 20; x += 20) s << " L" << num(std::min(x, x1)) << " " << num(y + 2.5 * noise(seed + 9 + k, x, 60));
        s << " L" << num(x1) << " " << num(y + 7) << " L" << num(x0) << " " << num(y + 7) << " Z\"/>";
    }
    std::ostringstream cracks;
    for (long i = long(std::floor(x0 / 23)) - 1; i * 23 < x1 + 23; ++i) {
        if (hash01(seed + 30, i) > 0.4) continue;
        // A crack starts 4 px under the bench edge at its own x, so it follows the benches up and
        // down.
        double x = i * 23 + 10 * hash01(seed + 31, i), y = cliff(x) + 4;
        cracks << "M" << num(x) << " " << num(y) << " l2 9 l-2 8 l3 12 ";
    }
    s << "<path fill=\"none\" stroke=\"" << mix("#4e3a2b", haze, 0.25) << "\" stroke-width=\"1.2\" d=\"" << cracks.str()
      << "\"/></g>\n";
    // Bench edges, lit from above.
    s << "<path fill=\"none\" stroke=\"" << mix("#ffb703", haze, 0.45) << "\" stroke-width=\"1.6\" d=\"M" << num(x0) << " "
      << num(cliff(x0));
    // Samples the cliff at the same 4 px points as its silhouette, so the line lies right on the
    // edge. It is drawn outside the clipped group; inside it the upper half of the stroke would be
    // cut away.
    for (double x = x0; x < x1 + 4; x += 4) s << " L" << num(std::min(x, x1)) << " " << num(cliff(std::min(x, x1)));
    s << "\"/>\n";
    // Spoil heaps, a crane or a conveyor now and then, in front of the face.
    const double cell = 160;
    // One number r picks the cell's prop: a heap below 0.4, a crane below 0.55, a conveyor below
    // 0.68, otherwise nothing. A heap can reach 66 px from its centre and so leave its cell, which
    // is why a whole cell is added at both ends.
    for (long i = long(std::floor((x0 - 160) / cell)); i * cell < x1 + 160; ++i) {
        double r = hash01(seed + 3, i), cx = i * cell + 40 + 80 * hash01(seed + 4, i);
        if (r < 0.4) {
            // A quadratic curve rises only halfway to its control point, so placing that at 2 * h
            // makes the heap h tall. For h = 20 the control point is at 165 and the top at 185.
            double h = 16 + 14 * hash01(seed + 5, i);
            if (inTheWay(keepClear, cx - 2.2 * h, cx + 2.2 * h)) continue;
            s << "<path d=\"M" << num(cx - 2.2 * h) << " 205 Q" << num(cx) << " " << num(205 - 2 * h) << " "
              << num(cx + 2.2 * h) << " 205 Z\" fill=\"" << mix("#4e3a2b", haze, 0.12) << "\"/>\n";
        } else if (r < 0.55) {
            // The span is lopsided like the crane: the counterweight reaches 20 px left and the
            // jib 52 px right. Changing the drawing means changing these numbers too.
            if (inTheWay(keepClear, cx - 20, cx + 52)) continue;
            std::string c = mix("#fb8500", "#2b2d42", 0.25);
            s << "<g fill=\"none\" stroke=\"" << c << "\" stroke-width=\"2.2\">"
              << "<path d=\"M" << num(cx) << " 205 V58 M" << num(cx - 16) << " 60 H" << num(cx + 52) << " M" << num(cx)
              << " 50 L" << num(cx - 16) << " 60 M" << num(cx) << " 50 L" << num(cx + 52) << " 60\"/>"
              << "<path d=\"M" << num(cx + 40) << " 60 V92\" stroke=\"#2b2d42\" stroke-width=\"0.8\"/>"
              << "</g><rect x=\"" << num(cx + 35) << "\" y=\"92\" width=\"10\" height=\"7\" fill=\"#2b2d42\"/>"
              << "<rect x=\"" << num(cx - 20) << "\" y=\"57\" width=\"9\" height=\"7\" fill=\"#2b2d42\"/>\n";
        } else if (r < 0.68) {
            // The legs' tops, 177, 154 and 131, are worked out to meet the belt's slope from 192
            // to 124, so moving the belt means moving them as well.
            if (inTheWay(keepClear, cx - 50, cx + 50)) continue;
            std::string c = mix("#2b2d42", haze, 0.2);
            s << "<path d=\"M" << num(cx - 50) << " 192 L" << num(cx + 40) << " 124\" stroke=\"" << c
              << "\" stroke-width=\"4\"/><path d=\"M" << num(cx - 30) << " 205 V177 M" << num(cx) << " 205 V154 M"
              << num(cx + 30) << " 205 V131\" stroke=\"" << c << "\" stroke-width=\"2\"/>"
              << "<path d=\"M" << num(cx + 36) << " 126 q12 2 14 20 q-10 -4 -20 -12 Z\" fill=\"" << mix("#4e3a2b", haze, 0.12)
              << "\"/>\n";
        }
    }
}

// Lies between 184 and 192. Hoodoos, sand, cacti and sceneryTop all take their ground from it.
double canyonNear(int seed, double x) { return 184 + 8 * noise(seed + 6, x, 120); }

// Hoodoos are drawn before the near sand and cacti after it, so the sand buries the spires' feet
// but not the cacti's.
void canyonScenery(std::ostringstream& s, int seed, double x0, double x1, const std::string& haze, const Box& keepClear) {
    const std::string red = mix("#e63946", "#fb8500", 0.5), rock = mix("#fb8500", "#6b4f3a", 0.5);
    // Far mesas on the horizon.
    auto far = [&](double x) {
        double n = noise(seed, x, 240);
        return 146 - 58 * std::clamp((n - 0.4) * 3.5, 0.0, 1.0) + 4 * noise(seed + 1, x, 30);
    };
    s << silhouette(x0, x1, 5, far, mix(red, haze, 0.55));
    // Nearer buttes: steep sides, flat tops, banded strata.
    auto butte = [&](double x) {
        double n = noise(seed + 2, x, 170);
        // The same clamping as for the mesas, with steeper sides: floor at 172, flat tops at 98
        // from a noise of 0.7 up.
        return 172 - 74 * std::clamp((n - 0.45) * 4.0, 0.0, 1.0) + 3 * noise(seed + 3, x, 18);
    };
    s << "<clipPath id=\"butte\">" << silhouette(x0, x1, 4, butte, "#000") << "</clipPath>\n";
    s << silhouette(x0, x1, 4, butte, mix(rock, haze, 0.28)) << "<g clip-path=\"url(#butte)\">";
    // Eight bands, 11 px apart from 100 to 177, cover nearly the whole height a butte can have;
    // the clip removes them over the low ground.
    for (int k = 0; k < 8; ++k) {
        double y = 100 + 11 * k;
        s << "<path fill=\"" << (k % 2 ? mix(red, haze, 0.3) : mix("#6b4f3a", haze, 0.3)) << "\" d=\"M" << num(x0) << " "
          << num(y);
        for (double x = x0; x < x1 + 24; x += 24) s << " L" << num(std::min(x, x1)) << " " << num(y + 2 * noise(seed + 40 + k, x, 70));
        s << " L" << num(x1) << " " << num(y + 4) << " L" << num(x0) << " " << num(y + 4) << " Z\"/>";
    }
    s << "</g>\n";
    // Hoodoos: thin spires with a cap stone.
    const std::string spire = mix(rock, haze, 0.2);
    for (long i = long(std::floor((x0 - 70) / 70)); i * 70 < x1 + 70; ++i) {
        if (hash01(seed + 7, i) > 0.3) continue;
        // The foot lies 4 px below the sand line, where the sand painted later hides it.
        double x = i * 70 + 50 * hash01(seed + 8, i), h = 22 + 26 * hash01(seed + 9, i), base = canyonNear(seed, x) + 4;
        if (inTheWay(keepClear, x - 7, x + 7)) continue;
        s << "<path fill=\"" << spire << "\" d=\"M" << num(x - 6) << " " << num(base) << " L" << num(x - 3) << " "
          << num(base - h) << " L" << num(x + 3) << " " << num(base - h) << " L" << num(x + 6) << " " << num(base)
          << " Z\"/><ellipse cx=\"" << num(x) << "\" cy=\"" << num(base - h) << "\" rx=\"6.5\" ry=\"3\" fill=\""
          << mix("#4e3a2b", haze, 0.2) << "\"/>\n";
    }
    // Near desert: sand, boulders and saguaros.
    auto near = [&](double x) { return canyonNear(seed, x); };
    s << silhouette(x0, x1, 6, near, sceneryNearColour(*findLook("canyon")));
    const std::string cactus = mix("#558b2f", haze, 0.1), ink = mix("#023047", haze, 0.35);
    for (long i = long(std::floor((x0 - 55) / 55)); i * 55 < x1 + 55; ++i) {
        double r = hash01(seed + 10, i), x = i * 55 + 40 * hash01(seed + 11, i), base = near(x) + 3;
        // Tested before the kind is chosen, so boulders as well as cacti keep out of the
        // landmark's columns.
        if (inTheWay(keepClear, x - 12, x + 12)) continue;
        if (r < 0.35) {
            // The same path is stroked twice, 6.6 px wide in ink and then 4.6 px in green, which
            // leaves a 1 px outline. Both copies must stay equal. The arms leave the trunk at 0.45
            // to 0.65 of its height, the right one 4 px lower than the left.
            double h = 20 + 14 * hash01(seed + 12, i), arm = base - h * (0.45 + 0.2 * hash01(seed + 13, i));
            s << "<path fill=\"none\" stroke=\"" << ink << "\" stroke-width=\"6.6\" stroke-linecap=\"round\" d=\"M" << num(x)
              << " " << num(base) << " V" << num(base - h) << " M" << num(x) << " " << num(arm) << " H" << num(x - 7) << " V"
              << num(arm - 9) << " M" << num(x) << " " << num(arm + 4) << " H" << num(x + 7) << " V" << num(arm - 5)
              << "\"/><path fill=\"none\" stroke=\"" << cactus << "\" stroke-width=\"4.6\" stroke-linecap=\"round\" d=\"M"
              << num(x) << " " << num(base) << " V" << num(base - h) << " M" << num(x) << " " << num(arm) << " H"
              << num(x - 7) << " V" << num(arm - 9) << " M" << num(x) << " " << num(arm + 4) << " H" << num(x + 7) << " V"
              << num(arm - 5) << "\"/>\n";
        } else if (r < 0.55) {
            double w = 6 + 6 * hash01(seed + 14, i);
            s << "<ellipse cx=\"" << num(x) << "\" cy=\"" << num(base - w * 0.35) << "\" rx=\"" << num(w) << "\" ry=\""
              << num(w * 0.6) << "\" fill=\"" << mix("#6b4f3a", haze, 0.15) << "\" stroke=\"" << ink
              << "\" stroke-width=\"0.8\"/>\n";
        }
    }
}

// Takes no keepClear, as blocks are drawn in every cell. The far row is finished, windows
// included, before the near one starts, so near blocks cover far lights.
void duskScenery(std::ostringstream& s, int seed, double x0, double x1, const std::string& haze) {
    // Far skyline against the glow, then the near blocks with their lights coming on.
    struct Row {
        double cell, base, minH, maxH, fade, lit;
    };
    const Row rows[] = {{34, 190, 40, 120, 0.5, 0.12}, {52, 200, 36, 118, 0.12, 0.5}};
    for (int k = 0; k < 2; ++k) {
        const Row& row = rows[k];
        std::string wall = k ? sceneryNearColour(*findLook("dusk")) : mix("#023047", haze, row.fade);
        std::ostringstream lit, dark;
        for (long i = long(std::floor((x0 - row.cell) / row.cell)); i * row.cell < x1 + row.cell; ++i) {
            // Widths run from 0.75 to 1.2 of a cell, centred on it, so neighbours may overlap or
            // leave a gap of sky. With a hash of 0.8 a near block is 57.72 px wide and starts 2.86
            // px before its cell, hence the extra cell at each end of the loop.
            double w = row.cell * (0.75 + 0.45 * hash01(seed + 10 * k, i));
            double h = row.minH + (row.maxH - row.minH) * hash01(seed + 10 * k + 1, i);
            double x = i * row.cell + (row.cell - w) / 2, top = row.base - h;
            s << "<rect x=\"" << num(x) << "\" y=\"" << num(top) << "\" width=\"" << num(w) << "\" height=\""
              << num(kArtHeight - top) << "\" fill=\"" << wall << "\"/>\n";
            // Below 0.25 the roof carries a mast with a red lamp; up to 0.4 a near block gets a
            // small box with a pointed cap; the rest stay flat.
            double roof = hash01(seed + 10 * k + 2, i);
            if (roof < 0.25) {
                s << "<rect x=\"" << num(x + w / 2 - 1) << "\" y=\"" << num(top - 14) << "\" width=\"2\" height=\"14\" fill=\""
                  << wall << "\"/><circle cx=\"" << num(x + w / 2) << "\" cy=\"" << num(top - 15) << "\" r=\"1.6\" fill=\"#e63946\"/>\n";
            } else if (roof < 0.4 && k == 1) {
                s << "<path d=\"M" << num(x + w - 14) << " " << num(top) << " v-8 h10 v8 M" << num(x + w - 15) << " "
                  << num(top - 8) << " l6 -6 l6 6 z\" fill=\"" << wall << "\" stroke=\"" << wall << "\"/>\n";
            }
            const double step = k ? 10 : 7, ww = k ? 5 : 3, wh = k ? 6 : 4;
            // Windows start 6 px below the roof and 4 px in from the left, and keep more than 3 px
            // clear of the right wall. A near block 50 px wide gets four to a row, at 4, 14, 24
            // and 34.
            for (double wy = top + 6; wy < row.base - 4; wy += step + 1)
                for (double wx = x + 4; wx < x + w - ww - 3; wx += step) {
                    // Whether a window is lit depends on its absolute position, which comes from
                    // the cell and not from the strip, so a block cut by a seam shows the same
                    // lights on both sides.
                    double q = hash01(seed + 20 + k, long(wx * 7 + wy * 131));
                    // About one far window in eight and half the near ones are lit. Unlit windows
                    // are drawn only in the near row.
                    if (q < row.lit) lit << "M" << num(wx) << " " << num(wy) << " h" << num(ww) << " v" << num(wh) << " h" << num(-ww) << " Z ";
                    else if (k) dark << "M" << num(wx) << " " << num(wy) << " h5 v6 h-5 Z ";
                }
        }
        s << "<path fill=\"" << (k ? "#ffb703" : mix("#ffb703", haze, 0.35)) << "\" d=\"" << lit.str() << "\"/>";
        if (k) s << "<path fill=\"" << mix("#023047", haze, 0.18) << "\" d=\"" << dark.str() << "\"/>";
        s << "\n";
    }
}

}  // namespace

// Chosen by name, with dusk as the fallback for any other. A new look therefore needs its own
// branch here, in sceneryNearColour and in sceneryTop, or it gets the city.
void scenery(const Look& look, std::ostringstream& s, int seed, double x0, double x1, const Box& keepClear) {
    if (look.name == "meadow") meadowScenery(s, seed, x0, x1, look.haze, keepClear);
    else if (look.name == "forest") forestScenery(s, seed, x0, x1, look.haze);
    else if (look.name == "quarry") quarryScenery(s, seed, x0, x1, look.haze, keepClear);
    else if (look.name == "canyon") canyonScenery(s, seed, x0, x1, look.haze, keepClear);
    else duskScenery(s, seed, x0, x1, look.haze);
}

// The layers above take their nearest colour from here, so whatever else asks for it gets the
// shade that is really drawn.
std::string sceneryNearColour(const Look& look) {
    if (look.name == "meadow") return mix("#7cb342", look.haze, 0.12);
    if (look.name == "forest") return mix("#33691e", look.haze, 0.25);
    if (look.name == "quarry") return mix(mix("#6b4f3a", "#fb8500", 0.35), look.haze, 0.2);
    if (look.name == "canyon") return mix(mix("#fb8500", "#f1faee", 0.35), look.haze, 0.1);
    return mix("#2b2d42", look.haze, 0.12);  // the near blocks' walls
}

// Each branch must call the function that the drawn layer uses, with the same seed; otherwise a
// landmark would float or sink.
double sceneryTop(const Look& look, int seed, double x) {
    if (look.name == "meadow") return meadowNear(seed, x);
    if (look.name == "forest") return forestNear(seed, x);
    if (look.name == "canyon") return canyonNear(seed, x);
    if (look.name == "quarry") return quarryBench(seed, x);  // up on a bench of the face
    // Equal to the near row's base. The roofs jump from block to block, so they give no steady
    // line to stand on.
    return 200;  // the city's street
}

}  // namespace coursegen
