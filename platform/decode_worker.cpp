#include "platform/decode_worker.h"

#include "platform/worker_handoff.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace plat {

namespace {

struct Job {
    std::uint64_t key = 0;
    std::string bytes;
    ImageFit fit;
};

}  // namespace

struct DecodeWorker::Shared {
    explicit Shared(Poster post) : handoff(std::move(post)) {}

    Handoff<std::uint64_t, std::shared_ptr<BitmapData>> handoff;
    InFlightCount inFlight;  // queued and under way

    // Worker side, under m.
    std::mutex m;
    std::condition_variable wake;
    std::deque<Job> queue;
    bool stopping = false;
    std::thread worker;

    void run() {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !queue.empty(); });
            if (stopping) return;
            Job job = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            std::shared_ptr<BitmapData> data = decodeImage(job.bytes, job.fit);
            job.bytes = std::string();
            handoff.post(job.key, std::move(data));
            inFlight.finished();  // after the post: idle means every result is queued
            lock.lock();
        }
    }
};

DecodeWorker::DecodeWorker(Poster post) : s_(std::make_shared<Shared>(std::move(post))) {}

DecodeWorker::~DecodeWorker() { shutdown(); }

void DecodeWorker::decode(std::uint64_t key, std::string bytes, const ImageFit& fit, Done done) {
    Shared& s = *s_;
    if (s.handoff.closed()) return;
    s.handoff.add(key, std::move(done));
    s.inFlight.add();
    {
        std::lock_guard<std::mutex> lock(s.m);
        if (!s.worker.joinable()) {
            // SDL_image sets up a format on its first load or save, writing its own state: done
            // here, before the worker can, so that a screenshot saved on the event thread never
            // races a decode.
            IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
            s.worker = std::thread([sh = s_] {
                sh->run();
                SDL_TLSCleanup();  // SDL keeps per-thread state (its error text) for threads it did not make
            });
        }
        s.queue.push_back(Job{key, std::move(bytes), fit});
    }
    s.wake.notify_one();
}

void DecodeWorker::cancel(std::uint64_t key) {
    Shared& s = *s_;
    if (!s.handoff.drop(key)) return;  // unknown, delivered or cancelled already
    {
        std::lock_guard<std::mutex> lock(s.m);
        auto it = std::find_if(s.queue.begin(), s.queue.end(), [&](const Job& j) { return j.key == key; });
        if (it == s.queue.end()) return;  // under way: its result finds no handler
        s.queue.erase(it);
    }
    s.inFlight.finished();
}

std::size_t DecodeWorker::inFlight() const { return s_->inFlight.count(); }

void DecodeWorker::waitIdle() { s_->inFlight.waitIdle(); }

void DecodeWorker::shutdown() {
    Shared& s = *s_;
    s.handoff.close();
    s.inFlight.stop();
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(s.m);
        s.stopping = true;
        s.queue.clear();
        worker.swap(s.worker);
    }
    s.wake.notify_all();
    if (worker.joinable()) worker.join();
}

}  // namespace plat
