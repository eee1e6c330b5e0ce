// The encrypted local key-value store of byte strings (saved progress).
//
// Entries live in one file in the store's directory (the user's data directory, or --data-dir),
// encrypted and authenticated with libsodium; the key lives in its own file beside it, readable
// by the user only. Every write replaces the data file atomically (write, flush, rename), so a
// kill at any moment leaves the old or the new contents. A file that fails to decrypt or parse
// counts as empty: it is renamed aside (never silently overwritten) and reported once on stderr.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plat {

class EncryptedLocalStore {
public:
    using Bytes = std::vector<uint8_t>;
    // Where the store keeps its files; created when missing. Must be set before first use
    // (the app runner sets it from --data-dir or XDG_DATA_HOME/brackwen).
    static void setDirectory(const std::filesystem::path& dir);
    static std::filesystem::path directory();
    static std::optional<Bytes> getItem(const std::string& key);
    // False when the entry could not be written (the old contents then stay).
    static bool setItem(const std::string& key, const Bytes& value);
    // Several entries in one replacement of the file: after a kill at any moment the file holds
    // all of them or none. False when they could not be written (the old contents then stay).
    static bool setItems(const std::vector<std::pair<std::string, Bytes>>& items);
    static void removeItem(const std::string& key);
    // The default directory: $XDG_DATA_HOME/brackwen, else ~/.local/share/brackwen, with the home
    // from $HOME or else from the password database. Empty when the user has no home: the store
    // then says so once on stderr, reads as empty and writes nothing.
    static std::filesystem::path defaultDirectory();
};

}  // namespace plat
