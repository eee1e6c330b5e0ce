// Where a program finds its own files: from the place of the running executable, never from a
// path compiled in, so that a build tree and an installed (or moved) prefix both work.
//
//   PREFIX/bin/brackwen           finds PREFIX/share/brackwen/library.json  (installed)
//   BUILD/brackwen, BUILD/tool    find BUILD/art/library.json               (a build tree; the
//                                 build links BUILD/art to the source tree's art folder)
#pragma once

#include <filesystem>
#include <string>

namespace plat {

// The folder of the running executable (through /proc/self/exe); empty when it cannot be told.
std::filesystem::path executableDirectory();

// The art library's manifest for a program in the folder exeDir: the installed place first, then
// the build tree's. Empty when neither holds one; *looked then names the places looked at.
std::filesystem::path findArtLibrary(const std::filesystem::path& exeDir, std::string* looked = nullptr);
// The same for the running executable.
std::filesystem::path findArtLibrary(std::string* looked = nullptr);
// findArtLibrary for the running executable; throws ArtError naming the places looked at when
// there is none.
std::filesystem::path requireArtLibrary();

}  // namespace plat
