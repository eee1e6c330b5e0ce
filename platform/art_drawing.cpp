// Drawings: SVG files parsed with librsvg, once, by whichever thread gets to them first.
#include "platform/art_drawing.h"

#include <unordered_map>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "platform/art_manifest.h"
#include "platform/quote.h"
#include "platform/regular_file.h"

namespace plat {

namespace art {
namespace {
std::string parse(const Drawing& d, RsvgHandle** out, Rect* viewBox);
}
}  // namespace art

namespace {

// One thread's own parses of drawings, released when the thread ends.
struct ThreadCopies {
    // Keyed by the drawing's id and not its address, since a later Drawing may reuse an address
    // but not an id. A null value records that this thread's parse failed.
    std::unordered_map<uint64_t, RsvgHandle*> handles;
    ~ThreadCopies() {
        for (auto& [id, h] : handles)
            if (h) g_object_unref(h);
    }
};

// Fits the document into width by height at the context's current origin; a failure comes back
// only as false, its message dropped.
bool render(RsvgHandle* handle, void* cairoContext, double width, double height) {
    RsvgRectangle viewport{0, 0, width, height};
    GError* err = nullptr;
    bool ok = rsvg_handle_render_document(handle, static_cast<cairo_t*>(cairoContext), &viewport, &err);
    if (err) g_error_free(err);
    return ok;
}

}  // namespace

Drawing::Drawing(std::filesystem::path file, uint64_t id)
    : file_(std::move(file)), id_(id), state_(std::make_unique<State>()) {}

Drawing::~Drawing() {
    if (state_->handle) g_object_unref(state_->handle);
}

// Blocks until the parse is over; a failed drawing yields the default Rect, because parse() leaves
// its outputs alone on error.
Rect Drawing::bounds() const {
    art::ensureParsed(*this);
    return state_->viewBox;
}

bool Drawing::paint(void* cairoContext, double width, double height) const {
    art::ensureParsed(*this);
    if (state_->status.load() != State::READY || width <= 0 || height <= 0) return false;
    return render(state_->handle, cairoContext, width, height);
}

// The first call on a thread reads and parses the file again, so that later paints there use a
// handle of their own. If that parse fails, the null entry stays and this thread paints with the
// shared handle from then on.
bool Drawing::paintOwnCopy(void* cairoContext, double width, double height) const {
    art::ensureParsed(*this);
    if (state_->status.load() != State::READY || width <= 0 || height <= 0) return false;
    thread_local ThreadCopies copies;
    auto [it, fresh] = copies.handles.try_emplace(id_, nullptr);
    if (fresh) {
        Rect vb;
        if (!art::parse(*this, &it->second, &vb).empty()) it->second = nullptr;
    }
    return it->second ? render(it->second, cairoContext, width, height) : paint(cairoContext, width, height);
}

namespace art {

namespace {

// Returns an empty string on success, else one line starting with the file's name. *out and
// *viewBox are written only on success, and the caller then owns the handle.
std::string parse(const Drawing& d, RsvgHandle** out, Rect* viewBox) {
    const std::string name = quotePath(d.file().lexically_normal());
    std::string data, problem;
    if (!readRegularFile(d.file(), data, problem, kMaxFileBytes)) return name + ": cannot read the drawing (" + problem + ")";
    GError* err = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(data.data()), data.size(), &err);
    if (!h) {
        std::string msg = err && err->message ? err->message : "unknown error";
        for (char& c : msg)
            if (c == '\n' || c == '\r') c = ' ';
        if (err) g_error_free(err);
        return name + ": not a readable SVG drawing: " + msg;
    }
    gboolean hasW = false, hasH = false, hasViewBox = false;
    RsvgLength w{}, hl{};
    RsvgRectangle vb{};
    rsvg_handle_get_intrinsic_dimensions(h, &hasW, &w, &hasH, &hl, &hasViewBox, &vb);
    if (!hasViewBox) {
        g_object_unref(h);
        return name + ": drawing has no viewBox";
    }
    // Written as a negation so that a NaN size is refused along with zero and negative ones.
    if (!(vb.width > 0 && vb.height > 0)) {
        g_object_unref(h);
        return name + ": drawing has an empty viewBox";
    }
    *out = h;
    *viewBox = {vb.x, vb.y, vb.width, vb.height};
    return {};
}

void finish(Drawing::State& s, RsvgHandle* handle, Rect viewBox, std::string error) {
    {
        // The status changes under the mutex so that a waiter cannot test it, miss the change and
        // sleep through the notification. It is stored last: whoever sees READY without the lock
        // finds handle and viewBox filled in.
        std::lock_guard<std::mutex> lock(s.mutex);
        s.handle = handle;
        s.viewBox = viewBox;
        s.error = std::move(error);
        s.status.store(s.error.empty() ? Drawing::State::READY : Drawing::State::FAILED);
    }
    s.ready.notify_all();
}

}  // namespace

bool parseIfUnclaimed(const Drawing& d) {
    Drawing::State& s = d.state();
    int expected = Drawing::State::UNCLAIMED;
    // One thread wins the step from UNCLAIMED to PARSING; the others get false at once, though the
    // parse may still be running.
    if (!s.status.compare_exchange_strong(expected, Drawing::State::PARSING)) return false;
    RsvgHandle* h = nullptr;
    Rect vb;
    std::string error = parse(d, &h, &vb);
    finish(s, h, vb, std::move(error));
    return true;
}

void ensureParsed(const Drawing& d) {
    Drawing::State& s = d.state();
    // Relies on the order of the status values: 2 (READY) and 3 (FAILED) both mean finished.
    if (s.status.load() >= Drawing::State::READY) return;
    if (parseIfUnclaimed(d)) return;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.ready.wait(lock, [&] { return s.status.load() >= Drawing::State::READY; });
}

std::string drawingError(const Drawing& d) {
    ensureParsed(d);
    std::lock_guard<std::mutex> lock(d.state().mutex);
    return d.state().error;
}

}  // namespace art
}  // namespace plat
