/*
 * Turns the command line into one run of the game and an exit status. runApp has parseAppOptions
 * read the flags, then prepares the input script, the front end, the save directory and the
 * settings, so that bad input ends with status 2 before the runtime or the art exists. It then
 * builds the Runtime, starts the art library, makes the root object and hands control to the front
 * end's run, which owns the frame loop. Clean-up follows in a fixed order, on success and after an
 * ArtError alike. The helpers at the end report failures through the same status value.
 */
#include "platform/app.h"

#include <csignal>
#include <cstdlib>
#include <iostream>

#include <SDL.h>

#include "platform/app_front.h"
#include "platform/app_paths.h"
#include "platform/art_library.h"
#include "platform/input_script.h"
#include "platform/quote.h"
#include "platform/renderer.h"
#include "platform/sound.h"
#include "platform/store.h"

namespace plat {

// The text has no final newline; runApp adds it, on stderr after a bad flag and on stdout for
// --help.
std::string appUsage(const std::string& program) {
    return "usage: " + program +
           " [--headless] [--frames N] [--screen WxH] [--fullscreen] [--screenshot FILE] [--input FILE]"
           " [--data-dir DIR] [--settings FILE] [--seed N] [--help]";
}

namespace {

// Accepts decimal digits only, so a sign, a space or an empty string is refused, while "007" gives
// 7. *out is written only on success.
bool parseCount(const std::string& s, long* out) {
    if (s.empty() || s.size() > 12) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    *out = std::stol(s);
    return true;
}

// Splits at the first "x": "1280x720" gives 1280 and 720, while "1x2x3" fails because "2x3" is not
// all digits. Both outputs stay untouched unless both halves pass.
bool parseSize(const std::string& s, int* w, int* h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    long a = 0, b = 0;
    if (!parseCount(s.substr(0, x), &a) || !parseCount(s.substr(x + 1), &b)) return false;
    // The bounds are inclusive, and they also make the narrowing to int below lossless.
    if (a < 16 || b < 16 || a > 16384 || b > 16384) return false;
    *w = static_cast<int>(a);
    *h = static_cast<int>(b);
    return true;
}

}  // namespace

// Stops at the first bad argument. Options gather in a local copy, so *out changes only when the
// whole line is good; a repeated flag keeps its last value.
bool parseAppOptions(int argc, char** argv, AppOptions* out, std::string* error) {
    AppOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        // Captures i by reference, so taking a value also makes the loop skip it. The next
        // argument is taken whatever it looks like: "--frames --headless" fails as a bad number,
        // not as a missing value.
        auto value = [&](std::string* v) {
            if (i + 1 >= argc) {
                *error = flag + " needs a value";
                return false;
            }
            *v = argv[++i];
            return true;
        };
        std::string v;
        if (flag == "--headless") {
            o.headless = true;
        } else if (flag == "--fullscreen") {
            o.fullscreen = true;
        } else if (flag == "--help" || flag == "-h") {
            o.help = true;
        } else if (flag == "--frames") {
            if (!value(&v)) return false;
            // A negative count cannot be given, so the default of -1 (no limit) comes only from
            // leaving the flag out. With 0, a headless run ends before its first frame.
            if (!parseCount(v, &o.frames)) {
                *error = "--frames needs a whole number of frames, not \"" + v + "\"";
                return false;
            }
        } else if (flag == "--seed") {
            if (!value(&v)) return false;
            long n = 0;
            if (!parseCount(v, &n)) {
                *error = "--seed needs a whole number, not \"" + v + "\"";
                return false;
            }
            // Being optional, the seed tells "--seed 0" from no seed at all.
            o.seed = static_cast<std::uint64_t>(n);
        } else if (flag == "--screen") {
            if (!value(&v)) return false;
            if (!parseSize(v, &o.screenW, &o.screenH)) {
                *error = "--screen needs WIDTHxHEIGHT in pixels (16 to 16384), not \"" + v + "\"";
                return false;
            }
        } else if (flag == "--screenshot" || flag == "--input" || flag == "--data-dir" || flag == "--settings") {
            if (!value(&v)) return false;
            // runApp reads an empty string as "flag not given", so an empty value would otherwise
            // be ignored silently.
            if (v.empty()) {
                *error = flag + " needs a non-empty value";
                return false;
            }
            (flag == "--screenshot" ? o.screenshot : flag == "--input" ? o.input : flag == "--data-dir" ? o.dataDir : o.settings) = v;
        } else {
            *error = "unknown flag \"" + flag + "\"";
            return false;
        }
    }
    *out = o;
    return true;
}

int runApp(int argc, char** argv, const AppConfig& cfg) {
    const std::string program = argc > 0 && argv[0] ? std::filesystem::path(argv[0]).filename().string() : "brackwen";
    AppOptions opt;
    std::string error;
    if (!parseAppOptions(argc, argv, &opt, &error)) {
        std::cerr << program << ": " << error << "\n" << appUsage(program) << "\n";
        return 2;
    }
    // Looked at only after a full parse, so a bad flag beside --help still ends with status 2.
    if (opt.help) {
        std::cout << appUsage(program) << "\n\n"
                  << "  --headless         run without a window or audio device, on a virtual clock\n"
                     "  --frames N         quit after N frames\n"
                     "  --screen WxH       screen size in pixels (default 1280x720)\n"
                     "  --fullscreen       fill the screen\n"
                     "  --screenshot FILE  write the last frame as PNG\n"
                     "  --input FILE       play scripted input: \"FRAME click NAME|X Y\", \"FRAME keydown|keyup KEY\",\n"
                     "                     \"FRAME touchbegin ID X Y\", \"FRAME touchend ID\" (KEY: Up Down Left Right\n"
                     "                     Space Control Back); # starts a comment\n"
                     "  --data-dir DIR     where saved progress lives (default $XDG_DATA_HOME/brackwen)\n"
                     "  --settings FILE    JSON file overriding the addresses and ad-unit identifiers\n"
                     "  --seed N           seed of the game's random choices (headless runs use 1)\n";
        return 0;
    }
    // Loaded before the front end is made, so a bad script never opens a window.
    std::unique_ptr<InputScript> script;
    if (!opt.input.empty()) {
        try {
            script = std::make_unique<InputScript>(InputScript::load(opt.input));
        } catch (const InputScriptError& e) {
            std::cerr << e.what() << "\n";
            return 2;
        }
    }
    std::unique_ptr<app::FrontEnd> front;
    if (opt.headless) {
        front = app::makeHeadlessFrontEnd(opt);
    } else {
        front = app::makeWindowFrontEnd(opt, &error);
        if (!front) {
            std::cerr << program << ": " << error << "; run it without a display with --headless\n";
            return 2;
        }
    }
    EncryptedLocalStore::setDirectory(opt.dataDir.empty() ? EncryptedLocalStore::defaultDirectory()
                                                          : std::filesystem::path(opt.dataDir));
    if (!opt.settings.empty()) {
        std::string why;
        if (!cfg.loadSettings) {
            std::cerr << quotePath(opt.settings) << ": this program reads no settings file\n";
            return 2;
        }
        if (!cfg.loadSettings(opt.settings, &why)) {
            std::cerr << (why.empty() ? quotePath(opt.settings) + ": cannot read the settings" : why) << "\n";
            return 2;
        }
    }

    int status = 0;
    {
        // The clock must match the front end: the headless run casts it to VirtualClock and
        // returns 1 if that fails.
        std::unique_ptr<Clock> clock;
        if (opt.headless)
            clock = std::make_unique<VirtualClock>();
        else
            clock = std::make_unique<RealClock>();
        Runtime rt(std::move(clock), front->screen());
        // The stage keeps this 4:3 size whatever --screen says; the screen's own size reaches the
        // runtime through front->screen().
        rt.stage().stageWidth = 700;
        rt.stage().stageHeight = 525;
        rt.launchBrowser = !opt.headless;
        ArtLibrary& lib = ArtLibrary::instance();
        try {
            lib.loadAsync(cfg.library.empty() ? requireArtLibrary() : cfg.library);
            installSdlSoundBackend([&lib](const std::string& s) { return lib.soundPath(s); }, opt.headless);
            if (cfg.seedRandom && (opt.seed || opt.headless)) cfg.seedRandom(opt.seed.value_or(kHeadlessSeed));
            DisplayPtr root = cfg.makeRoot ? cfg.makeRoot() : std::make_shared<MovieClip>();
            if (!root) throw ArtError("the app made no root object");
            if (!cfg.rootSymbol.empty()) {
                auto clip = std::dynamic_pointer_cast<MovieClip>(root);
                if (!clip) throw ArtError("the root object is no clip, so it cannot take symbol \"" + cfg.rootSymbol + "\"");
                clip->setTimeline(lib.timeline(cfg.rootSymbol));
                // A name that the root has already set for itself is kept.
                if (clip->symbolName.empty()) clip->symbolName = cfg.rootSymbol;
            }
            rt.stage().addChild(root);
            status = front->run(rt, script.get(), lib);
            // A run that ends with a nonzero status leaves no screenshot. This must come before
            // the stage is emptied below.
            if (status == 0 && !opt.screenshot.empty())
                app::writeScreenshot(rt.stage(), front->screen().width, front->screen().height, opt.screenshot, &status);
        } catch (const ArtError& e) {
            std::cerr << program << ": " << e.what() << "\n";
            status = 1;
        }
        // Reached after an ArtError too. Sounds stop while their backend is still installed, and
        // the stage is emptied while the runtime still exists.
        lib.stopLoading();
        SoundMixer::stopAll();
        setSoundBackend(nullptr);
        while (rt.stage().numChildren() > 0) rt.stage().removeChildAt(0);
    }
    // The runtime is already gone here, as its block has closed, so the front end outlives it.
    front.reset();
    // Stopped by a signal: after the clean-up, end as the signal ends a program that leaves it
    // alone, so the shell sees 128 + its number, as after a headless run.
    if (const int sig = app::stopSignal()) {
        // The default action must be back before the raise, or the signal would go to the
        // installed handler again. SIGTERM, number 15, then shows as 143.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    return status;
}

namespace app {

// True means failure. Without an error *status is left as it was, so a front end can call this
// after every frame.
bool loadFailed(const ArtLibrary& lib, int* status) {
    std::string err = lib.loadError();
    if (err.empty()) return false;
    std::cerr << "brackwen: " << err << "\n";
    *status = 1;
    return true;
}

// Draws the stage afresh on a surface of its own, so the picture shows the final state and needs
// no window. Success leaves *status alone.
bool writeScreenshot(const Stage& stage, int width, int height, const std::string& path, int* status) {
    SurfaceTarget target(width, height);
    target.draw(stage);
    std::string error;
    if (target.savePng(path, &error)) return true;
    std::cerr << error << "\n";
    *status = 1;
    return false;
}

}  // namespace app
}  // namespace plat
