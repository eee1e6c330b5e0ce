// HTTP GET against a real server on 127.0.0.1: replies, status errors, limits, redirects, and
// the hand-over of every reply to the event thread.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "platform/http.h"
#include "tests/harness/loopback_server.h"
#include "tests/platform/fixtures.h"

namespace plat::test {
namespace {

using Route = ::test::LoopbackServer::Route;

// Each test gets a fresh runtime and its own loopback server. TearDown resets the runtime before
// the fixture's members are destroyed, so the server outlives the loads that talk to it.
struct HttpTest : RuntimeTest {
    ::test::LoopbackServer server;
    // Goes through rt on every call, so it must not be used once a test has reset the runtime.
    Http& http() { return rt->http(); }

    // Starts a GET and lets the event thread take the reply.
    HttpReply fetch(const std::string& url, const HttpLimits& limits = {}) {
        // The callback writes to this local by reference, so the reply has to be delivered before
        // fetch returns. waitIdle ends the transfer, and runPosted then runs the callback; without
        // the second step got would stay empty.
        std::optional<HttpReply> got;
        http().get(url, limits, [&](const HttpReply& r) { got = r; });
        http().waitIdle();
        rt->runPosted();
        EXPECT_TRUE(got.has_value()) << url;
        // With no reply, the check above records the failure and a default reply keeps the test
        // running instead of throwing.
        return got.value_or(HttpReply{});
    }
};

// Measures real elapsed time; the fixture's virtual clock plays no part in it.
double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

TEST_F(HttpTest, TextAndBytesArriveWhole) {
    server.route("/a.xml", "<doc/>", "text/xml");
    // The explicit length of 8 keeps the zero bytes; built from the pointer alone, the string
    // would end after four.
    std::string bytes("\x89PNG\0\0\x01\xff", 8);
    server.route("/b.png", bytes, "image/png");
    HttpReply a = fetch(server.url("/a.xml?1234"));
    EXPECT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "<doc/>");
    EXPECT_TRUE(a.error.empty());
    HttpReply b = fetch(server.url("/b.png"));
    EXPECT_TRUE(b.ok);
    EXPECT_EQ(b.body, bytes);
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/a.xml?1234", "/b.png"}));
}

// One way for a load to fail. A status of 0 also turns off the status check in the loop.
struct FailCase {
    const char* what;
    Route route;
    HttpLimits limits;
    long status;  // expected status (0: none came)
};

TEST_F(HttpTest, EveryBreachIsThatLoadsError) {
    HttpLimits small;
    small.maxBytes = 1000;
    HttpLimits quick;
    quick.totalTimeoutMs = 300;
    // Truncated and oversized replies still expect 200, because the status line comes before the
    // body that breaks the load.
    const std::vector<FailCase> cases = {
        {"not found", Route::code(404, "gone"), {}, 404},
        {"server error", Route::code(500, "oops"), {}, 500},
        {"not modified", Route::code(304), {}, 304},
        {"slow past the time-out", Route::ok("late").delay(1500), quick, 0},
        {"truncated", Route::ok("short").cutShortOf(5000), {}, 200},
        {"oversized", Route::ok(std::string(5000, 'x')), small, 200},
        {"redirect to ftp", Route::redirect("ftp://127.0.0.1/x"), {}, 302},
        {"redirect to file", Route::redirect("file:///etc/passwd"), {}, 302},
        {"redirect without a location", Route::code(302, "moved"), {}, 302},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case reuses one path, so a later route must replace the earlier one.
        server.route("/case", c.route);
        const auto t0 = std::chrono::steady_clock::now();
        HttpReply r = fetch(server.url("/case"), c.limits);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.body.empty());
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
        if (c.status) {
            EXPECT_EQ(r.status, c.status);
        }
        // The bound lies between the 300 ms time-out and the 1500 ms delay, so the slow case
        // passes only if the load is given up early.
        EXPECT_LT(secondsSince(t0), 1.2);
    }
}

TEST_F(HttpTest, TheSizeCapHoldsWithAndWithoutAnAnnouncedLength) {
    HttpLimits small;
    // The cap is inclusive: 64 bytes pass and 65 fail.
    small.maxBytes = 64;
    server.route("/big", Route::ok(std::string(65, 'y')));
    EXPECT_FALSE(fetch(server.url("/big"), small).ok);
    server.route("/fits", Route::ok(std::string(64, 'y')));
    EXPECT_TRUE(fetch(server.url("/fits"), small).ok);
    Route chunks = Route::ok(std::string(5000, 'z')).inChunks();
    server.route("/chunks", chunks);
    // Fetched first under the default limits, which shows that the later failure comes from the
    // cap and not from the chunked reply itself.
    EXPECT_TRUE(fetch(server.url("/chunks")).ok);
    HttpReply r = fetch(server.url("/chunks"), small);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("larger than 64 bytes"), std::string::npos) << r.error;
}

TEST_F(HttpTest, RedirectsAreFollowedUpToTheLimit) {
    // Builds a chain from /hop0 to /hop6. Starting at /hop1 takes five redirects and starting at
    // /hop0 takes six.
    for (int i = 0; i < 6; ++i) server.route("/hop" + std::to_string(i), Route::redirect("/hop" + std::to_string(i + 1)));
    server.route("/hop6", "landed");
    // No field is set, so the default redirect limit is what gets tested.
    HttpLimits five;
    HttpReply at5 = fetch(server.url("/hop1"), five);  // 5 redirects: allowed
    EXPECT_TRUE(at5.ok) << at5.error;
    EXPECT_EQ(at5.body, "landed");
    HttpReply at6 = fetch(server.url("/hop0"), five);  // 6 redirects: too many
    EXPECT_FALSE(at6.ok);
}

TEST_F(HttpTest, OnlyHttpAddressesAreFetched) {
    server.route("/x", "x");
    // This address would be fetchable without the user part, so its refusal rests on that part
    // alone.
    std::string withUser = server.url("/x");
    withUser.insert(withUser.find("//") + 2, "user:pw@");  // curl would send it to the server
    for (const std::string& url : {std::string("file:///etc/passwd"), std::string("ftp://127.0.0.1/"),
                                   std::string("gopher://x"), std::string(), std::string("http://"),
                                   std::string("http://:8080/x"), withUser}) {
        SCOPED_TRACE(url);
        bool called = false;
        HttpReply got;
        http().get(url, {}, [&](const HttpReply& r) {
            called = true;
            got = r;
        });
        // Even an address refused at once is reported through the post queue, so callers see a
        // single delivery path.
        EXPECT_FALSE(called);  // never inside get()
        http().waitIdle();
        rt->runPosted();
        EXPECT_TRUE(called);
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.status, 0);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpTest, RepliesRunOnlyFromThePostQueue) {
    server.route("/x", "x");
    int calls = 0;
    http().get(server.url("/x"), {}, [&](const HttpReply&) { ++calls; });
    EXPECT_EQ(http().inFlight(), 1u);
    http().waitIdle();
    // The count drops when the transfer ends, not when the callback has run; zero in flight can
    // still leave a reply waiting in the queue.
    EXPECT_EQ(http().inFlight(), 0u);
    EXPECT_EQ(calls, 0);
    rt->tick();  // posted work runs at the start of a frame
    EXPECT_EQ(calls, 1);
    rt->tick();
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpTest, CancelledAndForgottenLoadsCallNothing) {
    Route slow = Route::ok("late").delay(300);
    server.route("/slow", slow);
    server.route("/x", "x");
    int calls = 0;
    HttpRequestId a = http().get(server.url("/slow"), {}, [&](const HttpReply&) { ++calls; });
    HttpRequestId b = http().get(server.url("/x"), {}, [&](const HttpReply&) { ++calls; });
    // A null callback is accepted, and the load still counts as in flight until it ends.
    http().get(server.url("/x"), {}, nullptr);  // fire and forget
    EXPECT_NE(a, b);
    http().cancel(a);
    http().waitIdle();
    rt->runPosted();
    http().cancel(b);  // already delivered: nothing happens
    http().cancel(12345);
    // Only b counts: a was cancelled during its 300 ms delay, and the third load has no callback.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(http().inFlight(), 0u);
}

TEST_F(HttpTest, ShutdownWithLoadsInFlightIsQuickAndSilent) {
    Route slow = Route::ok("late").delay(5000);
    server.route("/slow", slow);
    int calls = 0;
    for (int i = 0; i < 4; ++i) http().get(server.url("/slow"), {}, [&](const HttpReply&) { ++calls; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the transfers are under way
    const auto t0 = std::chrono::steady_clock::now();
    http().shutdown();
    // The replies are held back for 5 s, so finishing within 1 s means shutdown abandons the
    // transfers rather than waiting for them.
    EXPECT_LT(secondsSince(t0), 1.0);
    EXPECT_EQ(http().inFlight(), 0u);
    http().get(server.url("/slow"), {}, [&](const HttpReply&) { ++calls; });  // refused silently
    rt->runPosted();
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpTest, TheRuntimeGoesQuicklyWithLoadsInFlight) {
    Route slow = Route::ok("late").delay(5000);
    server.route("/slow", slow);
    bool called = false;
    http().get(server.url("/slow"), {}, [&](const HttpReply&) { called = true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto t0 = std::chrono::steady_clock::now();
    // TearDown resets rt again, which does nothing on an empty pointer.
    rt.reset();
    EXPECT_LT(secondsSince(t0), 1.0);
    EXPECT_FALSE(called);
}

TEST_F(HttpTest, ManyLoadsAtOnceAllComplete) {
    constexpr int kCount = 40;
    for (int i = 0; i < kCount; ++i) server.route("/img" + std::to_string(i), std::to_string(i));
    // Sized up front so that each callback fills its own slot, whatever order the replies arrive
    // in.
    std::vector<std::string> got(kCount);
    // The index is captured by value because the callbacks run after the loop has ended.
    for (int i = 0; i < kCount; ++i)
        http().get(server.url("/img" + std::to_string(i)), {}, [&, i](const HttpReply& r) { got[i] = r.body; });
    http().waitIdle();
    rt->runPosted();
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(got[i], std::to_string(i));
}

}  // namespace
}  // namespace plat::test
