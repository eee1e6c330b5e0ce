/*
 * Turns a course description into chains of straight segments. A builder walks the course from
 * left to right and stores each stretch as a curve with a starting piece count; only then does it
 * deal out the remaining pieces, sample the curves and reverse the main line, so the counts must
 * be final before sampling. Cracks are cut into the finished chains, and the finish height and
 * platform clearance are read from the cracked line. Coordinates are metres with y growing
 * downward, so a rise is a subtraction and the highest ground has the smallest y.
 */
#include "ground_line.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace coursegen {
namespace {

constexpr double pi = std::numbers::pi;

// Vertices sit on a 2 mm grid so that every midpoint is a whole millimetre.
double snap(double v) { return std::round(v * 500.0) / 500.0; }
Vec snap(Vec v) { return {snap(v.x), snap(v.y)}; }

// A stretch of the line drawn left to right, divided into `pieces` segments along `curve`.
struct Element {
    int chain = 0;
    Surface surface = Surface::Floor;
    std::function<Vec(double)> curve;  // t in [0, 1]
    double length = 0;
    int pieces = 1;
    // Only a flexible stretch can receive pieces beyond its starting count; walls, steps and the
    // right end's shapes keep theirs.
    bool flexible = false;
    double weight = 1;  // finer division where larger
    int line = 0;
};

// Adds up 256 chords at equal steps of t: right for a straight stretch up to rounding, slightly
// short for a bent one.
double arcLength(const std::function<Vec(double)>& f) {
    double len = 0;
    Vec p = f(0);
    for (int i = 1; i <= 256; ++i) {
        Vec q = f(i / 256.0);
        len += std::hypot(q.x - p.x, q.y - p.y);
        p = q;
    }
    return len;
}

class Builder {
public:
    explicit Builder(const CourseText& c) : c_(c) {}

    GroundLine build() {
        leftWall();
        for (const Feature& f : c_.features) feature(f);
        rightEnd();
        // Extras are numbered after the main parts, so they can only be added once the features
        // are done, because a gap raises chainCount_. With one gap, an overlapping ceiling and one
        // platform, the main parts are chains 0 and 1, the ceiling piece is 2 and the platform 3.
        int extras = 0;
        if (c_.ceilingOverlapLeft) {
            Vec a{*c_.ceilingOverlapLeft, c_.rightTop}, b{c_.rightX, c_.rightTop};
            add(straight(a, b), Surface::Ceiling, 1, false, 1, 0, chainCount_ + extras++);
        }
        for (const Platform& p : c_.platforms) {
            Vec a{p.x, p.y}, b{p.x + p.length, p.y};
            add(straight(a, b), Surface::Platform, minFlat(p.length), true, c_.flatWeight, p.line, chainCount_ + extras++);
        }
        distribute();
        return assemble(chainCount_ + extras);
    }

private:
    static std::function<Vec(double)> straight(Vec a, Vec b) {
        return [a, b](double t) { return Vec{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
    }
    // Pieces of 5 m at most, and at least one: 12 m gives ceil(2.4) = 3. The 1e-9 keeps a length
    // that rounding has pushed just past a multiple, such as 10.000000001, at 2 pieces rather than
    // 3.
    static int minFlat(double len) { return std::max(1, static_cast<int>(std::ceil(len / 5.0 - 1e-9))); }
    static int minSlope(double len) { return std::max(1, static_cast<int>(std::ceil(len / 2.0 - 1e-9))); }

    void add(std::function<Vec(double)> curve, Surface s, int pieces, bool flexible, double weight, int line,
             int chain = -1) {
        Element e;
        e.chain = chain < 0 ? chainCount_ - 1 : chain;
        e.surface = s;
        // Has to be measured before the next line moves the curve away.
        e.length = arcLength(curve);
        e.curve = std::move(curve);
        e.pieces = pieces;
        e.flexible = flexible;
        e.weight = weight;
        e.line = line;
        elements_.push_back(std::move(e));
    }
    void lineTo(Vec to, Surface s, int pieces, bool flexible, double weight, int line) {
        add(straight(cursor_, to), s, pieces, flexible, weight, line);
        cursor_ = to;
    }

    void leftWall() {
        double x = c_.leftX, top = c_.leftTop, floor = c_.floorY;
        if (!(top < floor - 1)) throw CourseError(c_.file + ": left wall top must lie well above the floor");
        switch (c_.leftForm) {
        case LeftWallForm::Straight:
            cursor_ = {x, top};
            lineTo({x, floor}, Surface::Wall, c_.leftPieces, false, 1, 0);
            break;
        case LeftWallForm::Leaning:
            // The foot stays at leftX and a positive angle moves the top to the left. With the
            // default sizes, 4 degrees shifts it by 0.46 m to x 0.14, while 5 degrees shifts it by
            // 0.57 m to x 0.03 and is refused.
            cursor_ = {x - std::tan(c_.leanDegrees * pi / 180) * (floor - top), top};
            if (cursor_.x <= 0.05) throw CourseError(c_.file + ": the leaning left wall's top leaves the course");
            lineTo({x, floor}, Surface::Wall, 1, false, 1, 0);
            break;
        case LeftWallForm::Stepped: {
            // Three equal rises joined by two treads of 0.3 m, so the foot, where the features
            // start, lies 0.6 m right of leftX. The treads count as wall, so groundBelow() passes
            // over them.
            double rise = (floor - top) / 3;
            cursor_ = {x, top};
            lineTo({x, top + rise}, Surface::Wall, 1, false, 1, 0);
            lineTo({x + 0.3, top + rise}, Surface::Wall, 1, false, 1, 0);
            lineTo({x + 0.3, top + 2 * rise}, Surface::Wall, 1, false, 1, 0);
            lineTo({x + 0.6, top + 2 * rise}, Surface::Wall, 1, false, 1, 0);
            lineTo({x + 0.6, floor}, Surface::Wall, 1, false, 1, 0);
            break;
        }
        }
    }

    void feature(const Feature& f) {
        Vec a = cursor_;
        switch (f.kind) {
        case Feature::Flat:
            lineTo({a.x + f.a, a.y}, Surface::Floor, minFlat(f.a), true, c_.flatWeight, f.line);
            break;
        case Feature::Ramp: {
            Vec b{a.x + f.a, a.y - f.b};
            lineTo(b, Surface::Floor, minSlope(std::hypot(f.a, f.b)), true, 0.5, f.line);
            break;
        }
        case Feature::Step:
            lineTo({a.x, a.y - f.a}, Surface::Floor, 1, false, 1, f.line);
            break;
        case Feature::Table:
            lineTo({a.x, a.y - f.b}, Surface::Floor, 1, false, 1, f.line);
            lineTo({a.x + f.a, a.y - f.b}, Surface::Floor, minFlat(f.a), true, c_.flatWeight, f.line);
            lineTo({a.x + f.a, a.y}, Surface::Floor, 1, false, 1, f.line);
            break;
        case Feature::Hill:
        case Feature::Dip: {
            double w = f.a, h = f.kind == Feature::Hill ? f.b : -f.b;
            // The cosine term gives 0, 1/2, 1, 1/2, 0 at the quarter points, so the curve leaves
            // and rejoins the floor level, and the starting four pieces put a vertex on the crest.
            // The start point is captured by value because cursor_ has moved on by the time the
            // curve is sampled.
            add([a, w, h](double t) { return Vec{a.x + w * t, a.y - h * (1 - std::cos(2 * pi * t)) / 2}; },
                Surface::Floor, 4, true, 1, f.line);
            cursor_ = {a.x + w, a.y};
            break;
        }
        case Feature::Slope: {
            double w = f.a, h = f.b;
            add([a, w, h](double t) { return Vec{a.x + w * t, a.y - h * (1 - std::cos(pi * t)) / 2}; },
                Surface::Floor, 3, true, 1, f.line);
            cursor_ = {a.x + w, a.y - h};
            break;
        }
        case Feature::Gap:
            // Nothing is stored for the gap itself; the stretches after it go into the next chain,
            // at the same height.
            ++chainCount_;
            cursor_ = {a.x + f.a, a.y};
            break;
        }
        // Looks only at where the feature ends; a crest or table top in between is tested vertex
        // by vertex in assemble(), with its own limits.
        if (cursor_.y <= 1 || cursor_.y >= 7.8)
            throw CourseError(c_.where(f.line) + ": the floor leaves the course (y " + std::to_string(cursor_.y) + ")");
    }

    void rightEnd() {
        double endStart = c_.rightX - c_.endWidth;
        if (cursor_.x > endStart - 1)
            throw CourseError(c_.file + ": the floor features run to x " + std::to_string(cursor_.x) +
                              ", past the right end's foot at " + std::to_string(endStart));
        double run = endStart - cursor_.x;
        lineTo({endStart, cursor_.y}, Surface::Floor, minFlat(run), true, c_.flatWeight, 0);
        Vec a = cursor_;
        switch (c_.rightForm) {
        case RightEndForm::Bank: {
            double w = c_.endWidth, h = c_.endHeight;
            // A quarter ellipse that starts level with the floor and ends upright at the right
            // wall. From a floor at y 7 with height 4.4 it ends at y 2.6, where the wall takes
            // over.
            add([a, w, h](double t) {
                double th = t * pi / 2;
                return Vec{a.x + w * std::sin(th), a.y - h + h * std::cos(th)};
            }, Surface::Floor, c_.bankPieces, false, 1, 0);
            cursor_ = {a.x + w, a.y - h};
            break;
        }
        case RightEndForm::Ledge:
            lineTo({a.x, a.y - c_.endHeight}, Surface::Floor, 1, false, 1, 0);
            lineTo({c_.rightX, a.y - c_.endHeight}, Surface::Floor, 1, false, 1, 0);
            break;
        case RightEndForm::Kink:
            lineTo({c_.rightX, a.y - c_.endHeight}, Surface::Floor, 1, false, 1, 0);
            break;
        }
        lineTo({c_.rightX, c_.rightTop}, Surface::Wall, 1, false, 1, 0);
        if (c_.hasCeiling) {
            if (!(c_.ceilingLeft < c_.rightX - 1)) throw CourseError(c_.file + ": the ceiling must run left of the right wall");
            lineTo({c_.ceilingLeft, c_.rightTop}, Surface::Ceiling, 1, false, 1, 0);
        }
    }

    // Gives every flexible stretch its share of the pieces left over, finest where the pieces
    // would be longest, so the total is exactly the course's count.
    void distribute() {
        int total = 0;
        for (const Element& e : elements_) total += e.pieces;
        if (total > c_.pieces)
            throw CourseError(c_.file + ": the features need at least " + std::to_string(total) + " pieces, " +
                              std::to_string(c_.pieces) + " asked");
        for (; total < c_.pieces; ++total) {
            Element* best = nullptr;
            double bestKey = -1;
            for (Element& e : elements_) {
                if (!e.flexible) continue;
                // Average piece length times weight; the largest key gets the next piece, the
                // earlier stretch on a tie. A 20 m flat at weight 0.4 starts with 4 pieces and key
                // 2, a hill 6 m long with 4 pieces and key 1.5: the flat goes to 5 pieces (1.6)
                // and 6 (1.33) before the hill gets its fifth.
                double key = e.length * e.weight / e.pieces;
                if (key > bestKey) bestKey = key, best = &e;
            }
            if (!best) throw CourseError(c_.file + ": nothing to subdivide to reach the piece count");
            ++best->pieces;
        }
    }

    GroundLine assemble(int chains) const {
        // Left-to-right chains first, then each turned into line order.
        std::vector<std::vector<Piece>> ltr(chains);
        for (const Element& e : elements_) {
            for (int i = 0; i < e.pieces; ++i) {
                Piece p{snap(e.curve(double(i) / e.pieces)), snap(e.curve(double(i + 1) / e.pieces)), e.surface};
                if (std::hypot(p.b.x - p.a.x, p.b.y - p.a.y) < 0.028)
                    throw CourseError(c_.where(e.line) + ": a piece shorter than 28 mm; use fewer pieces here");
                for (Vec v : {p.a, p.b})
                    if (v.y < 0.1 || v.y > 7.73)
                        throw CourseError(c_.where(e.line) + ": the line leaves the course's height (y " +
                                          std::to_string(v.y) + ", keep it within 0.1 to 7.73)");
                ltr[e.chain].push_back(p);
            }
        }
        GroundLine g;
        g.mainChains = chainCount_;
        // Main line parts: the rightmost part first, so chains[0] starts at the ceiling.
        for (int i = chainCount_ - 1; i >= 0; --i) {
            std::vector<Piece> ch;
            // Both the order of the pieces and the two ends of each are swapped: A-B, B-C becomes
            // C-B, B-A.
            for (auto it = ltr[i].rbegin(); it != ltr[i].rend(); ++it) ch.push_back({it->b, it->a, it->surface});
            g.chains.push_back(std::move(ch));
        }
        for (int i = chainCount_; i < chains; ++i) g.chains.push_back(ltr[i]);
        return g;
    }

    const CourseText& c_;
    std::vector<Element> elements_;
    Vec cursor_;
    int chainCount_ = 1;
};

}  // namespace

int GroundLine::pieceCount() const {
    int n = 0;
    for (const auto& ch : chains) n += static_cast<int>(ch.size());
    return n;
}

std::optional<double> GroundLine::groundBelow(double x, double y0) const {
    std::optional<double> best;
    for (const auto& ch : chains) {
        for (const Piece& p : ch) {
            if (p.surface != Surface::Floor && p.surface != Surface::Platform) continue;
            double x0 = std::min(p.a.x, p.b.x), x1 = std::max(p.a.x, p.b.x);
            // Upright pieces are skipped because the interpolation below would divide by their
            // width of zero. At a joint both neighbours count, and the higher one wins.
            if (x < x0 || x > x1 || x1 - x0 < 1e-9) continue;
            double y = p.a.y + (p.b.y - p.a.y) * (x - p.a.x) / (p.b.x - p.a.x);
            if (y > y0 && (!best || y < *best)) best = y;
        }
    }
    return best;
}

namespace {

// Opens (or overlaps) the joint of two level floor pieces nearest the crack's x.
void crack(GroundLine& g, const CourseText& c, const CourseText::Crack& k) {
    Piece* best = nullptr;
    double bestDistance = 1.0;
    for (int ch = 0; ch < g.mainChains; ++ch) {
        auto& pieces = g.chains[static_cast<size_t>(ch)];
        for (size_t i = 0; i + 1 < pieces.size(); ++i) {
            Piece& p = pieces[i];
            const Piece& q = pieces[i + 1];
            // Comparing heights exactly works because the vertices were snapped to the grid.
            if (p.surface != Surface::Floor || p.a.y != p.b.y || q.a.y != q.b.y) continue;
            if (std::abs(p.b.x - k.x) < bestDistance) bestDistance = std::abs(p.b.x - k.x), best = &p;
        }
    }
    if (!best) throw CourseError(c.where(k.line) + ": no joint of two level floor pieces within 1 m of the crack");
    const double len = std::abs(best->b.x - best->a.x), dir = best->b.x > best->a.x ? 1 : -1;
    if (len < 0.2) throw CourseError(c.where(k.line) + ": the piece at the crack is too short");
    // Main chains follow the floor from right to left, so dir is -1 and b is the left end: with
    // width 0.1 a piece from x 30 to 25 now ends at 25.1, with width -0.1 at 24.9. The next piece
    // still starts at 25.
    best->b.x -= dir * k.width;
}

}  // namespace

GroundLine buildGroundLine(const CourseText& course) {
    GroundLine g = Builder(course).build();
    // Has to come before the finish and platform lookups, so that they see the cracked line; each
    // crack works on what the earlier ones left.
    for (const auto& k : course.cracks) crack(g, course, k);
    auto below = g.groundBelow(course.finishX, 1.0);
    if (!below) throw CourseError(course.file + ": no floor beneath the finish");
    g.finishGroundY = *below;
    // A platform hangs high enough to ride under it.
    for (const Platform& p : course.platforms) {
        for (double x = p.x; x <= p.x + p.length + 1e-9; x += 0.25) {
            // Starting 0.05 below the platform's own centre line keeps the platform from finding
            // itself. One at y 3 needs the ground at y 5.6 or lower down, and a gap beneath a
            // sampled x is refused too.
            auto floor = g.groundBelow(x, p.y + 0.05);
            if (!floor || *floor - p.y < 2.6)
                throw CourseError(course.where(p.line) + ": the platform must stand 2.6 m or more above the floor");
        }
    }
    return g;
}

}  // namespace coursegen
