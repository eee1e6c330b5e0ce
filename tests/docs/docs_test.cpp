// The maps of the code stay true: every path that ARCHITECTURE.md names exists, and the file map
// at the head of code/Main.h names exactly the files that hold Main's operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
const fs::path kRoot = BRACKWEN_SOURCE_DIR;

std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A path as the text writes it: a folder ("code/"), a file ("code/Main.h"), or a file's stem
// ("platform/store" for store.h and store.cpp).
bool named(const std::string& path) {
    const fs::path p = kRoot / path;
    return fs::exists(p) || fs::exists(p.string() + ".h") || fs::exists(p.string() + ".cpp");
}

TEST(Architecture, EveryPathItNamesExists) {
    const std::string text = readFile(kRoot / "ARCHITECTURE.md");
    ASSERT_FALSE(text.empty());
    const std::regex quoted("`([A-Za-z0-9_.-]+/[A-Za-z0-9_./-]*)`");
    int paths = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it, ++paths)
        EXPECT_TRUE(named((*it)[1])) << (*it)[1];
    EXPECT_GT(paths, 0);
}

TEST(MainFileMap, NamesTheFilesOfMainsOperations) {
    const std::string header = readFile(kRoot / "code/Main.h");
    const std::regex entry(R"(//\s+([A-Za-z_]+\.cpp)\s)");
    std::set<std::string> mapped;
    for (std::sregex_iterator it(header.begin(), header.end(), entry), end; it != end; ++it) mapped.insert((*it)[1]);

    // The files that define a member function of Main: "... Main::name(...) {" on a line of code.
    const std::regex definition(R"((^|\n)[^\n/]*\bMain::[A-Za-z_]+\([^;{]*\)\s*\{)");
    std::set<std::string> holders;
    for (const fs::directory_entry& e : fs::directory_iterator(kRoot / "code"))
        if (e.path().extension() == ".cpp" && std::regex_search(readFile(e.path()), definition))
            holders.insert(e.path().filename().string());
    EXPECT_FALSE(holders.empty());
    EXPECT_EQ(mapped, holders);
}

}  // namespace
