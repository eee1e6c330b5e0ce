// Scripted input for headless runs (--input FILE): one event a line, "#" starts a comment.
//
//   100 click playTitle        pointer press and release at the centre of the topmost visible
//                              object of that name
//   230 click 350 262          ... at a stage point
//   240 keydown Up             Up Down Left Right Space Control Back
//   400 keyup Up
//   410 touchbegin 1 640 470   touch id, stage point
//   430 touchend 1             (ends where it began)
//   500 deactivate
//   520 activate
//
// The number is the frame slot, counted from 1, in which the event happens (before that slot's
// frame). Lines need not be in order; events of one slot keep their order in the file.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace plat {

class Runtime;

struct ScriptEvent {
    enum Kind { CLICK_NAME, CLICK_POINT, KEY_DOWN, KEY_UP, TOUCH_BEGIN, TOUCH_END, ACTIVATE, DEACTIVATE };
    long slot = 0;
    Kind kind = CLICK_POINT;
    std::string name;  // CLICK_NAME
    double x = 0, y = 0;
    int key = 0;  // key code
    int touchId = 0;
    bool hasPoint = false;  // TOUCH_END: an explicit end point
    int line = 0;  // line in the script, for messages
};

// A script that cannot be read: what() is "<file>":<line>: <problem> (or "<file>": <problem>),
// the file quoted (quotePath). A script over 4 MiB is refused before it is read.
class InputScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InputScript {
public:
    static InputScript parse(const std::string& text, const std::string& fileName);
    static InputScript load(const std::filesystem::path& file);

    const std::vector<ScriptEvent>& events() const { return events_; }
    // Runs the events of this slot (and any earlier one not yet run) on the runtime. Returns
    // "" or, for a click on a name that nothing visible has, "<file>":<line>: <problem>.
    std::string runSlot(long slot, Runtime& rt);
    bool finished() const { return next_ >= events_.size(); }

private:
    std::string file_;
    std::vector<ScriptEvent> events_;  // sorted by slot, stable
    size_t next_ = 0;
    std::vector<std::pair<int, std::pair<double, double>>> touches_;  // live touches: id, point
};

// Key code of a script key name ("Up", "Space", ...), 0 when unknown.
int scriptKeyCode(const std::string& name);

}  // namespace plat
