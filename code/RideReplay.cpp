// Replay text and the headless ride.
#include "code/RideReplay.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

#include <box2d/box2d.h>

#include "code/Bike.h"
#include "code/Main.h"
#include "code/custom_contact_listener.h"
#include "platform/app.h"
#include "platform/art_library.h"
#include "platform/store.h"

namespace {

constexpr long kMaxRun = 1'000'000;  // frames in one line: more is a typo, not a ride

// Returns false for an unknown letter and also for one already set, so "UU" is refused just as "X"
// is; parseReplay reports both with one message.
bool setFlag(RideInput& in, char c) {
    bool* flag = nullptr;
    switch (c) {
        case 'U': flag = &in.up; break;
        case 'D': flag = &in.down; break;
        case 'L': flag = &in.left; break;
        case 'R': flag = &in.right; break;
        case 'S': flag = &in.space; break;
        default: return false;
    }
    if (*flag) return false;
    *flag = true;
    return true;
}

// The bike's fourteen bodies: wheels and frame boxes by their fields, the rider and the suspension
// parts as the last eleven bodies of the art sync list (the rig appends them after every prop),
// and the two carriers as the axle joints' partners.
std::string hashBike() {
    const Bike& bike = *Main::masina;
    std::vector<const b2Body*> bodies = {bike.frontWheel, bike.backWheel, bike.bodyB, bike.bodyB2};
    const auto& listed = Main::dinamicObjects;
    // The size is tested first because subtracting 11 from a smaller unsigned size would wrap
    // round. Bodies already taken from the bike's fields are left out, so that those are not mixed
    // in twice.
    for (size_t i = listed.size() >= 11 ? listed.size() - 11 : 0; i < listed.size(); ++i)
        if (std::find(bodies.begin(), bodies.end(), listed[i]) == bodies.end()) bodies.push_back(listed[i]);
    for (b2Joint* j : {static_cast<b2Joint*>(bike.motor1), static_cast<b2Joint*>(bike.motor2)})
        if (j) bodies.push_back(j->GetBodyB());
    std::uint64_t h = 1469598103934665603ull;
    // Each float goes in by its bits, low byte first whatever the machine's byte order, so even
    // 0.0 and -0.0 give different hashes.
    auto mix = [&h](float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            h ^= (bits >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    // The order of the bodies is part of the hash: reordering the vector would change the result
    // for an unchanged ride, and pins already written would stop matching.
    for (const b2Body* b : bodies) {
        if (!b) continue;
        mix(b->GetPosition().x), mix(b->GetPosition().y), mix(b->GetAngle());
        mix(b->GetLinearVelocity().x), mix(b->GetLinearVelocity().y), mix(b->GetAngularVelocity());
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace

std::string flagsWord(const RideInput& in) {
    std::string s;
    if (in.up) s += 'U';
    if (in.down) s += 'D';
    if (in.left) s += 'L';
    if (in.right) s += 'R';
    if (in.space) s += 'S';
    return s.empty() ? "-" : s;
}

std::vector<RideInput> parseReplay(std::string_view text, const std::string& source) {
    std::vector<RideInput> frames;
    int lineNo = 0;
    size_t pos = 0;
    // With <= the piece after a last newline still gets a pass, as a blank line. For "US\n" pos
    // goes 0, 3, 4, and 4 is past the size of 3, which ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);

        std::vector<std::string_view> words;
        for (size_t i = 0; i < line.size();) {
            while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            size_t j = i;
            while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
            if (j > i) words.push_back(line.substr(i, j - i));
            i = j;
        }
        if (words.empty()) continue;

        auto fail = [&](const std::string& problem) {
            throw ReplayError(source + ":" + std::to_string(lineNo) + ": " + problem);
        };
        if (words.size() > 2) fail("expected \"[count] flags\", found " + std::to_string(words.size()) + " words");

        long count = 1;
        // The last word is the flags, so a lone "45" is not a count: it is read as flags and
        // refused at the '4'.
        std::string_view flags = words.back();
        if (words.size() == 2) {
            std::string_view n = words[0];
            // from_chars reports overflow through ec and stops at the first character it cannot
            // use, so p must reach the end of the word: "12x" stops after 12 and is refused.
            auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), count);
            if (ec != std::errc() || p != n.data() + n.size() || count < 1 || count > kMaxRun)
                fail("bad frame count \"" + std::string(n) + "\" (1 to " + std::to_string(kMaxRun) + ")");
        }
        RideInput in;
        if (flags != "-") {
            for (char c : flags)
                if (!setFlag(in, c))
                    fail("bad flags \"" + std::string(flags) + "\" (letters U D L R S, each once, or \"-\")");
        }
        frames.insert(frames.end(), static_cast<size_t>(count), in);
    }
    return frames;
}

std::vector<RideInput> readReplayFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ReplayError(file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return parseReplay(text.str(), file.string());
}

std::string formatReplay(const std::vector<RideInput>& frames, const std::vector<std::string>& comments) {
    std::ostringstream out;
    for (const std::string& c : comments) out << "# " << c << "\n";
    // i is the start of a run and j the first frame that differs from it: U, U, - gives "2 U" and
    // "1 -". The count is written even when it is 1.
    for (size_t i = 0; i < frames.size();) {
        size_t j = i;
        while (j < frames.size() && frames[j] == frames[i]) ++j;
        out << (j - i) << " " << flagsWord(frames[i]) << "\n";
        i = j;
    }
    return out.str();
}

std::optional<ReplayPin> findPin(std::string_view text) {
    constexpr std::string_view key = "# expect:";
    for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
        if (at != 0 && text[at - 1] != '\n') continue;
        size_t end = text.find('\n', at);
        // The stream gets this one line only. Otherwise a pin without its hash, such as "# expect:
        // win 412", would take the first word of the next line for it. A line with too few words
        // is passed over, and a later one may still match.
        std::istringstream words(std::string(text.substr(at + key.size(), end == std::string_view::npos ? end : end - at - key.size())));
        ReplayPin pin;
        if (words >> pin.outcome >> pin.frames >> pin.hash) return pin;
    }
    return std::nullopt;
}

std::string pinLine(const ReplayPin& pin) {
    return "# expect: " + pin.outcome + " " + std::to_string(pin.frames) + " " + pin.hash;
}

// These words go into pins through ReplayResult::pin, so renaming one would make stored pins
// differ from new results.
const char* outcomeName(RideOutcome o) {
    switch (o) {
        case RideOutcome::win: return "win";
        case RideOutcome::lost: return "lost";
        case RideOutcome::none: break;
    }
    return "none";
}

HeadlessRide::HeadlessRide(const std::filesystem::path& artManifest, plat::ScreenInfo screen) {
    static std::atomic<int> serial{0};
    // The process id keeps processes apart, the serial keeps rides within one process apart. A
    // directory left under the same name is removed, so the store starts empty.
    dataDir_ = std::filesystem::temp_directory_path() /
               ("brackwen-ride-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::remove_all(dataDir_);
    std::filesystem::create_directories(dataDir_);
    plat::EncryptedLocalStore::setDirectory(dataDir_);

    auto clock = std::make_unique<plat::VirtualClock>();
    clock_ = clock.get();
    runtime_ = std::make_unique<plat::Runtime>(std::move(clock), screen);
    runtime_->launchBrowser = false;
    plat::setSoundBackend(nullptr);  // silent
    plat::ArtLibrary::instance().load(artManifest);

    // The app object without its timeline: no preloader or title, only the one-time defaults.
    main_ = std::make_shared<Main>();
    main_->addFrameScript(1, [] {});
    main_->addFrameScript(3, [] {});
    runtime_->stage().addChild(main_);
    main_->initiateOnce();
    // Set after initiateOnce, so that no default made there can override it. While it is off,
    // Main::Update does not start the acceleration loop.
    main_->soundOn = false;
    Main::seedRandom(plat::kHeadlessSeed);  // the flip texts repeat from run to run
}

HeadlessRide::~HeadlessRide() {
    if (main_) {
        // Main leaves the stage and is released before the runtime, which owns that stage, is
        // destroyed.
        if (auto* parent = main_->parent()) parent->removeChild(main_.get());
        Main::resetClassWideState();  // the bike and the body list go before the app's world
        main_.reset();
    }
    runtime_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

void HeadlessRide::start(double course, bool asAtLaunch) {
    if (running()) main_->resetLevel();
    main_->removeAllChilds(*main_);
    if (asAtLaunch) Main::contact_listener = std::make_shared<custom_contact_listener>();
    // Clears the "win" or "lost" of the last ride, which outcome() would otherwise report for the
    // new one.
    main_->result = "undef";
    main_->initiateGame(course);
    frames_ = 0;
    bikeHash_ = hashBike();
}

bool HeadlessRide::running() const { return main_->hasEventListener(plat::EventType::ENTER_FRAME); }

RideOutcome HeadlessRide::outcome() const {
    if (main_->result == "win") return RideOutcome::win;
    if (main_->result == "lost") return RideOutcome::lost;
    return RideOutcome::none;
}

// All five flags are written every frame, so a key is released by being absent from the next
// input.
RideOutcome HeadlessRide::frame(const RideInput& in) {
    Main::isUp = in.up;
    Main::isDown = in.down;
    Main::isLeft = in.left;
    Main::isRight = in.right;
    main_->spacePress = in.space;
    // The clock moves before the tick because Main::updateInterface adds the time passed since its
    // last call to the course clock; 45 frames move it 1500 ms.
    clock_->advance(1000.0 / 30);
    runtime_->tick();
    ++frames_;
    // The frame that shows the result also takes the course down, leaving no bike to read, so the
    // hash of the frame before it stands.
    if (running()) bikeHash_ = hashBike();
    return outcome();
}

std::string HeadlessRide::raceTime() { return main_->raceTime(main_->gameTime); }

ReplayResult playReplay(HeadlessRide& ride, double course, const std::vector<RideInput>& replay) {
    ride.start(course, true);
    ReplayResult r;
    for (const RideInput& in : replay) {
        if (!ride.running()) break;
        r.outcome = ride.frame(in);
    }
    // A replay that runs out before the ride ends gives the outcome none and leaves the ride
    // standing; the next start takes it down.
    r.outcome = ride.outcome();
    r.frames = ride.frames();
    r.raceTime = ride.raceTime();
    r.bikeHash = ride.bikeHash();
    return r;
}
