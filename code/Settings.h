// The build's settings: the addresses that the game opens or fetches and the two ad-unit
// identifiers. Their defaults live in Settings.cpp; a JSON file given with --settings FILE may
// replace any of them. The other compiled-in values (device type, category, track number, game
// name, score switch, portal game number, score base) are constants of Main.
//
//   {
//     "androidStoreUrl": "https://play.google.com/store/search?q=pub:Brackwen%20Games",
//     "adUnitId1": "ca-app-pub-0000000000000000/0000000000"
//   }
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

struct Settings {
    std::string androidStoreUrl;   // the Android store's search for the maker's publisher name
    std::string iosStoreUrl;       // the maker's page in the iOS store
    std::string promoCatalogueHost; // the promotion catalogue's host: scheme and host only
    std::string siteUrl;           // the maker's site: scheme and host only
    std::string socialUrl;         // the maker's social-network page
    std::string portalUrl;         // the games portal that takes score reports: scheme and host only
    std::string adUnitId1;         // first ad-unit identifier
    std::string adUnitId2;         // second ad-unit identifier

    // The compiled-in defaults.
    static Settings defaults();
    // The settings in force (the defaults until a file is loaded).
    static Settings& current();
};

// A settings file that cannot be used. what() is one line, the file quoted (quotePath):
//   "/home/rider/settings.json": unknown setting "siteURL"
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a settings file over the defaults. Throws SettingsError when the file is unreadable or
// larger than 4 MiB, is not a JSON object, names an unknown key, gives a key a value of the
// wrong type, gives an address that is not an http or https address (platform/web_address.h), a
// site, portal or catalogue address with more than scheme, host and port, or an ad-unit
// identifier of the wrong form. Addresses are kept with the scheme in lower case.
Settings readSettingsFile(const std::filesystem::path& file);
// readSettingsFile, then makes the result current.
void loadSettings(const std::filesystem::path& file);

// "ca-app-pub-" + 16 digits + "/" + 10 digits.
bool isAdUnitId(const std::string& id);
