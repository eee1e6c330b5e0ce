// The build's settings: defaults, a settings file over them, and the one-line errors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "code/Settings.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a directory for its settings files and undoes the two things a test can leave
// behind: the files, and the process-wide settings that loadSettings changes. BadSettingsFile
// builds on it for the table of refused files.
class SettingsFile : public ::testing::Test {
protected:
    // The process id keeps two test programs running at the same time apart. Tests within one
    // process share this path, which works because TearDown empties it before the next SetUp.
    fs::path dir = fs::temp_directory_path() / ("brackwen-settings-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override {
        fs::remove_all(dir);
        // Settings::current() refers to shared state, so without this reset a siteUrl loaded by
        // one test would still be in force in the next.
        Settings::current() = Settings::defaults();
    }
    // Binary mode keeps the text byte for byte. The stream is a temporary, destroyed at the end of
    // its statement, so the file is flushed and closed before the caller gets the path.
    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // The error's text, or "" when the file was accepted.
    std::string errorOf(const fs::path& file) {
        // Only a SettingsError becomes text; an exception of another type leaves the helper and
        // GoogleTest reports it as a failure.
        try {
            readSettingsFile(file);
        } catch (const SettingsError& e) {
            return e.what();
        }
        return "";
    }
};

TEST(SettingsDefaults, AreWellFormedAndOurOwn) {
    const Settings s = Settings::defaults();
    for (const std::string* url : {&s.androidStoreUrl, &s.iosStoreUrl, &s.promoCatalogueHost, &s.siteUrl,
                                   &s.socialUrl, &s.portalUrl}) {
        EXPECT_TRUE(isWebAddress(*url)) << *url;
        // The first letter is left out because find is case-sensitive: the store query has
        // "Brackwen" and the host names have "brackwen".
        EXPECT_NE(url->find("rackwen"), std::string::npos) << *url;
    }
    EXPECT_EQ(s.androidStoreUrl, "https://play.google.com/store/search?q=pub:Brackwen%20Games");
    EXPECT_TRUE(isAdUnitId(s.adUnitId1));
    EXPECT_TRUE(isAdUnitId(s.adUnitId2));
    EXPECT_NE(s.adUnitId1, s.adUnitId2);
    // "ca-app-pub-" is 11 characters and the publisher number 16, so the first 27 are all that
    // stands before the slash.
    EXPECT_EQ(s.adUnitId1.substr(0, 27), s.adUnitId2.substr(0, 27));  // one publisher
    EXPECT_EQ(Settings::current().siteUrl, s.siteUrl);
}

// One text with the answer each of the three checks must give, so a row that one check accepts
// also shows the others refusing it or agreeing.
struct Form {
    const char* text;
    bool address, origin, adUnit;
};

class SettingsForms : public ::testing::TestWithParam<Form> {};

TEST_P(SettingsForms, AddressesOriginsAndAdUnits) {
    EXPECT_EQ(isWebAddress(GetParam().text), GetParam().address) << GetParam().text;
    EXPECT_EQ(isWebOrigin(GetParam().text), GetParam().origin) << GetParam().text;
    EXPECT_EQ(isAdUnitId(GetParam().text), GetParam().adUnit) << GetParam().text;
}

// The ad-unit rows each miss the accepted shape by one thing: 15 digits before the slash instead
// of 16, 9 or 11 after it instead of 10, a hyphen for the slash, or a letter among the digits.
// There is no name generator here, so the tests are numbered by position and the expectations
// print the text.
INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsForms,
    ::testing::Values(Form{"https://brackwen.example/", true, false, false},
                      Form{"http://brackwen.example", true, true, false},
                      Form{"https://brackwen.example", true, true, false},
                      Form{"http://127.0.0.1:8080", true, true, false},
                      Form{"https://brackwen.example/home", true, false, false},
                      Form{"https://brackwen.example?x=1", true, false, false},
                      Form{"https://brackwen.example#top", true, false, false}, Form{"https://", false, false, false},
                      Form{"https:///path", false, false, false}, Form{"ftp://brackwen.example/", false, false, false},
                      Form{"ftp://brackwen.example", false, false, false},
                      Form{"javascript:alert(1)", false, false, false}, Form{"brackwen.example", false, false, false},
                      Form{"https://bad host/", false, false, false}, Form{"https://bad host", false, false, false},
                      Form{"HTTPS://brackwen.example/", false, false, false},
                      Form{"ca-app-pub-1234567890123456/1234567890", false, false, true},
                      Form{"ca-app-pub-123456789012345/1234567890", false, false, false},
                      Form{"ca-app-pub-1234567890123456/123456789", false, false, false},
                      Form{"ca-app-pub-1234567890123456-1234567890", false, false, false},
                      Form{"ca-app-pub-12345678901234x6/1234567890", false, false, false},
                      Form{"ca-app-pub-1234567890123456/12345678901", false, false, false},
                      Form{"", false, false, false}));

TEST_F(SettingsFile, OverridesOnlyTheKeysItNames) {
    // The file changes adUnitId1 alone, so its publisher number has to match the one in the
    // default adUnitId2; the twoPublishers row below shows a mismatch being refused.
    fs::path f = write("good.json", R"({"siteUrl": "https://www.brackwen.example",
        "adUnitId1": "ca-app-pub-0000000000000000/1111111111"})");
    loadSettings(f);
    const Settings& s = Settings::current();
    EXPECT_EQ(s.siteUrl, "https://www.brackwen.example");
    EXPECT_EQ(s.adUnitId1, "ca-app-pub-0000000000000000/1111111111");
    EXPECT_EQ(s.adUnitId2, Settings::defaults().adUnitId2);
    EXPECT_EQ(s.portalUrl, Settings::defaults().portalUrl);
}

// The game appends its own path to the site and portal addresses.
TEST(SettingsDefaults, SiteAndPortalAreSchemeAndHostOnly) {
    // There is no slash at the end: adding "/home" to this gives one slash, where a default ending
    // in a slash would give two.
    EXPECT_EQ(Settings::defaults().siteUrl, "https://brackwen.example");
    EXPECT_TRUE(isWebOrigin(Settings::defaults().siteUrl));
    EXPECT_TRUE(isWebOrigin(Settings::defaults().portalUrl));
    EXPECT_TRUE(isWebOrigin(Settings::defaults().promoCatalogueHost));
}

TEST_F(SettingsFile, TheCatalogueHostMayNameAPort) {
    // The catalogueWithPath row below uses the same host and port with a path added and is
    // refused, so the two together show that the port is allowed and the path is not.
    loadSettings(write("host.json", R"({"promoCatalogueHost": "http://127.0.0.1:8080"})"));
    EXPECT_EQ(Settings::current().promoCatalogueHost, "http://127.0.0.1:8080");
}

TEST_F(SettingsFile, AnEmptyObjectKeepsTheDefaults) {
    loadSettings(write("empty.json", "{}"));
    EXPECT_EQ(Settings::current().androidStoreUrl, Settings::defaults().androidStoreUrl);
}

// The name serves both as the file's base name and as the test's name, so it must keep to letters,
// digits and underscores. The problem is a fragment looked for anywhere in the message.
struct Bad {
    const char* name;
    const char* text;  // nullptr: the file does not exist
    const char* problem;
};

// SettingsFile is already a GoogleTest fixture, so the rows come through WithParamInterface;
// TestWithParam would bring in a second Test base.
class BadSettingsFile : public SettingsFile, public ::testing::WithParamInterface<Bad> {};

TEST_P(BadSettingsFile, IsOneLineNamingTheFileAndTheProblem) {
    const Bad& b = GetParam();
    fs::path f = b.text ? write(std::string(b.name) + ".json", b.text) : dir / "missing.json";
    // A copy, not a reference, so that it keeps the earlier value even if the failed load changed
    // the shared settings.
    const std::string before = Settings::current().siteUrl;
    EXPECT_THROW(loadSettings(f), SettingsError);
    const std::string error = errorOf(f);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the
    // message begins with the path.
    EXPECT_EQ(error.rfind(f.string() + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(b.problem), std::string::npos) << error;
    // The newlineInUrl row matters here: its JSON escape decodes to a real line break inside the
    // value, which the message must not repeat as it is.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // The siteAndBadKey row gives this its force: a valid siteUrl comes before the unknown key, so
    // applying keys as they are read would change it.
    EXPECT_EQ(Settings::current().siteUrl, before);  // nothing half-applied
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSettingsFile,
    ::testing::Values(
        Bad{"missing", nullptr, "cannot be read"}, Bad{"badJson", "{\"siteUrl\": ", "bad JSON"},
        Bad{"notObject", "[\"https://brackwen.example/\"]", "JSON object"},
        Bad{"unknownKey", "{\"siteURL\": \"https://brackwen.example/\"}", "unknown setting \"siteURL\""},
        Bad{"wrongType", "{\"portalUrl\": 42}", "\"portalUrl\" must be a string"},
        Bad{"notWeb", "{\"socialUrl\": \"file:///etc/passwd\"}", "not an http or https address"},
        Bad{"newlineInUrl", "{\"siteUrl\": \"https://brackwen.example/\\nx\"}", "not an http or https address"},
        Bad{"badAdUnit", "{\"adUnitId2\": \"ca-app-pub-0/1\"}", "not an ad-unit identifier"},
        Bad{"twoPublishers", "{\"adUnitId2\": \"ca-app-pub-9999999999999999/0000000001\"}", "different publishers"},
        Bad{"siteWithSlash", "{\"siteUrl\": \"https://brackwen.example/\"}", "\"siteUrl\" must be scheme and host only"},
        Bad{"portalWithPath", "{\"portalUrl\": \"https://games.brackwen.example/api\"}",
            "\"portalUrl\" must be scheme and host only"},
        Bad{"catalogueWithPath", "{\"promoCatalogueHost\": \"http://127.0.0.1:8080/reclm/mobilegames.xml\"}",
            "\"promoCatalogueHost\" must be scheme and host only"},
        Bad{"oldCatalogueKey", "{\"promoCatalogueUrl\": \"https://brackwen.example\"}", "unknown setting"},
        Bad{"siteAndBadKey", "{\"siteUrl\": \"https://x.brackwen.example\", \"nope\": 1}", "unknown setting \"nope\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFile, ADirectoryIsNotASettingsFile) {
    const std::string error = errorOf(dir);
    EXPECT_EQ(error.rfind(dir.string() + ": ", 0), 0u) << error;
    EXPECT_NE(error.find("directory"), std::string::npos) << error;
}

// A FIFO would block a plain open until something writes to it; it is refused at once.
TEST_F(SettingsFile, AFifoIsRefusedWithoutWaiting) {
    const fs::path fifo = dir / "settings.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(20);
    // The alarm bounds this call: SIGALRM's default action ends the program after 20 seconds, so
    // an open that blocks shows up as a failed run, not a hang.
    const std::string error = errorOf(fifo);
    ::alarm(0);
    EXPECT_EQ(error, fifo.string() + ": cannot be read (a FIFO, not a regular file)");
}

TEST_F(SettingsFile, LongValuesAreCutInTheMessage) {
    // The scheme is 6 bytes and the filler 100000, which gives the 100006 the message must report
    // even though it shows just part of the value.
    const std::string value = "ftp://" + std::string(100000, 'x');
    const fs::path f = write("long.json", "{\"siteUrl\": \"" + value + "\"}");
    const std::string error = errorOf(f);
    // The limit covers the path as well as the shortened value. The failure output is cut too, or
    // a failing run would print the whole value.
    EXPECT_LT(error.size(), 400u) << error.substr(0, 400);
    EXPECT_NE(error.find("(100006 bytes)"), std::string::npos) << error.substr(0, 400);
}

}  // namespace
