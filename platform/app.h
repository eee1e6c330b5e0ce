// The app runner: flags, the runtime, the art library, the root object, sound, and the window or
// headless front end.
//
//   brackwen [--headless] [--frames N] [--screen WxH] [--fullscreen] [--screenshot FILE]
//            [--input FILE] [--data-dir DIR] [--settings FILE] [--seed N] [--help]
//
// Exit status: the app's own (Runtime::exit), 0 after --frames N or a closed window, 1 for a
// damaged art library or an unwritable screenshot, 2 for bad flags, a bad input script or
// settings file, or no display. SIGTERM and SIGINT end the program as they end one that does
// not catch them (the shell sees 128 + the signal's number); a window is closed first.
#pragma once

#include <filesystem>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/display.h"

namespace plat {

struct AppConfig {
    std::function<DisplayPtr()> makeRoot;  // the app object, a MovieClip when rootSymbol is set
    std::string rootSymbol = "Main";      // the library symbol whose timeline the root gets
    // Reads the settings file given with --settings; false with *error set when it is bad.
    std::function<bool(const std::string& path, std::string* error)> loadSettings;
    // The art library's manifest; empty: found beside the executable (platform/app_paths.h).
    std::filesystem::path library;
    // Seeds the app's random choices before the root is made: with --seed N, or with
    // kHeadlessSeed in a headless run so that it repeats; a windowed run without --seed leaves
    // the app's own seeding alone.
    std::function<void(std::uint64_t)> seedRandom;
};

inline constexpr std::uint64_t kHeadlessSeed = 1;

int runApp(int argc, char** argv, const AppConfig& cfg);

struct AppOptions {
    bool headless = false;
    long frames = -1;  // -1: until the app exits
    int screenW = 1280, screenH = 720;
    bool fullscreen = false;
    std::string screenshot, input, dataDir, settings;
    bool help = false;
    std::optional<std::uint64_t> seed;
};

// False with *error naming the bad flag or value.
bool parseAppOptions(int argc, char** argv, AppOptions* out, std::string* error);
std::string appUsage(const std::string& program);

}  // namespace plat
