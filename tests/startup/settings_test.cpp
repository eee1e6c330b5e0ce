// The build's settings: defaults, a settings file over them, and the one-line errors.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "code/Settings.h"
#include "platform/quote.h"
#include "platform/web_address.h"

namespace {

namespace fs = std::filesystem;

// Fixture for tests that need a real file. Each test writes one into its own folder and hands it
// either to loadSettings, whose result shows in Settings::current(), or to errorOf, which looks
// only at the error text of readSettingsFile. The current settings belong to the whole process, so
// the fixture puts them back as well as removing the folder.
class SettingsFile : public ::testing::Test {
protected:
    // The process id keeps test programs that run at the same time out of each other's folder.
    // Tests of one process use the same name in turn, which works because TearDown removes the
    // folder each time.
    fs::path dir = fs::temp_directory_path() / ("brackwen-settings-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override {
        fs::remove_all(dir);
        // Without this, an address loaded by one test would still be current in the next, and the
        // test that compares the current settings with the defaults would depend on the order of
        // the tests.
        Settings::current() = Settings::defaults();
    }
    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        // The unnamed stream is closed at the end of this statement, so the text is in the file
        // before the path is returned. The length comes from the string, so NUL bytes inside it
        // are written too.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // The error's text, or "" when the file was accepted.
    std::string errorOf(const fs::path& file) {
        try {
            // The settings read are dropped, as just the refusal matters here. An exception of
            // another type is not caught and fails the test.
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
        EXPECT_TRUE(plat::isWebAddress(*url)) << *url;
        // The first letter is left out because it is a capital in the store's search address and
        // small in host names; the rest matches both.
        EXPECT_NE(url->find("rackwen"), std::string::npos) << *url;
    }
    EXPECT_EQ(s.androidStoreUrl, "https://play.google.com/store/search?q=pub:Brackwen%20Games");
    EXPECT_TRUE(isAdUnitId(s.adUnitId1));
    EXPECT_TRUE(isAdUnitId(s.adUnitId2));
    EXPECT_NE(s.adUnitId1, s.adUnitId2);
    // 27 characters are the 11 of "ca-app-pub-" and the 16 digits after them, which is the part
    // before the slash.
    EXPECT_EQ(s.adUnitId1.substr(0, 27), s.adUnitId2.substr(0, 27));  // one publisher
    EXPECT_EQ(Settings::current().siteUrl, s.siteUrl);
}

TEST(SettingsForms, AdUnitIdentifiers) {
    // The refused identifiers each differ from the good form in one respect: 15 digits before the
    // slash, 9 after it, a hyphen for the slash, a letter among the digits, 11 digits after the
    // slash. The last two rows are another kind of text and no text.
    const std::pair<const char*, bool> ids[] = {
        {"ca-app-pub-1234567890123456/1234567890", true},  {"ca-app-pub-123456789012345/1234567890", false},
        {"ca-app-pub-1234567890123456/123456789", false},  {"ca-app-pub-1234567890123456-1234567890", false},
        {"ca-app-pub-12345678901234x6/1234567890", false}, {"ca-app-pub-1234567890123456/12345678901", false},
        {"https://brackwen.example/", false},              {"", false},
    };
    for (const auto& [id, ok] : ids) EXPECT_EQ(isAdUnitId(id), ok) << id;
}

TEST_F(SettingsFile, OverridesOnlyTheKeysItNames) {
    // The new adUnitId1 has to carry the same 16 digits as the default adUnitId2, which stays in
    // force: a file whose identifier does not match the other one is refused, as the twoPublishers
    // case shows.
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
    EXPECT_EQ(Settings::defaults().siteUrl, "https://brackwen.example");
    EXPECT_TRUE(plat::isWebOrigin(Settings::defaults().siteUrl));
    EXPECT_TRUE(plat::isWebOrigin(Settings::defaults().portalUrl));
    EXPECT_TRUE(plat::isWebOrigin(Settings::defaults().promoCatalogueHost));
}

TEST_F(SettingsFile, TheCatalogueHostMayNameAPort) {
    // A port belongs to the origin, so it passes the rule that refuses a path, even a lone slash,
    // after the host.
    loadSettings(write("host.json", R"({"promoCatalogueHost": "http://127.0.0.1:8080"})"));
    EXPECT_EQ(Settings::current().promoCatalogueHost, "http://127.0.0.1:8080");
}

// Schemes are blind to letter case: the address is kept with its scheme in lower case.
TEST_F(SettingsFile, AnUpperCaseSchemeIsTakenInLowerCase) {
    loadSettings(write("upper.json", R"({"siteUrl": "HTTPS://maker.example", "socialUrl": "Http://social.example/Maker",
        "promoCatalogueHost": "HTTP://127.0.0.1:8765"})"));
    EXPECT_EQ(Settings::current().siteUrl, "https://maker.example");
    // Only the scheme is lowered. The capital M in the path must survive, since paths can depend
    // on letter case.
    EXPECT_EQ(Settings::current().socialUrl, "http://social.example/Maker");
    EXPECT_EQ(Settings::current().promoCatalogueHost, "http://127.0.0.1:8765");
}

TEST_F(SettingsFile, AnEmptyObjectKeepsTheDefaults) {
    loadSettings(write("empty.json", "{}"));
    EXPECT_EQ(Settings::current().androidStoreUrl, Settings::defaults().androidStoreUrl);
}

// One refused file. The name serves as both the file's stem and the test's suffix, so it may hold
// only letters, digits and underscores; the problem is a piece of the expected message, not all of
// it.
struct Bad {
    const char* name;
    const char* text;  // nullptr: the file does not exist
    const char* problem;
};

class BadSettingsFile : public SettingsFile, public ::testing::WithParamInterface<Bad> {};

TEST_P(BadSettingsFile, IsOneLineNamingTheFileAndTheProblem) {
    const Bad& b = GetParam();
    fs::path f = b.text ? write(std::string(b.name) + ".json", b.text) : dir / "missing.json";
    // A copy, not a reference, so that it keeps the old value if loading changes the settings. The
    // siteAndBadKey case needs this: its siteUrl is good and would show here if keys were applied
    // one by one before the unknown one was met.
    const std::string before = Settings::current().siteUrl;
    EXPECT_THROW(loadSettings(f), SettingsError);
    const std::string error = errorOf(f);
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the quoted path.
    EXPECT_EQ(error.rfind(plat::quotePath(f) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(b.problem), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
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
        Bad{"siteAndBadKey", "{\"siteUrl\": \"https://x.brackwen.example\", \"nope\": 1}", "unknown setting \"nope\""},
        // Scheme, host and an optional port: nothing else before the path.
        Bad{"noHost", "{\"siteUrl\": \"https://:8080\"}", "\"siteUrl\" is not an http or https address (it has no host)"},
        Bad{"userAndPassword", "{\"portalUrl\": \"http://user:pw@host\"}", "names a user before the host"},
        Bad{"userInAPage", "{\"socialUrl\": \"https://social.example@evil.example/x\"}", "names a user before the host"},
        Bad{"portMinusOne", "{\"promoCatalogueHost\": \"http://127.0.0.1:-1\"}", "port is not a number from 1 to 65535"},
        Bad{"portTooHigh", "{\"promoCatalogueHost\": \"http://127.0.0.1:65536\"}", "port is not a number from 1 to 65535"},
        Bad{"percentInHost", "{\"siteUrl\": \"https://maker%2eexample\"}", "percent-escape"},
        Bad{"nulInHost", "{\"siteUrl\": \"https://maker\\u0000.example\"}", "control character"},
        Bad{"backslash", "{\"siteUrl\": \"https://maker.example\\\\@evil.example\"}", "backslash"},
        Bad{"backslashInPath", "{\"socialUrl\": \"https://social.example/a\\\\b\"}", "backslash"},
        // Nothing but white space after the JSON value; the parser stops at a NUL byte.
        Bad{"textAfterTheObject", "{\"siteUrl\":\"https://a.b\"} x", "bad JSON at byte"}),
    [](const auto& info) { return std::string(info.param.name); });

// The JSON parser takes a NUL byte for the end of its text: what follows must not go unread.
TEST_F(SettingsFile, BytesAfterANulAreNotIgnored) {
    const std::string valid = R"({"siteUrl":"https://a.b"})";
    // Lengths are given because a string built from a plain literal would end at the first NUL.
    // The second tail is the NUL and the 14 characters of an object that would itself be refused,
    // if it were read.
    for (const std::string& tail : {std::string(1, '\0'), std::string("\0{\"siteUrl\": 1}", 15), std::string(" \n\0 ", 4)}) {
        const fs::path f = write("nul.json", valid + tail);
        const std::string error = errorOf(f);
        EXPECT_EQ(error.rfind(plat::quotePath(f) + ": bad JSON at byte ", 0), 0u) << error;
    }
    // The counterpart: JSON's four white-space characters after the value are accepted, so the
    // refusals above come from the NUL.
    EXPECT_EQ(errorOf(write("spaces.json", valid + " \n\t\r\n")), "");
}

TEST_F(SettingsFile, ADirectoryIsNotASettingsFile) {
    const std::string error = errorOf(dir);
    EXPECT_EQ(error.rfind(plat::quotePath(dir) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find("directory"), std::string::npos) << error;
}

// A FIFO would block a plain open until something writes to it; it is refused at once.
TEST_F(SettingsFile, AFifoIsRefusedWithoutWaiting) {
    const fs::path fifo = dir / "settings.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(20);
    // The alarm set just before has no handler, so a read that blocks ends the test program after
    // 20 s instead of hanging it. It is cancelled before the checks, or it would strike a later
    // test.
    const std::string error = errorOf(fifo);
    ::alarm(0);
    EXPECT_EQ(error, plat::quotePath(fifo) + ": cannot be read (a FIFO, not a regular file)");
}

// A settings file is refused from its size before it is read: a sparse file of any size costs
// nothing to make and would cost its size in memory to read.
TEST_F(SettingsFile, AFileOverFourMebibytesIsRefusedUnread) {
    // The first two rows sit on either side of the limit: 4 << 20 is 4194304 bytes and gets as far
    // as the parser, one byte more does not. The third needs off_t because 6 << 30 does not fit an
    // int.
    const struct {
        off_t size;
        const char* says;
    } cases[] = {
        {4 << 20, "bad JSON at byte 1"},  // read: zeros are no JSON
        {(4 << 20) + 1, "cannot be read (4194305 bytes, more than the 4194304 it may have)"},
        {off_t{6} << 30, "cannot be read (6442450944 bytes, more than the 4194304 it may have)"},
    };
    for (const auto& c : cases) {
        const fs::path f = dir / "sparse.json";
        const int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // Growing an empty file this way stores no data; the gap reads as zeros. O_TRUNC above
        // empties the file left by the row before.
        ASSERT_EQ(::ftruncate(fd, c.size), 0);
        ::close(fd);
        EXPECT_EQ(errorOf(f), plat::quotePath(f) + ": " + c.says);
    }
}

// A path is quoted like any outside text, so that a newline in it leaves the message one line.
TEST_F(SettingsFile, ThePathIsQuoted) {
    const fs::path f = write("new\nline \"settings\".json", "{\"siteUrl\": 1}");
    const std::string error = errorOf(f);
    // Joining an empty name gives the folder with its closing slash. The newline and both
    // quotation marks of the file name must come out as two-character escapes.
    EXPECT_EQ(error, "\"" + (dir / "").string() + "new\\nline \\\"settings\\\".json\": setting \"siteUrl\" must be a string")
        << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST_F(SettingsFile, LongValuesAreCutInTheMessage) {
    // 6 characters of scheme and 100000 more make the 100006 bytes that the message must report,
    // although it shows only part of the value.
    const std::string value = "ftp://" + std::string(100000, 'x');
    const fs::path f = write("long.json", "{\"siteUrl\": \"" + value + "\"}");
    const std::string error = errorOf(f);
    EXPECT_LT(error.size(), 400u) << error.substr(0, 400);
    EXPECT_NE(error.find("(100006 bytes)"), std::string::npos) << error.substr(0, 400);
}

}  // namespace
