// The camera: keeps the bike frame's art in the dead zone by moving the course container, as
// long as the course background has not reached the limit in that direction. Each update sends
// its whole-number step as one ViewportScroll (none for a zero step).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/display.h"

class Viewport : public plat::EventDispatcher {
public:
    // viewRect: the dead zone, shared (not copied); container: the course container, whose child
    // "graphics" holds the background "bg"; actor: the bike frame's art. The world scale is kept
    // for the caller's sake; the camera works in stage units. Throws plat::ArtError when the
    // course art has no background.
    Viewport(std::shared_ptr<plat::Rect> viewRect, double worldScale, std::shared_ptr<plat::Container> container,
             plat::DisplayPtr actor, double viewWidth, double viewHeight);

    void updateViewport();

    std::shared_ptr<plat::Rect> _viewRectangle;
    std::shared_ptr<plat::Container> _container;
    plat::DisplayPtr _actor;
    plat::DisplayPtr _graphics;
    double _gh = 0;  // background width scaled to the view height, floored
    double _ge = 0;  // background height scaled the same way, floored
    double _wh = 0;  // right limit of the background's stage x
    double _he = 0;  // bottom limit: view height + 20
    plat::Point graphicsPosition;
    plat::Point actorPosition;
    int32_t actorX = 0, actorY = 0;
    int32_t x = 0, y = 0;  // the current update's step

    double worldScale;
    double viewWidth, viewHeight;
};
