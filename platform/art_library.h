// The art library: symbols by name (timeline clips with named children, drawings, text fields)
// and sounds, read from art/library.json (format in art/README.md).
//
//   ArtLibrary::instance().load(findArtLibrary());   // platform/app_paths.h
//   auto title = ArtLibrary::instance().createClip("TitleScreen");
//
// A symbol bound to a class (its "class" key) is made as that class, registered in code with
// PLAT_REGISTER_ART_CLASS; any other symbol is a plain MovieClip.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/art_error.h"
#include "platform/display.h"

namespace plat {

// A vector drawing (one SVG file). Its bounds are its viewBox: the registration point is the SVG
// user-space origin. Parsed once, possibly on the loader thread; shared by every symbol and
// instance that shows it. Pointers stay valid for the life of the library.
class Drawing {
public:
    const std::filesystem::path& file() const { return file_; }
    // The viewBox in the drawing's own space (waits until the file is parsed).
    Rect bounds() const;
    uint64_t id() const { return id_; }  // unique per drawing, for render caches
    // Paints the drawing so that its viewBox maps onto (0, 0, width, height) of the cairo
    // context (a cairo_t*); false when the drawing could not be parsed.
    bool paint(void* cairoContext, double width, double height) const;
    // The same with a parse of the drawing that belongs to the calling thread (made on its first
    // use there, gone when the thread ends), so that several threads can paint it at once.
    bool paintOwnCopy(void* cairoContext, double width, double height) const;

    struct State;
    explicit Drawing(std::filesystem::path file, uint64_t id);
    ~Drawing();
    State& state() const { return *state_; }

private:
    std::filesystem::path file_;
    uint64_t id_;
    std::unique_ptr<State> state_;
};

using ArtFactory = std::function<std::shared_ptr<MovieClip>()>;
void registerArtClass(const std::string& className, ArtFactory factory);

struct ArtClassRegistration {
    ArtClassRegistration(const char* className, ArtFactory factory) { registerArtClass(className, std::move(factory)); }
};

class ArtLibrary {
public:
    static ArtLibrary& instance();

    // Reads the manifest and its includes and checks them (throws ArtError). Drawings and
    // sounds load at once (load) or on a worker thread that reports progress to the runtime's
    // loaderInfo (loadAsync; needs a Runtime). create() waits for drawings still loading.
    void load(const std::filesystem::path& manifest);
    void loadAsync(const std::filesystem::path& manifest);
    bool loaded() const;

    bool has(const std::string& symbol) const;
    // A new instance of the symbol; throws ArtError("unknown art symbol \"X\"") when there is none.
    DisplayPtr create(const std::string& symbol);
    std::shared_ptr<MovieClip> createClip(const std::string& symbol);
    // Path of a library sound's file; empty when the library has no such sound.
    std::string soundPath(const std::string& symbol) const;
    // The shared timeline of a symbol (waits for its drawings), for objects made in code that
    // take a symbol's art, such as the app's root. Throws ArtError for an unknown symbol.
    std::shared_ptr<const MovieClip::Timeline> timeline(const std::string& symbol);

    // The first failure of background loading ("<file>: <problem>"), "" while there is none.
    // Also reported as an IO_ERROR event on the runtime's loaderInfo.
    std::string loadError() const;
    // Stops background loading and waits for the loader thread (before the runtime goes away).
    void stopLoading();
    // Waits until background loading is done (its reports are then posted to the runtime).
    void waitLoaded();

    struct Impl;
    Impl& impl() { return *impl_; }

    ArtLibrary();
    ~ArtLibrary();

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat

// Binds an art-bound class to the symbols whose "class" key names it.
#define PLAT_REGISTER_ART_CLASS(Class) \
    static ::plat::ArtClassRegistration plat_art_class_##Class(#Class, [] { return std::make_shared<Class>(); })
