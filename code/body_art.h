// A physics body's art: the body's user data points at it, and Main::bodyArtKeep keeps it alive
// for as long as the course's world can reach it.
#pragma once

#include <box2d/box2d.h>

#include "code/Main.h"

inline void attachArt(b2BodyDef& def, const plat::DisplayPtr& art) {
    def.userData.pointer = reinterpret_cast<uintptr_t>(art.get());
    if (art) Main::bodyArtKeep.push_back(art);
}

inline plat::DisplayObject* bodyArt(const b2Body* body) {
    // b2Body::GetUserData has no const overload in Box2D 2.4.1.
    return body ? reinterpret_cast<plat::DisplayObject*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
}
