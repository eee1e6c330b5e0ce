// The touch-pedal layer of a ride: four pedals that set Main's direction flags while a finger
// holds them. Placed at the stage's bottom-left corner; the pedals sit above it (negative y),
// the lean pedals kept at their distance from the screen's left edge and the drive pedals from
// its right edge, whatever the screen's width.
//
// A pedal is held by at most one touch: the first finger that lands inside its box holds it
// until that finger lifts. Any touch identifier, 0 included, can hold a pedal.
#pragma once

#include <memory>
#include <optional>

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

    // The touch holding each pedal; empty while the pedal is free.
    std::optional<int> touchIDA;  // accPedal: isUp
    std::optional<int> touchIDF;  // backPedal: isDown
    std::optional<int> touchIDU;  // upPedal: isRight
    std::optional<int> touchIDD;  // downPedal: isLeft

private:
    void frame1();
    void onRemovedFromStage(plat::Event& e);
    void stopListening();
    std::weak_ptr<plat::DisplayObject> listeningStage_;
};
