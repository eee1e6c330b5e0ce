/*
 * Turns a course description, a text of one directive per line, into a CourseText. readCourseText
 * strips comments, splits each line into words and hands them to readLine, which picks a branch by
 * the first word and pulls the rest through a LineReader; terrain features go on to readFeature.
 * Single-valued directives overwrite their fields, so the last one wins, while features, cracks,
 * platforms, props and checkpoints pile up in file order. The first bad word ends the read with a
 * CourseError naming its line.
 */
#include "course_text.h"

#include "looks.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace coursegen {
namespace {

// A cursor over one line's words. Each call consumes the next word, so the order of calls in
// readLine and readFeature is the grammar of a directive. It holds the course by reference, for
// error positions only, and must not outlive it.
class LineReader {
public:
    LineReader(const CourseText& course, int line, std::vector<std::string> words)
        : course_(course), line_(line), words_(std::move(words)) {}

    // Being noreturn, it lets callers carry on after a failed check as if the check had passed.
    [[noreturn]] void fail(const std::string& problem) const {
        throw CourseError(course_.where(line_) + ": " + problem);
    }
    bool more() const { return next_ < words_.size(); }
    std::string word(const char* what) {
        // words_[0] is the directive itself, so words_ must never be empty; readCourseText skips
        // blank lines before making a reader.
        if (!more()) fail(std::string("missing ") + what + " after \"" + words_[0] + "\"");
        return words_[next_++];
    }
    // Takes a decimal or a fraction. A fraction also keeps its text: "1/3" gives the value
    // 0.333... and the literal "1.0 / 3", while a plain decimal leaves the literal alone. Only the
    // first slash splits, so "1/2/3" fails in parse on "2/3".
    Number number(const char* what) {
        std::string w = word(what);
        Number n;
        auto slash = w.find('/');
        if (slash != std::string::npos) {
            double a = parse(w.substr(0, slash), what), b = parse(w.substr(slash + 1), what);
            if (b == 0) fail(std::string("zero denominator in ") + what);
            n.value = a / b;
            n.literal = w.substr(0, slash) + ".0 / " + w.substr(slash + 1);
        } else {
            n.value = parse(w, what);
        }
        return n;
    }
    // Refuses fractions, because returning a bare double would lose the literal.
    double real(const char* what) {
        Number n = number(what);
        if (!n.literal.empty()) fail(std::string(what) + " must be a decimal number");
        return n.value;
    }
    double positive(const char* what) {
        double v = real(what);
        if (!(v > 0)) fail(std::string(what) + " must be positive");
        return v;
    }
    int whole(const char* what) {
        double v = real(what);
        // The upper limit also keeps the cast to int in range. "3.0" passes as 3, and so does 0;
        // callers that need at least 1 check for it themselves.
        if (v != std::floor(v) || v < 0 || v > 100000) fail(std::string(what) + " must be a whole number");
        return static_cast<int>(v);
    }
    void keyword(const char* expected) {
        std::string w = word(expected);
        if (w != expected) fail("expected \"" + std::string(expected) + "\", found \"" + w + "\"");
    }
    void done() const {
        if (more()) fail("unexpected \"" + words_[next_] + "\"");
    }

private:
    double parse(const std::string& w, const char* what) const {
        char* end = nullptr;
        double v = std::strtod(w.c_str(), &end);
        // The whole word must be used up, so "12m" fails. An empty word, as on either side of
        // "/3", needs its own test because strtod returns 0 for it without complaint. The finite
        // test stops "inf", "nan" and overflowing values.
        if (w.empty() || *end != '\0' || !std::isfinite(v)) fail("bad " + std::string(what) + " \"" + w + "\"");
        return v;
    }
    const CourseText& course_;
    int line_;
    std::vector<std::string> words_;
    // Starts past the directive word.
    size_t next_ = 1;
};

// The meaning of a and b depends on the kind: a is a length except for a step, where it is the
// rise; b is a height or rise and stays unset for flat, gap and step.
void readFeature(CourseText& c, LineReader& r, const std::string& key, int line) {
    static const std::map<std::string, Feature::Kind> kinds = {
        {"flat", Feature::Flat}, {"hill", Feature::Hill},   {"dip", Feature::Dip}, {"slope", Feature::Slope},
        {"ramp", Feature::Ramp}, {"step", Feature::Step},   {"gap", Feature::Gap}, {"table", Feature::Table}};
    Feature f;
    // at() throws std::out_of_range rather than a CourseError for a missing key, so this map and
    // the list of feature names in readLine must change together.
    f.kind = kinds.at(key);
    f.line = line;
    switch (f.kind) {
    case Feature::Flat:
    case Feature::Gap: f.a = r.positive("length"); break;
    case Feature::Step:
        f.a = r.real("rise");
        if (f.a == 0) r.fail("a step needs a non-zero rise");
        break;
    case Feature::Hill:
    case Feature::Dip:
    case Feature::Table:
        f.a = r.positive("length");
        f.b = r.positive("height");
        break;
    case Feature::Slope:
    case Feature::Ramp:
        f.a = r.positive("length");
        // Unlike the height of a hill, dip or table, this rise may be zero or negative.
        f.b = r.real("rise");
        break;
    }
    c.features.push_back(f);
}

void readLine(CourseText& c, LineReader& r, const std::string& key, int line) {
    if (key == "course") {
        c.course = r.whole("course number");
    } else if (key == "theme") {
        c.theme = r.word("theme");
        // The drawing code dereferences findLook's result untested, so an unknown theme has to
        // stop here.
        if (!findLook(c.theme)) r.fail("unknown theme \"" + c.theme + "\" (" + lookNames() + ")");
    } else if (key == "pieces") {
        c.pieces = r.whole("piece count");
        r.keyword("short");
        c.shortPieces = r.whole("short piece count");
        r.keyword("finish");
        std::string place = r.word("finish place");
        if (place == "first") c.finishPlace = FinishPlace::First;
        else if (place == "eighth") c.finishPlace = FinishPlace::Eighth;
        else if (place == "last") c.finishPlace = FinishPlace::Last;
        else r.fail("finish place must be first, eighth or last");
        r.keyword("runs");
        c.runs = r.whole("run count");
    } else if (key == "floor") {
        c.floorY = r.positive("floor y");
    } else if (key == "left-wall") {
        c.leftX = r.positive("x");
        r.keyword("top");
        c.leftTop = r.positive("top y");
        std::string form = r.word("form");
        if (form == "pieces") {
            c.leftForm = LeftWallForm::Straight;
            c.leftPieces = r.whole("piece count");
            if (c.leftPieces < 1 || c.leftPieces > 2) r.fail("a straight left wall has 1 or 2 pieces");
        } else if (form == "stepped") {
            c.leftForm = LeftWallForm::Stepped;
            c.leftPieces = 5;
        } else if (form == "lean") {
            c.leftForm = LeftWallForm::Leaning;
            c.leanDegrees = r.positive("lean in degrees");
            c.leftPieces = 1;
        } else {
            r.fail("left wall form must be pieces, stepped or lean");
        }
    } else if (key == "right-wall") {
        c.rightX = r.positive("x");
        r.keyword("top");
        c.rightTop = r.positive("top y");
    } else if (key == "bank" || key == "ledge" || key == "kink") {
        // The three forms share the same fields, and a later one replaces an earlier one. Only a
        // bank reads a piece count; an extra number after a ledge or kink is caught by done().
        c.rightForm = key == "bank" ? RightEndForm::Bank : key == "ledge" ? RightEndForm::Ledge : RightEndForm::Kink;
        c.endWidth = r.positive("width");
        c.endHeight = r.positive("height");
        if (c.rightForm == RightEndForm::Bank) {
            c.bankPieces = r.whole("bank piece count");
            if (c.bankPieces < 2) r.fail("a bank needs at least 2 pieces");
        }
    } else if (key == "ceiling") {
        std::string first = r.word("ceiling left end");
        if (first == "none") {
            c.hasCeiling = false;
        } else {
            // The word is already consumed, having been tested for "none", so a second reader
            // takes it through the usual number checks. The outer reader stays in place for the
            // optional overlap.
            LineReader again(c, line, {"ceiling", first});
            c.ceilingLeft = again.positive("ceiling left end");
            if (r.more()) {
                r.keyword("overlap");
                c.ceilingOverlapLeft = r.positive("overlap left end");
            }
        }
    } else if (key == "finish") {
        c.finishX = r.positive("finish x");
        // Options come in any order, and a repeated one overwrites the first. Width and height may
        // be fractions; the distance below the ceiling may not.
        while (r.more()) {
            std::string opt = r.word("finish option");
            if (opt == "width") c.finishWidth = r.number("finish width");
            else if (opt == "height") c.finishHeight = r.number("finish height");
            else if (opt == "below") c.finishBelowCeiling = r.real("distance below the ceiling");
            else r.fail("unknown finish option \"" + opt + "\"");
        }
    } else if (key == "start") {
        c.startX = r.positive("start x");
        c.startAbove = r.positive("height above the floor");
    } else if (key == "crack") {
        CourseText::Crack k;
        k.x = r.positive("crack x");
        k.width = r.real("crack width");
        // The sign is kept: a width may be negative, and only its size is limited.
        if (k.width == 0 || std::abs(k.width) > 0.05) r.fail("a crack is 1 mm to 5 cm wide");
        k.line = line;
        c.cracks.push_back(k);
    } else if (key == "show-last") {
        r.keyword("false");
        c.hiddenLast = r.whole("short records with showLast false");
        r.keyword("long");
        c.longShowLast = r.whole("long records with showLast");
    } else if (key == "flat-weight") {
        c.flatWeight = r.positive("flat weight");
    } else if (key == "platform") {
        Platform p;
        p.x = r.positive("x");
        p.y = r.positive("y");
        p.length = r.positive("length");
        p.line = line;
        c.platforms.push_back(p);
    } else if (key == "prop") {
        Prop p;
        p.line = line;
        p.symbol = r.word("prop symbol");
        std::string shape = r.word("shape letter");
        if (shape.size() != 1) r.fail("shape is one letter");
        p.shape = shape[0];
        double density = r.real("density");
        // Density is held in tenths: 1.2 becomes 12. Rounding matters because a product may land
        // just under the whole number, and a plain cast would then lose a tenth. The 0 to 99 limit
        // keeps it to the two digits used in the prop's name, such as "05" for 0.5.
        p.density10 = static_cast<int>(std::lround(density * 10));
        if (p.density10 < 0 || p.density10 > 99) r.fail("density must be 0.0 to 9.9");
        p.x = r.positive("x");
        c.props.push_back(p);
    } else if (key == "checkpoint") {
        c.checkpoints.push_back(r.positive("checkpoint x"));
    } else if (key == "flat" || key == "hill" || key == "dip" || key == "slope" || key == "ramp" ||
               key == "step" || key == "gap" || key == "table") {
        readFeature(c, r, key, line);
    } else {
        r.fail("unknown directive \"" + key + "\"");
    }
    // Shared by every branch, so a new directive must consume all its words or its lines are
    // rejected.
    r.done();
}

}  // namespace

CourseText readCourseText(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw CourseError(path + ": cannot open");
    CourseText c;
    c.file = path;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        // Counted before blank and comment lines are skipped, so that errors give the line number
        // in the file.
        ++line;
        // A # cuts the line anywhere, even inside a word.
        if (auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
        std::istringstream words(text);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        LineReader r(c, line, w);
        readLine(c, r, w[0], line);
    }
    // Checked after the whole file, since directives may come in any order. whole() lets 0
    // through, so "course 0" and "pieces 0" are also turned away here.
    if (c.course < 1 || c.course > 15) throw CourseError(path + ": missing \"course N\" (1 to 15)");
    if (c.pieces <= 0) throw CourseError(path + ": missing \"pieces N short S finish P runs R\"");
    return c;
}

}  // namespace coursegen
