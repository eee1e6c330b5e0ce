/*
 * Runs HTTP GET requests on one background thread that drives a curl multi handle, and hands
 * replies back through a Handoff keyed by request id. A request goes from get() into a pending
 * queue, is taken into the worker's own map of active transfers, and ends as a posted HttpReply or
 * is dropped by cancel(). The caller and the worker share the queues and the stop flag under one
 * mutex, and curl_multi_wakeup makes the worker look at them at once. The in-flight count must go
 * down exactly once for a request that was counted.
 */
#include "platform/http.h"

#include "platform/quote.h"
#include "platform/web_address.h"
#include "platform/worker_handoff.h"

#include <curl/curl.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

namespace {

// Curl keeps raw pointers to this object (write data, error buffer, private pointer), so it must
// stay at one address while the easy handle lives. Passing it around by unique_ptr ensures that.
// The handle must be out of the multi handle before the destructor cleans it up.
struct Transfer {
    HttpRequestId id = 0;
    std::string url;
    HttpLimits limits;
    CURL* easy = nullptr;
    std::string body;
    bool overflow = false;
    char errbuf[CURL_ERROR_SIZE] = {};
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
    }
};

// Curl may deliver a body in many chunks, so the limit is tested against the running total. With
// maxBytes 100 and 90 bytes held, a chunk of 10 is accepted and a chunk of 16 (106) aborts.
std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body.size() + n > t->limits.maxBytes) {
        t->overflow = true;
        return 0;  // aborts the transfer (CURLE_WRITE_ERROR)
    }
    t->body.append(data, n);
    return n;
}

HttpReply replyOf(Transfer& t, CURLcode result) {
    HttpReply r;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
    // Tested first because an abort by onData reaches here as a plain write error, which would
    // hide the real cause. CURLE_FILESIZE_EXCEEDED is curl's own refusal, through
    // CURLOPT_MAXFILESIZE_LARGE.
    if (t.overflow || result == CURLE_FILESIZE_EXCEEDED) {
        r.error = "reply larger than " + std::to_string(t.limits.maxBytes) + " bytes: " + t.url;
    } else if (result != CURLE_OK) {
        r.error = oneLine(t.errbuf[0] ? t.errbuf : curl_easy_strerror(result)) + ": " + t.url;
    } else if (r.status < 200 || r.status > 299) {
        r.error = "HTTP status " + std::to_string(r.status) + ": " + t.url;
    } else {
        r.ok = true;
        r.body = std::move(t.body);
    }
    return r;
}

void configure(Transfer& t) {
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    // Curl reads -1 as unlimited redirects, so negative limits become 0.
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, t.limits.maxRedirects)));
    // Zero would mean curl's default connect timeout here and no time limit at all in the next
    // option, hence the minimum of 1 ms.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, t.limits.connectTimeoutMs));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max(1L, t.limits.totalTimeoutMs));
    // Stops a transfer early when the size is known in advance; onData covers replies that do not
    // announce it.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.limits.maxBytes));
    // Keeps curl from using signals for timeouts, which do not mix with running on a worker
    // thread.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "brackwen");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
}

}  // namespace

struct Http::Shared {
    explicit Shared(Poster post) : handoff(std::move(post)) {}

    Handoff<HttpRequestId, HttpReply> handoff;
    InFlightCount inFlight;  // waiting to start and under way
    HttpRequestId nextId = 1;  // event thread

    // Worker side, under m.
    std::mutex m;
    std::deque<std::unique_ptr<Transfer>> pending;
    std::vector<HttpRequestId> cancels;
    bool stopping = false;
    CURLM* multi = nullptr;
    std::thread worker;

    void run() {
        // Touched by the worker thread alone, so it needs no lock.
        std::map<HttpRequestId, std::unique_ptr<Transfer>> active;
        for (;;) {
            std::deque<std::unique_ptr<Transfer>> added;
            std::vector<HttpRequestId> cancelled;
            {
                // Held just long enough to swap the queues out, so callers never wait for network
                // work.
                std::lock_guard<std::mutex> lock(m);
                if (stopping) break;
                added.swap(pending);
                cancelled.swap(cancels);
            }
            for (auto& t : added) {
                CURLMcode rc = CURLM_OUT_OF_MEMORY;
                t->easy = curl_easy_init();
                if (t->easy) {
                    configure(*t);
                    rc = curl_multi_add_handle(multi, t->easy);
                }
                if (rc != CURLM_OK) {
                    HttpReply r;
                    r.error = "cannot start the request: " + t->url;
                    handoff.post(t->id, std::move(r));
                    inFlight.finished();
                    continue;
                }
                active.emplace(t->id, std::move(t));
            }
            std::size_t dropped = 0;
            for (HttpRequestId id : cancelled) {
                auto it = active.find(id);
                // The transfer may have finished before the cancel was seen. It was counted down
                // then, so it must not be counted again.
                if (it == active.end()) continue;
                curl_multi_remove_handle(multi, it->second->easy);
                active.erase(it);
                ++dropped;
            }
            if (dropped) inFlight.finished(dropped);

            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* raw = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
                // Copied now because removing the handle from the multi handle invalidates msg.
                const CURLcode result = msg->data.result;
                auto it = raw ? active.find(raw->id) : active.end();
                if (it == active.end()) continue;
                HttpReply r = replyOf(*it->second, result);
                const HttpRequestId id = it->first;
                curl_multi_remove_handle(multi, it->second->easy);
                active.erase(it);
                handoff.post(id, std::move(r));
                inFlight.finished();  // after the post: idle means every reply is queued
            }
            // Sleeps until there is socket activity, a wakeup or one second has passed. A wakeup
            // sent before the poll begins makes it return at once, so a request queued in between
            // is not delayed.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& [id, t] : active) curl_multi_remove_handle(multi, t->easy);
        active.clear();
    }
};

Http::Http(Poster post) : s_(std::make_shared<Shared>(std::move(post))) {}

Http::~Http() { shutdown(); }

HttpRequestId Http::get(const std::string& url, const HttpLimits& limits, std::function<void(HttpReply&)> done) {
    Shared& s = *s_;
    const HttpRequestId id = s.nextId++;
    // After shutdown the caller still gets an id, but done is dropped without being called.
    if (s.handoff.closed()) return id;
    // Registered before either path below can post a reply for this id.
    s.handoff.add(id, std::move(done));
    if (!isWebAddress(url)) {  // platform/web_address.h
        HttpReply r;
        r.error = "not an http or https address: " + oneLine(url);
        s.handoff.post(id, std::move(r));
        return id;
    }
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->url = url;
    t->limits = limits;
    // Counted before the worker can see the transfer, so that its finished() cannot come ahead of
    // this add().
    s.inFlight.add();
    {
        std::lock_guard<std::mutex> lock(s.m);
        // The thread starts with the first valid request. Its first step is to lock m, so it waits
        // until the transfer below is queued.
        if (!s.worker.joinable()) {
            static std::once_flag curlReady;
            std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
            s.multi = curl_multi_init();
            // Like a browser: at most six connections to one host, the rest of its loads queue.
            curl_multi_setopt(s.multi, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
            // The thread holds its own reference to Shared, which keeps the state alive while
            // run() uses it.
            s.worker = std::thread([sh = s_] { sh->run(); });
        }
        s.pending.push_back(std::move(t));
    }
    curl_multi_wakeup(s.multi);
    return id;
}

void Http::cancel(HttpRequestId id) {
    Shared& s = *s_;
    if (!s.handoff.drop(id)) return;  // unknown, delivered or cancelled already
    bool wasPending = false;
    {
        std::lock_guard<std::mutex> lock(s.m);
        auto it = std::find_if(s.pending.begin(), s.pending.end(), [&](const auto& t) { return t->id == id; });
        // A transfer still pending is removed and counted down here; one the worker has taken is
        // left to the worker, which alone may touch its curl handle.
        if (it != s.pending.end()) {
            s.pending.erase(it);
            wasPending = true;
        } else if (s.multi) {
            s.cancels.push_back(id);
        }
    }
    if (wasPending)
        s.inFlight.finished();
    else if (s.multi)
        curl_multi_wakeup(s.multi);
}

std::size_t Http::inFlight() const { return s_->inFlight.count(); }

void Http::waitIdle() { s_->inFlight.waitIdle(); }

void Http::shutdown() {
    Shared& s = *s_;
    s.handoff.close();
    s.inFlight.stop();
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(s.m);
        s.stopping = true;
        s.pending.clear();
        // Taking the thread out makes a second call, such as the destructor's after an explicit
        // shutdown(), return early. The join happens outside the lock because run() needs m to see
        // stopping.
        worker.swap(s.worker);
    }
    if (!worker.joinable()) return;
    curl_multi_wakeup(s.multi);
    worker.join();
    // Only after the join, when run() has detached its remaining transfers and no longer uses the
    // multi handle.
    curl_multi_cleanup(s.multi);
    s.multi = nullptr;
}

}  // namespace plat
