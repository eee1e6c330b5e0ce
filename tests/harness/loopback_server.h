// A real HTTP server on 127.0.0.1 (cpp-httplib) for the network tests: routes by path with a
// status, a body, an optional delay, a redirect or a truncated body; it records every request
// target ("/path?query") it receives.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <httplib.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

// Serves scripted HTTP replies to a test from a background thread. The test fills a table of
// routes, and a single catch-all GET handler logs each request, looks up its path and builds the
// reply from that entry. Handlers run on the server's threads while the test calls in from its
// own, so one mutex guards the routes, the request log and the released paths. A held reply sleeps
// on the condition variable until its path is released or the server shuts down.
class LoopbackServer {
public:
    struct Route {
        int status = 200;
        std::string body;
        std::string type = "text/plain";
        int delayMs = 0;           // waits this long before answering
        std::string location;      // sent as the Location header (a redirect with status 3xx)
        std::size_t declaredLength = 0;  // more than body.size(): the body is cut short
        bool chunked = false;            // sent in chunks, with no length announced
        bool held = false;               // answered only once the test calls release(path)

        static Route ok(std::string body, std::string type = "text/plain") {
            Route r;
            r.body = std::move(body);
            r.type = std::move(type);
            return r;
        }
        static Route code(int code, std::string body = "") {
            Route r = ok(std::move(body));
            r.status = code;
            return r;
        }
        static Route redirect(std::string to, int code = 302) {
            Route r = Route::code(code);
            r.location = std::move(to);
            return r;
        }
        // The setters chain by returning a reference to the same object. On a temporary, as in
        // Route::ok("x").delay(50), that reference is good only until the end of the full
        // expression, so pass it straight to route(), which copies it.
        Route& delay(int ms) { delayMs = ms; return *this; }
        // Takes effect only when the announced length exceeds the body's size, and then wins over
        // inChunks().
        Route& cutShortOf(std::size_t announced) { declaredLength = announced; return *this; }
        Route& inChunks() { chunked = true; return *this; }
        Route& heldBack() { held = true; return *this; }
    };

    LoopbackServer() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
        server_.set_keep_alive_max_count(1);  // one request per connection: no thread waits on an idle one
        // Binding here, before the thread starts, means the port the system picked is already
        // known when the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // stop() needs it
    }
    ~LoopbackServer() {
        {
            // The flag is atomic, yet it is set under the mutex: otherwise a handler that had just
            // found it false could miss the notification and sleep on, and join() would never
            // return.
            std::lock_guard<std::mutex> lock(m_);
            stopping_ = true;
        }
        releasedCv_.notify_all();
        server_.stop();
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return base() + path; }

    // Replaces an earlier route for the same path; a request already being answered keeps its own
    // copy of the old one.
    void route(const std::string& path, Route r) {
        std::lock_guard<std::mutex> lock(m_);
        routes_[path] = std::move(r);
    }
    void route(const std::string& path, const std::string& body, const std::string& type = "text/plain") {
        route(path, Route::ok(body, type));
    }
    // Lets the held-back replies of this path go.
    void release(const std::string& path) {
        {
            std::lock_guard<std::mutex> lock(m_);
            // Paths are never removed from this list, so a release may come before the request,
            // and it also frees each later held reply of that path.
            released_.push_back(path);
        }
        releasedCv_.notify_all();
    }
    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> lock(m_);
        return requests_;
    }

private:
    void answer(const httplib::Request& req, httplib::Response& res) {
        Route r;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(m_);
            // The log keeps the query but the lookup drops it: "/a?x=1" is recorded whole and
            // served by the route "/a".
            requests_.push_back(req.target);
            auto it = routes_.find(req.path);
            if (it != routes_.end()) {
                r = it->second;
                found = true;
            }
        }
        if (!found) {
            res.status = 404;
            res.set_content("not here", "text/plain");
            return;
        }
        if (r.held) {
            // The wait gives up the mutex while it sleeps, so release() and other requests can go
            // on.
            std::unique_lock<std::mutex> lock(m_);
            releasedCv_.wait(lock, [&] {
                return stopping_ || std::find(released_.begin(), released_.end(), req.path) != released_.end();
            });
        }
        // Sleeping in 10 ms steps lets shutdown cut a long delay short; a delay of 25 takes three
        // steps, about 30 ms.
        for (int waited = 0; waited < r.delayMs && !stopping_; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.status = r.status;
        if (!r.location.empty()) res.set_header("Location", r.location);
        if (r.declaredLength > r.body.size()) {
            std::string body = r.body;
            res.set_content_provider(r.declaredLength, r.type,
                                     [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         // With a body of 3 bytes and 10 announced, the first call
                                         // writes the 3 bytes and the next, at offset 3, returns
                                         // false, which ends the transfer.
                                         if (offset < body.size()) sink.write(body.data() + offset, body.size() - offset);
                                         return offset < body.size();  // then the connection drops
                                     });
            return;
        }
        if (r.chunked) {
            std::string body = r.body;
            res.set_chunked_content_provider(r.type, [body](std::size_t offset, httplib::DataSink& sink) {
                if (offset < body.size()) {
                    // A body of 2500 bytes goes out as 1024, 1024 and 452, and the call at offset
                    // 2500 ends the reply.
                    sink.write(body.data() + offset, std::min<std::size_t>(1024, body.size() - offset));
                } else {
                    sink.done();
                }
                return true;
            });
            return;
        }
        res.set_content(r.body, r.type);
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex m_;
    std::map<std::string, Route> routes_;
    std::vector<std::string> requests_;
    std::vector<std::string> released_;
    std::condition_variable releasedCv_;
};

}  // namespace test
