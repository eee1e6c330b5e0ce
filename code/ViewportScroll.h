// The camera's scroll event: the whole-number step by which the course container moves
// (positive x to the right, positive y down).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/events.h"

class ViewportScroll : public plat::Event {
public:
    static const std::string ON_SCROLL;  // "on_scroll"

    explicit ViewportScroll(std::string type, bool bubbles = false, int32_t x = 0, int32_t y = 0);

    int32_t x = 0;
    int32_t y = 0;

    std::unique_ptr<plat::Event> clone() const override;
    // The runtime's standard event text; the step is not part of it.
    std::string toString() const override;
};
