// Reading the files a user or the art library names (settings, input scripts, manifests,
// drawings, sounds). Only regular files are read: a FIFO, device or socket in a file's place is
// refused at once instead of blocking the open for ever, and a directory is refused too.
#pragma once

#include <filesystem>
#include <string>

namespace plat {

// Opens the file for reading. -1 with problem set when it cannot be opened or is not a regular
// file: "no such file", "a directory", "a FIFO, not a regular file", ..., or errno's text.
int openRegularFile(const std::filesystem::path& file, std::string& problem);

// The whole of a regular file. False with problem set as above, or when reading fails.
bool readRegularFile(const std::filesystem::path& file, std::string& out, std::string& problem);

}  // namespace plat
