#include "platform/decode_worker.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace plat {

namespace {

struct Job {
    std::uint64_t key = 0;
    std::string bytes;
    ImageFit fit;
};

}  // namespace

struct DecodeWorker::Shared {
    Poster post;

    // Worker side, under m.
    mutable std::mutex m;
    std::condition_variable wake, idle;
    std::deque<Job> queue;
    std::size_t inFlight = 0;  // queued and under way
    bool stopping = false;
    std::thread worker;

    // Event-thread side: the handlers of decodes not yet delivered or cancelled.
    std::unordered_map<std::uint64_t, Done> handlers;
    bool closed = false;

    // Runs on the event thread: hands the data to its handler unless it was cancelled.
    static void deliver(const std::shared_ptr<Shared>& s, std::uint64_t key, std::shared_ptr<BitmapData> data) {
        if (s->closed) return;
        auto it = s->handlers.find(key);
        if (it == s->handlers.end()) return;
        Done done = std::move(it->second);
        s->handlers.erase(it);
        if (done) done(std::move(data));
    }

    void run(const std::shared_ptr<Shared>& self) {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !queue.empty(); });
            if (stopping) return;
            Job job = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            std::shared_ptr<BitmapData> data = decodeImage(job.bytes, job.fit);
            job.bytes = std::string();
            std::weak_ptr<Shared> w = self;
            post([w, key = job.key, data = std::move(data)]() mutable {
                if (auto s = w.lock()) deliver(s, key, std::move(data));
            });
            lock.lock();
            inFlight -= std::min<std::size_t>(1, inFlight);  // after the post: idle means every result is queued
            if (inFlight == 0) idle.notify_all();
        }
    }
};

DecodeWorker::DecodeWorker(Poster post) : s_(std::make_shared<Shared>()) { s_->post = std::move(post); }

DecodeWorker::~DecodeWorker() { shutdown(); }

void DecodeWorker::decode(std::uint64_t key, std::string bytes, const ImageFit& fit, Done done) {
    Shared& s = *s_;
    if (s.closed) return;
    s.handlers[key] = std::move(done);
    {
        std::lock_guard<std::mutex> lock(s.m);
        if (!s.worker.joinable()) {
            // SDL_image sets up a format on its first load or save, writing its own state: done
            // here, before the worker can, so that a screenshot saved on the event thread never
            // races a decode.
            IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
            s.worker = std::thread([sh = s_] {
                sh->run(sh);
                SDL_TLSCleanup();  // SDL keeps per-thread state (its error text) for threads it did not make
            });
        }
        s.queue.push_back(Job{key, std::move(bytes), fit});
        ++s.inFlight;
    }
    s.wake.notify_one();
}

void DecodeWorker::cancel(std::uint64_t key) {
    Shared& s = *s_;
    if (s.handlers.erase(key) == 0) return;  // unknown, delivered or cancelled already
    std::lock_guard<std::mutex> lock(s.m);
    auto it = std::find_if(s.queue.begin(), s.queue.end(), [&](const Job& j) { return j.key == key; });
    if (it == s.queue.end()) return;  // under way: its result finds no handler
    s.queue.erase(it);
    s.inFlight -= std::min<std::size_t>(1, s.inFlight);
    if (s.inFlight == 0) s.idle.notify_all();
}

std::size_t DecodeWorker::inFlight() const {
    std::lock_guard<std::mutex> lock(s_->m);
    return s_->inFlight;
}

void DecodeWorker::waitIdle() {
    std::unique_lock<std::mutex> lock(s_->m);
    s_->idle.wait(lock, [&] { return s_->inFlight == 0 || s_->stopping; });
}

void DecodeWorker::shutdown() {
    Shared& s = *s_;
    s.closed = true;
    s.handlers.clear();
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(s.m);
        s.stopping = true;
        s.queue.clear();
        s.inFlight = 0;
        worker.swap(s.worker);
    }
    s.wake.notify_all();
    s.idle.notify_all();
    if (worker.joinable()) worker.join();
}

}  // namespace plat
