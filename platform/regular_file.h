// Reading the files a user or the art library names (settings, input scripts, manifests,
// drawings, sounds). Only regular files are read: a FIFO, device or socket in a file's place is
// refused at once instead of blocking the open for ever, and a directory is refused too. Each
// reader names the most it takes: a larger file is refused from its size before a byte is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace plat {

// Opens the file for reading. -1 with problem set when it cannot be opened, is not a regular
// file ("no such file", "a directory", "a FIFO, not a regular file", ..., or errno's text) or
// holds more than maxBytes ("6442450944 bytes, more than the 4194304 it may have").
int openRegularFile(const std::filesystem::path& file, std::string& problem, std::uint64_t maxBytes);

// The whole of a regular file of at most maxBytes. False with problem set as above, or when
// reading fails or the file grows past maxBytes while it is read.
bool readRegularFile(const std::filesystem::path& file, std::string& out, std::string& problem,
                     std::uint64_t maxBytes);

}  // namespace plat
