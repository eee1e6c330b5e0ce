// Inside a Drawing: its parse state, shared between the loader thread and the event thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/art_library.h"

typedef struct _RsvgHandle RsvgHandle;

namespace plat {

struct Drawing::State {
    enum { UNCLAIMED = 0, PARSING = 1, READY = 2, FAILED = 3 };
    std::atomic<int> status{UNCLAIMED};
    std::mutex mutex;
    std::condition_variable ready;
    RsvgHandle* handle = nullptr;  // set once READY
    Rect viewBox;
    std::string error;  // "<file>: <problem>" once FAILED
};

namespace art {

// Parses the drawing on this thread unless another thread has claimed it; true when it did.
bool parseIfUnclaimed(const Drawing& d);
// Returns once the drawing is parsed (or failed), parsing it here if nobody has started.
void ensureParsed(const Drawing& d);
// "" when the drawing parsed, else its one-line error (waits for the parse).
std::string drawingError(const Drawing& d);

}  // namespace art
}  // namespace plat
