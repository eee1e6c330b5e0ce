// A slide of one numeric property of a display object over seconds, with a quadratic
// ease-in-out (speeding up over the first half, slowing down over the second), on the runtime's
// clock: each frame's enter-frame sets the property for the time since the start. Starting a
// slide of an object's property stops one of the same object and property still under way.
//
//   auto t = Tween::start(panel, Tween::Property::X, panel->x, 0, 0.3);
#pragma once

#include <memory>

#include "platform/display.h"

namespace plat {

class Tween : public EventDispatcher {
public:
    enum class Property { X, Y, Alpha, ScaleX, ScaleY, Rotation };

    // Starts at once from `from` (the property is set to it) toward `to`. The caller holds the
    // slide; dropping it stops it where it stands.
    static std::shared_ptr<Tween> start(const DisplayPtr& target, Property prop, double from, double to, double seconds);
    ~Tween() override;

    void stop();
    bool running() const { return running_; }
    double finish;  // the end value

    // Quadratic ease-in-out: t elapsed of d seconds, from b by change c.
    static double easeInOut(double t, double b, double c, double d);

private:
    Tween() = default;
    void onFrame(Event&);
    void apply(double value);
    std::weak_ptr<DisplayObject> target_;
    Property prop_ = Property::X;
    double begin_ = 0, startMs_ = 0, durationMs_ = 0;
    bool running_ = false;
};

}  // namespace plat
