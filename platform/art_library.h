// The art library: symbols by name (timeline clips with named children, drawings, text fields)
// and sounds, read from art/library.json (format in art/README.md).
//
//   ArtLibrary::instance().load(BRACKWEN_ART_DIR "/library.json");
//   auto title = ArtLibrary::instance().createClip("TitleScreen");
//
// A symbol bound to a class (its "class" key) is made as that class, registered in code with
// PLAT_REGISTER_ART_CLASS; any other symbol is a plain MovieClip.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/display.h"

namespace plat {

// A damaged or inconsistent library, or an unknown symbol. what() is one line naming the file
// (or the symbol) and the problem.
class ArtError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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
