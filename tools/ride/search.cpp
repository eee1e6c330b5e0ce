// Beam search for a winning replay, on the real game run headless.
//
// A candidate is a prefix of input, run-length segments of a few frames each. A ride cannot be
// copied, so a prefix is reached by riding it from the course start; fork() then snapshots the
// ride there and every extension is tried in a child of the snapshot. Children report the
// bike frame's place after their segment; the beam keeps the candidates that got furthest
// without a crash. A candidate that reaches the finish is padded and checked on a fresh ride.
#include "tools/ride/search.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "code/Bike.h"
#include "code/Main.h"
#include "code/RideReplay.h"
#include "code/custom_contact_listener.h"
#include "platform/app_paths.h"

namespace {

struct Options {
    double course = 0;
    std::string out;
    int beam = 10;
    int segment = 8;
    long maxFrames = 3600;
    int jobs = 4;
};

// What a child reports after its segment.
struct Probe {
    double x = -1e9, y = 0, angle = 0;
    int passedAt = -1;   // frame of the segment in which the finish was reached, -1 if not
    bool crashed = false;
    bool ok = false;
};

struct Candidate {
    std::vector<RideInput> frames;
    double score = -1e9;
    Probe probe;
};

RideInput flags(const char* word) {
    RideInput in;
    for (const char* c = word; *c; ++c) {
        switch (*c) {
            case 'U': in.up = true; break;
            case 'D': in.down = true; break;
            case 'L': in.left = true; break;
            case 'R': in.right = true; break;
            case 'S': in.space = true; break;
        }
    }
    return in;
}

const std::vector<RideInput>& actions() {
    static const std::vector<RideInput> a = {flags("U"), flags("UR"), flags("UL"), flags(""), flags("D"),
                                             flags("R"), flags("L"), flags("US")};
    return a;
}

Probe probeNow(HeadlessRide& ride, int passedAt) {
    Probe p;
    p.ok = true;
    p.crashed = Main::gameOver;
    p.passedAt = passedAt;
    const b2Body* frame = Main::masina->bodyB;
    p.x = frame->GetPosition().x;
    p.y = frame->GetPosition().y;
    p.angle = frame->GetAngle();
    return p;
}

// Rides a fresh course start through the prefix (in the calling process).
void ridePrefix(HeadlessRide& ride, const std::vector<RideInput>& prefix) {
    for (const RideInput& in : prefix) {
        if (!ride.running() || Main::gameOver) return;
        ride.frame(in);
    }
}

// Plays a segment and describes where it ended.
Probe rideSegment(HeadlessRide& ride, const RideInput& in, int frames) {
    for (int i = 0; i < frames; ++i) {
        if (!ride.running() || Main::gameOver) break;
        ride.frame(in);
        if (Main::levelPass && !Main::gameOver) return probeNow(ride, i);
    }
    return probeNow(ride, -1);
}

// For each parent (a prefix), forks a snapshot process that rides the prefix once and then
// forks one child per action. Up to jobs snapshots run at a time.
std::vector<std::vector<Probe>> expand(HeadlessRide& ride, const std::vector<Candidate>& parents, const Options& o) {
    const size_t nActions = actions().size();
    std::vector<std::vector<Probe>> results(parents.size(), std::vector<Probe>(nActions));
    struct Running {
        pid_t pid;
        int fd;
        size_t index;
    };
    std::vector<Running> running;
    auto collect = [&](Running r) {
        std::vector<Probe>& out = results[r.index];
        size_t want = sizeof(Probe) * nActions, got = 0;
        auto* buf = reinterpret_cast<char*>(out.data());
        while (got < want) {
            ssize_t n = read(r.fd, buf + got, want - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        close(r.fd);
        waitpid(r.pid, nullptr, 0);
        if (got < want) std::fill(out.begin(), out.end(), Probe{});
    };

    for (size_t i = 0; i < parents.size(); ++i) {
        if (static_cast<int>(running.size()) >= o.jobs) {
            collect(running.front());
            running.erase(running.begin());
        }
        int fds[2];
        if (pipe(fds) != 0) std::abort();
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            ridePrefix(ride, parents[i].frames);
            std::vector<Probe> probes(nActions);
            for (size_t a = 0; a < nActions; ++a) {
                int inner[2];
                if (pipe(inner) != 0) _exit(1);
                pid_t child = fork();
                if (child == 0) {
                    close(inner[0]);
                    Probe p = rideSegment(ride, actions()[a], o.segment);
                    (void)!write(inner[1], &p, sizeof p);
                    _exit(0);
                }
                close(inner[1]);
                Probe p;
                if (read(inner[0], &p, sizeof p) != static_cast<ssize_t>(sizeof p)) p = Probe{};
                close(inner[0]);
                waitpid(child, nullptr, 0);
                probes[a] = p;
            }
            (void)!write(fds[1], probes.data(), sizeof(Probe) * nActions);
            _exit(0);
        }
        close(fds[1]);
        running.push_back({pid, fds[0], i});
    }
    for (const Running& r : running) collect(r);
    return results;
}

bool parseOptions(int argc, char** argv, Options& o) {
    if (argc < 2) return false;
    char* end = nullptr;
    long n = std::strtol(argv[0], &end, 10);
    if (*end || n < 1 || n > 15) return false;
    o.course = static_cast<double>(n);
    o.out = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        long v = std::strtol(argv[i + 1], &end, 10);
        if (*end || v < 1) return false;
        if (!std::strcmp(argv[i], "--beam")) o.beam = static_cast<int>(v);
        else if (!std::strcmp(argv[i], "--segment")) o.segment = static_cast<int>(v);
        else if (!std::strcmp(argv[i], "--max-frames")) o.maxFrames = v;
        else if (!std::strcmp(argv[i], "--jobs")) o.jobs = static_cast<int>(v);
        else return false;
    }
    return (argc % 2) == 0;
}

// A finished prefix padded with frames of no input, checked on a fresh ride in a child.
bool checkWin(HeadlessRide& ride, const Options& o, const std::vector<RideInput>& replay) {
    pid_t pid = fork();
    if (pid == 0) {
        ReplayResult r = playReplay(ride, o.course, replay);
        _exit(r.outcome == RideOutcome::win ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int runSearch(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, o)) {
        std::fprintf(stderr, "usage: brackwen-ride --search COURSE OUT [--beam N] [--segment FRAMES] "
                             "[--max-frames N] [--jobs N]\n");
        return 2;
    }
    HeadlessRide ride(plat::requireArtLibrary());
    std::fflush(stdout);
    ride.start(o.course, true);  // every fork starts from this course start

    std::vector<Candidate> beam(1);
    for (long frames = 0; frames < o.maxFrames; frames += o.segment) {
        auto probes = expand(ride, beam, o);
        std::vector<Candidate> next;
        for (size_t i = 0; i < beam.size(); ++i) {
            for (size_t a = 0; a < actions().size(); ++a) {
                const Probe& p = probes[i][a];
                if (!p.ok || p.crashed) continue;
                Candidate c;
                c.frames = beam[i].frames;
                const int played = p.passedAt >= 0 ? p.passedAt + 1 : o.segment;
                c.frames.insert(c.frames.end(), static_cast<size_t>(played), actions()[a]);
                c.probe = p;
                c.score = p.x;
                if (p.passedAt >= 0) {
                    for (const char* pad : {"", "U", "D"}) {
                        std::vector<RideInput> replay = c.frames;
                        replay.insert(replay.end(), 25, flags(pad));
                        if (checkWin(ride, o, replay)) {
                            std::ofstream out(o.out);
                            char head[96];
                            std::snprintf(head, sizeof head, "course %.0f: a winning ride of %zu frames", o.course,
                                          replay.size());
                            const ReplayPin pin = playReplay(ride, o.course, replay).pin();
                            out << formatReplay(replay, {head, pinLine(pin).substr(2)});
                            std::printf("course %.0f: win in %zu frames\n", o.course, replay.size());
                            return 0;
                        }
                    }
                    continue;
                }
                next.push_back(std::move(c));
            }
        }
        if (next.empty()) {
            std::fprintf(stderr, "course %.0f: every candidate crashed after %ld frames\n", o.course, frames);
            return 1;
        }
        std::sort(next.begin(), next.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
        // Keep distinct states: two candidates that stand in nearly the same place are one.
        std::vector<Candidate> kept;
        for (Candidate& c : next) {
            bool same = std::any_of(kept.begin(), kept.end(), [&](const Candidate& k) {
                return std::abs(k.probe.x - c.probe.x) < 0.02 && std::abs(k.probe.y - c.probe.y) < 0.02 &&
                       std::abs(k.probe.angle - c.probe.angle) < 0.02;
            });
            if (!same) kept.push_back(std::move(c));
            if (static_cast<int>(kept.size()) >= o.beam) break;
        }
        beam = std::move(kept);
        if ((frames / o.segment) % 10 == 0)
            std::printf("course %.0f: %ld frames, best x %.2f\n", o.course, frames + o.segment, beam.front().probe.x);
        std::fflush(stdout);
    }
    std::fprintf(stderr, "course %.0f: no win within %ld frames (best x %.2f)\n", o.course, o.maxFrames,
                 beam.front().probe.x);
    return 1;
}
