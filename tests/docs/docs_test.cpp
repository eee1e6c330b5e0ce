// The maps of the code stay true: every path that README.md, art/README.md and ARCHITECTURE.md
// name exists, README.md names every tool and benchmark the build makes, ARCHITECTURE.md names
// every tool's folder, and the file map at the head of code/Main.h names exactly the files that
// hold Main's operations.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
const fs::path kRoot = BRACKWEN_SOURCE_DIR;

std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The inline code spans of a Markdown text (fenced blocks left out).
std::vector<std::string> codeSpans(const std::string& markdown) {
    std::string prose;
    bool fenced = false;
    for (const std::string& line : lines(markdown)) {
        const size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.compare(start, 3, "```") == 0) {
            fenced = !fenced;
            continue;
        }
        if (!fenced) prose += line + '\n';
    }
    std::vector<std::string> spans;
    for (size_t open = prose.find('`'); open != std::string::npos;) {
        const size_t close = prose.find('`', open + 1);
        if (close == std::string::npos) break;
        spans.push_back(prose.substr(open + 1, close - open - 1));
        open = prose.find('`', close + 1);
    }
    return spans;
}

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // "…"

// A span that is a path alone ("code/Main.h", "levels/levelN.json", "ui/title/…svg"), not a
// command, an address or a word.
bool isPath(const std::string& span) {
    if (span.find('/') == std::string::npos || span.front() == '/') return false;
    for (size_t i = 0; i < span.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(span[i]);
        if (std::string_view(span).substr(i).starts_with(kEllipsis)) {
            i += kEllipsis.size() - 1;
        } else if (!std::isalnum(c) && c != '_' && c != '.' && c != '-' && c != '/' && c != '*') {
            return false;
        }
    }
    return true;
}

// Places outside the source tree that the docs name: an install prefix and what lies in it, the
// build tree, the folder brackwen-shots is told to write.
bool elsewhere(const std::string& path) {
    for (std::string_view place : {"PREFIX/", "bin/", "../", "build/", "shots/"})
        if (path.starts_with(place)) return true;
    return false;
}

// A name against one component of a path as the docs write it: "*" and "…" stand for any run of
// characters, "N" for a number ("levelN.json").
bool matches(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return name.empty();
    const size_t wild = pattern.starts_with('*') ? 1 : pattern.starts_with(kEllipsis) ? kEllipsis.size() : 0;
    if (wild) {
        for (size_t i = 0; i <= name.size(); ++i)
            if (matches(pattern.substr(wild), name.substr(i))) return true;
        return false;
    }
    if (pattern.front() == 'N') {
        for (size_t i = 0; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i)
            if (matches(pattern.substr(1), name.substr(i + 1))) return true;
    }
    return !name.empty() && pattern.front() == name.front() && matches(pattern.substr(1), name.substr(1));
}

// Whether the components [at, end) of a path lead from dir to something that exists; "**" in
// the last one reaches into subfolders, a folder's trailing "/" asks for a folder, and a last
// component may be a file's stem ("platform/store" for store.h and store.cpp).
bool resolves(const fs::path& dir, const std::vector<std::string>& parts, size_t at, bool folder) {
    if (at == parts.size()) return folder ? fs::is_directory(dir) : fs::exists(dir);
    const std::string& part = parts[at];
    const bool last = at + 1 == parts.size();
    if (part == "." || part == "..") return resolves(dir / part, parts, at + 1, folder);
    if (fs::exists(dir / part) && resolves(dir / part, parts, at + 1, folder)) return true;
    if (last && !folder && (fs::exists(dir / (part + ".h")) || fs::exists(dir / (part + ".cpp")))) return true;
    if (!fs::is_directory(dir)) return false;
    const size_t deep = part.find("**");
    if (deep != std::string::npos) {
        if (!last) return false;
        const std::string pattern = part.substr(0, deep) + part.substr(deep + 1);
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
            if (matches(pattern, e.path().filename().string()) && (!folder || e.is_directory())) return true;
        return false;
    }
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (matches(part, e.path().filename().string()) && resolves(e.path(), parts, at + 1, folder)) return true;
    return false;
}

// A path is read from the source tree's root or from the folder of the text that names it.
bool exists(const fs::path& textFolder, const std::string& path) {
    std::vector<std::string> parts;
    std::istringstream in(path);
    for (std::string part; std::getline(in, part, '/');)
        if (!part.empty()) parts.push_back(part);
    const bool folder = path.back() == '/';
    return resolves(kRoot, parts, 0, folder) || resolves(textFolder, parts, 0, folder);
}

TEST(PathResolution, ReadsPlaceholdersAndGlobsAsTheDocsWriteThem) {
    struct Case {
        const char* path;
        bool exists;
    };
    const Case cases[] = {
        {"code/Main.h", true},
        {"code/", true},
        {"platform/store", true},          // store.h, store.cpp
        {"levels/levelN.cpp", true},
        {"tests/replays/levelN.replay", true},
        {"levels/**.svg", true},           // from art/
        {"ui/title/\xE2\x80\xA6svg", true},
        {"code/Main.h/", false},           // a file, not a folder
        {"code/NoSuch.h", false},
        {"drawings/**.svg", false},
        {"levels/levelN.svg", false},
        {"tests/replays/levelX.replay", false},
    };
    for (const Case& c : cases) EXPECT_EQ(exists(kRoot / "art", c.path), c.exists) << c.path;
}

TEST(Docs, EveryPathTheyNameExists) {
    for (const char* doc : {"README.md", "art/README.md", "ARCHITECTURE.md"}) {
        const fs::path file = kRoot / doc;
        const std::string text = readFile(file);
        ASSERT_FALSE(text.empty()) << doc;
        int paths = 0;
        for (const std::string& span : codeSpans(text)) {
            if (!isPath(span) || elsewhere(span)) continue;
            ++paths;
            EXPECT_TRUE(exists(file.parent_path(), span)) << doc << ": `" << span << "` does not exist";
        }
        EXPECT_GT(paths, 0) << doc;
    }
}

// The tool and benchmark programs the build makes (CMakeLists.txt lists them for this test).
std::vector<std::string> builtPrograms() {
    std::vector<std::string> out;
    for (const std::string& line : lines(readFile(fs::path(BRACKWEN_BINARY_DIR) / "programs.txt")))
        if (!line.empty()) out.push_back(line);
    return out;
}

TEST(Readme, NamesEveryToolAndBenchmarkTheBuildMakes) {
    const std::vector<std::string> programs = builtPrograms();
    ASSERT_FALSE(programs.empty()) << BRACKWEN_BINARY_DIR "/programs.txt lists no programs";
    const std::vector<std::string> spans = codeSpans(readFile(kRoot / "README.md"));
    for (const std::string& program : programs) {
        bool named = false;
        for (const std::string& span : spans) named |= span == program || span.starts_with(program + " ");
        EXPECT_TRUE(named) << "README.md does not name " << program;
    }
}

TEST(Architecture, NamesTheFolderOfEveryTool) {
    const std::vector<std::string> spans = codeSpans(readFile(kRoot / "ARCHITECTURE.md"));
    const std::set<std::string> named(spans.begin(), spans.end());
    int tools = 0;
    for (const std::string& program : builtPrograms()) {
        if (!program.starts_with("brackwen-")) continue;
        ++tools;
        const std::string folder = "tools/" + program.substr(std::string_view("brackwen-").size()) + "/";
        EXPECT_TRUE(named.contains(folder)) << "ARCHITECTURE.md does not name " << folder;
    }
    EXPECT_GT(tools, 0);
}

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isNameChar(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

// The file names of the map at the head of code/Main.h: "//   Name.cpp  what it holds".
std::set<std::string> mappedFiles(const std::string& header) {
    std::set<std::string> mapped;
    for (size_t at = header.find("//"); at != std::string::npos; at = header.find("//", at + 2)) {
        size_t i = at + 2;
        if (i >= header.size() || !isSpace(header[i])) continue;
        while (i < header.size() && isSpace(header[i])) ++i;
        const size_t name = i;
        while (i < header.size() && isNameChar(header[i])) ++i;
        if (i == name || header.compare(i, 4, ".cpp") != 0 || i + 4 >= header.size() || !isSpace(header[i + 4]))
            continue;
        mapped.insert(header.substr(name, i + 4 - name));
    }
    return mapped;
}

// Whether a source defines a member function of Main: "Main::name(...) {" on a line of code, no
// "/" before it on its line, nothing but white space between the closing ")" and the "{".
bool definesMainOperation(const std::string& source) {
    for (size_t at = source.find("Main::"); at != std::string::npos; at = source.find("Main::", at + 1)) {
        const size_t lineStart = at == 0 ? 0 : source.rfind('\n', at - 1) + 1;  // npos + 1 is 0
        if (source.find_first_of("/\n", lineStart) < at) continue;
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(source[at - 1])) || source[at - 1] == '_')) continue;
        size_t i = at + 6;
        const size_t name = i;
        while (i < source.size() && isNameChar(source[i])) ++i;
        if (i == name || i >= source.size() || source[i] != '(') continue;
        const size_t body = source.find_first_of(";{", i + 1);
        if (body == std::string::npos || source[body] != '{') continue;
        const size_t close = source.find_last_not_of(" \t\r\n\f\v", body - 1);
        if (close > i && source[close] == ')') return true;
    }
    return false;
}

TEST(MainFileMap, NamesTheFilesOfMainsOperations) {
    const std::set<std::string> mapped = mappedFiles(readFile(kRoot / "code/Main.h"));
    std::set<std::string> holders;
    for (const fs::directory_entry& e : fs::directory_iterator(kRoot / "code"))
        if (e.path().extension() == ".cpp" && definesMainOperation(readFile(e.path())))
            holders.insert(e.path().filename().string());
    EXPECT_FALSE(holders.empty());
    EXPECT_EQ(mapped, holders);
}

}  // namespace
