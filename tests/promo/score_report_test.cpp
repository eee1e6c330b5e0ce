// The score report: after a win, with reporting switched on, one GET of
// <portal>/api/<game>/?level=<course>&score=<score> to a real server on 127.0.0.1, sent and left
// to itself; with reporting off (as built) nothing is sent; a portal that fails changes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "code/Settings.h"
#include "promo/AddCoins.h"
#include "tests/flow/flow_fixture.h"
#include "tests/harness/loopback_server.h"

namespace {

using Targets = std::vector<std::string>;

class ScoreReport : public flow::FlowTest {
protected:
    void SetUp() override {
        AddCoins::newURL.clear();
        Settings::current().portalUrl = server.base();
        // The promotion panel's catalogue load goes to the same server (no such page), and is
        // over before a test begins, so the only transfer a test sees is its own report.
        Settings::current().promoCatalogueHost = server.base();
        server.route("/api/6927/", "thanks");
        server.route("/api/6710/", "thanks");
        launch();
        app.runtime().http().waitIdle();
        app.runtime().runPosted();
    }
    void TearDown() override {
        Settings::current() = Settings::defaults();
        AddCoins::newURL.clear();
    }
    // The build has reporting off and nothing in the game switches it on; only tests do.
    void reportScores() { m().sendHighScore = true; }
    // Every transfer finished and its completion, if any, run on the event thread.
    void settle() {
        app.runtime().http().waitIdle();
        app.runtime().runPosted();
        app.frames(2);
    }

    // The score reports that the server took, in order.
    Targets reports() const {
        Targets out;
        for (const std::string& target : server.requests())
            if (target.rfind("/api/", 0) == 0) out.push_back(target);
        return out;
    }

    test::LoopbackServer server;
};

TEST_F(ScoreReport, AsBuiltAWinSendsNothing) {
    EXPECT_FALSE(m().sendHighScore);
    endCourse(3, "win", 65400);
    settle();
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(AddCoins::newURL, "");
    EXPECT_EQ(flow::topScreen(m()), "Win");
}

TEST_F(ScoreReport, ALossSendsNothing) {
    reportScores();
    endCourse(3, "lost", 65400);
    settle();
    EXPECT_TRUE(reports().empty());
}

// Through the ride loop: the finish, the 20-frame countdown, the result screen.
TEST_F(ScoreReport, WinningCourse3In65_4sSendsOneGet) {
    reportScores();
    startRide(3);
    m().gameTime = 64700;  // the ride so far; the countdown's frames add about 0.7 s
    Main::levelPass = true;
    app.frames(25);
    ASSERT_EQ(flow::topScreen(m()), "Win");
    ASSERT_GT(m().gameTime, 65000);
    ASSERT_LT(m().gameTime, 66000);
    settle();
    app.frames(30);
    settle();
    EXPECT_EQ(reports(), Targets{"/api/6927/?level=3&score=934"});
    EXPECT_EQ(AddCoins::newURL, server.base() + "/api/6927/?level=3&score=934");
}

struct ScoreCase {
    const char* name;
    double course;
    double gameTimeMs;
    const char* target;
};

class Scores : public ScoreReport, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(Scores, OneGetWithTheScore) {
    const ScoreCase& c = GetParam();
    reportScores();
    m().selectableLevel = 15;
    endCourse(c.course, "win", c.gameTimeMs);
    settle();
    EXPECT_EQ(reports(), Targets{c.target});
}

INSTANTIATE_TEST_SUITE_P(
    Times, Scores,
    ::testing::Values(ScoreCase{"s65_4", 3, 65400, "/api/6927/?level=3&score=934"},
                      ScoreCase{"s65_999", 3, 65999, "/api/6927/?level=3&score=934"},
                      ScoreCase{"s7_9", 1, 7900, "/api/6927/?level=1&score=992"},
                      ScoreCase{"zero", 2, 0, "/api/6927/?level=2&score=1000"},
                      ScoreCase{"s999", 4, 999000, "/api/6927/?level=4&score=1"},
                      ScoreCase{"justAbove999", 4, 999001, "/api/6927/?level=4&score=0"},
                      ScoreCase{"s1000", 4, 1000000, "/api/6927/?level=4&score=0"},
                      ScoreCase{"hourAndMore", 14, 5000000, "/api/6927/?level=14&score=0"},
                      ScoreCase{"finalCourse", 15, 120000, "/api/6927/?level=15&score=880"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScoreReport, WithoutAGameNumberItReportsUnder6710) {
    AddCoins::sendMessagetoURL(3, 934);
    EXPECT_EQ(AddCoins::newURL, server.base() + "/api/6710/?level=3&score=934");
    settle();
    EXPECT_EQ(reports(), Targets{"/api/6710/?level=3&score=934"});
}

struct Number {
    double value;
    const char* text;
};

class PlainNumbers : public ::testing::TestWithParam<Number> {};

TEST_P(PlainNumbers, AsTheReportWritesThem) { EXPECT_EQ(AddCoins::plainNumber(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Numbers, PlainNumbers,
                         ::testing::Values(Number{934, "934"}, Number{0, "0"}, Number{-0.0, "0"}, Number{6927, "6927"},
                                           Number{15, "15"}, Number{3.5, "3.5"}, Number{-2, "-2"},
                                           Number{1e21, "1000000000000000000000"}, Number{0.1, "0.1"}));

// ---- a portal that fails: nothing happens, the game goes on ----

class FailingPortal : public ScoreReport {
protected:
    void SetUp() override {
        ScoreReport::SetUp();
        reportScores();
    }
    // The win screen stands, its button leads on, progress is saved, nothing is said.
    void winAndCarryOn() {
        testing::internal::CaptureStderr();
        m().selectableLevel = 3;
        endCourse(3, "win", 65400);
        app.frames(10);
        EXPECT_EQ(flow::topScreen(m()), "Win");
        EXPECT_EQ(m().numChildren(), 1);
        EXPECT_TRUE(app.click("nextLevel"));
        app.frames(1);
        EXPECT_EQ(flow::topScreen(m()), "SelectLevel");
        EXPECT_EQ(m().currentLevel, 4);
        EXPECT_EQ(stored("currentLevel"), flow::be32(3));
        EXPECT_EQ(stored("selectableLevel"), flow::be32(4));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    // Real time for the server to take the request (it is sent off the event thread).
    void awaitRequests(size_t n) {
        for (int i = 0; i < 500 && reports().size() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
};

TEST_F(FailingPortal, Answers500) {
    server.route("/api/6927/", test::LoopbackServer::Route::code(500, "broken"));
    winAndCarryOn();
    settle();
    app.frames(30);
    EXPECT_EQ(reports(), Targets{"/api/6927/?level=3&score=934"});  // not retried
    EXPECT_EQ(flow::topScreen(m()), "SelectLevel");
}

// The event thread never waits: the request is still out while the game goes on.
TEST_F(FailingPortal, NeverAnswers) {
    server.route("/api/6927/", test::LoopbackServer::Route::ok("late").delay(120000));
    winAndCarryOn();
    awaitRequests(1);
    app.frames(30);
    EXPECT_EQ(app.runtime().http().inFlight(), 1u);
    EXPECT_EQ(reports(), Targets{"/api/6927/?level=3&score=934"});
    EXPECT_EQ(flow::topScreen(m()), "SelectLevel");
}

TEST_F(FailingPortal, NobodyListens) {
    Settings::current().portalUrl = "http://127.0.0.1:1";
    winAndCarryOn();
    settle();
    EXPECT_EQ(AddCoins::newURL, "http://127.0.0.1:1/api/6927/?level=3&score=934");
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(flow::topScreen(m()), "SelectLevel");
}

}  // namespace
