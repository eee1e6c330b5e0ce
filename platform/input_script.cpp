/*
 * Turns script text into a list of input events and replays them on the runtime frame by frame.
 * Parsing checks each line completely and throws at the first bad one, so a script is accepted
 * whole or not at all. The events are then sorted by slot, which lets runSlot() walk them with one
 * cursor that only moves forward. Slots must therefore be run in rising order, and a script object
 * replays once. Touches that have begun are remembered between calls, so that a later end can
 * reuse their point.
 */
#include "platform/input_script.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/quote.h"
#include "platform/regular_file.h"
#include "platform/runtime.h"

namespace plat {

// The match is exact and case-sensitive: "up" gives 0, which parse() reports as an unknown key.
int scriptKeyCode(const std::string& name) {
    static const std::pair<const char*, int> keys[] = {
        {"Up", Keyboard::UP},       {"Down", Keyboard::DOWN},       {"Left", Keyboard::LEFT}, {"Right", Keyboard::RIGHT},
        {"Space", Keyboard::SPACE}, {"Control", Keyboard::CONTROL}, {"Back", Keyboard::BACK},
    };
    for (const auto& [n, code] : keys)
        if (name == n) return code;
    return 0;
}

namespace {

// A script's longest plausible length: an event in every frame of an hour's run is 2 MB.
constexpr std::uint64_t kMaxScriptBytes = 4u << 20;

// The word is copied because strtod needs a terminated string, which a view into the line is not.
// The whole word must be consumed, so "12px" fails, and so do "nan", "inf" and an overflowing
// "1e999". *out is written only on success.
bool parseNumber(std::string_view word, double* out) {
    if (word.empty()) return false;
    const std::string s(word);
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Takes digits only, so a sign or a decimal point fails, as do more than 12 digits, leading zeros
// included.
bool parseWhole(std::string_view s, long* out) {
    if (s.empty() || s.size() > 12) return false;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

// White space as the C locale has it.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The words of a line, pointing into it.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

}  // namespace

InputScript InputScript::parse(const std::string& text, const std::string& fileName) {
    InputScript script;
    script.file_ = quotePath(fileName);
    const std::string_view all(text);
    int lineNo = 0;
    for (size_t lineStart = 0; lineStart < all.size();) {
        // A last line without a newline ends at the text's end. For "a\nb" the second search finds
        // nothing and is clamped to 3, lineStart becomes 4 and the loop stops.
        const size_t newline = std::min(all.find('\n', lineStart), all.size());
        std::string_view raw = all.substr(lineStart, newline - lineStart);
        lineStart = newline + 1;
        ++lineNo;
        // The comment is cut before the words are split, so a "#" inside a name ends the line
        // there too. Blank and comment lines have already been counted, which keeps the reported
        // line numbers right.
        if (auto hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);
        const std::vector<std::string_view> w = wordsOf(raw);
        if (w.empty()) continue;
        auto fail = [&](const std::string& problem) -> InputScriptError {
            return InputScriptError(script.file_ + ":" + std::to_string(lineNo) + ": " + problem);
        };
        ScriptEvent e;
        e.line = lineNo;
        if (!parseWhole(w[0], &e.slot)) throw fail("expected a frame number, not " + quoteForMessage(w[0]));
        if (w.size() < 2) throw fail("missing event after the frame number");
        const std::string verb(w[1]);
        // Arguments start at w[2]. Each branch checks this count before it reads them, since
        // point() and touchId() index w unchecked.
        const size_t args = w.size() - 2;
        auto point = [&](size_t i) {
            if (!parseNumber(w[i], &e.x) || !parseNumber(w[i + 1], &e.y))
                throw fail("expected a stage point, not " + quoteForMessage(std::string(w[i]) + " " + std::string(w[i + 1])));
        };
        auto touchId = [&](size_t i) {
            long id = 0;
            // The upper limit keeps the cast to int exact.
            if (!parseWhole(w[i], &id) || id > 1000000) throw fail("expected a touch id, not " + quoteForMessage(w[i]));
            e.touchId = static_cast<int>(id);
        };
        if (verb == "click") {
            // The count alone tells the two forms apart: "click 350" looks for an object named
            // 350, while "click 350 262" is a point.
            if (args == 1) {
                e.kind = ScriptEvent::CLICK_NAME;
                e.name = std::string(w[2]);
            } else if (args == 2) {
                e.kind = ScriptEvent::CLICK_POINT;
                point(2);
            } else {
                throw fail("click takes an instance name or a stage point x y");
            }
        } else if (verb == "keydown" || verb == "keyup") {
            if (args != 1) throw fail(verb + " takes one key (Up Down Left Right Space Control Back)");
            e.kind = verb == "keydown" ? ScriptEvent::KEY_DOWN : ScriptEvent::KEY_UP;
            e.key = scriptKeyCode(std::string(w[2]));
            if (!e.key) throw fail("unknown key " + quoteForMessage(w[2]) + " (Up Down Left Right Space Control Back)");
        } else if (verb == "touchbegin") {
            if (args != 3) throw fail("touchbegin takes a touch id and a stage point x y");
            e.kind = ScriptEvent::TOUCH_BEGIN;
            touchId(2);
            point(3);
        } else if (verb == "touchend") {
            if (args != 1 && args != 3) throw fail("touchend takes a touch id and optionally a stage point x y");
            e.kind = ScriptEvent::TOUCH_END;
            touchId(2);
            if (args == 3) {
                point(3);
                // Without this flag runSlot() could not tell an explicit end at 0 0 from an
                // omitted point.
                e.hasPoint = true;
            }
        } else if (verb == "activate" || verb == "deactivate") {
            if (args != 0) throw fail(verb + " takes nothing");
            e.kind = verb == "activate" ? ScriptEvent::ACTIVATE : ScriptEvent::DEACTIVATE;
        } else {
            throw fail("unknown event " + quoteForMessage(verb) + " (click keydown keyup touchbegin touchend activate deactivate)");
        }
        script.events_.push_back(std::move(e));
    }
    // Must be stable: a keydown and a keyup in the same slot would otherwise be free to swap.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.slot < b.slot; });
    return script;
}

InputScript InputScript::load(const std::filesystem::path& file) {
    std::string text, problem;
    if (!readRegularFile(file, text, problem, kMaxScriptBytes))
        throw InputScriptError(quotePath(file) + ": cannot read the input script (" + problem + ")");
    return parse(text, file.string());
}

std::string InputScript::runSlot(long slot, Runtime& rt) {
    // Slots that were skipped are caught up: with events at 3 and 5, a first call for slot 5 runs
    // both, in that order.
    while (next_ < events_.size() && events_[next_].slot <= slot) {
        // The cursor moves on before the event runs, so a click whose name is not found is not
        // tried again. The early return leaves the slot's remaining events to the next call.
        const ScriptEvent& e = events_[next_++];
        switch (e.kind) {
            case ScriptEvent::CLICK_NAME: {
                DisplayObject* obj = rt.findVisibleByName(e.name);
                if (!obj)
                    return file_ + ":" + std::to_string(e.line) + ": nothing visible is named " + quoteForMessage(e.name) +
                           " in frame " + std::to_string(slot);
                // Bounds are taken in stage coordinates, as click() gets them for a scripted point
                // too; x 100 and width 40 give 120.
                const Rect r = obj->getBounds(&rt.stage());
                rt.click(r.x + r.width / 2, r.y + r.height / 2);
                break;
            }
            case ScriptEvent::CLICK_POINT: rt.click(e.x, e.y); break;
            case ScriptEvent::KEY_DOWN: rt.keyDown(e.key); break;
            case ScriptEvent::KEY_UP: rt.keyUp(e.key); break;
            case ScriptEvent::TOUCH_BEGIN:
                touches_.push_back({e.touchId, {e.x, e.y}});
                rt.touchBegin(e.touchId, e.x, e.y);
                break;
            case ScriptEvent::TOUCH_END: {
                double x = e.x, y = e.y;
                auto it = std::find_if(touches_.begin(), touches_.end(), [&](const auto& t) { return t.first == e.touchId; });
                if (it != touches_.end()) {
                    // The begin point replaces the default 0, 0 only when the script gave no end
                    // point. The entry is erased either way, so a reused id starts afresh.
                    if (!e.hasPoint) std::tie(x, y) = it->second;
                    touches_.erase(it);
                }
                rt.touchEnd(e.touchId, x, y);
                break;
            }
            case ScriptEvent::ACTIVATE: rt.activate(); break;
            case ScriptEvent::DEACTIVATE: rt.deactivate(); break;
        }
    }
    return {};
}

}  // namespace plat
