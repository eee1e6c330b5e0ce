/*
 * Moves one property of a display object along an eased curve, driven by enter-frame events and
 * the runtime's clock. Starting registers the slide in a shared table keyed by object and
 * property, after stopping the one registered there. Each frame computes the value from the
 * elapsed time, so skipped frames do not delay the end.
 */
#include "platform/tween.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/runtime.h"

namespace plat {

namespace {

// The slide under way per object and property. Never destroyed: slides held by objects that
// outlive main (class-wide fields) still stop after it.
std::map<std::pair<const DisplayObject*, Tween::Property>, Tween*>& underWay() {
    static auto* slides = new std::map<std::pair<const DisplayObject*, Tween::Property>, Tween*>();
    return *slides;
}

}  // namespace

// From 0 by 100 over 300, time 75 gives 12.5 and time 225 gives 87.5. A duration that is not
// positive gives the end value.
double Tween::easeInOut(double t, double b, double c, double d) {
    if (!(d > 0)) return b + c;
    t /= d / 2;
    if (t < 1) return c / 2 * t * t + b;
    --t;
    return -c / 2 * (t * (t - 2) - 1) + b;
}

std::shared_ptr<Tween> Tween::start(const DisplayPtr& target, Property prop, double from, double to, double seconds) {
    std::shared_ptr<Tween> t(new Tween());
    t->target_ = target;
    t->prop_ = prop;
    t->begin_ = from;
    t->finish = to;
    t->durationMs_ = std::max(0.0, seconds * 1000);
    t->startMs_ = Runtime::get().clock().now();
    auto& slides = underWay();
    auto key = std::make_pair(target.get(), prop);
    if (auto it = slides.find(key); it != slides.end()) it->second->stop();
    slides[key] = t.get();
    t->running_ = true;
    t->apply(from);
    t->addEventListener(EventType::ENTER_FRAME, t.get(), &Tween::onFrame);
    return t;
}

Tween::~Tween() { stop(); }

void Tween::stop() {
    if (!running_) return;
    running_ = false;
    removeEventListener(EventType::ENTER_FRAME, this, &Tween::onFrame);
    auto& slides = underWay();
    // Searched by slide, not by key: the target may be gone, and then its address cannot be had
    // from target_.
    for (auto it = slides.begin(); it != slides.end(); ++it)
        if (it->second == this) {
            slides.erase(it);
            break;
        }
}

void Tween::onFrame(Event&) {
    if (!running_) return;
    const double elapsed = Runtime::get().clock().now() - startMs_;
    // Sets the exact end value, and covers a duration of 0.
    if (elapsed >= durationMs_) {
        apply(finish);
        stop();
        return;
    }
    apply(easeInOut(elapsed, begin_, finish - begin_, durationMs_));
}

void Tween::apply(double v) {
    // The slide does not keep its target alive; it stops once the object is gone.
    auto target = target_.lock();
    if (!target) {
        stop();
        return;
    }
    switch (prop_) {
        case Property::X: target->x = v; break;
        case Property::Y: target->y = v; break;
        case Property::Alpha: target->alpha = v; break;
        case Property::ScaleX: target->scaleX = v; break;
        case Property::ScaleY: target->scaleY = v; break;
        case Property::Rotation: target->rotation = v; break;
    }
}

}  // namespace plat
