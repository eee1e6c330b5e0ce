/*
 * Turns the bike's place on the stage into scroll steps. The constructor finds the background and
 * fixes the scroll limits once; each updateViewport call then reads both stage positions afresh,
 * compares them with the dead zone and dispatches the step. The container is not moved here, so a
 * listener has to apply the step, or the next update finds the same gap again.
 */
#include "code/Viewport.h"

#include <cmath>
#include <limits>

#include "code/Main.h"
#include "code/ViewportScroll.h"
#include "platform/art_library.h"

namespace {

// A stage coordinate as a 32-bit int, cut toward zero (saturating; not a number gives 0).
int32_t cutToInt(double v) {
    // Casting a not-a-number or out-of-range double to an int is undefined in C++, so those cases
    // return before the cast; 2.9 gives 2 and -2.9 gives -2.
    if (std::isnan(v)) return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    if (v <= lo) return std::numeric_limits<int32_t>::min();
    if (v >= hi) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

}  // namespace

Viewport::Viewport(std::shared_ptr<plat::Rect> viewRect, double worldScale, std::shared_ptr<plat::Container> container,
                   plat::DisplayPtr actor, double viewWidth, double viewHeight)
    : _viewRectangle(std::move(viewRect)),
      _container(std::move(container)),
      _actor(std::move(actor)),
      worldScale(worldScale),
      viewWidth(viewWidth),
      viewHeight(viewHeight) {
    for (const plat::DisplayPtr& child : _container->children()) {
        if (child->name != "graphics") continue;
        if (auto art = std::dynamic_pointer_cast<plat::Container>(child)) _graphics = art->getChildByName("bg");
    }
    if (!_graphics) throw plat::ArtError("course art has no \"graphics\" child holding a background \"bg\"");

    // One factor for both sides keeps the proportions: a 2000 by 1000 background in a view 500
    // high gives k = 0.5, _gh = 1000 and _ge = 500.
    const double k = viewHeight / _graphics->height();
    _gh = std::floor(_graphics->width() * k);
    _ge = std::floor(_graphics->height() * k);
    _wh = viewWidth + 1050 - _gh - Main::STAGEOFFSETTO0;
    _he = viewHeight + 20;
}

void Viewport::updateViewport() {
    graphicsPosition = _container->localToGlobal({_graphics->x, _graphics->y});
    actorPosition = _container->localToGlobal({_actor->x, _actor->y});
    actorX = cutToInt(actorPosition.x);
    actorY = cutToInt(actorPosition.y);

    // A positive step means right or down: with the zone's left edge at 200 and the actor at 180,
    // x becomes 20.
    const plat::Rect& zone = *_viewRectangle;
    x = 0;
    y = 0;
    // The limits look at the background before this move; the move itself is not cut short.
    if (actorX < zone.left() && graphicsPosition.x < -10) x = cutToInt(zone.left() - actorX);
    if (actorX > zone.right() && graphicsPosition.x > _wh) x = cutToInt(zone.right() - actorX);
    if (actorY < zone.top() && graphicsPosition.y < -10) y = cutToInt(zone.top() - actorY);
    if (actorY > zone.bottom() && _ge + graphicsPosition.y > _he) y = cutToInt(zone.bottom() - actorY);

    if (x != 0 || y != 0) {
        ViewportScroll scroll(ViewportScroll::ON_SCROLL, false, x, y);
        dispatchEvent(scroll);
    }
}
