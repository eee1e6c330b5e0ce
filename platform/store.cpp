// The encrypted local store: the key file, reading and writing the sealed entry list, and what
// happens to files that cannot be read.
//
// Nothing saved is ever destroyed silently:
//  - a data file that fails to decrypt or parse is moved aside as progress.dat.damaged-<n>, and
//    the store counts as empty;
//  - a data file without its key file is moved aside the same way before a new key is made;
//  - a key file of the wrong size is moved aside together with the data it sealed;
//  - a symbolic link, FIFO, device or socket in the place of either file counts as a damaged
//    file of that kind (it is never followed, and never waited on), and so does a key file with
//    other names (a hard link), whose mode is then never changed;
//  - a file that exists but cannot be read (permissions, I/O) is left alone, and writes are
//    refused while it stands, so that a rename cannot replace it.
// Each of these is one line on stderr naming the file.
#include "platform/store.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <system_error>

#include "platform/quote.h"
#include "platform/store_detail.h"

namespace fs = std::filesystem;
using namespace plat::store_detail;

namespace plat {

namespace store_detail {

fs::path defaultDirectoryFrom(const char* xdgDataHome, const char* home, const std::optional<std::string>& passwordHome) {
    if (xdgDataHome && *xdgDataHome && fs::path(xdgDataHome).is_absolute()) return fs::path(xdgDataHome) / "brackwen";
    if (home && *home) return fs::path(home) / ".local" / "share" / "brackwen";
    if (passwordHome && !passwordHome->empty()) return fs::path(*passwordHome) / ".local" / "share" / "brackwen";
    return {};
}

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
    if (dir.empty()) {
        reportOnce("no home directory (HOME is not set and the password database names none for this user); "
                   "progress will not be saved");
        return false;
    }
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) {
            reportOnce(quotePath(dir) + ": cannot create the saved-data directory (" + ec.message() + ")");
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
        reportOnce(quotePath(file) + ": " + why + "; could not be moved aside (" + error + "), left in place");
        return false;
    }
    reportOnce(quotePath(file) + ": " + why + "; kept as " + quotePath(aside.filename()) + ", starting empty");
    return true;
}

enum class Load { Ok, Empty, Blocked };

// The store's key: read, or made on first use. Blocked when a key file exists but cannot be read.
Load loadKey(Bytes& key, bool create) {
    std::string error;
    std::string damage;
    switch (readFile(keyFile(), key, error, true)) {
    case ReadStatus::Ok:
        if (key.size() == keySize()) return Load::Ok;
        damage = "key file of the wrong size";
        break;
    case ReadStatus::Damaged:
        damage = "damaged key file (" + error + ")";
        break;
    case ReadStatus::Missing:
        if (present(dataFile()) && !keepAside(dataFile(), "saved data without its key file")) return Load::Blocked;
        break;
    case ReadStatus::Error:
        reportOnce(quotePath(keyFile()) + ": cannot read the key file (" + error + ")");
        return Load::Blocked;
    }
    if (!damage.empty()) {
        // A damaged key cannot open the data it sealed: keep both.
        if (present(dataFile()) && !keepAside(dataFile(), "saved data sealed with a damaged key"))
            return Load::Blocked;
        if (!keepAside(keyFile(), damage)) return Load::Blocked;
    }
    key.clear();
    if (!create) return Load::Empty;
    Bytes fresh = newKey();
    if (!createExclusive(keyFile(), fresh, error)) {
        reportOnce(quotePath(keyFile()) + ": cannot create the key file (" + error + ")");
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
    case ReadStatus::Damaged:
        return keepAside(dataFile(), "saved data could not be read (" + error + ")") ? Load::Empty : Load::Blocked;
    case ReadStatus::Error:
        reportOnce(quotePath(dataFile()) + ": cannot read the saved data (" + error + ")");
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
    std::optional<std::string> passwordHome;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (!(home && *home)) {
        std::vector<char> buf(16384);
        struct passwd entry {};
        struct passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
            passwordHome = found->pw_dir;
    }
    return defaultDirectoryFrom(xdg, home, passwordHome);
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
        reportOnce(quotePath(dataFile()) + ": cannot write the saved data (" + error + ")");
        return false;
    }
    return true;
}

}  // namespace

bool EncryptedLocalStore::setItem(const std::string& key, const Bytes& value) { return setItems({{key, value}}); }

bool EncryptedLocalStore::setItems(const std::vector<std::pair<std::string, Bytes>>& items) {
    Entries entries;
    Bytes secret;
    if (loadEntries(entries, secret, true) == Load::Blocked) return false;
    for (const auto& [key, value] : items) entries[key] = value;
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
