/*
 * Looks for the art manifest in two places derived from the folder of the running executable, and
 * hands back an empty path when neither has it; only requireArtLibrary turns that into an
 * exception.
 */
#include "platform/app_paths.h"

#include <system_error>

#include "platform/art_library.h"
#include "platform/quote.h"

namespace plat {

namespace fs = std::filesystem;

fs::path executableDirectory() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

fs::path findArtLibrary(const fs::path& exeDir, std::string* looked) {
    if (exeDir.empty()) {
        if (looked) *looked = "the program's own folder is unknown";
        return {};
    }
    // The ".." is folded as text, without touching the disk: /opt/g/bin gives
    // /opt/g/share/brackwen/library.json.
    const fs::path places[] = {
        (exeDir / ".." / "share" / "brackwen" / "library.json").lexically_normal(),
        exeDir / "art" / "library.json",
    };
    std::string names;
    for (const fs::path& p : places) {
        std::error_code ec;
        // With the error code, a place that cannot be examined counts as missing instead of
        // throwing.
        if (fs::is_regular_file(p, ec)) return p;
        names += (names.empty() ? "" : " and ") + quotePath(p);
    }
    if (looked) *looked = names;
    return {};
}

fs::path findArtLibrary(std::string* looked) { return findArtLibrary(executableDirectory(), looked); }

fs::path requireArtLibrary() {
    std::string looked;
    fs::path library = findArtLibrary(&looked);
    if (library.empty()) throw ArtError("no art library beside the program (looked for " + looked + ")");
    return library;
}

}  // namespace plat
