// Inside the encrypted store: the entry codec, the sealed-file format and the file operations.
//
// Sealed data file:  "BRKS" | version 1 | nonce (24) | secretbox(plaintext)
// Plaintext:         count (u32) then per entry: key length (u32), key, value length (u32), value
// All integers big-endian.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plat::store_detail {

using Bytes = std::vector<uint8_t>;
using Entries = std::map<std::string, Bytes>;

constexpr const char* DATA_FILE = "progress.dat";
constexpr const char* KEY_FILE = "progress.key";
constexpr const char* TEMP_PREFIX = "progress.dat.tmp-";

// ---- codec (store_codec.cpp) ----
Bytes encodeEntries(const Entries& entries);
// nullopt when the plaintext is not a well-formed entry list.
std::optional<Entries> decodeEntries(const Bytes& plain);
Bytes seal(const Bytes& plain, const Bytes& key);
// nullopt when the file is not ours or fails authentication; reason says which.
std::optional<Bytes> unseal(const Bytes& sealed, const Bytes& key, std::string& reason);
Bytes newKey();
size_t keySize();

// ---- files (store_file.cpp) ----
// Damaged: something other than a regular file stands in the file's place (a symbolic link, a
// FIFO, a device, a socket), or a secret file has other names; error says what. Error: the file
// exists but cannot be read (errno's text in error); a directory counts here.
enum class ReadStatus { Ok, Missing, Damaged, Error };
// Reads a whole file. It is opened without following a symbolic link and without blocking on a
// FIFO or device. With ownerOnly (a secret: the key), a file with more than one name (a hard
// link) is damaged and left as it is, and otherwise the open file's mode is narrowed to 0600
// when it is wider.
ReadStatus readFile(const std::filesystem::path& file, Bytes& out, std::string& error, bool ownerOnly = false);
// Replaces file atomically: a temp file in the same directory, flushed and synced, renamed over
// file, then the directory synced. On failure the old file is untouched; error says why.
bool writeFileAtomically(const std::filesystem::path& file, const Bytes& data, std::string& error);
// Creates file with mode 0600 only if it does not exist yet, synced; false when it exists or
// cannot be made.
bool createExclusive(const std::filesystem::path& file, const Bytes& data, std::string& error);
// Renames file to "<file>.damaged-<n>" with the first free n; returns the new path, or empty.
std::filesystem::path moveAside(const std::filesystem::path& file, std::string& error);
// Removes temp files that an interrupted write left behind.
void removeStaleTemps(const std::filesystem::path& dir);
// Whether anything (a link too, even a dangling one) stands at the path.
bool present(const std::filesystem::path& file);

// The steps of writeFileAtomically, in order. A test may stop the process at any of them.
enum class WriteStep { TempCreated, HalfWritten, Written, Synced, Closed, Renamed, DirectorySynced };
// Called at each step of every atomic write; empty (the default) for none.
void setWriteStepHook(std::function<void(WriteStep)> hook);

// ---- places (store.cpp) ----
// $XDG_DATA_HOME/brackwen when that is absolute, else $HOME/.local/share/brackwen, else the
// password database's home for the user + /.local/share/brackwen; empty when there is none.
std::filesystem::path defaultDirectoryFrom(const char* xdgDataHome, const char* home,
                                           const std::optional<std::string>& passwordHome);

// ---- reporting (store.cpp) ----
// One line on stderr, once per distinct text for the life of the process.
void reportOnce(const std::string& line);

}  // namespace plat::store_detail
