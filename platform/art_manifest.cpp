/*
 * Turns a JSON manifest and the files it includes into one Manifest, stopping with an ArtError at
 * the first problem. readManifest drives a Reader in two steps that must keep their order:
 * readFile walks the includes depth first and collects symbols and sounds, then checkReferences
 * looks at the links between symbols, which can be judged only once all the names are known. Each
 * symbol passes through readSymbol, readChild and readText, which check values as they copy them
 * and hand down a growing "where" prefix, so that a message names the symbol, child and field.
 * Drawings and sounds are checked on disk here, but their contents are not read.
 */
#include "platform/art_manifest.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/art_library.h"
#include "platform/quote.h"
#include "platform/regular_file.h"

namespace plat::art {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string show(const fs::path& p) { return quotePath(p.lexically_normal()); }

// Being noreturn, it lets callers use a value right after a failed check without an else branch.
// The thrown error abandons the whole Reader, so no caller has to restore the stack or remove
// entries half added.
[[noreturn]] void fail(const fs::path& file, const std::string& problem) {
    throw ArtError(show(file) + ": " + problem);
}

// Keys are checked so that a misspelt key is reported instead of silently ignored; keys
// starting with "_" and "comment" are free for notes.
void checkKeys(const json& obj, const std::set<std::string>& known, const fs::path& file, const std::string& where) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const std::string& k = it.key();
        // The test for an empty key comes before k[0], and an empty key is reported as unknown
        // like any other.
        if (known.count(k) || k == "comment" || (!k.empty() && k[0] == '_')) continue;
        fail(file, where + "unknown key \"" + k + "\"");
    }
}

// Holds the state of one readManifest call: the result and the sets that span all the included
// files. It is used once, readFile first and checkReferences after it.
class Reader {
public:
    // The names in order and the keys of symbols are the same set: readSymbol adds to both
    // together, after its last check. checkReferences relies on this when it calls at() for each
    // name in order.
    Manifest m;

    void readFile(const fs::path& file, const fs::path& includedFrom) {
        // The canonical path identifies the file, so that two spellings or a symbolic link count
        // as one manifest. The path as given is kept for messages and for resolving relative
        // paths.
        fs::path canon = fs::weakly_canonical(file);
        // This must come before the readFiles_ test. A file on the stack is also in readFiles_, so
        // in the other order a cycle would be skipped in silence. If a.json includes b.json and
        // b.json includes a.json, the stack is [a, b] when a comes up again, and the error names b
        // as the file to correct.
        if (std::find(stack_.begin(), stack_.end(), canon) != stack_.end())
            fail(includedFrom, "include cycle through " + show(file));
        if (!readFiles_.insert(canon).second) return;  // included twice: once is enough
        std::string text, problem;
        if (!readRegularFile(file, text, problem, kMaxFileBytes)) {
            // An empty includedFrom marks the top manifest, which has no including file to name.
            if (includedFrom.empty()) fail(file, "cannot read the manifest (" + problem + ")");
            fail(file, "cannot read the manifest (" + problem + "; included from " + show(includedFrom) + ")");
        }
        json doc;
        try {
            doc = json::parse(text);
        } catch (const json::parse_error& e) {
            std::string what = e.what();
            if (auto pos = what.find("] "); what.rfind("[json.exception", 0) == 0 && pos != std::string::npos)
                what = what.substr(pos + 2);
            fail(file, "bad JSON: " + what);
        }
        if (!doc.is_object()) fail(file, "the manifest must be a JSON object");
        checkKeys(doc, {"version", "include", "symbols", "sounds"}, file, "");
        if (doc.contains("version") && doc["version"] != 1)
            fail(file, "unsupported version " + doc["version"].dump() + " (expected 1)");

        // Pushed only once the file has parsed, but before its includes are read, since those are
        // what must find it on the stack.
        stack_.push_back(canon);
        const fs::path dir = file.parent_path();
        if (doc.contains("include")) {
            const json& inc = doc["include"];
            if (!inc.is_array()) fail(file, "\"include\" must be a list of paths");
            for (const json& p : inc) {
                if (!p.is_string()) fail(file, "\"include\" must be a list of paths");
                // Includes are read before this file's own sounds and symbols, so included symbols
                // come earlier in m.order, and a name clash is reported against the including
                // file. The path is relative to this manifest, not to the top one.
                readFile(dir / p.get<std::string>(), file);
            }
        }
        if (doc.contains("sounds")) readSounds(doc["sounds"], file, dir);
        if (doc.contains("symbols")) {
            const json& syms = doc["symbols"];
            if (!syms.is_object()) fail(file, "\"symbols\" must be an object");
            // nlohmann::json keeps object keys sorted, so the symbols of one manifest arrive by
            // name, whatever their order in the text.
            for (auto it = syms.begin(); it != syms.end(); ++it) readSymbol(it.key(), it.value(), file, dir);
        }
        stack_.pop_back();
    }

    // Runs after all files are read, so a child may name a symbol defined later or in another
    // manifest. The first loop proves that every named symbol exists, and the walk after it
    // depends on that for its at() calls.
    void checkReferences() {
        for (const std::string& name : m.order) {
            const SymbolSpec& s = m.symbols.at(name);
            for (size_t i = 0; i < s.children.size(); ++i) {
                const ChildSpec& c = s.children[i];
                if (!c.symbol.empty() && !m.symbols.count(c.symbol))
                    fail(s.manifest, "symbol \"" + name + "\": child " + std::to_string(i + 1) +
                                         " names unknown symbol \"" + c.symbol + "\"");
            }
        }
        // A symbol that contains itself would be built for ever.
        std::map<std::string, int> mark;  // 1: on the path, 2: done
        std::vector<std::string> path;
        // Depth-first walk over child symbols. Meeting a symbol marked 1 means that it is still
        // being expanded, hence a cycle; one marked 2 was fully explored and is skipped, so a
        // symbol shared by many parents is walked once.
        std::function<void(const std::string&)> visit = [&](const std::string& name) {
            mark[name] = 1;
            path.push_back(name);
            const SymbolSpec& s = m.symbols.at(name);
            for (const ChildSpec& c : s.children) {
                if (c.symbol.empty()) continue;
                int st = mark[c.symbol];
                if (st == 1) {
                    std::string chain;
                    // The chain starts at the repeated symbol, leaving out what led to it. With
                    // path X, A, B and B holding A, the message says "A > B > A" without X.
                    auto from = std::find(path.begin(), path.end(), c.symbol);
                    for (auto it = from; it != path.end(); ++it) chain += *it + " > ";
                    fail(m.symbols.at(c.symbol).manifest,
                         "symbol \"" + c.symbol + "\" contains itself (" + chain + c.symbol + ")");
                }
                if (st == 0) visit(c.symbol);
            }
            path.pop_back();
            mark[name] = 2;
        };
        // Starting from every symbol also finds cycles that no other symbol leads to.
        for (const std::string& name : m.order)
            if (mark[name] == 0) visit(name);
    }

private:
    // Canonical paths of the manifests being read now, outermost first; readFiles_ also keeps the
    // finished ones.
    std::vector<fs::path> stack_;
    std::set<fs::path> readFiles_;
    // Normalised paths already listed in m.drawings and m.soundFiles, so that a file shared by
    // several names is listed once there.
    std::set<fs::path> drawingSeen_, soundSeen_;

    // Returns the size for the file lists. A size that cannot be determined counts as 0 and does
    // not fail the manifest. A file of exactly kMaxFileBytes, 16777216 bytes, still passes.
    std::uintmax_t checkFile(const fs::path& p, const fs::path& manifest, const std::string& what) {
        std::error_code ec;
        auto st = fs::status(p, ec);
        if (ec || !fs::exists(st)) fail(p, "no such file (" + what + " in " + show(manifest) + ")");
        if (!fs::is_regular_file(st)) fail(p, "not a regular file (" + what + " in " + show(manifest) + ")");
        auto size = fs::file_size(p, ec);
        if (!ec && size > kMaxFileBytes)
            fail(p, std::to_string(size) + " bytes, more than the " + std::to_string(kMaxFileBytes) + " it may have (" +
                        what + " in " + show(manifest) + ")");
        return ec ? 0 : size;
    }

    void readSounds(const json& sounds, const fs::path& file, const fs::path& dir) {
        if (!sounds.is_object()) fail(file, "\"sounds\" must be an object of name: path");
        for (auto it = sounds.begin(); it != sounds.end(); ++it) {
            if (!it.value().is_string()) fail(file, "sound \"" + it.key() + "\": the path must be a string");
            if (m.sounds.count(it.key())) fail(file, "duplicate sound \"" + it.key() + "\"");
            fs::path p = (dir / it.value().get<std::string>()).lexically_normal();
            auto size = checkFile(p, file, "sound \"" + it.key() + "\"");
            m.sounds[it.key()] = p;
            // Two sound names may share one file: both get an entry in m.sounds, but the file is
            // listed once.
            if (soundSeen_.insert(p).second) m.soundFiles.push_back({p, size});
        }
    }

    static double number(const json& obj, const char* key, double def, const fs::path& file, const std::string& where) {
        // The contains test is required, not just a shortcut: operator[] on a const json object
        // has undefined behaviour for a missing key. boolean and string follow the same pattern.
        if (!obj.contains(key)) return def;
        const json& v = obj[key];
        if (!v.is_number()) fail(file, where + "\"" + key + "\" must be a number");
        return v.get<double>();
    }
    static bool boolean(const json& obj, const char* key, bool def, const fs::path& file, const std::string& where) {
        if (!obj.contains(key)) return def;
        if (!obj[key].is_boolean()) fail(file, where + "\"" + key + "\" must be true or false");
        return obj[key].get<bool>();
    }
    static std::string string(const json& obj, const char* key, const std::string& def, const fs::path& file,
                              const std::string& where) {
        if (!obj.contains(key)) return def;
        if (!obj[key].is_string()) fail(file, where + "\"" + key + "\" must be a string");
        return obj[key].get<std::string>();
    }
    static int wholeNumber(const json& v, const fs::path& file, const std::string& what) {
        // Accepts a number written as 3.0 as well as 3, and refuses 3.5.
        if (!v.is_number_integer() && !(v.is_number() && v.get<double>() == std::floor(v.get<double>())))
            fail(file, what + " must be a whole number");
        return static_cast<int>(v.get<double>());
    }

    void readSymbol(const std::string& name, const json& j, const fs::path& file, const fs::path& dir) {
        const std::string where = "symbol \"" + name + "\": ";
        if (name.empty()) fail(file, "a symbol has an empty name");
        if (auto it = m.symbols.find(name); it != m.symbols.end())
            fail(file, "duplicate symbol \"" + name + "\" (first defined in " + show(it->second.manifest) + ")");
        if (!j.is_object()) fail(file, where + "must be an object");
        checkKeys(j, {"frames", "stops", "class", "preload", "svg", "children"}, file, where);
        SymbolSpec s;
        s.name = name;
        s.manifest = file;
        // Read before the stops and children, because both are checked against s.frames. Without
        // the key the symbol has one frame, and 1 is then the only valid stop.
        if (j.contains("frames")) {
            s.frames = wholeNumber(j["frames"], file, where + "\"frames\"");
            if (s.frames < 1) fail(file, where + "\"frames\" must be 1 or more");
        }
        if (j.contains("stops")) {
            if (!j["stops"].is_array()) fail(file, where + "\"stops\" must be a list of frames");
            for (const json& f : j["stops"]) {
                int fr = wholeNumber(f, file, where + "a stop");
                if (fr < 1 || fr > s.frames)
                    fail(file, where + "stop " + std::to_string(fr) + " outside frames 1.." + std::to_string(s.frames));
                s.stops.push_back(fr);
            }
        }
        s.className = string(j, "class", "", file, where);
        s.preload = boolean(j, "preload", false, file, where);
        if (j.contains("svg")) {
            std::string rel = string(j, "svg", "", file, where);
            // An empty "svg" means the same as leaving the key out. Joined to dir, it would name
            // the directory and fail the file check.
            if (!rel.empty()) {
                s.svg = (dir / rel).lexically_normal();
                auto size = checkFile(s.svg, file, "drawing of symbol \"" + name + "\"");
                if (drawingSeen_.insert(s.svg).second) m.drawings.push_back({s.svg, size});
            }
        }
        if (j.contains("children")) {
            if (!j["children"].is_array()) fail(file, where + "\"children\" must be a list");
            int index = 0;
            // Children are numbered from 1 in messages, matching the i + 1 in checkReferences.
            for (const json& c : j["children"]) s.children.push_back(readChild(c, ++index, s.frames, file, where));
        }
        m.order.push_back(name);
        m.symbols.emplace(name, std::move(s));
    }

    ChildSpec readChild(const json& j, int index, int frames, const fs::path& file, const std::string& symWhere) {
        const std::string where = symWhere + "child " + std::to_string(index) + ": ";
        if (!j.is_object()) fail(file, where + "must be an object");
        checkKeys(j, {"symbol", "text", "name", "x", "y", "scaleX", "scaleY", "rotation", "alpha", "visible", "frames"},
                  file, where);
        ChildSpec c;
        bool hasSymbol = j.contains("symbol"), hasText = j.contains("text");
        // Equal flags cover both mistakes at once: neither key given, or both.
        if (hasSymbol == hasText) fail(file, where + "needs either \"symbol\" or \"text\"");
        if (hasSymbol) {
            c.symbol = string(j, "symbol", "", file, where);
            if (c.symbol.empty()) fail(file, where + "\"symbol\" is empty");
        } else {
            c.text = readText(j["text"], file, where);
        }
        c.name = string(j, "name", "", file, where);
        c.x = number(j, "x", 0, file, where);
        c.y = number(j, "y", 0, file, where);
        c.scaleX = number(j, "scaleX", 1, file, where);
        c.scaleY = number(j, "scaleY", 1, file, where);
        c.rotation = number(j, "rotation", 0, file, where);
        c.alpha = number(j, "alpha", 1, file, where);
        c.visible = boolean(j, "visible", true, file, where);
        // Without "frames" the child spans the whole symbol.
        c.firstFrame = 1;
        c.lastFrame = frames;
        if (j.contains("frames")) {
            const json& f = j["frames"];
            if (!f.is_array() || f.size() != 2) fail(file, where + "\"frames\" must be [first, last]");
            c.firstFrame = wholeNumber(f[0], file, where + "the first frame");
            c.lastFrame = wholeNumber(f[1], file, where + "the last frame");
            // Both ends are inclusive: in a symbol of 20 frames, [5, 5] shows the child on one
            // frame, while [5, 21] and [6, 5] are refused.
            if (c.firstFrame < 1 || c.lastFrame < c.firstFrame || c.lastFrame > frames)
                fail(file, where + "frames [" + std::to_string(c.firstFrame) + ", " + std::to_string(c.lastFrame) +
                               "] outside the symbol's frames 1.." + std::to_string(frames));
        }
        return c;
    }

    TextSpec readText(const json& j, const fs::path& file, const std::string& childWhere) {
        const std::string where = childWhere + "text: ";
        if (!j.is_object()) fail(file, where + "must be an object");
        checkKeys(j, {"text", "font", "size", "bold", "color", "align", "width", "height"}, file, where);
        TextSpec t;
        t.text = string(j, "text", "", file, where);
        t.format.font = string(j, "font", "DejaVu Sans", file, where);
        t.format.size = number(j, "size", 12, file, where);
        if (!(t.format.size > 0)) fail(file, where + "\"size\" must be above 0");
        t.format.bold = boolean(j, "bold", false, file, where);
        std::string color = string(j, "color", "#000000", file, where);
        auto rgb = parseColor(color);
        if (!rgb) fail(file, where + "\"color\" must be #rrggbb, not \"" + color + "\"");
        t.format.color = *rgb;
        t.format.align = string(j, "align", "left", file, where);
        if (t.format.align != "left" && t.format.align != "center" && t.format.align != "right")
            fail(file, where + "\"align\" must be left, center or right, not \"" + t.format.align + "\"");
        t.width = number(j, "width", 100, file, where);
        t.height = number(j, "height", 20, file, where);
        // Zero is allowed for either side of the box, unlike the font size.
        if (t.width < 0 || t.height < 0) fail(file, where + "the box cannot have a negative size");
        return t;
    }
};

}  // namespace

// The length test comes first, so the indexing below stays in range. Six digits fill 24 bits, so v
// cannot overflow and its top byte stays 0.
std::optional<uint32_t> parseColor(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    uint32_t v = 0;
    for (size_t i = 1; i < 7; ++i) {
        char ch = text[i];
        int d = (ch >= '0' && ch <= '9') ? ch - '0'
                : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                                           : -1;
        if (d < 0) return std::nullopt;
        // Each digit shifts the earlier ones up by four bits: for "#ff8000", v runs 15, 255, 4088,
        // 65408, 1046528 and ends at 16744448, which is 0xff8000.
        v = v * 16 + static_cast<uint32_t>(d);
    }
    return v;
}

Manifest readManifest(const fs::path& file) {
    Reader r;
    r.readFile(file, {});
    r.checkReferences();
    // The move is needed because a member of a local object is not moved implicitly on return;
    // without it the maps and lists would be copied.
    return std::move(r.m);
}

}  // namespace plat::art
