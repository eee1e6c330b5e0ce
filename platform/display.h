// The display list: display objects, containers, timeline clips, text fields, bitmaps, the stage.
//
// Ownership: a container owns its children (shared_ptr); a child knows its parent by a plain
// pointer that the container clears when the child leaves. Game code may hold further
// shared_ptrs to keep an object alive after it leaves the display (a body's art, for example).
//
// Coordinates: y grows downward, rotation is in degrees clockwise, a local point p maps to the
// parent's space by  translate(x, y) * rotate(rotation) * scale(scaleX, scaleY) * p.
//
// Stage membership: when a subtree joins the stage, ADDED_TO_STAGE goes to its root and then to
// every descendant (parents first); when it leaves, REMOVED_FROM_STAGE goes to them the same way
// while they are still on the stage. Handlers may change the display list meanwhile.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/art_error.h"
#include "platform/events.h"

namespace plat {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    double left() const { return x; }
    double right() const { return x + width; }
    double top() const { return y; }
    double bottom() const { return y + height; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    Rect united(const Rect& o) const;  // an empty rect contributes nothing
    bool operator==(const Rect&) const = default;
};

// 2D affine matrix (a c tx / b d ty), maps (x, y) to (a x + c y + tx, b x + d y + ty).
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Matrix operator*(const Matrix& m) const;  // this applied after m
    Matrix inverted() const;
    Rect apply(const Rect& r) const;  // bounding box of the transformed rect
    static Matrix fromTransform(double x, double y, double scaleX, double scaleY, double rotationDeg);
};

// Dynamic fields on a display object: the game's marks on art ("hit", "life", "capat1", ...).
using PropValue = std::variant<std::monostate, bool, double, std::string, Point>;
class Props {
public:
    void set(const std::string& key, PropValue v);
    const PropValue* find(const std::string& key) const;
    bool has(const std::string& key) const { return find(key) != nullptr; }
    bool getBool(const std::string& key, bool def = false) const;
    double getNumber(const std::string& key, double def = std::numeric_limits<double>::quiet_NaN()) const;
    std::string getString(const std::string& key, const std::string& def = "") const;
    Point getPoint(const std::string& key, Point def = {}) const;

private:
    std::vector<std::pair<std::string, PropValue>> entries_;  // few entries: linear search
};

class Container;
class Stage;
class Drawing;  // a vector drawing of the art library (art_library.h)

class DisplayObject : public EventDispatcher, public std::enable_shared_from_this<DisplayObject> {
public:
    DisplayObject() = default;
    ~DisplayObject() override;

    std::string name;
    double x = 0, y = 0;
    double scaleX = 1, scaleY = 1;
    double rotation = 0;  // degrees
    double alpha = 1;
    bool visible = true;
    bool mouseEnabled = true;  // may be the target of pointer events
    Props props;               // dynamic fields
    std::string symbolName;    // the art symbol it was made from, "" for objects made in code

    Container* parent() const { return parent_; }
    Stage* stage() const;  // nullptr when not on the display list
    DisplayObject* root() const;  // topmost ancestor below the stage (the app object), or this

    Matrix transform() const { return Matrix::fromTransform(x, y, scaleX, scaleY, rotation); }
    Matrix concatenatedMatrix() const;  // local space to stage space
    Point localToGlobal(Point p) const;
    Point globalToLocal(Point p) const;

    // Bounds of the content in the object's own space (no own transform). Hidden children count
    // (as in the classic runtimes); an object without content has an empty rect at 0, 0.
    virtual Rect localBounds() const;
    // Bounds of the content mapped by m (from this object's space), each piece of content
    // transformed on its own, so nested rotations give tight boxes. Empty content: an empty rect
    // at m's origin.
    virtual Rect boundsIn(const Matrix& m) const;
    // The object's own drawn content in its own space, children not included (leaves: their
    // local bounds; containers: their own drawing, if any). Hit tests use it.
    virtual Rect contentRect() const { return localBounds(); }
    // Whether the object itself can be the target of pointer events (containers and text
    // fields). A hit on any other object goes to its nearest container.
    virtual bool interactive() const { return false; }
    // Bounds in the space of targetSpace (nullptr: the parent's space; the object itself: local).
    Rect getBounds(const DisplayObject* targetSpace) const;

    // Width and height: the bounds in the parent's space with own scale and rotation applied.
    // Setting them rescales (scaleX / scaleY) so that the unrotated bounds get that size.
    double width() const;
    double height() const;
    void setWidth(double w);
    void setHeight(double h);

    // Stage point inside the bounds (shapeFlag false) or inside drawn content (true: drawings
    // test their viewBox rect, text fields their box). Visibility is not considered.
    virtual bool hitTestPoint(double stageX, double stageY, bool shapeFlag = false) const;

    // Dispatch with phases: target, then the parents when the event bubbles.
    bool dispatchEvent(Event& event) override;

    // Render hook for the renderer: objects with content of their own say what it is.
    virtual const Drawing* drawing() const { return nullptr; }

protected:
    friend class Container;
    friend class MovieClip;
    Container* parent_ = nullptr;
    int timelineDepth_ = -1;  // index in the parent clip's timeline when placed by it, else -1
    bool leavingStage_ = false;  // REMOVED_FROM_STAGE is being sent for this subtree
    bool isStage_ = false;
};

using DisplayPtr = std::shared_ptr<DisplayObject>;

class Container : public DisplayObject {
public:
    Container() = default;
    ~Container() override;  // children that live on are left without a parent
    bool mouseChildren = true;  // false: children are never pointer targets, this object is

    int numChildren() const { return static_cast<int>(children_.size()); }
    DisplayPtr addChild(DisplayPtr child);           // on top; leaves its old parent first
    DisplayPtr addChildAt(DisplayPtr child, int index);
    DisplayPtr removeChild(DisplayObject* child);    // nullptr when not a child
    DisplayPtr removeChildAt(int index);             // nullptr when out of range
    DisplayPtr getChildAt(int index) const;          // nullptr when out of range
    DisplayPtr getChildByName(const std::string& name) const;  // first match, nullptr if none
    int getChildIndex(const DisplayObject* child) const;       // -1 when not a child
    bool contains(const DisplayObject* obj) const;             // itself or a descendant
    // The live list: iterate a copy when the loop (or a handler it triggers) changes it.
    const std::vector<DisplayPtr>& children() const { return children_; }

    // Child by name as a given class; nullptr when missing or of another class.
    template <class T>
    std::shared_ptr<T> child(const std::string& name) const {
        return std::dynamic_pointer_cast<T>(getChildByName(name));
    }
    // A child that the art must hold: by name as a given class, or
    // ArtError("art symbol \"Win\" has no text field \"time\"") when missing or of another class.
    template <class T = DisplayObject>
    std::shared_ptr<T> requiredChild(const std::string& name) const;

    Rect localBounds() const override;
    Rect boundsIn(const Matrix& m) const override;
    Rect contentRect() const override { return {}; }
    bool interactive() const override { return true; }
    bool hitTestPoint(double stageX, double stageY, bool shapeFlag = false) const override;

protected:
    // Timeline children carry the depth of their place in the art; code-added children sit above.
    friend class MovieClip;
    std::vector<DisplayPtr> children_;

private:
    void insertChild(const DisplayPtr& child, int index);  // no checks; sends ADDED_TO_STAGE
};

// A timeline clip. Frames are numbered from 1. A frame's script (registered with
// addFrameScript) runs when the clip first shows that frame: the runtime runs pending scripts in
// each frame after the enter-frame event, for clips on the display list, so a script never runs
// inside the operation that created or moved the clip.
class MovieClip : public Container {
public:
    MovieClip();
    ~MovieClip() override;

    int currentFrame() const { return currentFrame_; }
    int totalFrames() const;
    bool isPlaying() const { return playing_ && totalFrames() > 1; }
    void stop() { playing_ = false; }
    void play() { playing_ = totalFrames() > 1; }
    void gotoAndStop(int frame);
    void gotoAndPlay(int frame);
    void nextFrame();
    void prevFrame();

    // Button behaviour: hand cursor on hover; clicks are delivered as usual.
    bool buttonMode = false;
    bool useHandCursor = true;

    void addFrameScript(int frame, std::function<void()> script);

    // --- used by the runtime and the art library ---
    // The clip's timeline: for each timeline child, which frames hold it and how to make it.
    struct TimelineChild {
        int firstFrame = 1, lastFrame = 1;  // inclusive
        std::function<DisplayPtr()> make;   // a new instance placed as the art says
    };
    struct Timeline {
        int totalFrames = 1;
        std::vector<int> stopFrames;  // frames on which the art itself stops the clip
        std::vector<TimelineChild> children;  // bottom to top
        const Drawing* drawing = nullptr;  // the symbol's own drawing under its children
    };
    void setTimeline(std::shared_ptr<const Timeline> tl);  // builds frame 1's children
    const Timeline* timeline() const { return timeline_.get(); }
    const Drawing* drawing() const override;
    Rect localBounds() const override;
    Rect contentRect() const override;  // the symbol's own drawing (its viewBox), if any
    bool isStopFrame(int frame) const;

    // Called by the runtime once per frame: moves a playing clip's playhead by one (wrapping).
    // A clip whose newly shown frame has not had its script turn yet stays on it for this frame.
    void advanceFrame();
    // Runs the script of a newly shown frame if one is pending; returns true when it ran one.
    bool runPendingScript();
    bool hasPendingScript() const { return pendingScript_ != 0; }

private:
    void showFrame(int frame);  // sets children for the frame, marks its script pending
    void placeTimelineChild(int depth);
    std::shared_ptr<const Timeline> timeline_;
    // Per timeline child: whether the current frame lies in its span, and the instance placed for
    // that span (it may since have been removed or taken elsewhere by code).
    std::vector<bool> timelinePlaced_;
    std::vector<std::weak_ptr<DisplayObject>> timelineInstances_;
    std::map<int, std::function<void()>> scripts_;
    int currentFrame_ = 1;
    int pendingScript_ = 1;  // frame whose script waits to run, 0 when none
    bool playing_ = true;
};

struct TextFormat {
    std::string font = "DejaVu Sans";
    double size = 12;
    uint32_t color = 0x000000;  // 0xRRGGBB
    bool bold = false;
    std::string align = "left";  // left, center, right
};

class TextField : public DisplayObject {
public:
    std::string text;
    TextFormat format;
    double boxWidth = 100, boxHeight = 20;  // the field's box in its own space, from 0, 0
    Rect localBounds() const override { return {0, 0, boxWidth, boxHeight}; }
    bool interactive() const override { return true; }
};

// Decoded RGBA pixels (premultiplied), shared by any number of Bitmap displays.
struct BitmapData {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // ARGB32 premultiplied, row-major
    uint64_t version = 0;          // bumped when pixels change (renderer cache key)
};

class Bitmap : public DisplayObject {
public:
    std::shared_ptr<BitmapData> bitmapData;
    bool smoothing = true;
    Rect localBounds() const override;
};

// The stage: root of the display list. Logical size 700 x 525 (set by the app), shown in
// show-all mode on the screen.
class Stage : public Container {
public:
    Stage(int width, int height) : stageWidth(width), stageHeight(height) { isStage_ = true; }
    int stageWidth, stageHeight;  // the logical stage size (what the runtime reports)
    std::string scaleMode = "showAll";
    uint32_t color = 0x000000;  // 0xRRGGBB, shown wherever nothing is drawn
    DisplayObject* focus = nullptr;  // keyboard focus; key events go there (stage when null)
    double frameRate() const { return frameRate_; }
    void setFrameRate(double fps) { frameRate_ = fps; }
    // Ask for an immediate redraw after the current event.
    void invalidate() { redrawRequested_ = true; }
    bool takeRedrawRequest() { bool r = redrawRequested_; redrawRequested_ = false; return r; }
    // Ask the renderer to make ready, before its next frame, everything the stage can show as
    // it stands (every frame of every clip, hidden objects too) and the named symbols as shown
    // at the stage's scale (screens still to come), so that the frames after it rasterise
    // nothing; what else it keeps goes.
    void prepareArt(std::vector<std::string> symbols = {}) {
        prepareRequested_ = true;
        prepareSymbols_ = std::move(symbols);
    }
    bool takePrepareRequest(std::vector<std::string>* symbols) {
        if (!prepareRequested_) return false;
        prepareRequested_ = false;
        *symbols = std::move(prepareSymbols_);
        prepareSymbols_.clear();
        return true;
    }

private:
    double frameRate_ = 30;
    bool redrawRequested_ = false;
    bool prepareRequested_ = false;
    std::vector<std::string> prepareSymbols_;
};

// The word for a kind of display object in art errors.
template <class T>
constexpr const char* artKindName() {
    if constexpr (std::is_same_v<T, MovieClip>) return "clip";
    else if constexpr (std::is_same_v<T, TextField>) return "text field";
    else if constexpr (std::is_same_v<T, Container>) return "container";
    else return "child";
}

[[noreturn]] void throwMissingChild(const Container& parent, const std::string& name, const char* kind);

template <class T>
std::shared_ptr<T> Container::requiredChild(const std::string& name) const {
    if (auto found = child<T>(name)) return found;
    throwMissingChild(*this, name, artKindName<T>());
}

}  // namespace plat
