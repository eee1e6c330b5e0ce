// The art library's manifest, read and checked: symbols, their children and the sounds, with
// every file path resolved against the manifest that names it. Format in art/README.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"

namespace plat::art {

struct TextSpec {
    std::string text;
    TextFormat format;
    double width = 100, height = 20;
};

struct ChildSpec {
    std::string symbol;             // the instance's symbol; empty for a text field
    std::optional<TextSpec> text;   // set for a text field
    std::string name;
    double x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, alpha = 1;
    bool visible = true;
    int firstFrame = 1, lastFrame = 1;  // inclusive, resolved against the parent's frames
};

struct SymbolSpec {
    std::string name;
    std::filesystem::path manifest;  // the file that defines it
    int frames = 1;
    std::vector<int> stops;
    std::string className;
    bool preload = false;
    std::filesystem::path svg;  // empty when the symbol has no drawing of its own
    std::vector<ChildSpec> children;
};

// The most that one file of the art library may hold (the largest, the music, holds 1.4 MB): a
// larger manifest, drawing or sound is refused from its size, before it is read.
inline constexpr std::uint64_t kMaxFileBytes = 16u << 20;

struct FileEntry {
    std::filesystem::path path;
    std::uintmax_t size = 0;
};

struct Manifest {
    std::map<std::string, SymbolSpec> symbols;
    std::vector<std::string> order;  // symbols in the order the manifests define them
    std::map<std::string, std::filesystem::path> sounds;
    std::vector<FileEntry> drawings;  // every distinct drawing file, in order of first use
    std::vector<FileEntry> soundFiles;
};

// Reads the manifest and its includes and checks them: JSON, keys and value types, files that
// exist, children that name known symbols, no duplicates, no symbol that contains itself.
// Throws ArtError with one line: the file, quoted (quotePath), then the problem.
Manifest readManifest(const std::filesystem::path& file);

// "#rrggbb" as 0xRRGGBB; nullopt when malformed.
std::optional<uint32_t> parseColor(const std::string& text);

}  // namespace plat::art
