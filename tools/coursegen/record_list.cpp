/*
 * Turns the pieces of a ground line into an ordered list of records and then into C++ source. Each
 * number is rounded to its written form first, and the pieces' ends are rebuilt from those rounded
 * values, so the joint checks measure what the written list will give and not the exact input.
 * Pieces are grouped into runs, the runs are reordered, the finish is slotted in, and the source
 * writer then copies the stored literals unchanged.
 */
#include "record_list.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <sstream>

namespace coursegen {
namespace {

constexpr double pi = std::numbers::pi;

// A number that came with its own text keeps that text, even with more than three decimals; others
// are rounded by writeDecimal.
Written writeFull(const Number& n) {
    if (n.literal.empty()) return writeDecimal(n.value);
    return {n.literal, n.value};
}

// Width is half the length, so sign -1 gives the start and +1 the end. A centre at (2, 1) with
// width 0.5 and rotation pi/2 has its axis at angle pi: sign +1 gives (1.5, 1).
Vec axisEnd(const EncodedRecord& r, double sign) {
    double angle = r.rotation.value + pi / 2;
    return {r.x.value + sign * r.width.value * std::cos(angle), r.y.value + sign * r.width.value * std::sin(angle)};
}

double distance(Vec p, Vec q) { return std::hypot(p.x - q.x, p.y - q.y); }

// All four pairings are tried because either end of one piece may meet either end of the other.
bool touches(const EncodedRecord& p, const EncodedRecord& q, double tolerance) {
    return distance(p.a, q.a) < tolerance || distance(p.a, q.b) < tolerance || distance(p.b, q.a) < tolerance ||
           distance(p.b, q.b) < tolerance;
}

// Splits `pieces` into `count` runs of nearly equal length.
std::vector<std::vector<Piece>> split(const std::vector<Piece>& pieces, int count) {
    std::vector<std::vector<Piece>> out;
    size_t n = pieces.size(), from = 0;
    for (int i = 0; i < count; ++i) {
        // Multiplying before dividing spreads the remainder and makes the last cut land on n: 7
        // pieces in 3 runs are cut at 2, 4 and 7, giving 2, 2 and 3.
        size_t to = n * (i + 1) / count;
        out.emplace_back(pieces.begin() + from, pieces.begin() + to);
        from = to;
    }
    return out;
}

// At rotation 0 the first axis points along y, so the finish's width is half its vertical extent.
// With no ceiling, a rightTop of 2 and a floor at 5, top is 2.02, bottom 5.05, width 1.515 and the
// centre y 3.535.
EncodedRecord finishRecord(const CourseText& c, const GroundLine& line) {
    double top = c.hasCeiling ? c.rightTop + 0.1 + c.finishBelowCeiling : c.rightTop + 0.02;
    double bottom = line.finishGroundY + 0.05;
    EncodedRecord f;
    f.kind = EncodedRecord::Finish;
    f.x = writeDecimal(c.finishX);
    f.width = c.finishWidth ? writeFull(*c.finishWidth) : writeDecimal((bottom - top) / 2);
    f.height = c.finishHeight ? writeFull(*c.finishHeight) : writeDecimal(0.25);
    f.y = writeDecimal(top + f.width.value);
    f.rotation = writeDecimal(0);
    double foot = f.y.value + f.width.value;
    // A derived width puts the foot about 0.05 m beyond the floor's y, so this mainly tests a
    // width given in the description.
    if (std::abs(foot - line.finishGroundY) > 0.15)
        throw CourseError(c.file + ": the finish's foot at y " + std::to_string(foot) +
                          " is not within 0.15 m of the floor at " + std::to_string(line.finishGroundY));
    if (c.hasCeiling && (c.finishX - c.ceilingLeft < 0.3 || c.finishX - c.ceilingLeft > 3.2))
        throw CourseError(c.file + ": the ceiling must end 0.3 to 3.2 m left of the finish");
    return f;
}

}  // namespace

Written writeDecimal(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    // The value is read back from the text, so later sums use the rounded number and not v.
    return {s, std::strtod(s.c_str(), nullptr)};
}

EncodedRecord encodePiece(Vec a, Vec b, EncodedRecord::Kind kind) {
    EncodedRecord r;
    r.kind = kind;
    r.x = writeDecimal((a.x + b.x) / 2);
    r.y = writeDecimal((a.y + b.y) / 2);
    r.width = writeDecimal(std::hypot(b.x - a.x, b.y - a.y) / 2);
    r.height = writeDecimal(0.1);
    // For a level piece running toward larger x, atan2 gives 0 and rot starts at -pi/2. That end
    // of the range is excluded, so a full turn is added and 3pi/2 is written as 4.712.
    double rot = std::atan2(b.y - a.y, b.x - a.x) - pi / 2;
    while (rot <= -pi / 2) rot += 2 * pi;
    while (rot > 3 * pi / 2) rot -= 2 * pi;
    r.rotation = writeDecimal(rot);
    // Rounding may step outside the range at its ends; take the nearest value inside.
    if (r.rotation.value <= -pi / 2) r.rotation = writeDecimal(-1.57);
    if (r.rotation.value > 3 * pi / 2) r.rotation = writeDecimal(4.712);
    // The ends as the builder will see them: the box's first axis points at rotation + pi/2.
    r.a = axisEnd(r, -1);
    r.b = axisEnd(r, +1);
    return r;
}

RecordListOut makeRecordList(const CourseText& c, const GroundLine& line) {
    RecordListOut out;
    const int total = line.pieceCount();
    if (total != c.pieces) throw CourseError(c.file + ": built " + std::to_string(total) + " pieces");

    // Runs of pieces in list order, and the kind of record each run is written as.
    std::vector<std::vector<Piece>> runs;
    std::vector<EncodedRecord::Kind> kinds;
    if (c.finishPlace == FinishPlace::First) {
        // With the finish first, the whole line is written as a single short run, so it has to be
        // one chain.
        if (line.chains.size() != 1)
            throw CourseError(c.file + ": a course whose finish comes first must be one unbroken line "
                              "(no gap, platform or second ceiling piece)");
        if (c.shortPieces != total) throw CourseError(c.file + ": a course whose finish comes first has only short pieces");
        if (c.runs != 1) throw CourseError(c.file + ": a course whose finish comes first is one run");
        runs.push_back(line.chains[0]);
        kinds.push_back(EncodedRecord::Short);
    } else {
        // Short records first: the tail of the main line, ending at the left wall's top.
        const std::vector<Piece>& tail = line.chains[line.mainChains - 1];
        if (c.shortPieces < 1 || c.shortPieces > static_cast<int>(tail.size()))
            throw CourseError(c.file + ": the short run must lie within the line's left part");
        std::vector<std::vector<Piece>> mainParts;
        for (int i = 0; i < line.mainChains; ++i) mainParts.push_back(line.chains[i]);
        mainParts.back().resize(tail.size() - c.shortPieces);
        // When the short run takes the whole last chain nothing is left of it, and an empty part
        // would still claim a run.
        if (mainParts.back().empty()) mainParts.pop_back();
        int extras = static_cast<int>(line.chains.size()) - line.mainChains;
        // One run goes to the short pieces and one to each extra chain. With 8 runs and 2 extras,
        // 5 remain for the main line.
        int mainRuns = c.runs - 1 - extras;
        if (mainRuns < static_cast<int>(mainParts.size()) || c.runs < 3 || c.runs > 20)
            throw CourseError(c.file + ": runs must be 3 to 20 and leave each part of the line a run");
        // One run per part, then more cuts where the runs are longest.
        std::vector<int> cuts(mainParts.size(), 1);
        for (int left = mainRuns - static_cast<int>(mainParts.size()); left > 0; --left) {
            size_t best = 0;
            // Lengths per run are compared by cross-multiplying, which avoids fractions, and a tie
            // keeps the earlier part. Parts of 10 and 4 pieces sharing 4 runs get 3 and 1 cuts, so
            // runs of 3, 3, 4 and 4.
            for (size_t i = 1; i < cuts.size(); ++i)
                if (mainParts[i].size() * cuts[best] > mainParts[best].size() * cuts[i]) best = i;
            ++cuts[best];
        }
        std::vector<std::vector<Piece>> longRuns;
        for (size_t i = 0; i < mainParts.size(); ++i)
            for (auto& r : split(mainParts[i], cuts[i])) longRuns.push_back(std::move(r));
        for (size_t i = line.mainChains; i < line.chains.size(); ++i) longRuns.push_back(line.chains[i]);

        runs.emplace_back(tail.end() - c.shortPieces, tail.end());
        kinds.push_back(EncodedRecord::Short);
        // Odd runs, then even ones: no two neighbours on the line stand next to each other.
        for (int parity : {1, 0})
            for (size_t i = parity; i < longRuns.size(); i += 2) {
                // Five long runs are listed as 1, 3, 0, 2, 4. runs and kinds must grow together,
                // since they are read by the same index.
                runs.push_back(longRuns[i]);
                kinds.push_back(EncodedRecord::Long);
            }
    }

    EncodedRecord finish = finishRecord(c, line);
    if (c.finishPlace == FinishPlace::First) out.records.push_back(finish);
    for (size_t r = 0; r < runs.size(); ++r) {
        // Right after the short run, the finish stands eighth only if that run has 7 pieces, which
        // is checked once the list is complete.
        if (r == 1 && c.finishPlace == FinishPlace::Eighth) out.records.push_back(finish);
        for (size_t i = 0; i < runs[r].size(); ++i) {
            EncodedRecord rec = encodePiece(runs[r][i].a, runs[r][i].b, kinds[r]);
            if (i > 0) {
                const double gap = distance(out.records.back().b, rec.a);
                bool declared = false;
                // A gap counts as a declared crack if it lies within 1 m of the crack in x and
                // within 2.5 mm of its width. It is then left out of the worst joint.
                for (const auto& k : c.cracks)
                    declared |= std::abs(rec.a.x - k.x) < 1 && std::abs(gap - std::abs(k.width)) < 0.0025;
                if (!declared) out.worstJoint = std::max(out.worstJoint, gap);
            }
            else if (!out.records.empty() && out.records.back().kind != EncodedRecord::Finish &&
                     touches(out.records.back(), rec, 0.05))
                throw CourseError(c.file + ": two runs follow each other along the line; change the run count");
            out.records.push_back(rec);
        }
    }
    if (c.finishPlace == FinishPlace::Last) out.records.push_back(finish);
    // Both counts are spent from the front of the finished list, so this has to follow the
    // ordering. A count left over means there were too few records of that kind.
    int hidden = c.hiddenLast, shown = c.longShowLast;
    for (EncodedRecord& r : out.records) {
        if (r.kind == EncodedRecord::Short && hidden > 0) r.showLast = false, --hidden;
        if (r.kind == EncodedRecord::Long && shown > 0) r.showLast = true, --shown;
    }
    if (hidden > 0 || shown > 0) throw CourseError(c.file + ": fewer records than show-last names");
    if (c.finishPlace == FinishPlace::Eighth && out.records[7].kind != EncodedRecord::Finish)
        throw CourseError(c.file + ": the finish must stand eighth: give 7 short pieces");
    out.runs = static_cast<int>(runs.size());
    // Rounding moves the ends a little: an angle off by 0.0005 swings the end of a 2 m piece by
    // 0.5 mm.
    if (out.worstJoint > 0.0019)
        throw CourseError(c.file + ": pieces join only within " + std::to_string(out.worstJoint * 1000) + " mm");
    return out;
}

std::string recordListSource(const CourseText& c, const RecordListOut& list) {
    std::ostringstream s;
    std::string n = std::to_string(c.course);
    s << "// Course " << n << ": " << list.records.size() << " records.\n"
      << "// Written by brackwen-coursegen from tools/coursegen/courses/level" << n << ".txt; edit that instead.\n"
      << "#include \"levels/LevelStore.h\"\n\n"
      << "namespace {\n\nusing namespace levelrec;\n\n"
      << "constexpr LevelRecord records[] = {\n";
    for (const EncodedRecord& r : list.records) {
        switch (r.kind) {
        case EncodedRecord::Finish:
            s << "    finish(" << r.x.literal << ", " << r.y.literal << ", " << r.width.literal << ", "
              << r.height.literal << "),\n";
            break;
        case EncodedRecord::Short:
        case EncodedRecord::Long:
            // An unset showLast does not equal false, so a short record gets ", false" only when
            // it was set. For long records the test is whether it holds a value, which is enough
            // because they are only ever given true. Ground records leave out their height.
            s << "    " << (r.kind == EncodedRecord::Short ? "terrainShort(" : r.showLast ? "terrainLongShown(" : "terrainLong(")
              << r.x.literal << ", " << r.y.literal << ", " << r.width.literal << ", " << r.rotation.literal
              << (r.kind == EncodedRecord::Short && r.showLast == false ? ", false" : "") << "),\n";
            break;
        }
    }
    s << "};\n\n}  // namespace\n\n"
      << "const RecordList LevelStore::level" << n << "(std::begin(records), std::end(records));\n";
    return s.str();
}

}  // namespace coursegen
