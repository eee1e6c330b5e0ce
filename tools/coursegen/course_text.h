// The short text description of one course, as read from tools/coursegen/courses/levelN.txt.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace coursegen {

// A bad description: what() is "file:line: problem".
class CourseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A number as written: a decimal, or a fraction "a/b" kept at full precision.
struct Number {
    double value = 0;
    std::string literal;  // C++ spelling for a fraction ("44.0 / 15"), empty for a decimal
};

enum class FinishPlace { First, Eighth, Last };
enum class LeftWallForm { Straight, Stepped, Leaning };
enum class RightEndForm { Bank, Ledge, Kink };

// One floor feature, left to right from the left wall's foot. Heights are "up" positive.
struct Feature {
    enum Kind { Flat, Hill, Dip, Slope, Ramp, Step, Gap, Table } kind = Flat;
    double a = 0;  // length along x (Step: rise)
    double b = 0;  // height (Hill, Dip, Slope, Ramp, Table)
    int line = 0;
};

struct Platform {
    double x = 0, y = 0, length = 0;  // left end, centre line, length
    int line = 0;
};

struct Prop {
    std::string symbol;  // art symbol of the prop, e.g. "Tyre"
    char shape = 'B';    // 'C' circle, else box
    int density10 = 10;  // density in tenths
    double x = 0;        // centre x; it rests on the ground beneath
    int line = 0;
};

struct CourseText {
    std::string file;
    int course = 0;
    std::string theme = "meadow";
    int pieces = 0, shortPieces = 0, runs = 1;
    FinishPlace finishPlace = FinishPlace::Last;

    double floorY = 7;  // floor centre line at the left wall
    LeftWallForm leftForm = LeftWallForm::Straight;
    double leftX = 0.6, leftTop = 0.45;
    int leftPieces = 1;
    double leanDegrees = 0;

    double rightX = 109.2, rightTop = 0.15;
    RightEndForm rightForm = RightEndForm::Bank;
    double endWidth = 4.2, endHeight = 4.4;  // bank, ledge or kink size
    int bankPieces = 8;

    bool hasCeiling = true;
    double ceilingLeft = 105;
    std::optional<double> ceilingOverlapLeft;  // a second ceiling piece lying on the first

    double finishX = 105.6;
    std::optional<Number> finishWidth, finishHeight;  // half-extents; derived when absent
    double finishBelowCeiling = -0.08;  // top end relative to the ceiling's underside (negative: into it)

    double startX = 2.6, startAbove = 1.0;
    // How finely flats are divided against curves: 1 shares the pieces out evenly by length,
    // less leaves flats in longer pieces (and curves in shorter ones).
    double flatWeight = 0.4;

    std::vector<Feature> features;
    std::vector<Platform> platforms;
    std::vector<Prop> props;
    std::vector<double> checkpoints;  // x of each checkpoint

    // A crack in a level floor: at the joint nearest x the piece ending there is cut short by
    // width (a gap along the line), or, with a negative width, runs on past it (an overlap).
    struct Crack {
        double x = 0, width = 0;
        int line = 0;
    };
    std::vector<Crack> cracks;

    // Records carrying showLast: the first `hiddenLast` short records say false; the first
    // `longShowLast` long ground pieces carry it (true) as a thirteenth key.
    int hiddenLast = 0, longShowLast = 0;

    // "file:line: message" for errors found after parsing.
    std::string where(int line) const { return file + ":" + std::to_string(line); }
};

// Reads a description; throws CourseError naming the file and line.
CourseText readCourseText(const std::string& path);

}  // namespace coursegen
