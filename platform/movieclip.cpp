/*
 * Moves a clip's playhead along its timeline and keeps its children in step. setTimeline, the goto
 * methods and advanceFrame change the frame; on a change, timeline children are removed and
 * placed, and the frame's number is left in pendingScript_. runPendingScript consumes that number
 * later. Until it has, advanceFrame stands still, so a playing clip needs the two called in turn.
 */
#include <algorithm>

#include "platform/art_library.h"
#include "platform/display.h"
#include "platform/events.h"

namespace plat {

MovieClip::MovieClip() = default;
MovieClip::~MovieClip() = default;

// At least 1, also without a timeline, so the clamps in the goto methods have a valid range.
int MovieClip::totalFrames() const { return timeline_ ? std::max(1, timeline_->totalFrames) : 1; }

bool MovieClip::isStopFrame(int frame) const {
    if (!timeline_) return false;
    const auto& s = timeline_->stopFrames;
    return std::find(s.begin(), s.end(), frame) != s.end();
}

const Drawing* MovieClip::drawing() const { return timeline_ ? timeline_->drawing : nullptr; }

Rect MovieClip::contentRect() const {
    const Drawing* d = drawing();
    return d ? d->bounds() : Rect{};
}

Rect MovieClip::localBounds() const { return boundsIn(Matrix{}); }

void MovieClip::addFrameScript(int frame, std::function<void()> script) {
    if (script) {
        scripts_[frame] = std::move(script);
    } else {
        scripts_.erase(frame);
    }
}

void MovieClip::setTimeline(std::shared_ptr<const Timeline> tl) {
    for (size_t i = 0; i < timelineInstances_.size(); ++i) {
        auto inst = timelineInstances_[i].lock();
        // The instance may have been freed or moved to another parent since; one that is still
        // here at its own depth is taken out.
        if (inst && inst->parent_ == this && inst->timelineDepth_ == static_cast<int>(i)) removeChild(inst.get());
    }
    timeline_ = std::move(tl);
    size_t n = timeline_ ? timeline_->children.size() : 0;
    timelinePlaced_.assign(n, false);
    timelineInstances_.assign(n, {});
    currentFrame_ = 1;
    pendingScript_ = 1;
    // Can stop the clip but does not start one that was stopped.
    if (totalFrames() <= 1 || isStopFrame(1)) playing_ = false;
    for (size_t i = 0; i < n; ++i) {
        const TimelineChild& c = timeline_->children[i];
        if (c.firstFrame <= 1 && 1 <= c.lastFrame) placeTimelineChild(static_cast<int>(i));
    }
}

void MovieClip::placeTimelineChild(int depth) {
    DisplayPtr obj = timeline_->children[depth].make ? timeline_->children[depth].make() : nullptr;
    // Marked even when the factory gives nothing, so showFrame does not try again until the span
    // is left and entered anew.
    timelinePlaced_[depth] = true;
    if (!obj) return;
    timelineInstances_[depth] = obj;
    // Directly above the nearest timeline child below it, so code-added children stay on top;
    // with none below, directly under the nearest timeline child above it.
    int below = -1, above = -1;
    for (int k = 0; k < numChildren(); ++k) {
        int d = children_[k]->timelineDepth_;
        if (d < 0) continue;
        if (d < depth) below = k;
        if (d > depth && above < 0) above = k;
    }
    // With depths 0 and 3 at indices 0 and 1, depth 2 goes to index 1; with depth 3 alone, it
    // takes that child's index.
    int index = below >= 0 ? below + 1 : (above >= 0 ? above : 0);
    obj->timelineDepth_ = depth;
    insertChild(obj, index);
}

void MovieClip::showFrame(int frame) {
    currentFrame_ = frame;
    pendingScript_ = frame;
    // A stop frame ends playing even when gotoAndPlay led to it from another frame.
    if (playing_ && isStopFrame(frame)) playing_ = false;
    if (!timeline_) return;
    const auto& tc = timeline_->children;
    // Children whose span the frame leaves go first, then the ones whose span it enters.
    for (size_t i = 0; i < tc.size(); ++i) {
        if (!timelinePlaced_[i] || (tc[i].firstFrame <= frame && frame <= tc[i].lastFrame)) continue;
        // Cleared before removeChild, whose handlers may move the playhead and must find this
        // state up to date.
        timelinePlaced_[i] = false;
        auto inst = timelineInstances_[i].lock();
        timelineInstances_[i].reset();
        if (inst && inst->parent_ == this && inst->timelineDepth_ == static_cast<int>(i)) {
            removeChild(inst.get());
            if (currentFrame_ != frame) return;  // a removal handler moved the playhead: its frame rules
        }
    }
    for (size_t i = 0; i < tc.size(); ++i) {
        if (timelinePlaced_[i] || tc[i].firstFrame > frame || frame > tc[i].lastFrame) continue;
        placeTimelineChild(static_cast<int>(i));
        if (currentFrame_ != frame) return;
    }
}

void MovieClip::gotoAndStop(int frame) {
    playing_ = false;
    frame = std::clamp(frame, 1, totalFrames());
    // Going to the current frame places nothing and does not queue its script again.
    if (frame != currentFrame_) showFrame(frame);
}

void MovieClip::gotoAndPlay(int frame) {
    playing_ = totalFrames() > 1;
    frame = std::clamp(frame, 1, totalFrames());
    if (frame != currentFrame_) showFrame(frame);
}

void MovieClip::nextFrame() { gotoAndStop(currentFrame_ + 1); }
void MovieClip::prevFrame() { gotoAndStop(currentFrame_ - 1); }

void MovieClip::advanceFrame() {
    if (!playing_ || pendingScript_ != 0 || totalFrames() <= 1) return;
    showFrame(currentFrame_ >= totalFrames() ? 1 : currentFrame_ + 1);
}

bool MovieClip::runPendingScript() {
    int frame = pendingScript_;
    // Cleared before the script runs, so a goto inside it can queue another frame and that one
    // stays pending.
    pendingScript_ = 0;
    if (frame == 0) return false;
    auto it = scripts_.find(frame);
    if (it == scripts_.end()) return false;
    std::function<void()> script = it->second;  // the script may replace itself
    runGuarded(script);
    return true;
}

}  // namespace plat
