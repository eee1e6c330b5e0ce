// Replays: a ride's input, one set of key flags per frame, and the headless ride that plays them.
//
// Replay text, one line per run of frames; '#' starts a comment, blank lines are ignored:
//
//     # course 1
//     45 U      45 frames with the accelerator held
//     12 UR     accelerator and lean forward
//     3 -       3 frames without input
//     US        one frame (the count defaults to 1): accelerator and jump
//
// Letters: U up (accelerate), D down (brake), L left (lean back), R right (lean forward),
// S space (jump); "-" alone is no input.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime.h"

class Main;

struct RideInput {
    bool up = false, down = false, left = false, right = false, space = false;
    bool operator==(const RideInput&) const = default;
};

// A malformed replay: what() is "<source>:<line>: <problem>".
class ReplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::vector<RideInput> parseReplay(std::string_view text, const std::string& source);
// The flags of one frame as a replay writes them: letters from "UDLRS", "-" for none.
std::string flagsWord(const RideInput& in);
std::vector<RideInput> readReplayFile(const std::filesystem::path& file);  // ReplayError when unreadable
// Run-length text of the frames, after the comment lines given.
std::string formatReplay(const std::vector<RideInput>& frames, const std::vector<std::string>& comments = {});

enum class RideOutcome { none, win, lost };
const char* outcomeName(RideOutcome o);

// A replay's pin, the comment line "# expect: win FRAMES HASH": the outcome, the frames played and
// the hash of the bike's bodies at the end, so that a physics change that still wins shows.
struct ReplayPin {
    std::string outcome;
    long frames = 0;
    std::string hash;
    bool operator==(const ReplayPin&) const = default;
};
std::optional<ReplayPin> findPin(std::string_view text);  // the first "# expect:" line, if any
std::string pinLine(const ReplayPin& pin);                 // "# expect: win 412 0123456789abcdef"

// The game run headless for one ride after another: a runtime on a virtual clock, the silent
// sound backend, the art library, a store in a fresh temporary directory, and Main with its
// one-time defaults. Courses are built by initiateGame; frames go through Runtime::tick.
// One per process (it makes the process's runtime).
class HeadlessRide {
public:
    // screen: the full-screen size the stage geometry (and so the camera) is computed for.
    explicit HeadlessRide(const std::filesystem::path& artManifest, plat::ScreenInfo screen = {});
    ~HeadlessRide();
    HeadlessRide(const HeadlessRide&) = delete;
    HeadlessRide& operator=(const HeadlessRide&) = delete;

    // Tears down a ride in progress and builds the course anew. asAtLaunch: with a contact
    // listener as new as at launch (its in-air flags otherwise carry over from the last ride).
    void start(double course, bool asAtLaunch = false);
    // One frame with these flags held. Returns the outcome so far.
    RideOutcome frame(const RideInput& input);
    RideOutcome outcome() const;
    bool running() const;  // the ride loop is still registered
    long frames() const { return frames_; }
    std::string raceTime();  // the course clock as minutes:seconds
    // FNV-1a of the bike's bodies (positions, angles, velocities as float bits), in the order the
    // rig makes them; taken after every frame in which the course still stands.
    const std::string& bikeHash() const { return bikeHash_; }

    Main& app() { return *main_; }
    plat::Runtime& runtime() { return *runtime_; }
    plat::VirtualClock& clock() { return *clock_; }

private:
    std::filesystem::path dataDir_;
    plat::VirtualClock* clock_ = nullptr;
    std::unique_ptr<plat::Runtime> runtime_;
    std::shared_ptr<Main> main_;
    long frames_ = 0;
    std::string bikeHash_;
};

// Plays a replay on a start of the course as at launch; frames after the ride's end are not played.
struct ReplayResult {
    RideOutcome outcome = RideOutcome::none;
    long frames = 0;
    std::string raceTime;
    std::string bikeHash;  // the bike's state when the course was torn down
    ReplayPin pin() const { return {outcomeName(outcome), frames, bikeHash}; }
};
ReplayResult playReplay(HeadlessRide& ride, double course, const std::vector<RideInput>& replay);
