// The game executable: the app runner with Main as the display root.
#include <cstdint>
#include <memory>
#include <string>

#include "code/Main.h"
#include "code/Settings.h"
#include "platform/app.h"

int main(int argc, char** argv) {
    plat::AppConfig config;
    config.makeRoot = [] { return std::make_shared<Main>(); };
    config.rootSymbol = "Main";
    // runApp calls this before makeRoot, so random choices made while Main is constructed already
    // follow the seed.
    config.seedRandom = [](std::uint64_t seed) { Main::seedRandom(seed); };
    config.loadSettings = [](const std::string& path, std::string* error) {
        // The exception ends here and becomes false plus a message, which runApp prints before it
        // returns 2.
        try {
            loadSettings(path);
            return true;
        } catch (const SettingsError& e) {
            *error = e.what();
            return false;
        }
    };
    return plat::runApp(argc, argv, config);
}
