/*
 * Keeps the listener lists and delivers events to them. Adding or removing a listener edits one
 * ordered list and keeps the runtime's broadcast registry in step with it. dispatchEvent settles
 * whether the event is fresh, sets its target and hands over to invokeListeners, which works on
 * shared copies of the list entries. The alive flag in those entries is how a removal or a dying
 * dispatcher reaches a dispatch already under way.
 */
#include "platform/events.h"

#include <algorithm>
#include <cstdio>

#include "platform/runtime.h"

namespace plat {

namespace {

// The destructor repeats this list, so a type added here must be added there too, or a dead
// dispatcher stays registered.
bool isBroadcastType(const std::string& type) {
    return type == EventType::ENTER_FRAME || type == EventType::ACTIVATE || type == EventType::DEACTIVATE;
}

}  // namespace

void reportUncaught(const std::string& what) {
    std::fprintf(stderr, "brackwen: error: %s\n", what.c_str());
    std::fflush(stderr);
}

bool runGuarded(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        reportUncaught(e.what());
    } catch (...) {
        reportUncaught("unknown exception");
    }
    return false;
}

// Names outside the four base properties print as undefined. A fresh click event with the list
// from Event::toString gives [Event type="click" bubbles=false cancelable=false eventPhase=2].
std::string Event::formatToString(const std::string& className, const std::vector<std::string>& props) const {
    std::string out = "[" + className;
    for (const std::string& p : props) {
        out += ' ';
        out += p;
        out += '=';
        if (p == "type") {
            out += '"' + type + '"';
        } else if (p == "bubbles") {
            out += bubbles ? "true" : "false";
        } else if (p == "cancelable") {
            out += cancelable ? "true" : "false";
        } else if (p == "eventPhase") {
            out += std::to_string(eventPhase);
        } else {
            out += "undefined";
        }
    }
    out += ']';
    return out;
}

EventDispatcher::~EventDispatcher() {
    // A dispatch in progress may still hold these entries; clearing the flag keeps their handlers
    // from running once the dispatcher is gone.
    for (auto& l : listeners_) l->alive = false;
    if (!Runtime::exists()) return;
    Runtime& rt = Runtime::get();
    for (const std::string* type : {&EventType::ENTER_FRAME, &EventType::ACTIVATE, &EventType::DEACTIVATE})
        if (hasEventListener(*type)) rt.unregisterBroadcast(*type, this);
}

void EventDispatcher::addEventListener(const std::string& type, ListenerKey key, Handler handler) {
    bool firstOfType = true;
    for (const auto& l : listeners_) {
        if (l->type != type) continue;
        if (l->key == key) return;  // the same listener is added once
        firstOfType = false;
    }
    listeners_.push_back(std::make_shared<Listener>(Listener{type, key, std::move(handler)}));
    // A second enterFrame listener under another key does not register the dispatcher again.
    if (firstOfType && isBroadcastType(type) && Runtime::exists()) Runtime::get().registerBroadcast(type, this);
}

void EventDispatcher::removeEventListener(const std::string& type, ListenerKey key) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [&](const auto& l) { return l->type == type && l->key == key; });
    if (it == listeners_.end()) return;
    (*it)->alive = false;
    listeners_.erase(it);
    if (isBroadcastType(type) && !hasEventListener(type) && Runtime::exists())
        Runtime::get().unregisterBroadcast(type, this);
}

bool EventDispatcher::hasEventListener(const std::string& type) const {
    return std::any_of(listeners_.begin(), listeners_.end(), [&](const auto& l) { return l->type == type; });
}

// A non-null target marks an event as dispatched before. The clone copies the stop and cancel
// flags as well, hence the reset, and its null target makes the nested dispatchEvent call treat it
// as fresh.
std::unique_ptr<Event> EventDispatcher::redispatchCopy(Event& event) {
    if (!event.target) return nullptr;
    auto copy = event.clone();
    copy->resetForDispatch();
    copy->target = copy->currentTarget = nullptr;
    return copy;
}

bool EventDispatcher::dispatchEvent(Event& event) {
    if (auto copy = redispatchCopy(event)) return dispatchEvent(*copy);
    event.target = this;
    invokeListeners(event, EventPhase::AT_TARGET);
    return !event.isDefaultPrevented();
}

void EventDispatcher::invokeListeners(Event& event, int phase) {
    // Snapshot: listeners added now first run in the next dispatch; removed ones are marked dead.
    // The snapshot also keeps each handler alive should this dispatcher die during the dispatch.
    std::shared_ptr<Listener> single;
    std::vector<std::shared_ptr<Listener>> several;
    for (const auto& l : listeners_) {
        if (l->type != event.type) continue;
        // A lone match stays in single and needs no vector; a second match puts both there, first
        // one first, so listeners run in the order added.
        if (!single) {
            single = l;
        } else {
            if (several.empty()) several.push_back(single);
            several.push_back(l);
        }
    }
    if (!single) return;
    event.eventPhase = phase;
    event.currentTarget = this;
    auto call = [&event](Listener& l) {
        // Tested right before the call, since an earlier listener may have removed this one or
        // stopped the event.
        if (!l.alive || event.immediatePropagationStopped()) return;
        try {
            l.handler(event);
        } catch (const std::exception& e) {
            reportUncaught(e.what());
        } catch (...) {
            reportUncaught("unknown exception");
        }
    };
    if (several.empty()) {
        call(*single);
    } else {
        for (const auto& l : several) call(*l);
    }
}

}  // namespace plat
