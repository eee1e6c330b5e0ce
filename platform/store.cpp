// The encrypted local store: the key file, reading and writing the sealed entry list, and what
// happens to files that cannot be read.
//
// Nothing saved is ever destroyed silently:
//  - a data file that fails to decrypt or parse is moved aside as progress.dat.damaged-<n>, and
//    the store counts as empty;
//  - a data file without its key file is moved aside the same way before a new key is made;
//  - a key file of the wrong size is moved aside together with the data it sealed;
//  - a file that exists but cannot be read (permissions, I/O) is left alone, and writes are
//    refused while it stands, so that a rename cannot replace it.
// Each of these is one line on stderr naming the file.
#include "platform/store.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <system_error>

#include "platform/store_detail.h"

namespace fs = std::filesystem;
using namespace plat::store_detail;

namespace plat {

namespace store_detail {

void reportOnce(const std::string& line) {
    static std::set<std::string> reported;
    if (reported.insert(line).second) std::fprintf(stderr, "brackwen: %s\n", line.c_str());
}

}  // namespace store_detail

namespace {

struct State {
    fs::path dir;
    bool dirSet = false;
    bool prepared = false;  // the directory exists and stale temp files are gone
};

State& state() {
    static State s;
    return s;
}

fs::path dataFile() { return EncryptedLocalStore::directory() / DATA_FILE; }
fs::path keyFile() { return EncryptedLocalStore::directory() / KEY_FILE; }

bool prepareDirectory() {
    State& s = state();
    if (s.prepared) return true;
    const fs::path dir = EncryptedLocalStore::directory();
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) {
            reportOnce(dir.string() + ": cannot create the saved-data directory (" + ec.message() + ")");
            return false;
        }
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    removeStaleTemps(dir);
    s.prepared = true;
    return true;
}

// False when the file could not be moved: it then stays where it is and nothing may replace it.
bool keepAside(const fs::path& file, const std::string& why) {
    std::string error;
    const fs::path aside = moveAside(file, error);
    if (aside.empty()) {
        reportOnce(file.string() + ": " + why + "; could not be moved aside (" + error + "), left in place");
        return false;
    }
    reportOnce(file.string() + ": " + why + "; kept as " + aside.filename().string() + ", starting empty");
    return true;
}

enum class Load { Ok, Empty, Blocked };

// The store's key: read, or made on first use. Blocked when a key file exists but cannot be read.
Load loadKey(Bytes& key, bool create) {
    std::string error;
    switch (readFile(keyFile(), key, error)) {
    case ReadStatus::Ok:
        if (key.size() == keySize()) {
            restrictToOwner(keyFile());
            return Load::Ok;
        }
        // A damaged key cannot open the data it sealed: keep both.
        if (fs::exists(dataFile()) && !keepAside(dataFile(), "saved data sealed with a damaged key"))
            return Load::Blocked;
        if (!keepAside(keyFile(), "key file of the wrong size")) return Load::Blocked;
        break;
    case ReadStatus::Missing:
        if (fs::exists(dataFile()) && !keepAside(dataFile(), "saved data without its key file")) return Load::Blocked;
        break;
    case ReadStatus::Error:
        reportOnce(keyFile().string() + ": cannot read the key file (" + error + ")");
        return Load::Blocked;
    }
    key.clear();
    if (!create) return Load::Empty;
    Bytes fresh = newKey();
    if (!createExclusive(keyFile(), fresh, error)) {
        reportOnce(keyFile().string() + ": cannot create the key file (" + error + ")");
        return Load::Blocked;
    }
    key = std::move(fresh);
    return Load::Ok;
}

// The entries on disk. Empty for a fresh store and after a damaged file was moved aside.
Load loadEntries(Entries& entries, Bytes& key, bool createKey) {
    entries.clear();
    if (!prepareDirectory()) return Load::Blocked;
    const Load keyState = loadKey(key, createKey);
    if (keyState != Load::Ok) return keyState;

    Bytes sealed;
    std::string error;
    switch (readFile(dataFile(), sealed, error)) {
    case ReadStatus::Missing:
        return Load::Empty;
    case ReadStatus::Error:
        reportOnce(dataFile().string() + ": cannot read the saved data (" + error + ")");
        return Load::Blocked;
    case ReadStatus::Ok:
        break;
    }
    std::string reason;
    std::optional<Bytes> plain = unseal(sealed, key, reason);
    std::optional<Entries> decoded;
    if (plain) {
        decoded = decodeEntries(*plain);
        if (!decoded) reason = "the entry list is damaged";
    }
    if (!decoded) {
        return keepAside(dataFile(), "saved data could not be read (" + reason + ")") ? Load::Empty : Load::Blocked;
    }
    entries = std::move(*decoded);
    return Load::Ok;
}

}  // namespace

void EncryptedLocalStore::setDirectory(const fs::path& dir) {
    State& s = state();
    s.dir = dir;
    s.dirSet = true;
    s.prepared = false;
}

fs::path EncryptedLocalStore::directory() {
    const State& s = state();
    return s.dirSet ? s.dir : defaultDirectory();
}

fs::path EncryptedLocalStore::defaultDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "brackwen";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".local" / "share" / "brackwen";
}

std::optional<EncryptedLocalStore::Bytes> EncryptedLocalStore::getItem(const std::string& key) {
    Entries entries;
    Bytes secret;
    if (loadEntries(entries, secret, false) != Load::Ok) return std::nullopt;
    auto it = entries.find(key);
    if (it == entries.end()) return std::nullopt;
    return it->second;
}

namespace {

bool writeEntries(const Entries& entries, const Bytes& key) {
    std::string error;
    if (!writeFileAtomically(dataFile(), seal(encodeEntries(entries), key), error)) {
        reportOnce(dataFile().string() + ": cannot write the saved data (" + error + ")");
        return false;
    }
    return true;
}

}  // namespace

bool EncryptedLocalStore::setItem(const std::string& key, const Bytes& value) {
    Entries entries;
    Bytes secret;
    if (loadEntries(entries, secret, true) == Load::Blocked) return false;
    entries[key] = value;
    return writeEntries(entries, secret);
}

void EncryptedLocalStore::removeItem(const std::string& key) {
    Entries entries;
    Bytes secret;
    if (loadEntries(entries, secret, false) != Load::Ok) return;
    if (entries.erase(key) == 0) return;
    writeEntries(entries, secret);
}

}  // namespace plat
