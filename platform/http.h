// HTTP GET on libcurl, off the event thread.
//
// One worker thread drives curl's multi interface for every transfer of the process's runtime.
// A finished transfer's reply is handed to the event thread through the poster (Runtime::post),
// so `done` runs between frames. Only http and https are fetched, also after redirects; each
// transfer is bounded by its limits (connect time, whole time, body size, redirects), and a breach
// of any of them is that transfer's error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat {

struct HttpLimits {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    std::size_t maxBytes = 1 << 20;
    int maxRedirects = 5;
};

struct HttpReply {
    bool ok = false;    // 2xx, within limits, http(s) all the way
    long status = 0;    // HTTP status, 0 when none came
    std::string body;   // empty when !ok
    std::string error;  // one line, when !ok
};

using HttpRequestId = std::uint64_t;

class Http {
public:
    using Poster = std::function<void(std::function<void()>)>;
    // `post` hands work to the event thread; it is called from the worker thread.
    explicit Http(Poster post);
    ~Http();  // shutdown()
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // Starts a GET off the event thread; `done` (may be empty: fire and forget) runs on the event
    // thread through the poster, and may take the reply's body: nothing reads it afterwards. Never
    // calls `done` after cancel() or after shutdown(). An address that is not http(s) fails the
    // same way, through the poster. Ids start at 1.
    HttpRequestId get(const std::string& url, const HttpLimits& limits, std::function<void(HttpReply&)> done);
    // The transfer stops and its `done` never runs; unknown or finished ids are ignored.
    void cancel(HttpRequestId id);
    // Transfers started and not yet finished (a finished one's reply may still wait in the
    // event thread's queue).
    std::size_t inFlight() const;
    // Blocks until nothing is in flight, so every reply has been posted (bounded by the limits).
    void waitIdle();
    // Stops every transfer and the worker thread; nothing is called afterwards, get() fails
    // at once (without calling `done`). Returns within a second.
    void shutdown();

private:
    struct Shared;
    std::shared_ptr<Shared> s_;
};

}  // namespace plat
