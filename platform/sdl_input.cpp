/*
 * Turns SDL events into runtime calls: key presses, pointer presses, touches and activation.
 * handle() is the entry point, and its result says whether the event is one it maps, not whether
 * the runtime was called. Mouse positions (window coordinates) and finger positions (fractions of
 * the window) are both turned into output pixels and then put through the fit stored by setView(),
 * so a change of window size needs a new setView() before later positions come out right.
 */
#include "platform/sdl_input.h"

#include <algorithm>

#include <SDL.h>

#include "platform/runtime.h"

namespace plat {

int runtimeKeyCode(int key) {
    switch (key) {
        case SDLK_LEFT: return Keyboard::LEFT;
        case SDLK_UP: return Keyboard::UP;
        case SDLK_RIGHT: return Keyboard::RIGHT;
        case SDLK_DOWN: return Keyboard::DOWN;
        case SDLK_SPACE: return Keyboard::SPACE;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return Keyboard::CONTROL;
        case SDLK_ESCAPE:
        // Android's back button arrives as this key, so it acts as Escape does.
        case SDLK_AC_BACK: return Keyboard::BACK;
        default: return 0;
    }
}

int TouchIds::find(int64_t finger) const {
    for (const auto& [f, id] : live_)
        if (f == finger) return id;
    return 0;
}

int TouchIds::begin(int64_t finger) {
    // A repeated begin keeps the finger's id, so live_ holds one entry per finger. Ids start at 1,
    // which leaves 0 to mean "not found".
    if (int id = find(finger)) return id;
    // With ids 1 and 3 live, 1 is taken and 2 is not, so the new finger gets 2.
    int id = 1;
    while (std::any_of(live_.begin(), live_.end(), [&](const auto& p) { return p.second == id; })) ++id;
    live_.push_back({finger, id});
    return id;
}

int TouchIds::end(int64_t finger) {
    auto it = std::find_if(live_.begin(), live_.end(), [&](const auto& p) { return p.first == finger; });
    if (it == live_.end()) return 0;
    int id = it->second;
    live_.erase(it);
    return id;
}

void SdlInput::setView(const ShowAll& fit, double pixelsPerPoint, int outputW, int outputH) {
    fit_ = fit;
    // Zero, negative and NaN scales all fail the comparison and become 1.
    pixelsPerPoint_ = pixelsPerPoint > 0 ? pixelsPerPoint : 1;
    outputW_ = std::max(outputW, 1);
    outputH_ = std::max(outputH, 1);
}

Point SdlInput::toStage(double windowX, double windowY) const {
    // At 2 pixels per point, window position (100, 50) is output pixel (200, 100) before the fit
    // is applied.
    return fit_.toStage({windowX * pixelsPerPoint_, windowY * pixelsPerPoint_});
}

void SdlInput::setActive(bool on) {
    // Minimising a window can bring both a minimised and a focus-lost event; the runtime hears
    // only of the first.
    if (on == active_) return;
    active_ = on;
    if (on)
        rt_.activate();
    else
        rt_.deactivate();
}

void SdlInput::updateHover(Point p) {
    overButton_ = false;
    // The hit object may be a child drawn inside a button, so its ancestors are tried too.
    for (DisplayObject* o = rt_.hitTarget(p.x, p.y); o; o = o->parent()) {
        if (auto* clip = dynamic_cast<MovieClip*>(o); clip && clip->buttonMode && clip->useHandCursor) {
            overButton_ = true;
            break;
        }
    }
}

bool SdlInput::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int code = runtimeKeyCode(e.key.keysym.sym);
            if (!code) return false;
            if (e.type == SDL_KEYDOWN)
                rt_.keyDown(code);
            else
                rt_.keyUp(code);
            return true;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED: setActive(false); return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED: setActive(true); return true;
                default: return false;
            }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            updateHover(toStage(e.motion.x, e.motion.y));
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            const Point p = toStage(e.button.x, e.button.y);
            // Real fingers arrive as finger events too; their mouse copies only click.
            const bool fromTouch = e.button.which == SDL_TOUCH_MOUSEID;
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                rt_.pointerDown(p.x, p.y);
                // mouseTouch_ records that touch 1 was begun here, so the release ends it without
                // asking about touch devices again.
                if (!fromTouch && SDL_GetNumTouchDevices() == 0) {
                    mouseTouch_ = true;
                    rt_.touchBegin(1, p.x, p.y);
                }
            } else {
                rt_.pointerUp(p.x, p.y);
                if (mouseTouch_) {
                    mouseTouch_ = false;
                    rt_.touchEnd(1, p.x, p.y);
                }
            }
            if (!fromTouch) updateHover(p);
            return true;
        }
        case SDL_FINGERDOWN:
        // The output size is already in pixels, so pixelsPerPoint_ plays no part: x = 0.5 with
        // outputW_ = 800 is pixel 400.
        case SDL_FINGERUP: {
            // Finger positions are normalised to the window.
            const Point p = fit_.toStage({e.tfinger.x * outputW_, e.tfinger.y * outputH_});
            if (e.type == SDL_FINGERDOWN) {
                rt_.touchBegin(touches_.begin(e.tfinger.fingerId), p.x, p.y);
            } else if (int id = touches_.end(e.tfinger.fingerId)) {
                // A finger that was never begun gives id 0 and ends nothing, yet the event still
                // counts as handled.
                rt_.touchEnd(id, p.x, p.y);
            }
            return true;
        }
        default: return false;
    }
}

}  // namespace plat
