// Events and the event dispatcher of the display-list runtime.
//
// Semantics (kept deliberately close to the classic display-list runtimes):
//  - A listener is identified by (type, owner, handler). Adding the same one twice adds it once.
//  - Dispatch works on a snapshot of the listeners; a listener removed during a dispatch does not
//    run afterwards in that dispatch, a listener added during a dispatch first runs in the next one.
//  - Display objects dispatch in two phases: at the target, then bubbling up the parents when the
//    event bubbles (see DisplayObject::dispatchEvent).
//  - A std::exception escaping a listener ends that listener only: it is reported on stderr as
//    "brackwen: error: <what>" and the dispatch goes on with the next listener.
//  - ENTER_FRAME, ACTIVATE and DEACTIVATE are broadcasts: while a Runtime exists, every dispatcher
//    that listens for them is entered in the runtime's broadcast registry (and taken out when it
//    stops listening or dies), wherever it is.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class EventDispatcher;

namespace EventPhase {
constexpr int CAPTURING = 1;
constexpr int AT_TARGET = 2;
constexpr int BUBBLING = 3;
}  // namespace EventPhase

// Standard event types.
namespace EventType {
inline const std::string ENTER_FRAME = "enterFrame";
inline const std::string ADDED_TO_STAGE = "addedToStage";
inline const std::string REMOVED_FROM_STAGE = "removedFromStage";
inline const std::string CLICK = "click";
inline const std::string MOUSE_DOWN = "mouseDown";
inline const std::string MOUSE_UP = "mouseUp";
inline const std::string KEY_DOWN = "keyDown";
inline const std::string KEY_UP = "keyUp";
inline const std::string TOUCH_BEGIN = "touchBegin";
inline const std::string TOUCH_END = "touchEnd";
inline const std::string ACTIVATE = "activate";
inline const std::string DEACTIVATE = "deactivate";
inline const std::string PROGRESS = "progress";
inline const std::string COMPLETE = "complete";
inline const std::string IO_ERROR = "ioError";
inline const std::string TIMER = "timer";
inline const std::string TIMER_COMPLETE = "timerComplete";
}  // namespace EventType

class Event {
public:
    explicit Event(std::string type, bool bubbles = false, bool cancelable = false)
        : type(std::move(type)), bubbles(bubbles), cancelable(cancelable) {}
    virtual ~Event() = default;

    std::string type;
    bool bubbles = false;
    bool cancelable = false;
    int eventPhase = EventPhase::AT_TARGET;  // as the classic runtimes report it before dispatch
    EventDispatcher* target = nullptr;
    EventDispatcher* currentTarget = nullptr;

    void stopPropagation() { propagationStopped_ = true; }
    void stopImmediatePropagation() { propagationStopped_ = immediateStopped_ = true; }
    void preventDefault() { if (cancelable) defaultPrevented_ = true; }
    bool isDefaultPrevented() const { return defaultPrevented_; }
    bool propagationStopped() const { return propagationStopped_; }
    bool immediatePropagationStopped() const { return immediateStopped_; }

    virtual std::unique_ptr<Event> clone() const { return std::make_unique<Event>(*this); }
    virtual std::string toString() const { return formatToString("Event", {"type", "bubbles", "cancelable", "eventPhase"}); }

    // The runtime's standard event text: [ClassName prop=value prop=value ...], strings quoted.
    // Knows the base properties type, bubbles, cancelable and eventPhase.
    std::string formatToString(const std::string& className, const std::vector<std::string>& props) const;

private:
    friend class EventDispatcher;
    void resetForDispatch() { propagationStopped_ = immediateStopped_ = defaultPrevented_ = false; }
    bool propagationStopped_ = false;
    bool immediateStopped_ = false;
    bool defaultPrevented_ = false;
};

// Reports an error that escaped a handler at a runtime boundary (listener, frame script, posted
// work): one line "brackwen: error: <what>" on stderr.
void reportUncaught(const std::string& what);
// Runs fn; a std::exception (or anything else) escaping it is reported and swallowed. Returns
// false when fn threw.
bool runGuarded(const std::function<void()>& fn);

struct MouseEvent : Event {
    using Event::Event;
    double stageX = 0, stageY = 0;  // stage coordinates
    double localX = 0, localY = 0;  // in the target's own space
    std::unique_ptr<Event> clone() const override { return std::make_unique<MouseEvent>(*this); }
};

struct KeyboardEvent : Event {
    KeyboardEvent(std::string type, int keyCode, bool bubbles = true, bool cancelable = false)
        : Event(std::move(type), bubbles, cancelable), keyCode(keyCode) {}
    int keyCode = 0;
    std::unique_ptr<Event> clone() const override { return std::make_unique<KeyboardEvent>(*this); }
};

struct TouchEvent : Event {
    using Event::Event;
    int touchPointID = 0;
    bool isPrimaryTouchPoint = false;
    double stageX = 0, stageY = 0;
    std::unique_ptr<Event> clone() const override { return std::make_unique<TouchEvent>(*this); }
};

struct ProgressEvent : Event {
    ProgressEvent(std::string type, double loaded, double total)
        : Event(std::move(type)), bytesLoaded(loaded), bytesTotal(total) {}
    double bytesLoaded = 0, bytesTotal = 0;
    std::unique_ptr<Event> clone() const override { return std::make_unique<ProgressEvent>(*this); }
};

// Key codes as the runtime reports them.
namespace Keyboard {
constexpr int LEFT = 37;
constexpr int UP = 38;
constexpr int RIGHT = 39;
constexpr int DOWN = 40;
constexpr int SPACE = 32;
constexpr int CONTROL = 17;
constexpr int ESCAPE = 27;
constexpr int BACK = 16777238;  // the device's back key (Escape on the desktop)
}  // namespace Keyboard

// Identity of a listener: who owns it and which of the owner's handlers it is.
struct ListenerKey {
    const void* owner = nullptr;
    std::array<unsigned char, 16> handler{};
    bool operator==(const ListenerKey&) const = default;

    template <class T, class F>
    static ListenerKey of(const T* owner, F fn) {
        static_assert(sizeof(F) <= 16, "handler identity too large");
        ListenerKey k;
        k.owner = owner;
        std::memcpy(k.handler.data(), &fn, sizeof(F));
        return k;
    }
    // A key for free-standing listeners (lambdas in tests, one-off wiring): owner plus a tag.
    static ListenerKey tagged(const void* owner, std::uintptr_t tag) {
        ListenerKey k;
        k.owner = owner;
        std::memcpy(k.handler.data(), &tag, sizeof(tag));
        return k;
    }
};

class EventDispatcher {
public:
    using Handler = std::function<void(Event&)>;

    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    virtual ~EventDispatcher();

    // Generic form.
    void addEventListener(const std::string& type, ListenerKey key, Handler handler);
    void removeEventListener(const std::string& type, ListenerKey key);
    bool hasEventListener(const std::string& type) const;

    // Member-function form: obj->method(E&) with E an Event subclass. The event is handed over
    // as E; an event of another class is not delivered to it.
    // An owner held by shared_ptr (any display object) is watched: once it is gone its handler
    // no longer runs, and it stays alive while its handler runs.
    template <class T, class E>
    void addEventListener(const std::string& type, T* obj, void (T::*fn)(E&)) {
        auto call = [obj, fn](Event& e) {
            if (auto* ev = dynamic_cast<E*>(&e)) (obj->*fn)(*ev);
        };
        if constexpr (requires { obj->weak_from_this(); }) {
            if (auto weak = obj->weak_from_this(); !weak.expired()) {
                addEventListener(type, ListenerKey::of(obj, fn), [weak, call](Event& e) {
                    if (auto alive = weak.lock()) call(e);
                });
                return;
            }
        }
        addEventListener(type, ListenerKey::of(obj, fn), call);
    }
    template <class T, class E>
    void removeEventListener(const std::string& type, T* obj, void (T::*fn)(E&)) {
        removeEventListener(type, ListenerKey::of(obj, fn));
    }

    // Runs this object's listeners for the event (no propagation). Returns false when the event
    // was cancelled with preventDefault. DisplayObject overrides it to add bubbling.
    virtual bool dispatchEvent(Event& event);

    // Runs the listeners of this dispatcher only, as the given phase.
    void invokeListeners(Event& event, int phase);

protected:
    // An event that was dispatched before goes out again as a fresh copy (as in the classic
    // runtimes); returns the copy to use, or nullptr when the event is fresh.
    static std::unique_ptr<Event> redispatchCopy(Event& event);
    static void resetForDispatch(Event& event) { event.resetForDispatch(); }

private:
    struct Listener {
        std::string type;
        ListenerKey key;
        Handler handler;
        bool alive = true;  // cleared on removal; a dispatch in progress skips dead listeners
    };
    std::vector<std::shared_ptr<Listener>> listeners_;
};

}  // namespace plat
