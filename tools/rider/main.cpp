// brackwen-rider: how playable each course is. A spread of riders that play as people do (they see
// only the screen and act 5 to 8 frames late, see rider.h) and a grid of simple periodic inputs
// ride every course; the table gives the share of runs that win, and whether Up held alone, or
// with a lean held too, wins.
//
//   brackwen-rider [--riders N] [--jobs N] [--seed S] [--record DIR] [COURSE ...]
//
// --riders: riders per delay (default 24); --record DIR writes DIR/levelN.replay, pinned, from the
// first win of a rider with the longest delay that won the course.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code/RideReplay.h"
#include "platform/app_paths.h"
#include "tools/rider/rider.h"

namespace {

// One run to make. Exactly one of the three indices is set and the others stay -1; runAll and the
// table both test rider first, then pattern, and take held as what is left.
struct Job {
    int course = 0;
    int rider = -1;    // index into the spread, or
    int pattern = -1;  // index into the grid, or
    int held = -1;     // index into the held inputs
};
// One run's result, sent through a pipe as raw bytes, so it must stay plain data with no pointers
// or strings. The job index tells the parent which slot it belongs to.
struct Outcome {
    int job = 0;
    int won = 0;
    long frames = 0;
    double lastX = 0;
};

int usage() {
    std::fprintf(stderr, "usage: brackwen-rider [--riders N] [--jobs N] [--seed S] [--record DIR] [COURSE ...]\n");
    return 2;
}

// Accepts only a whole decimal number from lo to hi: an empty text, "12x" or an overflowing value
// fails. out is written even on failure, so use it only after a true result.
bool number(const char* text, long lo, long hi, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return *text && !*end && out >= lo && out <= hi;
}

// Runs the jobs in `workers` forked processes sharing the loaded art; returns one outcome per job.
std::vector<Outcome> runAll(HeadlessRide& ride, const std::vector<Job>& jobs, const std::vector<rider::Settings>& spread,
                            const std::vector<rider::Pattern>& grid, const std::vector<rider::Pattern>& held,
                            int workers) {
    // A job whose result never arrives keeps the default outcome: lost, after 0 frames, at x 0.
    std::vector<Outcome> out(jobs.size());
    std::vector<std::pair<pid_t, int>> running;
    for (int w = 0; w < workers; ++w) {
        int fds[2];
        if (pipe(fds) != 0) std::abort();
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // Jobs are dealt out in strides: with 4 workers, worker 1 takes jobs 1, 5, 9 and so
            // on. Neighbouring jobs belong to the same course, so this spreads each course over
            // the workers.
            for (size_t i = static_cast<size_t>(w); i < jobs.size(); i += static_cast<size_t>(workers)) {
                const Job& j = jobs[i];
                rider::RunResult r = j.rider >= 0     ? rider::ride(ride, j.course, spread[static_cast<size_t>(j.rider)])
                                     : j.pattern >= 0 ? rider::ride(ride, j.course, grid[static_cast<size_t>(j.pattern)])
                                                      : rider::ride(ride, j.course, held[static_cast<size_t>(j.held)]);
                Outcome o{static_cast<int>(i), r.outcome == RideOutcome::win, r.frames, r.lastX};
                if (write(fds[1], &o, sizeof o) != static_cast<ssize_t>(sizeof o)) _exit(1);
            }
            // _exit leaves without flushing the stdio buffers or running the destructors copied
            // from the parent.
            _exit(0);
        }
        // The parent must drop its write end, or the read loop below would never see the end of
        // the pipe. Doing it before the next fork also keeps later workers from inheriting it.
        close(fds[1]);
        running.emplace_back(pid, fds[0]);
    }
    // Pipes are drained in turn. A later worker may block on a full pipe until its turn comes,
    // which only delays it. Reading has to come before waitpid, since waiting for a worker blocked
    // on its pipe would never end.
    for (auto [pid, fd] : running) {
        Outcome o;
        while (read(fd, &o, sizeof o) == static_cast<ssize_t>(sizeof o)) out[static_cast<size_t>(o.job)] = o;
        close(fd);
        waitpid(pid, nullptr, 0);
    }
    return out;
}

double share(int won, int of) { return of ? 100.0 * won / of : 0; }

}  // namespace

int main(int argc, char** argv) {
    long perDelay = 24, workers = 4, seed = 2026;
    std::string recordDir;
    // Index into the spread of the one rider to trace; -1 means the normal table run.
    long trace = -1;
    bool where = false;
    std::vector<int> courses;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        long v = 0;
        // A flag with a missing or out of range value matches no branch here, is then tried as a
        // course number, fails that too and ends in usage. The extra ++i steps over the value
        // used.
        if (a == "--riders" && i + 1 < argc && number(argv[i + 1], 1, 10000, v)) perDelay = v, ++i;
        else if (a == "--jobs" && i + 1 < argc && number(argv[i + 1], 1, 64, v)) workers = v, ++i;
        else if (a == "--seed" && i + 1 < argc && number(argv[i + 1], 0, 1L << 40, v)) seed = v, ++i;
        else if (a == "--record" && i + 1 < argc) recordDir = argv[++i];
        else if (a == "--where") where = true;
        else if (a == "--trace" && i + 1 < argc && number(argv[i + 1], 0, 100000, v)) trace = v, ++i;
        else if (number(argv[i], 1, 15, v)) courses.push_back(static_cast<int>(v));
        else return usage();
    }
    if (courses.empty())
        for (int c = 1; c <= 15; ++c) courses.push_back(c);

    try {
        HeadlessRide ride(plat::requireArtLibrary());
        // Riders are ordered by delay, perDelay of each: with 24, indices 0 to 23 have delay 5 and
        // 72 to 95 have delay 8. A --trace index therefore means the same rider only under the
        // same --riders and --seed.
        const auto spread = rider::riderSpread(static_cast<int>(perDelay), static_cast<std::uint64_t>(seed));
        const auto grid = rider::patternGrid();
        const auto held = rider::heldInputs();
        if (trace >= 0) {  // one rider on each course given, frame by frame
            for (int c : courses) {
                // at() throws for an index past the spread, which the handler below turns into a
                // message and exit code 1.
                rider::RunResult r = rider::ride(ride, c, spread.at(static_cast<size_t>(trace)), 2400, stdout);
                std::printf("course %d: %s after %ld frames\n", c, outcomeName(r.outcome), r.frames);
            }
            return 0;
        }
        std::vector<Job> jobs;
        for (int c : courses) {
            for (size_t r = 0; r < spread.size(); ++r) jobs.push_back({c, static_cast<int>(r), -1, -1});
            for (size_t p = 0; p < grid.size(); ++p) jobs.push_back({c, -1, static_cast<int>(p), -1});
            // Starts at 1 because held input 0, Up alone, is also the grid's first pattern and has
            // already been queued there.
            for (size_t h = 1; h < held.size(); ++h) jobs.push_back({c, -1, -1, static_cast<int>(h)});
        }
        // The workers inherit a copy of stdout's buffer, so it is emptied before the forks.
        std::fflush(stdout);
        const auto results = runAll(ride, jobs, spread, grid, held, static_cast<int>(workers));

        std::printf("Win share (%%) by course: riders at each delay (%ld each), all riders, %zu periodic inputs; "
                    "Up held alone, with Left, with Right\n",
                    perDelay, grid.size());
        std::printf("course  delay5  delay6  delay7  delay8  riders  periodic  Up alone  Up+Left  Up+Right\n");
        for (int c : courses) {
            int byDelay[4] = {}, ofDelay[4] = {}, riders = 0, riderWins = 0, patterns = 0, patternWins = 0;
            bool heldWins[3] = {};  // Up alone (the grid's first pattern), Up+Left, Up+Right
            int bestRider = -1;
            for (size_t i = 0; i < jobs.size(); ++i) {
                if (jobs[i].course != c) continue;
                const bool won = results[i].won;
                if (jobs[i].rider >= 0) {
                    const rider::Settings& s = spread[static_cast<size_t>(jobs[i].rider)];
                    // Delays must lie in 5 to 8, as riderSpread makes them. A wider spread needs
                    // larger arrays here and more columns in the table.
                    ++ofDelay[s.delay - 5], byDelay[s.delay - 5] += won;
                    ++riders, riderWins += won;
                    // Only a strictly longer delay replaces the pick, so among winners with equal
                    // delay the first in the spread stays.
                    if (won && (bestRider < 0 || s.delay > spread[static_cast<size_t>(bestRider)].delay))
                        bestRider = jobs[i].rider;
                } else if (jobs[i].pattern >= 0) {
                    ++patterns, patternWins += won;
                    if (jobs[i].pattern == 0) heldWins[0] = won;
                } else {
                    // Held indices 1 and 2 are Up+Left and Up+Right, the same order as the table's
                    // last two columns.
                    heldWins[jobs[i].held] = won;
                }
            }
            auto word = [](bool won) { return won ? "wins" : "loses"; };
            std::printf("%6d  %6.1f  %6.1f  %6.1f  %6.1f  %6.1f  %8.1f  %-8s  %-7s  %s\n", c, share(byDelay[0], ofDelay[0]),
                        share(byDelay[1], ofDelay[1]), share(byDelay[2], ofDelay[2]), share(byDelay[3], ofDelay[3]),
                        share(riderWins, riders), share(patternWins, patterns), word(heldWins[0]), word(heldWins[1]),
                        word(heldWins[2]));
            if (where) {  // where the lost runs ended, by 2 m of course
                std::vector<int> bins(56);
                // Counts lost riders and periodic inputs, not the held ones. A run that ended at x
                // 13.4 falls in bin 6 and prints under 12; anything below 0 goes to the first bin
                // and anything from 110 up to the last.
                for (size_t i = 0; i < jobs.size(); ++i)
                    if (jobs[i].course == c && jobs[i].held < 0 && !results[i].won)
                        ++bins[static_cast<size_t>(std::clamp(results[i].lastX / 2, 0.0, 55.0))];
                std::printf("        lost at:");
                for (size_t b = 0; b < bins.size(); ++b)
                    if (bins[b]) std::printf(" %zu:%d", b * 2, bins[b]);
                std::printf("\n");
            }
            if (!recordDir.empty()) {
                if (bestRider < 0) {
                    std::fprintf(stderr, "course %d: no rider won; nothing recorded\n", c);
                    continue;
                }
                const rider::Settings& s = spread[static_cast<size_t>(bestRider)];
                // The workers send back no input, so the winning run is ridden again here to get
                // its keys. The rider's random draws all come from its settings' seed, so they
                // repeat.
                rider::RunResult won = rider::ride(ride, c, s);
                // The keys are then played back without the rider, and the pin is taken from that
                // playback, the way the replay will be used.
                ReplayResult check = playReplay(ride, c, won.input);
                if (check.outcome != RideOutcome::win) {
                    std::fprintf(stderr, "course %d: the recorded win does not replay\n", c);
                    // This stops the whole program: replays already written for earlier courses
                    // stay, and later courses get no row.
                    return 1;
                }
                const std::filesystem::path file =
                    std::filesystem::path(recordDir) / ("level" + std::to_string(c) + ".replay");
                std::ofstream f(file);
                f << formatReplay(won.input, {"course " + std::to_string(c) + ": won by brackwen-rider, " + s.describe(),
                                              pinLine(check.pin()).substr(2)});
                // Also catches a file that could not be opened, for instance because DIR does not
                // exist; it is not created here.
                if (!f) throw std::runtime_error(file.string() + ": cannot write");
            }
            std::fflush(stdout);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brackwen-rider: %s\n", e.what());
        return 1;
    }
}
