// The app runner: flags, input scripts, headless runs, and loading on the worker thread.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/app.h"
#include "platform/art_library.h"
#include "platform/input_script.h"
#include "platform/quote.h"
#include "platform/runtime.h"
#include "platform/store.h"

namespace {

using namespace plat;
namespace fs = std::filesystem;

// The folder macro must expand to a string literal, because it is joined to the path by literal
// concatenation.
const char* kSample = BRACKWEN_TEST_DATA_DIR "/art/library.json";

// Calls the app runner as a shell would, with the program name put in front of the flags. argv
// points into the strings of args, which is taken by value, so they stay alive and writable until
// runApp returns. argv has no null at its end; the count is its bound.
int run(std::vector<std::string> args, const AppConfig& cfg = {}) {
    args.insert(args.begin(), "brackwen");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    AppConfig c = cfg;
    // A config that leaves the library empty or at its default gets the sample library. A test
    // that sets its own path, as the damaged-library test does, keeps it.
    if (c.library.empty() || c.library == AppConfig{}.library) c.library = kSample;
    return runApp(static_cast<int>(argv.size()), argv.data(), c);
}

// The process id in the name keeps test processes that run at the same time off each other's
// files. Nothing is created here; the caller makes the file or folder and removes it.
fs::path tempPath(const std::string& name) {
    return fs::temp_directory_path() / ("brackwen-app-" + std::to_string(::getpid()) + "-" + name);
}

// ---- flags ----

TEST(AppFlags, BadFlagsAndValuesExitWithStatus2) {
    // One command line per entry: an unknown flag, values that are missing, empty, negative or not
    // numbers, screen sizes lacking a part or with a zero side, and a stray word after a flag that
    // takes no value.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"}, {"--frames"}, {"--frames", "-3"}, {"--frames", "ten"}, {"--screen", "1280"},
        {"--screen", "0x720"}, {"--screen", "1280x"}, {"--screenshot"}, {"--input", ""}, {"--headless", "extra"},
        {"--seed"}, {"--seed", "-1"}, {"--seed", "x7"},
    };
    for (const auto& args : bad) {
        // Capturing anew for each entry proves that every bad command line prints the usage
        // itself, not just the first.
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(args), 2) << args[0];
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("usage: brackwen [--headless]"), std::string::npos) << err;
    }
}

TEST(AppFlags, ParsesEveryFlag) {
    // These go straight to parseAppOptions and not through run(), so the list must carry its own
    // program name, "b", at index 0.
    std::vector<std::string> args = {"b", "--headless", "--frames", "90", "--screen", "800x480", "--fullscreen",
                                     "--screenshot", "s.png", "--input", "i.txt", "--data-dir", "d", "--settings", "s.json", "--seed", "42"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    AppOptions o;
    std::string err;
    // An assertion and not an expectation, because the checks below mean nothing if parsing
    // stopped halfway through the options.
    ASSERT_TRUE(parseAppOptions(static_cast<int>(argv.size()), argv.data(), &o, &err)) << err;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 90);
    EXPECT_EQ(o.screenW, 800);
    EXPECT_EQ(o.screenH, 480);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.screenshot, "s.png");
    EXPECT_EQ(o.input, "i.txt");
    EXPECT_EQ(o.dataDir, "d");
    EXPECT_EQ(o.settings, "s.json");
    EXPECT_EQ(o.seed, 42u);
    AppOptions defaults;
    // An absent seed is kept apart from any number, 0 included, so the runner can tell "no --seed"
    // from a seed that was asked for.
    EXPECT_FALSE(defaults.seed.has_value());
    EXPECT_EQ(defaults.screenW, 1280);
    EXPECT_EQ(defaults.screenH, 720);
}

TEST(AppFlags, NoDisplaySaysHowToRunHeadless) {
    // getenv returns pointers into the environment, which the unsetenv calls below may invalidate.
    // The values are therefore copied first, and afterwards the pointers serve only to tell
    // whether each variable was set.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string savedD = display ? display : "", savedW = wayland ? wayland : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    // Run without --headless, so the runner has to look for a display. Both variables must be
    // gone, since either one could lead it to a working display on a developer's machine.
    EXPECT_EQ(run({"--frames", "1"}), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
    EXPECT_NE(err.find("--headless"), std::string::npos) << err;
    // Exactly one newline means the whole message is a single line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The environment belongs to the whole test process, so later tests would see the change. A
    // variable that was unset stays unset instead of coming back as an empty string. The checks
    // above are expectations, which do not return early, so this is reached when they fail too.
    if (display) setenv("DISPLAY", savedD.c_str(), 1);
    if (wayland) setenv("WAYLAND_DISPLAY", savedW.c_str(), 1);
}

// Headless runs repeat: the app's random choices get a fixed seed unless --seed gives another.
TEST(AppFlags, HeadlessRunsSeedTheAppsRandomChoices) {
    std::vector<std::uint64_t> seeds;
    AppConfig cfg;
    cfg.seedRandom = [&seeds](std::uint64_t s) { seeds.push_back(s); };
    EXPECT_EQ(run({"--headless", "--frames", "1"}, cfg), 0);
    EXPECT_EQ(run({"--headless", "--frames", "1", "--seed", "99"}, cfg), 0);
    // Comparing the whole list also proves that the hook is called exactly once per run: the first
    // run gives kHeadlessSeed, the second 99.
    EXPECT_EQ(seeds, (std::vector<std::uint64_t>{kHeadlessSeed, 99}));
}

TEST(AppFlags, BadSettingsFileExitsWithStatus2) {
    AppConfig cfg;
    // Stands in for a settings reader that refuses its file: it fills the error text and returns
    // false. The runner has to turn that into status 2.
    cfg.loadSettings = [](const std::string& path, std::string* error) {
        *error = path + ": line 1: not JSON";
        return false;
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"--headless", "--frames", "1", "--settings", "bad.json"}, cfg), 2);
    // The hook's text is printed as it is, with a newline added and no program name in front, so
    // the hook must name the file itself.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bad.json: line 1: not JSON\n");
}

// ---- input scripts ----

TEST(InputScriptParse, ReadsEveryEvent) {
    // The second argument is only the name used in messages; no file is opened here.
    const InputScript s = InputScript::parse(
        "# a ride\n"
        "100 click playTitle\n"
        "230 click 350 262.5   # a point\n"
        "\n"
        "240 keydown Up\n"
        "400 keyup Up\n"
        "410 touchbegin 1 640 470\n"
        "430 touchend 1\n"
        "20 deactivate\n"
        "21 activate\n",
        "ride.txt");
    const auto& e = s.events();
    // Ten lines give eight events, since the comment line and the blank line give none.
    ASSERT_EQ(e.size(), 8u);
    // "20 deactivate" is the ninth line of the text but has the lowest frame number, so it comes
    // first.
    EXPECT_EQ(e[0].kind, ScriptEvent::DEACTIVATE) << "sorted by frame";
    EXPECT_EQ(e[1].kind, ScriptEvent::ACTIVATE);
    EXPECT_EQ(e[2].kind, ScriptEvent::CLICK_NAME);
    EXPECT_EQ(e[2].name, "playTitle");
    EXPECT_EQ(e[2].slot, 100);
    EXPECT_EQ(e[2].line, 2);
    EXPECT_EQ(e[3].kind, ScriptEvent::CLICK_POINT);
    // The fraction is kept, and the comment after the point is not taken as part of the event.
    EXPECT_DOUBLE_EQ(e[3].y, 262.5);
    EXPECT_EQ(e[4].key, Keyboard::UP);
    EXPECT_EQ(e[5].kind, ScriptEvent::KEY_UP);
    EXPECT_EQ(e[6].touchId, 1);
    EXPECT_DOUBLE_EQ(e[6].x, 640);
    EXPECT_EQ(e[7].kind, ScriptEvent::TOUCH_END);
}

TEST(InputScriptParse, KeyNames) {
    // Names are matched with their case: "Up" gives 38, while "up" is unknown and gives 0.
    const std::pair<const char*, int> keys[] = {{"Up", 38}, {"Down", 40}, {"Left", 37}, {"Right", 39},
                                                {"Space", 32}, {"Control", 17}, {"Back", Keyboard::BACK}, {"up", 0}};
    for (auto [name, code] : keys) EXPECT_EQ(scriptKeyCode(name), code) << name;
}

TEST(InputScriptParse, BadLinesNameTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"x click a", "\"s.txt\":2: expected a frame number, not \"x\""},
        {"5", "\"s.txt\":2: missing event after the frame number"},
        {"5 jump", "\"s.txt\":2: unknown event \"jump\""},
        {"5 keydown Shift", "\"s.txt\":2: unknown key \"Shift\""},
        {"5 click 10 x", "\"s.txt\":2: expected a stage point, not \"10 x\""},
        {"5 click 1 2 3", "\"s.txt\":2: click takes an instance name or a stage point x y"},
        {"5 touchbegin one 2 3", "\"s.txt\":2: expected a touch id, not \"one\""},
        {"5 touchend", "\"s.txt\":2: touchend takes a touch id"},
        {"-5 click a", "\"s.txt\":2: expected a frame number, not \"-5\""},
        {"5 activate now", "\"s.txt\":2: activate takes nothing"},
    };
    for (auto [line, message] : cases) {
        try {
            InputScript::parse(std::string("1 click a\n") + line + "\n", "s.txt");
            ADD_FAILURE() << line;
        } catch (const InputScriptError& e) {
            // rfind with position 0 tests for a prefix. The message may go on after the expected
            // part, as the unknown-key message does with its list of key names.
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
    }
}

TEST(InputScriptRun, UnreadableScriptStopsTheRun) {
    const fs::path script = tempPath("bad.txt");
    std::ofstream(script) << "10 click playTitle\n20 keydown Sideways\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"--headless", "--input", script.string()}), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), quotePath(script) + ":2: unknown key \"Sideways\" (Up Down Left Right Space Control Back)\n");
    fs::remove(script);
    // Not there, a directory, a FIFO (which a blocking open would wait on for ever).
    const fs::path dir = tempPath("script-dir"), fifo = tempPath("script-fifo");
    fs::create_directories(dir);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::string, std::string> unreadable[] = {
        {"/nonexistent/s.txt", "\"/nonexistent/s.txt\": cannot read the input script (no such file)\n"},
        {dir.string(), quotePath(dir) + ": cannot read the input script (a directory)\n"},
        {fifo.string(), quotePath(fifo) + ": cannot read the input script (a FIFO, not a regular file)\n"},
    };
    ::alarm(20);
    // The alarm set above covers all three paths together. If opening the FIFO blocked, SIGALRM
    // would end the test program after 20 seconds instead of leaving it hanging; the alarm is
    // cancelled after the loop.
    for (const auto& [path, says] : unreadable) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(run({"--headless", "--input", path}), 2) << path;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), says);
    }
    ::alarm(0);
    fs::remove(dir);
    fs::remove(fifo);
}

// A bad word reaches the message quoted and escaped, and cut to a short length.
TEST(InputScriptParse, BadWordsAreQuotedEscapedAndCut) {
    // 10 << 20 is 10485760 bytes, the size the last case expects to see after the 64 characters
    // that are kept.
    const std::string huge(10 << 20, 'w');
    const std::pair<std::string, std::string> cases[] = {
        {"5 \x1b]0;owned\x07", "\"s.txt\":1: unknown event \"\\u001b]0;owned\\u0007\""},
        {"5 keydown \x1b[2J", "\"s.txt\":1: unknown key \"\\u001b[2J\""},
        {std::string("5 jum\0p", 7), "\"s.txt\":1: unknown event \"jum\\u0000p\""},
        {"x\xff\xfe click a", "\"s.txt\":1: expected a frame number, not \"x\\ufffd\\ufffd\""},
        {"5 " + huge, "\"s.txt\":1: unknown event \"" + std::string(64, 'w') + "\"... (10485760 bytes)"},
    };
    for (const auto& [line, message] : cases) {
        try {
            InputScript::parse(line + "\n", "s.txt");
            ADD_FAILURE() << "parsed";
        } catch (const InputScriptError& e) {
            const std::string what = e.what();
            // The failure text is cut to 200 characters, so a message that did carry the 10 MiB
            // word would not flood the test log.
            EXPECT_EQ(what.rfind(message, 0), 0u) << what.substr(0, 200);
            EXPECT_LT(what.size(), 300u);
            // The set is built with its length, 4, so that the zero byte is among the characters
            // searched for.
            EXPECT_EQ(what.find_first_of(std::string("\x1b\x07\n\0", 4)), std::string::npos);
        }
    }
}

// A script is refused from its size before a byte of it is read (sparse files: no disk).
TEST(InputScriptRun, AScriptOverFourMebibytesIsRefusedUnread) {
    const fs::path script = tempPath("huge.txt");
    // The sizes are one byte past the limit, 4194304 + 1, and 2 GiB, which is one more than a
    // 32-bit int can hold. The shift is therefore done in off_t.
    const struct {
        off_t size;
        std::string says;
    } cases[] = {
        {(4 << 20) + 1, "cannot read the input script (4194305 bytes, more than the 4194304 it may have)"},
        {off_t{2} << 30, "cannot read the input script (2147483648 bytes, more than the 4194304 it may have)"},
    };
    for (const auto& c : cases) {
        const int fd = ::open(script.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // Growing an empty file with ftruncate leaves a hole, so the file reports its full size
        // without the bytes being written. O_TRUNC empties what the previous case left.
        ASSERT_EQ(::ftruncate(fd, c.size), 0);
        ::close(fd);
        try {
            InputScript::load(script);
            ADD_FAILURE() << "loaded " << c.size;
        } catch (const InputScriptError& e) {
            EXPECT_EQ(std::string(e.what()), quotePath(script) + ": " + c.says);
        }
    }
    // Up to the limit it is read: a 4 MiB script of one event and blank lines.
    {
        std::ofstream out(script, std::ios::trunc);
        // "7 keydown Up\n" is 13 bytes, so the newlines fill the file to exactly 4194304, the
        // largest size that is accepted. The block closes the stream, so everything is written
        // before the size is checked.
        out << "7 keydown Up\n" << std::string((4 << 20) - 13, '\n');
    }
    ASSERT_EQ(fs::file_size(script), 4u << 20);
    const InputScript s = InputScript::load(script);
    ASSERT_EQ(s.events().size(), 1u);
    EXPECT_EQ(s.events()[0].slot, 7);
    fs::remove(script);
}

// A path with a newline or a quote stays on one line in the message.
TEST(InputScriptRun, ThePathIsQuoted) {
    const fs::path script = tempPath("odd\nname \"x\".txt");
    std::ofstream(script) << "5 jump\n";
    try {
        InputScript::load(script);
        ADD_FAILURE() << "loaded";
    } catch (const InputScriptError& e) {
        const std::string what = e.what();
        // The test's name comes last in a temporary path, so tempPath("odd") is the path up to the
        // newline. The rest is spelt out with the newline as \n and the quotes as \", as the
        // message must show them.
        EXPECT_EQ(what.rfind("\"" + tempPath("odd").string() + "\\nname \\\"x\\\".txt\":1: unknown event \"jump\"", 0), 0u)
            << what;
        EXPECT_EQ(what.find('\n'), std::string::npos);
    }
    fs::remove(script);
}

// ---- headless runs ----

// A root that records what reaches it, on the sample library's "Main" (Red on frame 1, Blue on 2-3).
struct Probe : MovieClip {
    // Input in the order it arrived, one line per event, for comparing as a whole list.
    std::vector<std::string> log;
    // Counts ENTER_FRAME events. Scripted input arrives before the count goes up for its frame, so
    // input for frame 3 sees the value 2.
    long frames = 0;
    // Loaded fraction at each progress event; the last should be 1 and none should be lower than
    // the one before.
    std::vector<double> progress;
    bool complete = false;
    Probe() {
        auto& rt = Runtime::get();
        // Each listener of the probe has its own tag, 1 to 7, under the same owner, which keeps
        // their keys apart.
        addEventListener(EventType::ENTER_FRAME, ListenerKey::tagged(this, 1), [this](Event&) {
            ++frames;
            // The button joins in the second frame, so a script that clicks it in frame 1 finds
            // nothing by that name. It is added to the stage and not to the root, so the root's
            // timeline does not decide when it shows.
            if (frames == 2) Runtime::get().stage().addChild(makeButton());
        });
        rt.loaderInfo().addEventListener(EventType::PROGRESS, ListenerKey::tagged(this, 2), [this](Event& e) {
            progress.push_back(static_cast<ProgressEvent&>(e).bytesLoaded / static_cast<ProgressEvent&>(e).bytesTotal);
        });
        rt.loaderInfo().addEventListener(EventType::COMPLETE, ListenerKey::tagged(this, 3), [this](Event&) { complete = true; });
        rt.stage().addEventListener(EventType::KEY_DOWN, ListenerKey::tagged(this, 4), [this](Event& e) {
            // The frame count is part of the entry, so the test sees when a key arrived as well as
            // which one.
            log.push_back("key " + std::to_string(static_cast<KeyboardEvent&>(e).keyCode) + " @" + std::to_string(frames));
        });
        rt.stage().addEventListener(EventType::TOUCH_BEGIN, ListenerKey::tagged(this, 5), [this](Event& e) {
            auto& t = static_cast<TouchEvent&>(e);
            log.push_back("touch " + std::to_string(t.touchPointID) + " " + std::to_string(int(t.stageX)) + "," +
                          std::to_string(int(t.stageY)));
        });
        rt.stage().addEventListener(EventType::TOUCH_END, ListenerKey::tagged(this, 6), [this](Event& e) {
            auto& t = static_cast<TouchEvent&>(e);
            log.push_back("end " + std::to_string(t.touchPointID) + " " + std::to_string(int(t.stageX)));
        });
    }
    // Builds the target for scripted clicks. A script finds it by its instance name, "go"; the
    // click lands at 350,250, which is 50 right of and below its position.
    DisplayPtr makeButton() {
        auto button = ArtLibrary::instance().createClip("Red");
        button->name = "go";
        button->x = 300;
        button->y = 200;
        button->buttonMode = true;
        button->addEventListener(EventType::CLICK, ListenerKey::tagged(this, 7), [this](Event& e) {
            auto& m = static_cast<MouseEvent&>(e);
            log.push_back("click go " + std::to_string(int(m.stageX)) + "," + std::to_string(int(m.stageY)));
            // A click scripted for frame 5 sees a count of 4 and is just logged, so the run goes
            // on. One for frame 8 sees 7 and ends the run with status 7.
            if (frames >= 5) Runtime::get().exit(7);
        });
        return button;
    }
};

TEST(HeadlessRun, ScriptedInputReachesTheAppAndTheScreenshotShowsTheLastFrame) {
    // Held outside the factory so that the probe and its records outlive the run and can be
    // checked afterwards.
    std::shared_ptr<Probe> probe;
    AppConfig cfg;
    cfg.makeRoot = [&] {
        probe = std::make_shared<Probe>();
        return probe;
    };
    const fs::path script = tempPath("ride.txt"), shot = tempPath("shot.png"), data = tempPath("data");
    std::ofstream(script) << "3 keydown Up\n4 touchbegin 2 640 470\n5 touchend 2\n5 click go\n";
    EXPECT_EQ(run({"--headless", "--frames", "40", "--screen", "933x525", "--input", script.string(), "--screenshot",
                   shot.string(), "--data-dir", data.string()},
                  cfg),
              0);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->frames, 40);
    // "touchend 2" gives no point in the script, yet its event has x 640: the end of a touch
    // carries the place where the touch was. The click by name comes last, in frame 5.
    EXPECT_EQ(probe->log, (std::vector<std::string>{"key 38 @2", "touch 2 640,470", "end 2 640", "click go 350,250"}));
    EXPECT_TRUE(probe->complete);
    ASSERT_FALSE(probe->progress.empty());
    EXPECT_DOUBLE_EQ(probe->progress.back(), 1.0);
    // Sorted means that progress never went backwards.
    EXPECT_TRUE(std::is_sorted(probe->progress.begin(), probe->progress.end()));
    EXPECT_EQ(probe->currentFrame(), 3) << "the root got Main's timeline and stopped on frame 3";
    EXPECT_EQ(probe->symbolName, "Main");
    // The last frame: Blue (child "later") at 100, 50 on a 933 x 525 screen, offset 116.5.
    SDL_Surface* raw = IMG_Load(shot.string().c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    // After conversion to ARGB8888 each pixel is one 32-bit number with alpha in the top byte, so
    // the checks do not depend on the format the PNG was loaded in.
    SDL_Surface* img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    // pitch is the length of a row in bytes; divided by 4 it gives the row's length in pixels,
    // which can be more than the width.
    auto at = [&](int x, int y) { return static_cast<const uint32_t*>(img->pixels)[y * img->pitch / 4 + x]; };
    EXPECT_EQ(img->w, 933);
    // Blue starts at 116.5 + 100 = 216.5 on the screen; the pixel checked is 216. The button check
    // below takes the half pixel upwards: 116.5 + 350 = 466.5, so 467.
    EXPECT_EQ(at(116 + 100, 50), 0xff0000ffu);
    EXPECT_EQ(at(117 + 350, 250), 0xffff0000u) << "the button";
    // Column 5 lies left of the 116.5 offset, in the border beside the stage, which must be opaque
    // black.
    EXPECT_EQ(at(5, 5), 0xff000000u);
    SDL_FreeSurface(img);
    // Shows that --data-dir reached the local store.
    EXPECT_EQ(EncryptedLocalStore::directory(), data);
    for (const fs::path& p : {script, shot, data}) fs::remove_all(p);
}

TEST(HeadlessRun, TheAppsExitEndsTheRunWithItsStatus) {
    AppConfig cfg;
    cfg.makeRoot = [] { return std::make_shared<Probe>(); };
    const fs::path script = tempPath("exit.txt");
    std::ofstream(script) << "8 click go\n";
    EXPECT_EQ(run({"--headless", "--input", script.string()}, cfg), 7) << "no --frames: runs until the app exits";
    // Opening the file again empties it, so the line for frame 8 is gone and this click is the
    // whole script.
    std::ofstream(script) << "1 click go\n";
    testing::internal::CaptureStderr();
    // The script itself is well formed; the name is looked up only when its frame comes. That
    // failure still ends with status 2, as an unreadable script does.
    EXPECT_EQ(run({"--headless", "--input", script.string()}, cfg), 2) << "nothing named go in frame 1";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), quotePath(script) + ":1: nothing visible is named \"go\" in frame 1\n");
    fs::remove(script);
}

TEST(HeadlessRun, DamagedLibraryStopsWithOneLine) {
    const fs::path lib = tempPath("broken.json");
    std::ofstream(lib) << R"({ "symbols": { "Main": { "children": [ { "symbol": "Gone" } ] } } })";
    AppConfig cfg;
    cfg.library = lib;
    cfg.makeRoot = [] { return std::make_shared<MovieClip>(); };
    testing::internal::CaptureStderr();
    // Status 1, where bad flags, settings and scripts give 2.
    EXPECT_EQ(run({"--headless", "--frames", "3"}, cfg), 1);
    // Here the message starts with the program name, unlike those for settings and scripts.
    // Children are numbered from 1.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "brackwen: " + quotePath(lib) + ": symbol \"Main\": child 1 names unknown symbol \"Gone\"\n");
    fs::remove(lib);
}

}  // namespace
