// A damaged library stops loading with one line naming the file and the problem.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/art_library.h"
#include "platform/art_manifest.h"
#include "platform/quote.h"

namespace {

using namespace plat;
namespace fs = std::filesystem;

const char* kSquare = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10"/></svg>)";

struct ErrorCase {
    // Becomes the test's name once every character other than a letter or digit is turned into
    // "_". Two labels must still differ after that, because GoogleTest needs unique names within a
    // suite.
    const char* label;
    const char* manifest;   // library.json
    const char* extraName;  // one more file, or nullptr
    const char* extra;      // its text; nullptr: it is a FIFO (which a blocking open waits on)
    const char* file;       // the file the message names, relative to the folder
    const char* problem;    // part of the message after "\"<file>\": "
};

// Some rows also fix which file gets the blame. A duplicate symbol is reported in library.json and
// not in more.json, so the included file's symbols are taken first. An include cycle is reported
// in more.json, whose include closes the circle. Frames count from 1, so with two frames both a
// stop at 3 and a child range of 2 to 3 are outside.
const ErrorCase kCases[] = {
    {"bad json", R"({ "symbols": { "A": { } )", nullptr, nullptr, "library.json", "bad JSON: "},
    {"missing include", R"({ "include": ["nope.json"] })", nullptr, nullptr, "nope.json",
     "cannot read the manifest (no such file; included from "},
    {"unknown child", R"({ "symbols": { "A": { "children": [ { "symbol": "Ghost" } ] } } })", nullptr, nullptr,
     "library.json", "symbol \"A\": child 1 names unknown symbol \"Ghost\""},
    {"duplicate symbol", R"({ "include": ["more.json"], "symbols": { "A": {} } })", "more.json",
     R"({ "symbols": { "A": {} } })", "library.json", "duplicate symbol \"A\" (first defined in "},
    {"drawing without viewBox", R"({ "symbols": { "A": { "svg": "a.svg" } } })", "a.svg",
     R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)",
     "a.svg", "drawing has no viewBox"},
    {"not a drawing", R"({ "symbols": { "A": { "svg": "a.svg" } } })", "a.svg", "this is not XML", "a.svg",
     "not a readable SVG drawing"},
    {"missing drawing", R"({ "symbols": { "A": { "svg": "gone.svg" } } })", nullptr, nullptr, "gone.svg",
     "no such file (drawing of symbol \"A\" in "},
    {"missing sound", R"({ "sounds": { "Music": "music.wav" } })", nullptr, nullptr, "music.wav",
     "no such file (sound \"Music\" in "},
    {"child frames outside", R"({ "symbols": { "B": {}, "A": { "frames": 2, "children": [ { "symbol": "B", "frames": [2, 3] } ] } } })",
     nullptr, nullptr, "library.json", "symbol \"A\": child 1: frames [2, 3] outside the symbol's frames 1..2"},
    {"stop outside", R"({ "symbols": { "A": { "frames": 2, "stops": [3] } } })", nullptr, nullptr, "library.json",
     "symbol \"A\": stop 3 outside frames 1..2"},
    {"bad colour", R"({ "symbols": { "A": { "children": [ { "text": { "color": "red" } } ] } } })", nullptr, nullptr,
     "library.json", "symbol \"A\": child 1: text: \"color\" must be #rrggbb, not \"red\""},
    {"symbol containing itself", R"({ "symbols": { "A": { "children": [ { "symbol": "B" } ] }, "B": { "children": [ { "symbol": "A" } ] } } })",
     nullptr, nullptr, "library.json", "contains itself (A > B > A)"},
    {"misspelt key", R"({ "symbols": { "A": { "chidren": [] } } })", nullptr, nullptr, "library.json",
     "symbol \"A\": unknown key \"chidren\""},
    {"child with symbol and text", R"({ "symbols": { "B": {}, "A": { "children": [ { "symbol": "B", "text": {} } ] } } })",
     nullptr, nullptr, "library.json", "symbol \"A\": child 1: needs either \"symbol\" or \"text\""},
    {"frames not a number", R"({ "symbols": { "A": { "frames": "two" } } })", nullptr, nullptr, "library.json",
     "symbol \"A\": \"frames\" must be a whole number"},
    {"include cycle", R"({ "include": ["more.json"] })", "more.json", R"({ "include": ["library.json"] })", "more.json",
     "include cycle through "},
    {"fifo include", R"({ "include": ["more.json"] })", "more.json", nullptr, "more.json",
     "cannot read the manifest (a FIFO, not a regular file; included from "},
    {"fifo drawing", R"({ "symbols": { "A": { "svg": "a.svg" } } })", "a.svg", nullptr, "a.svg",
     "not a regular file (drawing of symbol \"A\" in "},
    {"fifo sound", R"({ "sounds": { "Music": "music.wav" } })", "music.wav", nullptr, "music.wav",
     "not a regular file (sound \"Music\" in "},
};

class LibraryErrors : public ::testing::TestWithParam<ErrorCase> {
protected:
    void SetUp() override {
        // A newline in the folder's name: each message must still be one line.
        dir = fs::temp_directory_path() / ("brackwen-art-errors-" + std::to_string(::getpid()) + "\nart");
        // Rows run in one process share this folder name, so whatever is left in it would reach
        // the next row; a FIFO still there would also make mkfifo fail.
        fs::remove_all(dir);
        fs::create_directories(dir);
        write("ok.svg", kSquare);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The temporary stream closes at the end of the statement, so the text is on disk when the
    // library is loaded.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    fs::path dir;
};

// Each row is loaded twice, directly and on the worker thread, and both ways must give the same
// kind of message: the quoted path first, then the problem, all on one line.
TEST_P(LibraryErrors, OneLineNamingTheFile) {
    const ErrorCase& c = GetParam();
    write("library.json", c.manifest);
    if (c.extraName && c.extra) write(c.extraName, c.extra);
    if (c.extraName && !c.extra) {
        ASSERT_EQ(::mkfifo((dir / c.extraName).c_str(), 0600), 0);
    }
    ::alarm(20);  // a blocking open would hang; the alarm ends the program instead
    for (bool async : {false, true}) {
        // A new library for each pass, so the second starts without symbols or errors from the
        // first.
        ArtLibrary lib;
        std::string message;
        try {
            if (async) {
                lib.loadAsync(dir / "library.json");
                // A manifest that failed has no "A" to ask for, and neither do the rows with only
                // a sound. In those the message comes from loadError below, unless the load itself
                // throws.
                if (lib.has("A")) lib.create("A");  // waits for the drawing, throws when it failed
                lib.stopLoading();
                // Read after stopLoading, so the error is not fetched while the worker is still
                // loading.
                message = lib.loadError();
            } else {
                lib.load(dir / "library.json");
            }
        } catch (const ArtError& e) {
            message = e.what();
        }
        // quotePath escapes the newline in the folder's name, so the expected prefix is a single
        // line, as the message must be.
        const std::string prefix = quotePath((dir / c.file).lexically_normal()) + ": ";
        // If nothing failed, message is still empty and this check fails, so a damaged library
        // that loads without complaint is caught as well.
        EXPECT_EQ(message.rfind(prefix, 0), 0u) << (async ? "async: " : "") << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
    ::alarm(0);
}

INSTANTIATE_TEST_SUITE_P(Manifests, LibraryErrors, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names: "bad json" becomes "bad_json". The cast to unsigned char is
                             // needed because isalnum is undefined for negative values.
                             std::string n = info.param.label;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// The top manifest was included by nothing, so its message ends after the reason, without the
// "included from" part that a missing include gets. The whole text is compared for that reason.
TEST(LibraryErrorsMissing, TheTopManifest) {
    ArtLibrary lib;
    try {
        lib.load("/nonexistent/brackwen/library.json");
        FAIL();
    } catch (const ArtError& e) {
        EXPECT_STREQ(e.what(), "\"/nonexistent/brackwen/library.json\": cannot read the manifest (no such file)");
    }
}

// No file of the library may be larger than the largest real one allows for: a sparse file
// past the limit in the place of an include, a drawing or a sound is refused from its size.
TEST(LibraryErrorsSize, AFileOverTheLimitIsRefusedUnread) {
    const fs::path dir = fs::temp_directory_path() / ("brackwen-art-size-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // "what" is the text between the file's path and its size. A manifest has words of its own
    // there, while for a drawing or a sound the size follows the path at once.
    const struct {
        const char* manifest;
        const char* file;
        const char* what;
    } cases[] = {
        {R"({ "include": ["more.json"] })", "more.json", "cannot read the manifest ("},
        {R"({ "symbols": { "A": { "svg": "a.svg" } } })", "a.svg", ""},
        {R"({ "sounds": { "Music": "music.wav" } })", "music.wav", ""},
    };
    for (const auto& c : cases) {
        // Adds the file's name to any failure in this round, since the checks are the same for all
        // three.
        SCOPED_TRACE(c.file);
        std::ofstream(dir / "library.json") << c.manifest;
        // One byte past the limit catches a comparison that is off by one. 6 GiB is a size that
        // does not fit in 32 bits.
        for (const off_t size : {static_cast<off_t>(art::kMaxFileBytes) + 1, off_t{6} << 30}) {
            const int fd = ::open((dir / c.file).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            // The file gets its size without its bytes being written, so even 6 GiB takes next to
            // no disk space.
            ASSERT_EQ(::ftruncate(fd, size), 0);
            ::close(fd);
            ArtLibrary lib;
            std::string message;
            try {
                lib.load(dir / "library.json");
            } catch (const ArtError& e) {
                message = e.what();
            }
            // The limit is spelt out as 16777216, so a change to kMaxFileBytes has to be made here
            // too. For the first size the text reads "16777217 bytes, more than the 16777216 it
            // may have".
            EXPECT_EQ(message.rfind(quotePath(dir / c.file) + ": " + c.what + std::to_string(size) +
                                        " bytes, more than the 16777216 it may have",
                                    0),
                      0u)
                << message;
        }
        // Each case starts with only its own oversized file in the folder; library.json is
        // overwritten at the top of the loop.
        fs::remove(dir / c.file);
    }
    fs::remove_all(dir);
}

// The largest file of the real library fits well within the limit.
TEST(LibraryErrorsSize, TheRealLibraryFitsTheLimit) {
    std::uintmax_t largest = 0;
    for (const auto& e : fs::recursive_directory_iterator(BRACKWEN_ART_DIR))
        if (e.is_regular_file()) largest = std::max(largest, e.file_size());
    // An empty folder would leave largest at 0, and the next check would pass without having
    // measured anything. A file of more than a million bytes shows that the art was there.
    EXPECT_GT(largest, 1000000u);
    // Fitting means having room to grow: the largest file must stay below a quarter of the limit,
    // 16777216 / 4 = 4194304 bytes.
    EXPECT_LT(largest * 4, art::kMaxFileBytes);
}

}  // namespace
