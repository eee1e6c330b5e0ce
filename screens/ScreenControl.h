// The touch-pedal layer of a ride: four pedals that set Main's direction flags while a finger
// holds them. Placed at the stage's bottom-left corner; the pedals sit above it (negative y),
// the lean pedals kept at their distance from the screen's left edge and the drive pedals from
// its right edge, whatever the screen's width.
//
// A pedal is held by at most one touch: the first finger that lands inside its box holds it
// until that finger lifts. A holder field of 0 means free, so a touch whose identifier is 0
// presses a pedal without holding it, and its end releases every free pedal. The platform
// numbers touches from 1, so this only matters for touches that report 0.
#pragma once

#include <memory>

#include "platform/display.h"

class ScreenControl : public plat::MovieClip {
public:
    ScreenControl();
    ~ScreenControl() override;

    void init();
    void TouchStart(plat::TouchEvent& e);
    void TouchEnd(plat::TouchEvent& e);

    // Numeric helpers of the layer (nothing calls them): |v|, and a fast arc tangent of y / x in
    // radians, exact on the axes and diagonals.
    static double abs(double v);
    static double arctan2(double y, double x);

    // The touch holding each pedal; 0 while the pedal is free.
    int touchIDA = 0;  // accPedal: isUp
    int touchIDF = 0;  // backPedal: isDown
    int touchIDU = 0;  // upPedal: isRight
    int touchIDD = 0;  // downPedal: isLeft

private:
    void frame1();
    void onRemovedFromStage(plat::Event& e);
    void stopListening();
    std::weak_ptr<plat::DisplayObject> listeningStage_;
};
