// SDL events to runtime input: keys, pointer, fingers as touches, window focus as activation.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/renderer.h"

union SDL_Event;

namespace plat {

class Runtime;

// Runtime key code of an SDL key, 0 for keys the runtime does not report.
int runtimeKeyCode(int sdlKeycode);

// SDL finger ids (large, arbitrary) as small positive touch ids: the smallest free one from 1.
class TouchIds {
public:
    int begin(int64_t finger);  // the id of a new (or already known) finger
    int end(int64_t finger);    // its id, now free again; 0 when unknown
    int find(int64_t finger) const;

private:
    std::vector<std::pair<int64_t, int>> live_;
};

class SdlInput {
public:
    explicit SdlInput(Runtime& rt) : rt_(rt) {}
    // Where the stage is shown: the show-all fit in output pixels, and output pixels per window
    // coordinate (high-density displays).
    void setView(const ShowAll& fit, double pixelsPerPoint, int outputW, int outputH);
    // Handles one event; false for events it does not map.
    bool handle(const SDL_Event& e);
    // Whether the pointer is over a button (a clip with buttonMode and the hand cursor).
    bool overButton() const { return overButton_; }
    bool active() const { return active_; }

private:
    Point toStage(double windowX, double windowY) const;
    void setActive(bool on);
    void updateHover(Point stagePoint);

    Runtime& rt_;
    ShowAll fit_;
    double pixelsPerPoint_ = 1;
    int outputW_ = 1, outputH_ = 1;
    TouchIds touches_;
    bool active_ = true;
    bool mouseTouch_ = false;  // the left button is acting as touch 1
    bool overButton_ = false;
};

}  // namespace plat
