// brackwen-ride: rides a course headless with a replay of key flags and prints the outcome.
//
//   brackwen-ride N REPLAY -> "win 412 00:13 HASH" (outcome, frames played, course clock, hash of
//                             the bike's final state); a replay's "# expect:" pin is checked, a
//                             mismatch exits 1
//
// Replays are recorded by brackwen-rider --record.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "code/RideReplay.h"
#include "platform/app_paths.h"
#include "platform/art_library.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: brackwen-ride COURSE REPLAY\n"
                 "COURSE is 1 to 15; REPLAY is a text file of key flags per frame (see code/RideReplay.h).\n");
    return 2;
}

bool parseCourse(const char* text, double& course) {
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (!*text || *end || n < 1 || n > 15) return false;
    course = static_cast<double>(n);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc != 3) return usage();
        double course = 0;
        if (!parseCourse(argv[1], course)) {
            std::fprintf(stderr, "brackwen-ride: bad course \"%s\" (1 to 15)\n", argv[1]);
            return 2;
        }
        std::vector<RideInput> replay;
        std::optional<ReplayPin> pin;
        try {
            replay = readReplayFile(argv[2]);
            std::ifstream in(argv[2], std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            pin = findPin(text.str());
        } catch (const ReplayError& e) {
            std::fprintf(stderr, "brackwen-ride: %s\n", e.what());
            return 2;
        }
        HeadlessRide ride(plat::requireArtLibrary());
        ReplayResult r = playReplay(ride, course, replay);
        std::printf("%s %ld %s %s\n", outcomeName(r.outcome), r.frames, r.raceTime.c_str(), r.bikeHash.c_str());
        if (pin && *pin != r.pin()) {
            std::fprintf(stderr, "brackwen-ride: %s: pinned \"%s\", ridden \"%s\"\n", argv[2], pinLine(*pin).c_str(),
                         pinLine(r.pin()).c_str());
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brackwen-ride: %s\n", e.what());
        return 1;
    }
}
