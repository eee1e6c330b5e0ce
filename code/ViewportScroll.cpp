/*
 * Builds the camera's scroll event, which cannot be cancelled.
 */
#include "code/ViewportScroll.h"

const std::string ViewportScroll::ON_SCROLL = "on_scroll";

ViewportScroll::ViewportScroll(std::string type, bool bubbles, int32_t x, int32_t y)
    : plat::Event(std::move(type), bubbles, false), x(x), y(y) {}

// The copy must carry x and y as well, since a plain base event would lose the step.
std::unique_ptr<plat::Event> ViewportScroll::clone() const {
    return std::make_unique<ViewportScroll>(type, bubbles, x, y);
}

std::string ViewportScroll::toString() const {
    return formatToString("ViewportScroll", {"type", "bubbles", "cancelable", "eventPhase"});
}
