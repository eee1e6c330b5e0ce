// Image decoding off the event thread.
//
// One worker thread decodes the images handed to it (decodeImage within each one's ImageFit), one
// at a time in the order given, and hands each result to the event thread through the poster
// (Runtime::post), so `done` runs between frames. One at a time bounds the memory: however many
// images wait, only one is ever decoded at its full size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/image_decode.h"

namespace plat {

class DecodeWorker {
public:
    using Poster = std::function<void(std::function<void()>)>;
    using Done = std::function<void(std::shared_ptr<BitmapData>)>;
    // `post` hands work to the event thread; it is called from the worker thread.
    explicit DecodeWorker(Poster post);
    ~DecodeWorker();  // shutdown()
    DecodeWorker(const DecodeWorker&) = delete;
    DecodeWorker& operator=(const DecodeWorker&) = delete;

    // Queues `bytes` under the caller's key (one not in use by another decode in flight); `done`
    // gets the data, or null for content that is not a bitmap image, on the event thread. Never
    // calls `done` after cancel(key) or after shutdown().
    void decode(std::uint64_t key, std::string bytes, const ImageFit& fit, Done done);
    // The decode is dropped (or its result, if under way) and its `done` never runs; unknown or
    // finished keys are ignored.
    void cancel(std::uint64_t key);
    // Decodes queued or under way (a finished one's result may still wait in the event thread's
    // queue).
    std::size_t inFlight() const;
    // Blocks until nothing is in flight, so every result has been posted.
    void waitIdle();
    // Drops what waits, lets the decode under way finish unseen and joins the worker; nothing is
    // called afterwards, decode() does nothing.
    void shutdown();

private:
    struct Shared;
    std::shared_ptr<Shared> s_;
};

}  // namespace plat
