// Listening from the app object to dispatchers that may outlive it (the runtime's application
// and loading dispatchers, the advertising service): the handler runs only while the object is
// alive. The listener's identity is the plain member-function one, so the usual
// removeEventListener(type, obj, &Class::handler) removes it.
#pragma once

#include <memory>
#include <string>

#include "platform/display.h"

template <class T, class E>
void listenWhileAlive(plat::EventDispatcher& source, const std::string& type, T* obj, void (T::*fn)(E&)) {
    std::weak_ptr<plat::DisplayObject> weak = obj->weak_from_this();
    if (weak.expired()) {  // not owned by a shared_ptr: nothing to watch
        source.addEventListener(type, obj, fn);
        return;
    }
    source.addEventListener(type, plat::ListenerKey::of(obj, fn), [weak, obj, fn](plat::Event& e) {
        auto alive = weak.lock();
        if (!alive) return;
        if (auto* ev = dynamic_cast<E*>(&e)) (obj->*fn)(*ev);
    });
}
