// Outside text shown inside a one-line message: quoted and escaped as a JSON string (control
// characters, quotes and anything outside ASCII as escapes, so nothing reaches a terminal raw),
// and cut after maxBytes bytes of the text, the cut marked with the whole length.
//
//   quoteForMessage("jump")            -> "jump"
//   quoteForMessage("\x1b[2J")         -> "\u001b[2J"
//   quoteForMessage(std::string(10000000, 'a'))  -> "aaa…a"... (10000000 bytes), 64 a quoted
//   quotePath("/tmp/a\nb.json")        -> "/tmp/a\nb.json"   (one line)
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

std::string quoteForMessage(std::string_view text, size_t maxBytes = 64);

// A file's path in a message: quoted the same way, cut only past any path a system can open.
std::string quotePath(const std::filesystem::path& file);

// A library's error text in a message: control characters as spaces, trailing spaces dropped.
std::string oneLine(std::string_view text);

}  // namespace plat
