// brackwen-coursegen: builds each course's record list (levels/levelN.cpp) and its art
// (art/levels/levelN.json and drawings) from the short description in courses/levelN.txt.
//
//   brackwen-coursegen [--root DIR] [levelN.txt ...]
//
// DIR is the source tree (default: the one this program was built from); with no files, every
// description in DIR/tools/coursegen/courses is built.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "course_art.h"
#include "course_text.h"
#include "ground_line.h"
#include "landmarks.h"
#include "record_list.h"

namespace fs = std::filesystem;
using namespace coursegen;

int main(int argc, char** argv) {
    fs::path root = fs::path(BRACKWEN_ART_DIR).parent_path();
    std::vector<fs::path> files;
    // Named files are used as given, relative to the working directory and not to root. A "--root"
    // with nothing after it falls through to the usage message.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--root" && i + 1 < argc) root = argv[++i];
        else if (arg.starts_with("-")) {
            std::fprintf(stderr, "usage: brackwen-coursegen [--root DIR] [levelN.txt ...]\n");
            return 2;
        } else files.emplace_back(arg);
    }
    if (files.empty()) {
        fs::path dir = root / "tools/coursegen/courses";
        std::error_code ec;
        // With the error code passed in, a directory that cannot be opened gives an empty loop and
        // sets ec, which is tested below. A directory without .txt files builds nothing and
        // returns 0.
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".txt") files.push_back(e.path());
        if (ec) {
            std::fprintf(stderr, "%s: %s\n", dir.c_str(), ec.message().c_str());
            return 1;
        }
        // Directory order is unspecified, so sorting makes the report repeatable. It sorts as
        // text: level10.txt comes before level2.txt.
        std::sort(files.begin(), files.end());
    }
    try {
        for (const fs::path& file : files) {
            CourseText course = readCourseText(file.string());
            GroundLine line = buildGroundLine(course);
            // The checks throw before the output is opened, so a course that fails them keeps its
            // old source. Courses built earlier in the loop stay written.
            RecordListOut list = makeRecordList(course, line);
            fs::path out = root / "levels" / ("level" + std::to_string(course.course) + ".cpp");
            // Binary mode keeps line ends as a bare newline on every platform.
            std::ofstream src(out, std::ios::binary);
            src << recordListSource(course, list);
            if (!src) throw CourseError(out.string() + ": cannot write");
            writeCourseArt(course, line, list, root / "art/levels");
            std::printf("course %2d: %zu records, %d runs, joints within %.2f mm; %s, %s\n", course.course,
                        list.records.size(), list.runs, list.worstJoint * 1000, course.theme.c_str(),
                        landmarkName(course.course));
        }
    } catch (const CourseError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
