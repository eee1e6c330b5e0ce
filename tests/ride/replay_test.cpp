// Replays: the text format, a winning replay for every course, ridden headless through the real
// ride loop, and the rider's command that records one anew.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "code/Main.h"
#include "code/RideReplay.h"
#include "tests/ride/ride_fixture.h"

namespace {

RideInput in(const char* letters) {
    RideInput r;
    for (const char* c = letters; *c; ++c) {
        r.up |= *c == 'U';
        r.down |= *c == 'D';
        r.left |= *c == 'L';
        r.right |= *c == 'R';
        r.space |= *c == 'S';
    }
    return r;
}

TEST(ReplayText, ParsesCountsFlagsCommentsAndBlankLines) {
    auto frames = parseReplay("# a ride\n\n3 U\nUR   # one frame\n  2 -  \nDLS\n", "t");
    ASSERT_EQ(frames.size(), 7u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frames[i], in("U"));
    EXPECT_EQ(frames[3], in("UR"));
    EXPECT_EQ(frames[4], in(""));
    EXPECT_EQ(frames[5], in(""));
    EXPECT_EQ(frames[6], in("DLS"));
    EXPECT_TRUE(parseReplay("", "empty").empty());
    EXPECT_TRUE(parseReplay("# only a comment\n", "c").empty());
}

TEST(ReplayText, FormatRoundTrips) {
    std::vector<RideInput> frames = {in("U"), in("U"), in(""), in("URS"), in("L"), in("L"), in("L")};
    const std::string text = formatReplay(frames, {"note"});
    EXPECT_EQ(text, "# note\n2 U\n1 -\n1 URS\n3 L\n");
    EXPECT_EQ(parseReplay(text, "x"), frames);
}

TEST(ReplayText, BadLinesNameTheirLine) {
    struct Case {
        const char* text;
        const char* where;
    };
    const Case cases[] = {
        {"3 U\n2 X\n", "f:2: "},          // unknown letter
        {"UU\n", "f:1: "},                // a letter twice
        {"0 U\n", "f:1: "},               // no frames
        {"\n\n-4 U\n", "f:3: "},          // negative count
        {"3x U\n", "f:1: "},              // not a number
        {"3 U R\n", "f:1: "},             // three words
        {"5\n", "f:1: "},                 // a count without flags reads as flags
        {"1 u\n", "f:1: "},               // lower case
        {"99999999999 U\n", "f:1: "},     // absurd count
    };
    for (const Case& c : cases) {
        try {
            parseReplay(c.text, "f");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ReplayError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.where, 0), 0u) << e.what();
        }
    }
    EXPECT_THROW(readReplayFile("/nonexistent/level1.replay"), ReplayError);
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream text(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(text), {});
}

// The playability rider's command that writes DIR/levelN.replay, pinned, from a rider's win.
std::string recordCommand(const std::string& dir, int course) {
    return "'" BRACKWEN_BINARY_DIR "/brackwen-rider' --record '" + dir + "' " + std::to_string(course);
}

// What a replay that no longer rides as pinned prints: how to record it anew.
std::string recordAnew(int course) {
    return "record it anew with: '" BRACKWEN_CMAKE_COMMAND "' --build '" BRACKWEN_BINARY_DIR
           "' --target brackwen-rider && " +
           recordCommand(BRACKWEN_SOURCE_DIR "/tests/replays", course);
}

class Replays : public ::testing::TestWithParam<int> {};

TEST_P(Replays, WinTheCourse) {
    const int course = GetParam();
    ride_test::useRideTestArt();
    HeadlessRide ride(ride_test::kRideTestArt);
    const auto file = std::string(BRACKWEN_SOURCE_DIR "/tests/replays/level") + std::to_string(course) + ".replay";
    std::vector<RideInput> replay;
    try {
        replay = readReplayFile(file);
    } catch (const ReplayError& e) {
        FAIL() << e.what() << "; " << recordAnew(course);
    }
    ReplayResult r = playReplay(ride, course, replay);
    EXPECT_EQ(outcomeName(r.outcome), std::string("win"))
        << file << " after " << r.frames << " frames; " << recordAnew(course);
    // The pin: a physics change that still wins shows as another frame count or final state.
    const auto pin = findPin(readText(file));
    ASSERT_TRUE(pin.has_value()) << file << " has no \"# expect:\" line; " << recordAnew(course);
    EXPECT_EQ(pinLine(r.pin()), pinLine(*pin)) << file << "; " << recordAnew(course);
    EXPECT_EQ(r.raceTime, ride.app().raceTime(ride.app().gameTime));
    // A ride started after another one rides the same: the in-air flags start as at launch.
    ReplayResult again = playReplay(ride, course, readReplayFile(file));
    EXPECT_EQ(again.outcome, r.outcome);
    EXPECT_EQ(again.frames, r.frames);
    EXPECT_EQ(again.bikeHash, r.bikeHash);
}

INSTANTIATE_TEST_SUITE_P(AllCourses, Replays, ::testing::Range(1, 16));

// The command that a failed pin prints records a replay that wins as its pin says.
TEST(ReplayRecording, TheCommandAFailedPinPrintsRecordsAPinnedWin) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(BRACKWEN_BINARY_DIR) / "test_tmp" / ("record_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path log = dir / "out.txt";
    const int status = std::system((recordCommand(dir.string(), 1) + " >'" + log.string() + "' 2>&1").c_str());
    ASSERT_EQ(status, 0) << readText(log);
    const fs::path file = dir / "level1.replay";
    const auto pin = findPin(readText(file));
    ASSERT_TRUE(pin.has_value()) << file << " has no \"# expect:\" line; " << readText(log);
    ride_test::useRideTestArt();
    HeadlessRide ride(ride_test::kRideTestArt);
    ReplayResult r = playReplay(ride, 1, readReplayFile(file));
    EXPECT_EQ(r.outcome, RideOutcome::win);
    EXPECT_EQ(pinLine(r.pin()), pinLine(*pin));
    fs::remove_all(dir);
}

TEST(ReplayPin, IsFoundOnItsOwnLineAndWrittenBack) {
    auto pin = findPin("# course 3\n# expect: win 412 00ff00ff00ff00ff\n12 U\n");
    ASSERT_TRUE(pin.has_value());
    EXPECT_EQ(pin->outcome, "win");
    EXPECT_EQ(pin->frames, 412);
    EXPECT_EQ(pin->hash, "00ff00ff00ff00ff");
    EXPECT_EQ(pinLine(*pin), "# expect: win 412 00ff00ff00ff00ff");
    EXPECT_FALSE(findPin("# course 3\n12 U\n").has_value());
    EXPECT_FALSE(findPin("12 U # expect: win 4 ab\n").has_value());  // not at a line's start
    EXPECT_FALSE(findPin("# expect: win\n").has_value());            // incomplete
}

TEST(ReplayPin, TellsTwoRidesThatBothWinApart) {
    ride_test::useRideTestArt();
    HeadlessRide ride(ride_test::kRideTestArt);
    std::vector<RideInput> held(600, in("U"));
    ReplayResult a = playReplay(ride, 1, held);
    held[40] = in("UL");  // one frame of lean: still a win, but not the same ride
    ReplayResult b = playReplay(ride, 1, held);
    ASSERT_EQ(a.outcome, RideOutcome::win);
    ASSERT_EQ(b.outcome, RideOutcome::win);
    EXPECT_EQ(a.bikeHash.size(), 16u);
    EXPECT_NE(a.pin(), b.pin());
}

TEST(HeadlessRide, EmptyReplayEndsWithNoOutcome) {
    ride_test::useRideTestArt();
    HeadlessRide ride(ride_test::kRideTestArt);
    ReplayResult r = playReplay(ride, 1, {});
    EXPECT_EQ(r.outcome, RideOutcome::none);
    EXPECT_EQ(r.frames, 0);
    EXPECT_EQ(r.raceTime, "00:00");
    EXPECT_TRUE(ride.running());
}

}  // namespace
