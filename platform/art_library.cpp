/*
 * Turns a manifest into display objects and loads its drawings, either at once on the caller's
 * thread or on a worker that reports through events posted to the runtime. Each load builds a new
 * LibraryState; symbols are then resolved through a cached timeline, whose children are made on
 * demand by closures pointing back into that state. The worker and the event thread meet in the
 * drawings' own parse state, so a symbol can be created before loading ends: it waits for its own
 * drawing only. A running worker has to be stopped before the state is replaced.
 */
#include "platform/art_library.h"

#include <unistd.h>

#include <atomic>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/art_drawing.h"
#include "platform/art_manifest.h"
#include "platform/quote.h"
#include "platform/regular_file.h"
#include "platform/runtime.h"

namespace plat {

namespace fs = std::filesystem;

namespace {

// Built on first use, so that a registration made while other globals are still being initialised
// finds the map ready.
std::map<std::string, ArtFactory>& classRegistry() {
    static std::map<std::string, ArtFactory> registry;
    return registry;
}

// Shared by all loads and never reset, so an id is not reused and the per-thread parses keyed by
// it cannot be mistaken for another drawing's.
std::atomic<uint64_t> nextDrawingId{1};

std::string unknownSymbol(const std::string& symbol) { return "unknown art symbol \"" + symbol + "\""; }

}  // namespace

// A second registration under the same name replaces the first for clips created afterwards.
void registerArtClass(const std::string& className, ArtFactory factory) {
    classRegistry()[className] = std::move(factory);
}

// One loaded manifest with its drawings and the timelines made from it. A state replaced by a
// later load stays alive (retired) for clips that still show it.
struct LibraryState {
    art::Manifest manifest;
    // Held by pointer because timelines keep the raw Drawing address.
    std::map<fs::path, std::unique_ptr<Drawing>> drawings;
    std::map<std::string, std::shared_ptr<const MovieClip::Timeline>> timelines;  // event thread only
    std::uintmax_t bytesTotal = 0;

    // Null for a symbol without a drawing of its own; otherwise the file must be among the
    // manifest's drawings, or at() throws.
    const Drawing* drawingOf(const art::SymbolSpec& s) const {
        if (s.svg.empty()) return nullptr;
        return drawings.at(s.svg).get();
    }
};

struct ArtLibrary::Impl {
    std::shared_ptr<LibraryState> state;
    // Kept until the Impl itself goes, since timelines hold raw pointers into their state.
    std::vector<std::shared_ptr<LibraryState>> retired;
    std::thread worker;
    std::atomic<bool> cancel{false};
    std::atomic<bool> complete{false};
    mutable std::mutex errorMutex;
    std::string error;
    // Not cleared by a new load: a missing class is reported once per name.
    std::set<std::string> warnedClasses;

    ~Impl() { stop(); }

    // The worker looks at the flag between drawings, so the join may last as long as one parse.
    // The flag is lowered only after the join; otherwise the old worker could miss it, and if it
    // stayed up the next one would quit at once.
    void stop() {
        cancel = true;
        if (worker.joinable()) worker.join();
        cancel = false;
    }

    // Keeps the first error of a load; install() clears it for the next.
    void setError(const std::string& e) {
        std::lock_guard<std::mutex> lock(errorMutex);
        if (error.empty()) error = e;
    }

    // The worker must be stopped before this runs. The manifest is moved last because the loops
    // above still read it, and from then on it must not change: timeline closures hold addresses
    // of its child entries.
    void install(art::Manifest m) {
        auto st = std::make_shared<LibraryState>();
        for (const art::FileEntry& f : m.drawings) {
            st->drawings.emplace(f.path, std::make_unique<Drawing>(f.path, nextDrawingId++));
            st->bytesTotal += f.size;
        }
        for (const art::FileEntry& f : m.soundFiles) st->bytesTotal += f.size;
        st->manifest = std::move(m);
        if (state) retired.push_back(std::move(state));
        state = std::move(st);
        complete = false;
        std::lock_guard<std::mutex> lock(errorMutex);
        error.clear();
    }

    const art::SymbolSpec& spec(const LibraryState& st, const std::string& symbol) const {
        auto it = st.manifest.symbols.find(symbol);
        if (it == st.manifest.symbols.end()) throw ArtError(unknownSymbol(symbol));
        return it->second;
    }

    // Waits for the symbol's drawing if another thread is parsing it. A bad drawing throws before
    // the cache is filled, so asking again throws again.
    std::shared_ptr<const MovieClip::Timeline> timeline(LibraryState& st, const std::string& symbol) {
        if (auto it = st.timelines.find(symbol); it != st.timelines.end()) return it->second;
        const art::SymbolSpec& s = spec(st, symbol);
        auto tl = std::make_shared<MovieClip::Timeline>();
        tl->totalFrames = s.frames;
        tl->stopFrames = s.stops;
        tl->drawing = st.drawingOf(s);
        if (tl->drawing) {
            std::string err = art::drawingError(*tl->drawing);
            if (!err.empty()) throw ArtError(err);
        }
        for (const art::ChildSpec& c : s.children) {
            MovieClip::TimelineChild child;
            child.firstFrame = c.firstFrame;
            child.lastFrame = c.lastFrame;
            // Runs later, when a clip needs the child, so building a timeline does not build the
            // symbols below it. Both captured pointers stay valid because the state is retired,
            // not destroyed.
            child.make = [this, stp = &st, cp = &c] { return makeChild(*stp, *cp); };
            tl->children.push_back(std::move(child));
        }
        st.timelines.emplace(symbol, tl);
        return tl;
    }

    std::shared_ptr<MovieClip> create(LibraryState& st, const std::string& symbol) {
        const art::SymbolSpec& s = spec(st, symbol);
        auto tl = timeline(st, symbol);
        std::shared_ptr<MovieClip> clip;
        if (!s.className.empty()) {
            auto& reg = classRegistry();
            if (auto it = reg.find(s.className); it != reg.end()) {
                clip = it->second();
            } else if (warnedClasses.insert(s.className).second) {
                std::cerr << quotePath(s.manifest.lexically_normal()) << ": symbol \"" << symbol << "\": class \""
                          << s.className << "\" is not registered; using a plain clip\n";
            }
        }
        // Covers a symbol without a class, an unregistered class and a factory that returned null.
        if (!clip) clip = std::make_shared<MovieClip>();
        clip->symbolName = symbol;
        clip->setTimeline(std::move(tl));
        return clip;
    }

    DisplayPtr makeChild(LibraryState& st, const art::ChildSpec& c) {
        DisplayPtr obj;
        if (c.text) {
            auto tf = std::make_shared<TextField>();
            tf->text = c.text->text;
            tf->format = c.text->format;
            tf->boxWidth = c.text->width;
            tf->boxHeight = c.text->height;
            obj = std::move(tf);
        } else {
            obj = create(st, c.symbol);
        }
        // Placement is applied after the factory has run, so a registered class's constructor does
        // not yet see these values.
        obj->name = c.name;
        obj->x = c.x;
        obj->y = c.y;
        obj->scaleX = c.scaleX;
        obj->scaleY = c.scaleY;
        obj->rotation = c.rotation;
        obj->alpha = c.alpha;
        obj->visible = c.visible;
        return obj;
    }

    // The drawings in loading order: those that preloaded symbols show (with their children's),
    // then the rest in the order of the manifest.
    static std::vector<const Drawing*> loadingOrder(const LibraryState& st) {
        std::vector<const Drawing*> order;
        std::set<const Drawing*> seen;
        // Guards the recursion against symbols that contain each other, while seen drops a drawing
        // shared by several symbols. With drawings a, b, c and a preloaded symbol showing c whose
        // child shows b, the order is c, b, a.
        std::set<std::string> visited;
        auto add = [&](const Drawing* d) {
            if (d && seen.insert(d).second) order.push_back(d);
        };
        std::function<void(const std::string&)> visit = [&](const std::string& name) {
            if (!visited.insert(name).second) return;
            const art::SymbolSpec& s = st.manifest.symbols.at(name);
            add(st.drawingOf(s));
            for (const art::ChildSpec& c : s.children)
                if (!c.symbol.empty()) visit(c.symbol);
        };
        for (const std::string& name : st.manifest.order)
            if (st.manifest.symbols.at(name).preload) visit(name);
        for (const art::FileEntry& f : st.manifest.drawings) add(st.drawings.at(f.path).get());
        return order;
    }

    // The thread holds its own reference to the state. The previous worker must be joined by now,
    // since assigning over a joinable thread ends the program. The runtime is a bare pointer and
    // has to outlive the worker's use of it; null means no events.
    void startWorker(Runtime* rt) {
        std::shared_ptr<LibraryState> st = state;
        worker = std::thread([this, st, rt] { runWorker(*st, rt); });
    }

    void runWorker(const LibraryState& st, Runtime* rt) {
        const double total = static_cast<double>(st.bytesTotal);
        double loaded = 0;
        auto progress = [&] {
            if (!rt) return;
            // Copies loaded as it stands, so an event delivered late still carries the count from
            // when it was posted.
            rt->post([rt, loaded, total] {
                ProgressEvent e(EventType::PROGRESS, loaded, total);
                rt->loaderInfo().dispatchEvent(e);
            });
        };
        auto sizeOf = [](const fs::path& p) {
            std::error_code ec;
            auto n = fs::file_size(p, ec);
            return ec ? 0.0 : static_cast<double>(n);
        };
        for (const Drawing* d : loadingOrder(st)) {
            if (cancel) return;
            // Parses the drawing here, or waits if the event thread got to it first. A failure
            // does not end the loop: the remaining drawings are still loaded and this one's bytes
            // still count.
            std::string err = art::drawingError(*d);
            if (!err.empty()) {
                setError(err);
                if (rt) rt->post([rt] {
                    Event e(EventType::IO_ERROR);
                    rt->loaderInfo().dispatchEvent(e);
                });
            }
            loaded += sizeOf(d->file());
            progress();
        }
        // Sounds: read through once so that the mixer finds them in the file cache.
        std::vector<char> buf(1 << 16);
        for (const art::FileEntry& f : st.manifest.soundFiles) {
            if (cancel) return;
            std::string problem;
            const int fd = openRegularFile(f.path, problem, art::kMaxFileBytes);
            // The data is thrown away; cancel is tested for each block of 64 KiB, so a long sound
            // does not hold up stop().
            while (fd >= 0 && !cancel && ::read(fd, buf.data(), buf.size()) > 0) {
            }
            if (fd >= 0) ::close(fd);
            loaded += static_cast<double>(f.size);
            progress();
        }
        // Set before COMPLETE is posted, so a listener already finds loaded() true. It means the
        // pass is over, not that it succeeded: loadError() tells that. A cancelled worker never
        // gets here.
        complete = true;
        if (rt) {
            rt->post([rt, total] {
                ProgressEvent p(EventType::PROGRESS, total, total);
                rt->loaderInfo().dispatchEvent(p);
                Event c(EventType::COMPLETE);
                rt->loaderInfo().dispatchEvent(c);
            });
        }
    }
};

ArtLibrary::ArtLibrary() : impl_(std::make_unique<Impl>()) {}
ArtLibrary::~ArtLibrary() = default;

ArtLibrary& ArtLibrary::instance() {
    static ArtLibrary library;
    return library;
}

void ArtLibrary::load(const fs::path& manifest) {
    impl_->stop();
    // The manifest is read before install() is entered, so if reading throws, the previous library
    // stays in place.
    impl_->install(art::readManifest(manifest));
    for (auto& [path, d] : impl_->state->drawings) {
        std::string err = art::drawingError(*d);
        // The new state is already installed at this point, but loaded() stays false.
        if (!err.empty()) throw ArtError(err);
    }
    impl_->complete = true;
}

void ArtLibrary::loadAsync(const fs::path& manifest) {
    impl_->stop();
    impl_->install(art::readManifest(manifest));
    // Without a runtime the worker loads just the same but posts nothing; loaded() and
    // waitLoaded() still work.
    impl_->startWorker(Runtime::exists() ? &Runtime::get() : nullptr);
}

bool ArtLibrary::loaded() const { return impl_->complete; }

bool ArtLibrary::has(const std::string& symbol) const {
    return impl_->state && impl_->state->manifest.symbols.count(symbol) > 0;
}

DisplayPtr ArtLibrary::create(const std::string& symbol) { return createClip(symbol); }

std::shared_ptr<MovieClip> ArtLibrary::createClip(const std::string& symbol) {
    if (!impl_->state) throw ArtError(unknownSymbol(symbol) + " (no art library loaded)");
    return impl_->create(*impl_->state, symbol);
}

std::shared_ptr<const MovieClip::Timeline> ArtLibrary::timeline(const std::string& symbol) {
    if (!impl_->state) throw ArtError(unknownSymbol(symbol) + " (no art library loaded)");
    return impl_->timeline(*impl_->state, symbol);
}

// Unlike the clip functions it does not throw: no library and an unknown symbol both give an empty
// string.
std::string ArtLibrary::soundPath(const std::string& symbol) const {
    if (!impl_->state) return {};
    const auto& sounds = impl_->state->manifest.sounds;
    auto it = sounds.find(symbol);
    return it == sounds.end() ? std::string() : it->second.string();
}

std::string ArtLibrary::loadError() const {
    std::lock_guard<std::mutex> lock(impl_->errorMutex);
    return impl_->error;
}

void ArtLibrary::stopLoading() { impl_->stop(); }

// Lets the worker finish instead of cancelling it; returns at once when none is running or it was
// joined before.
void ArtLibrary::waitLoaded() {
    if (impl_->worker.joinable()) impl_->worker.join();
}

}  // namespace plat
