// Input delivery: pointer, keys, touches; the hit test that finds their target.
#include <algorithm>

#include "platform/runtime.h"

namespace plat {

namespace {

// What a subtree makes of a stage point: nothing there, content that cannot take pointer events
// itself (its container takes them), or the target.
struct Pick {
    enum Kind { Miss, Passive, Target } kind = Miss;
    DisplayObject* target = nullptr;
};

// Tests the rectangle from contentRect, not the drawn outline. The inverse matrix brings the stage
// point into the object's own space, so rotation and scale need no special case: at scale 2 and
// offset (100, 50), stage point (120, 70) becomes (10, 10).
bool contentHit(const DisplayObject& o, const Matrix& concat, Point p) {
    Rect r = o.contentRect();
    if (r.isEmpty()) return false;
    Point local = concat.inverted().apply(p);
    return r.contains(local.x, local.y);
}

// Takes the parent's matrix and applies o's own transform itself. Mouse flags are ignored here,
// since the container that asks will take the hit.
bool visibleContentHit(const DisplayObject& o, const Matrix& parentConcat, Point p) {
    if (!o.visible) return false;
    Matrix m = parentConcat * o.transform();
    if (contentHit(o, m, p)) return true;
    if (auto* c = dynamic_cast<const Container*>(&o)) {
        const auto& ch = c->children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it)
            if (visibleContentHit(**it, m, p)) return true;
    }
    return false;
}

// Invisible objects and their subtrees are never hit. A disabled object lets the point through
// to what lies below; a hit on passive content (bitmaps, plain shapes) makes its container the
// target; a container with mouseChildren off takes every hit on its visible content itself.
Pick pick(DisplayObject& o, const Matrix& parentConcat, Point p) {
    if (!o.visible) return {};
    Matrix m = parentConcat * o.transform();
    auto* c = dynamic_cast<Container*>(&o);
    if (!c) {
        if (!contentHit(o, m, p)) return {};
        if (!o.interactive()) return {Pick::Passive, nullptr};
        // A disabled object answers Miss rather than Passive, otherwise its container would claim
        // the point and hide siblings below.
        return o.mouseEnabled ? Pick{Pick::Target, &o} : Pick{};
    }
    if (!c->mouseChildren) {
        // parentConcat is passed, not m, because visibleContentHit multiplies in c's transform
        // again.
        if (c->mouseEnabled && visibleContentHit(*c, parentConcat, p)) return {Pick::Target, c};
        return {};
    }
    const auto& ch = c->children();
    // Later children are drawn on top, so the search runs backwards.
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) {
        Pick r = pick(**it, m, p);
        if (r.kind == Pick::Target) return r;
        // With the container disabled, a passive hit is dropped and the search goes on to lower
        // siblings; Passive never travels further up than the direct container.
        if (r.kind == Pick::Passive && c->mouseEnabled) return {Pick::Target, c};
    }
    if (c->mouseEnabled && contentHit(*c, m, p)) return {Pick::Target, c};
    return {};
}

DisplayObject* findByName(const Container& c, const std::string& name) {
    const auto& ch = c.children();
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) {
        DisplayObject& o = **it;
        if (!o.visible) continue;
        if (auto* cc = dynamic_cast<const Container*>(&o))
            if (DisplayObject* found = findByName(*cc, name)) return found;  // drawn above o
        if (o.name == name) return &o;
    }
    return nullptr;
}

// A strong reference for the length of a dispatch: a handler may drop the last other owner of the
// target.
DisplayPtr holdOf(DisplayObject* o) { return o ? o->weak_from_this().lock() : nullptr; }

void fillMouse(MouseEvent& e, const DisplayObject& target, double stageX, double stageY) {
    e.stageX = stageX;
    e.stageY = stageY;
    Point local = target.globalToLocal({stageX, stageY});
    e.localX = local.x;
    e.localY = local.y;
}

}  // namespace

DisplayObject* Runtime::hitTarget(double stageX, double stageY) const {
    Pick r = pick(*stage_, Matrix{}, {stageX, stageY});
    return r.kind == Pick::Target && r.target != stage_.get() ? r.target : nullptr;
}

DisplayObject* Runtime::findVisibleByName(const std::string& name) const {
    return stage_->visible ? findByName(*stage_, name) : nullptr;
}

void Runtime::pointerDown(double stageX, double stageY) {
    DisplayObject* t = hitTarget(stageX, stageY);
    if (!t) t = stage_.get();
    DisplayPtr hold = holdOf(t);
    // Only a weak reference outlives this call, so an object destroyed between press and release
    // simply yields no click.
    pressTarget_ = hold;
    MouseEvent e(EventType::MOUSE_DOWN, true, false);
    fillMouse(e, *t, stageX, stageY);
    t->dispatchEvent(e);
}

void Runtime::pointerUp(double stageX, double stageY) {
    DisplayObject* t = hitTarget(stageX, stageY);
    if (!t) t = stage_.get();
    DisplayPtr hold = holdOf(t);
    DisplayPtr pressed = pressTarget_.lock();
    // Cleared before any handler runs, so a press started inside a MOUSE_UP handler is kept.
    pressTarget_.reset();
    MouseEvent up(EventType::MOUSE_UP, true, false);
    fillMouse(up, *t, stageX, stageY);
    t->dispatchEvent(up);
    // The stage check comes after the MOUSE_UP dispatch, so a handler that takes the target off
    // the stage also suppresses its CLICK.
    if (!pressed || pressed.get() != t || !t->stage()) return;
    MouseEvent click(EventType::CLICK, true, false);
    fillMouse(click, *t, stageX, stageY);
    t->dispatchEvent(click);
}

DisplayObject* Runtime::keyTarget() const {
    DisplayObject* f = stage_->focus;
    return f && f->stage() == stage_.get() ? f : stage_.get();
}

void Runtime::dispatchKey(const std::string& type, int keyCode) {
    KeyboardEvent app(type, keyCode, true, true);
    nativeApp_.dispatchEvent(app);
    if (app.isDefaultPrevented()) return;  // the application cancelled it (the back key)
    // Looked up after the application's handlers, which may have moved the focus.
    DisplayObject* t = keyTarget();
    DisplayPtr hold = holdOf(t);
    KeyboardEvent e(type, keyCode, true, true);
    t->dispatchEvent(e);
}

void Runtime::keyDown(int keyCode) { dispatchKey(EventType::KEY_DOWN, keyCode); }
void Runtime::keyUp(int keyCode) { dispatchKey(EventType::KEY_UP, keyCode); }

void Runtime::dispatchTouch(const std::string& type, int id, double stageX, double stageY) {
    DisplayObject* t = hitTarget(stageX, stageY);
    if (!t) t = stage_.get();
    DisplayPtr hold = holdOf(t);
    TouchEvent e(type, true, false);
    e.touchPointID = id;
    // The oldest touch still down is primary. With 5 and then 7 down, 5 is primary; once 5 has
    // ended, 7 is. This needs touchBegin to add the id before dispatching and touchEnd to remove
    // it afterwards.
    e.isPrimaryTouchPoint = !touches_.empty() && touches_.front() == id;
    e.stageX = stageX;
    e.stageY = stageY;
    t->dispatchEvent(e);
}

void Runtime::touchBegin(int id, double stageX, double stageY) {
    if (std::find(touches_.begin(), touches_.end(), id) == touches_.end()) touches_.push_back(id);
    dispatchTouch(EventType::TOUCH_BEGIN, id, stageX, stageY);
}

void Runtime::touchEnd(int id, double stageX, double stageY) {
    dispatchTouch(EventType::TOUCH_END, id, stageX, stageY);
    touches_.erase(std::remove(touches_.begin(), touches_.end(), id), touches_.end());
}

}  // namespace plat
