// What a worker thread and the event thread share to hand results back: the handlers waiting
// for them and the count of jobs not yet handed back.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace plat {

// The handlers of jobs in flight, by key, on the event thread; a result goes to its handler
// through the poster (Runtime::post) unless the job was dropped or the table closed by then.
template <class Key, class Result>
class Handoff {
public:
    using Poster = std::function<void(std::function<void()>)>;
    using Done = std::function<void(Result&)>;

    explicit Handoff(Poster post) : post_(std::move(post)) {}

    // Event thread only.
    bool closed() const { return t_->closed; }
    void add(Key key, Done done) { t_->handlers.insert_or_assign(key, std::move(done)); }
    // Whether the key had a handler (not yet delivered, dropped or closed).
    bool drop(Key key) { return t_->handlers.erase(key) != 0; }
    // No handler runs from now on.
    void close() {
        t_->closed = true;
        t_->handlers.clear();
    }

    // Any thread. The posted work holds the table weakly: it does nothing once the owner is gone.
    void post(Key key, Result result) const {
        std::weak_ptr<Table> w = t_;
        post_([w, key, result = std::move(result)]() mutable {
            if (auto t = w.lock()) t->deliver(key, result);
        });
    }

private:
    struct Table {
        std::unordered_map<Key, Done> handlers;
        bool closed = false;

        void deliver(Key key, Result& result) {
            if (closed) return;
            auto it = handlers.find(key);
            if (it == handlers.end()) return;
            Done done = std::move(it->second);
            handlers.erase(it);
            if (done) done(result);
        }
    };

    Poster post_;
    std::shared_ptr<Table> t_ = std::make_shared<Table>();
};

// Jobs handed to a worker whose results are not yet posted. Count a job before the worker can
// see it and finish it after its result is posted: at zero, every result waits in the event
// thread's queue.
class InFlightCount {
public:
    void add() {
        std::lock_guard<std::mutex> lock(m_);
        ++n_;
    }
    void finished(std::size_t n = 1) {
        std::lock_guard<std::mutex> lock(m_);
        n_ -= std::min(n, n_);
        if (n_ == 0) idle_.notify_all();
    }
    std::size_t count() const {
        std::lock_guard<std::mutex> lock(m_);
        return n_;
    }
    // Blocks until the count is zero or stop() was called.
    void waitIdle() {
        std::unique_lock<std::mutex> lock(m_);
        idle_.wait(lock, [&] { return n_ == 0 || stopped_; });
    }
    // Zeroes the count and ends every wait, now and later.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stopped_ = true;
            n_ = 0;
        }
        idle_.notify_all();
    }

private:
    mutable std::mutex m_;
    std::condition_variable idle_;
    std::size_t n_ = 0;
    bool stopped_ = false;
};

}  // namespace plat
