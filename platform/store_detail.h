// Inside the encrypted store: the entry codec, the sealed-file format and the file operations.
//
// Sealed data file:  "BRKS" | version 1 | nonce (24) | secretbox(plaintext)
// Plaintext:         count (u32) then per entry: key length (u32), key, value length (u32), value
// All integers big-endian.
#pragma once

#include <cstdint>
#include <filesystem>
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
enum class ReadStatus { Ok, Missing, Error };
// Reads a whole file. Error carries errno's text in error.
ReadStatus readFile(const std::filesystem::path& file, Bytes& out, std::string& error);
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
// Makes the file readable and writable by its owner only.
void restrictToOwner(const std::filesystem::path& file);

// ---- reporting (store.cpp) ----
// One line on stderr, once per distinct text for the life of the process.
void reportOnce(const std::string& line);

}  // namespace plat::store_detail
