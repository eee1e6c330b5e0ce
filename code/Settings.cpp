/*
 * Reads the game's web addresses and ad-unit identifiers from a JSON file and holds the one set of
 * them that the process uses. A table ties each name in the file to a member of Settings and to
 * the check its value must pass. The reader fills a separate object and throws at the first
 * problem, and loadSettings assigns only a finished result, so a refused file leaves the current
 * settings as they were. Without a load, the built-in defaults apply.
 */
#include "code/Settings.h"

#include <cctype>
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/quote.h"
#include "platform/regular_file.h"
#include "platform/web_address.h"

namespace {

// Address: a whole http or https address. Origin: scheme and host only (the game appends the
// path). AdUnit: an ad-unit identifier.
enum class Kind { Address, Origin, AdUnit };

struct Key {
    const char* name;
    std::string Settings::*field;
    Kind kind;
};

// The reader accepts just these names, so a new setting needs a row here as well as a member;
// without one, a file that uses it is refused as unknown.
const Key kKeys[] = {
    {"androidStoreUrl", &Settings::androidStoreUrl, Kind::Address},
    {"iosStoreUrl", &Settings::iosStoreUrl, Kind::Address},
    {"promoCatalogueHost", &Settings::promoCatalogueHost, Kind::Origin},
    {"siteUrl", &Settings::siteUrl, Kind::Origin},
    {"socialUrl", &Settings::socialUrl, Kind::Address},
    {"portalUrl", &Settings::portalUrl, Kind::Origin},
    {"adUnitId1", &Settings::adUnitId1, Kind::AdUnit},
    {"adUnitId2", &Settings::adUnitId2, Kind::AdUnit},
};

// A range that runs past the end gives false instead of reading beyond the string. The cast is
// needed because isdigit is undefined for negative char values.
bool allDigits(const std::string& s, size_t from, size_t count) {
    if (from + count > s.size()) return false;
    for (size_t i = from; i < from + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// A settings file is a few hundred bytes; anything near this is no settings file.
constexpr std::uint64_t kMaxSettingsBytes = 4u << 20;

// A value quoted as JSON, so that the message stays on one line.
std::string quoted(const std::string& text) { return plat::quoteForMessage(text, 200); }

// Does not return, which the reader relies on: after a failed check it goes on to use key and
// address without testing them again.
[[noreturn]] void fail(const std::filesystem::path& file, const std::string& problem) {
    throw SettingsError(plat::quotePath(file) + ": " + problem);
}

}  // namespace

Settings Settings::defaults() {
    Settings s;
    s.androidStoreUrl = "https://play.google.com/store/search?q=pub:Brackwen%20Games";
    s.iosStoreUrl = "https://apps.apple.com/developer/brackwen-games/id0000000000";
    s.promoCatalogueHost = "https://promo.brackwen.example";
    s.siteUrl = "https://brackwen.example";
    s.socialUrl = "https://social.brackwen.example/brackwengames";
    s.portalUrl = "https://games.brackwen.example";
    s.adUnitId1 = "ca-app-pub-0000000000000000/0000000000";
    s.adUnitId2 = "ca-app-pub-0000000000000000/0000000001";
    return s;
}

Settings& Settings::current() {
    static Settings settings = defaults();
    return settings;
}

// The length is compared first, 11 + 16 + 1 + 10 = 38, so the later parts can index freely: the
// slash is at 27 and the last ten digits start at 28.
bool isAdUnitId(const std::string& id) {
    const std::string prefix = "ca-app-pub-";
    return id.size() == prefix.size() + 16 + 1 + 10 && id.compare(0, prefix.size(), prefix) == 0 &&
           allDigits(id, prefix.size(), 16) && id[prefix.size() + 16] == '/' &&
           allDigits(id, prefix.size() + 17, 10);
}

Settings readSettingsFile(const std::filesystem::path& file) {
    std::string text, problem;
    if (!plat::readRegularFile(file, text, problem, kMaxSettingsBytes)) fail(file, "cannot be read (" + problem + ")");
    // The parser takes a NUL byte for the end of the text; JSON has none outside a string's
    // escapes, so whatever follows it would go unread.
    if (const size_t nul = text.find('\0'); nul != std::string::npos)
        fail(file, "bad JSON at byte " + std::to_string(nul + 1));

    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        fail(file, "bad JSON at byte " + std::to_string(e.byte));
    }
    if (!doc.is_object()) fail(file, "must hold a JSON object of settings");

    // Starts from the defaults and not from current(), so a name left out of the file gets its
    // default even if an earlier load had changed it; an empty object gives all defaults.
    Settings s = Settings::defaults();
    for (const auto& [name, value] : doc.items()) {
        const Key* key = nullptr;
        for (const Key& k : kKeys)
            if (name == k.name) key = &k;
        if (!key) fail(file, "unknown setting " + quoted(name));
        if (!value.is_string()) fail(file, "setting " + quoted(name) + " must be a string");
        const std::string text = value.get<std::string>();
        if (key->kind == Kind::AdUnit) {
            if (!isAdUnitId(text))
                fail(file, "setting " + quoted(name) +
                               " is not an ad-unit identifier (ca-app-pub-<16 digits>/<10 digits>): " + quoted(text));
            s.*(key->field) = text;
            continue;
        }
        std::string why;
        const std::optional<plat::WebAddress> address = plat::parseWebAddress(text, &why);
        if (!address)
            fail(file, "setting " + quoted(name) + " is not an http or https address (" + why + "): " + quoted(text));
        if (key->kind == Kind::Origin && !address->rest.empty())
            fail(file, "setting " + quoted(name) + " must be scheme and host only, without a path: " + quoted(text));
        // What is stored is the text of the parsed address, not the string from the file.
        s.*(key->field) = address->text();
    }
    // Both units belong to the one publisher.
    const size_t publisherEnd = std::string("ca-app-pub-").size() + 16;
    // Compares the first 27 characters, prefix and publisher digits. It runs after the loop
    // because a file may set only one unit, which must then match the publisher of the other's
    // default.
    if (s.adUnitId1.compare(0, publisherEnd, s.adUnitId2, 0, publisherEnd) != 0)
        fail(file, "settings \"adUnitId1\" and \"adUnitId2\" name different publishers");
    return s;
}

void loadSettings(const std::filesystem::path& file) { Settings::current() = readSettingsFile(file); }
