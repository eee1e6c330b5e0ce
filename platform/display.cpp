/*
 * Implements the display tree: affine geometry, typed properties, and the linking, measuring, hit
 * testing and event routing of nested objects. Each object's transform maps into its parent's
 * space; chaining these up the parent links gives stage coordinates, and the inverse brings stage
 * points back for hit tests. Bounds run the other way, with a matrix passed down through the
 * children and the resulting boxes united. Adding and removing children keeps parent links,
 * timeline depth and keyboard focus in step. Both may run event handlers that change the same
 * lists, so state is looked up again after events are sent.
 */
#include "platform/display.h"

#include <algorithm>
#include <stdexcept>

#include "platform/angles.h"
#include "platform/runtime.h"

namespace plat {

// ---- geometry ----

Rect Rect::united(const Rect& o) const {
    // When both are empty the result is o, position included.
    if (isEmpty()) return o;
    if (o.isEmpty()) return *this;
    double l = std::min(x, o.x), t = std::min(y, o.y);
    double r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
    return {l, t, r - l, b - t};
}

Matrix Matrix::operator*(const Matrix& m) const {
    // Points are column vectors, so the right operand acts first; swapping the operands would, for
    // example, scale a translation that should stay as it is.
    return {a * m.a + c * m.b,         b * m.a + d * m.b,         a * m.c + c * m.d,
            b * m.c + d * m.d,         a * m.tx + c * m.ty + tx,  b * m.tx + d * m.ty + ty};
}

Matrix Matrix::inverted() const {
    double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) {
        // Nothing maps back from a collapsed space: every point becomes NaN and hits nothing.
        double n = std::numeric_limits<double>::quiet_NaN();
        return {n, n, n, n, n, n};
    }
    // The inverse must undo the translation before the linear part, so its own translation is the
    // negated offset run through the inverted 2x2 part. With scale 2 and tx 10, ia is 0.5 and the
    // new tx is -5, so 30 maps back to 10.
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Rect Matrix::apply(const Rect& r) const {
    // All four corners are needed because rotation can make any of them the extreme one. A 10 x 4
    // rect at the origin turned by 90 degrees gives x from -4 to 0 and y from 0 to 10.
    Point p[4] = {apply(Point{r.x, r.y}), apply(Point{r.right(), r.y}), apply(Point{r.x, r.bottom()}),
                  apply(Point{r.right(), r.bottom()})};
    double l = p[0].x, t = p[0].y, rr = p[0].x, bb = p[0].y;
    for (const Point& q : p) {
        l = std::min(l, q.x);
        rr = std::max(rr, q.x);
        t = std::min(t, q.y);
        bb = std::max(bb, q.y);
    }
    return {l, t, rr - l, bb - t};
}

Matrix Matrix::fromTransform(double x, double y, double scaleX, double scaleY, double rotationDeg) {
    double cs = 1, sn = 0;
    if (rotationDeg != 0) {
        // Quarter turns are exact, so that rotated art keeps exact sizes.
        double turns = rotationDeg / 90;
        // An infinite value equals its own floor, so it needs the separate finite test before the
        // cast to int. Taking fmod first keeps the cast in range: 450 degrees is 5 turns, q = 1;
        // -90 is -1 turn, raised to q = 3.
        if (turns == std::floor(turns) && std::isfinite(turns)) {
            static constexpr double kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
            int q = static_cast<int>(std::fmod(turns, 4.0));
            if (q < 0) q += 4;
            cs = kCos[q];
            sn = kSin[q];
        } else {
            double rad = radians(rotationDeg);
            cs = std::cos(rad);
            sn = std::sin(rad);
        }
    }
    return {cs * scaleX, sn * scaleX, -sn * scaleY, cs * scaleY, x, y};
}

// ---- props ----

void Props::set(const std::string& key, PropValue v) {
    for (auto& e : entries_) {
        if (e.first == key) {
            e.second = std::move(v);
            return;
        }
    }
    // Growing the vector can move the entries, so a pointer obtained from find() must not be kept
    // across a set() that adds a key.
    entries_.emplace_back(key, std::move(v));
}

const PropValue* Props::find(const std::string& key) const {
    for (const auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

// Truthiness by type: zero, NaN, an empty string and monostate are false, a Point is true. def
// applies only when the key is missing, not when the stored type is unsuitable.
bool Props::getBool(const std::string& key, bool def) const {
    const PropValue* v = find(key);
    if (!v) return def;
    if (auto* b = std::get_if<bool>(v)) return *b;
    if (auto* d = std::get_if<double>(v)) return *d != 0 && !std::isnan(*d);
    if (auto* s = std::get_if<std::string>(v)) return !s->empty();
    return std::holds_alternative<Point>(*v);
}

// Strings are not parsed: a stored "5" yields def, just as a missing key does.
double Props::getNumber(const std::string& key, double def) const {
    const PropValue* v = find(key);
    if (!v) return def;
    if (auto* d = std::get_if<double>(v)) return *d;
    if (auto* b = std::get_if<bool>(v)) return *b ? 1 : 0;
    return def;
}

std::string Props::getString(const std::string& key, const std::string& def) const {
    const PropValue* v = find(key);
    if (!v) return def;
    if (auto* s = std::get_if<std::string>(v)) return *s;
    if (auto* b = std::get_if<bool>(v)) return *b ? "true" : "false";
    return def;
}

Point Props::getPoint(const std::string& key, Point def) const {
    const PropValue* v = find(key);
    if (auto* p = v ? std::get_if<Point>(v) : nullptr) return *p;
    return def;
}

// ---- display objects ----

DisplayObject::~DisplayObject() {
    // The focus pointer does not own its object, so it is cleared here before it can dangle.
    // Objects may also die while no Runtime exists, hence the test first.
    if (Runtime::exists()) {
        Stage& st = Runtime::get().stage();
        if (st.focus == this) st.focus = nullptr;
    }
}

Stage* DisplayObject::stage() const {
    const DisplayObject* o = this;
    while (o->parent_) o = o->parent_;
    // The flag on the topmost ancestor is what justifies the static_cast; a detached subtree ends
    // at an unflagged object and yields nullptr.
    return o->isStage_ ? static_cast<Stage*>(const_cast<DisplayObject*>(o)) : nullptr;
}

DisplayObject* DisplayObject::root() const {
    auto* o = const_cast<DisplayObject*>(this);
    while (o->parent_ && !o->parent_->isStage_) o = o->parent_;
    return o;
}

Matrix DisplayObject::concatenatedMatrix() const {
    Matrix m = transform();
    // Each ancestor multiplies from the left, so the innermost transform acts first.
    for (const Container* p = parent_; p; p = p->parent_) m = p->transform() * m;
    return m;
}

Point DisplayObject::localToGlobal(Point p) const { return concatenatedMatrix().apply(p); }
// Under a collapsed scale the inverse is all NaN, and so is the point; Rect::contains then fails
// every comparison.
Point DisplayObject::globalToLocal(Point p) const { return concatenatedMatrix().inverted().apply(p); }

Rect DisplayObject::localBounds() const { return {}; }

Rect DisplayObject::boundsIn(const Matrix& m) const {
    Rect lb = localBounds();
    if (lb.isEmpty()) return {m.tx, m.ty, 0, 0};
    return m.apply(lb);
}

Rect DisplayObject::getBounds(const DisplayObject* targetSpace) const {
    if (!targetSpace) return boundsIn(transform());
    // Skipping the round trip through the stage avoids rounding and still works when the object's
    // scale is zero and has no inverse.
    if (targetSpace == this) return boundsIn(Matrix{});
    return boundsIn(targetSpace->concatenatedMatrix().inverted() * concatenatedMatrix());
}

double DisplayObject::width() const { return boundsIn(transform()).width; }
double DisplayObject::height() const { return boundsIn(transform()).height; }

void DisplayObject::setWidth(double w) {
    double lw = localBounds().width;
    // Written as a negated comparison so that NaN is turned away along with zero.
    if (!(lw > 0)) return;  // nothing to stretch
    // The current sign of scaleX survives, so mirrored art stays mirrored: local width 50, scaleX
    // -1 and w = 100 give -2. The sign of w itself is dropped.
    scaleX = std::copysign(w / lw, scaleX);
}

void DisplayObject::setHeight(double h) {
    double lh = localBounds().height;
    if (!(lh > 0)) return;
    scaleY = std::copysign(h / lh, scaleY);
}

bool DisplayObject::hitTestPoint(double stageX, double stageY, bool shapeFlag) const {
    // The box is axis-aligned on the stage, so a rotated object also hits in the empty corners;
    // the test below works in local space and follows the rotation.
    if (!shapeFlag) return boundsIn(concatenatedMatrix()).contains(stageX, stageY);
    Point p = globalToLocal({stageX, stageY});
    return contentRect().contains(p.x, p.y);
}

bool DisplayObject::dispatchEvent(Event& event) {
    if (auto copy = redispatchCopy(event)) return dispatchEvent(*copy);
    // The path is fixed before any listener runs; holding it keeps every object on it alive.
    DisplayPtr self = weak_from_this().lock();
    std::vector<Container*> path;
    std::vector<DisplayPtr> holds;
    if (event.bubbles) {
        for (Container* p = parent_; p; p = p->parent_) {
            path.push_back(p);
            // lock() gives null for an ancestor that no shared_ptr manages, where
            // shared_from_this() would throw. Such an ancestor stays on the path but is not kept
            // alive by it.
            if (auto h = p->weak_from_this().lock()) holds.push_back(std::move(h));
        }
    }
    event.target = this;
    invokeListeners(event, EventPhase::AT_TARGET);
    for (Container* p : path) {
        if (event.propagationStopped()) break;
        p->invokeListeners(event, EventPhase::BUBBLING);
    }
    return !event.isDefaultPrevented();
}

// ---- containers ----

namespace {

// An object counts as inside itself; a null obj is inside nothing.
bool isInside(const DisplayObject* obj, const DisplayObject* root) {
    for (const DisplayObject* p = obj; p; p = p->parent())
        if (p == root) return true;
    return false;
}

void collectSubtree(const DisplayPtr& root, std::vector<DisplayPtr>& out) {
    out.push_back(root);
    if (auto* c = dynamic_cast<Container*>(root.get()))
        for (const DisplayPtr& ch : c->children()) collectSubtree(ch, out);
}

// Sends a stage event to every object of the subtree that listens for it, parents first. An
// object that handlers have meanwhile taken out of the subtree, or off the stage, gets none.
void sendStageEvent(const DisplayPtr& root, const std::string& type) {
    std::vector<DisplayPtr> subtree;
    collectSubtree(root, subtree);
    for (const DisplayPtr& obj : subtree) {
        // Checked afresh per object, since earlier handlers may have changed the tree. Objects
        // added by a handler are not in the snapshot; insertChild sends them their own event.
        if (!obj->hasEventListener(type) || !obj->stage() || !isInside(obj.get(), root.get())) continue;
        Event e(type);
        obj->dispatchEvent(e);
    }
}

}  // namespace

Container::~Container() {
    // Children held elsewhere outlive the container, and their plain parent pointer would dangle.
    // No stage events are sent here.
    for (const DisplayPtr& c : children_) {
        c->parent_ = nullptr;
        c->timelineDepth_ = -1;
    }
}

void Container::insertChild(const DisplayPtr& child, int index) {
    // addChildAt checked the index before taking the child from its old parent; handlers run by
    // that removal may have shortened this list since.
    index = std::clamp(index, 0, numChildren());
    children_.insert(children_.begin() + index, child);
    child->parent_ = this;
    // Sent last, because handlers must find the child in the list, and stage() on the child climbs
    // through parent_.
    if (stage()) sendStageEvent(child, EventType::ADDED_TO_STAGE);
}

DisplayPtr Container::addChild(DisplayPtr child) { return addChildAt(std::move(child), numChildren()); }

DisplayPtr Container::addChildAt(DisplayPtr child, int index) {
    if (!child) throw std::invalid_argument("addChild: no object to add");
    // Starting at this container also rejects adding it to itself. A cycle would make every walk
    // up the parents endless.
    for (const DisplayObject* p = this; p; p = p->parent_)
        if (p == child.get()) throw std::invalid_argument("addChild: an object cannot be added inside itself");
    if (index < 0 || index > numChildren())
        throw std::out_of_range("addChildAt: index " + std::to_string(index) + " out of range 0.." +
                                std::to_string(numChildren()));
    if (child->parent_ == this) {  // a move within this container: no stage events
        children_.erase(std::find(children_.begin(), children_.end(), child));
        // The index refers to the list without the child. In [A, B, C], moving A to 3 leaves two
        // entries, so 3 becomes 2 and the result is [B, C, A].
        index = std::min(index, numChildren());
        children_.insert(children_.begin() + index, child);
        return child;
    }
    if (child->parent_) {
        child->parent_->removeChild(child.get());
        if (Container* p = child->parent_) {  // a handler put it somewhere else: take it back quietly
            p->children_.erase(std::find(p->children_.begin(), p->children_.end(), child));
            child->parent_ = nullptr;
        }
        // Needed for the quiet path above, which bypasses the reset in removeChildAt.
        child->timelineDepth_ = -1;
    }
    insertChild(child, index);
    return child;
}

DisplayPtr Container::removeChild(DisplayObject* child) {
    int i = getChildIndex(child);
    return i < 0 ? nullptr : removeChildAt(i);
}

DisplayPtr Container::removeChildAt(int index) {
    if (index < 0 || index >= numChildren()) return nullptr;
    // This copy keeps the child alive through the handlers and the erase, even if the list held
    // the last reference.
    DisplayPtr child = children_[index];
    Stage* st = stage();
    // A handler may remove the same child again. The flag makes that nested call detach it without
    // a second round of events; the outer call then finds nothing left to erase.
    if (st && !child->leavingStage_) {
        child->leavingStage_ = true;
        sendStageEvent(child, EventType::REMOVED_FROM_STAGE);
        child->leavingStage_ = false;
    }
    // Handlers may have shifted or removed entries, so index can no longer be relied on.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) {
        children_.erase(it);
        child->parent_ = nullptr;
        child->timelineDepth_ = -1;
        // Focus may sit on a descendant, whose links up to the child are still intact after the
        // detachment.
        if (st && st->focus && isInside(st->focus, child.get())) st->focus = nullptr;
    }
    return child;
}

DisplayPtr Container::getChildAt(int index) const {
    if (index < 0 || index >= numChildren()) return nullptr;
    return children_[index];
}

void throwMissingChild(const Container& parent, const std::string& name, const char* kind) {
    const std::string& symbol = parent.symbolName.empty() ? parent.name : parent.symbolName;
    throw ArtError("art symbol \"" + symbol + "\" has no " + kind + " \"" + name + "\"");
}

// Direct children only, searched from the bottom of the stack up, so the lowest of several
// namesakes wins.
DisplayPtr Container::getChildByName(const std::string& name) const {
    for (const DisplayPtr& c : children_)
        if (c->name == name) return c;
    return nullptr;
}

int Container::getChildIndex(const DisplayObject* child) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return static_cast<int>(i);
    return -1;
}

bool Container::contains(const DisplayObject* obj) const { return isInside(obj, this); }

// Both bounds methods are overridden together: the base boundsIn calls localBounds, so inheriting
// it here would recurse without end.
Rect Container::localBounds() const { return boundsIn(Matrix{}); }

Rect Container::boundsIn(const Matrix& m) const {
    Rect own = contentRect();
    Rect r = own.isEmpty() ? Rect{} : m.apply(own);
    // Each child gets the full matrix from its own space to the target. Empty children return
    // zero-size rects, which united() ignores, so their positions do not stretch the box.
    for (const DisplayPtr& c : children_) r = r.united(c->boundsIn(m * c->transform()));
    if (r.isEmpty()) return {m.tx, m.ty, 0, 0};
    return r;
}

bool Container::hitTestPoint(double stageX, double stageY, bool shapeFlag) const {
    // The qualified call picks the base version, but boundsIn inside it is still virtual, so the
    // box covers the children.
    if (!shapeFlag) return DisplayObject::hitTestPoint(stageX, stageY, false);
    Point p = globalToLocal({stageX, stageY});
    if (contentRect().contains(p.x, p.y)) return true;
    // Children receive the stage point unchanged, since each one converts it to its own space.
    return std::any_of(children_.begin(), children_.end(),
                       [&](const DisplayPtr& c) { return c->hitTestPoint(stageX, stageY, true); });
}

// ---- leaves ----

Rect Bitmap::localBounds() const {
    // Without pixel data the size is empty, so setWidth and setHeight leave the scale alone until
    // data is assigned.
    if (!bitmapData) return {};
    return {0, 0, static_cast<double>(bitmapData->width), static_cast<double>(bitmapData->height)};
}

}  // namespace plat
