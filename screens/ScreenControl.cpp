/*
 * Turns touches on four pedals into the driving flags in Main, using one table for all of them.
 * Each pedal remembers the id of the touch that holds it, with 0 for free, so several fingers work
 * independently. The listeners sit on the stage, not on this clip, so they must be taken off when
 * the screen leaves or is destroyed.
 */
#include "screens/ScreenControl.h"

#include "code/Main.h"
#include "platform/art_library.h"
#include "platform/runtime.h"

PLAT_REGISTER_ART_CLASS(ScreenControl);

namespace {

// Ties a clip to the member that stores its touch and the flag it drives. Go by the table rows:
// upPedal drives isRight and downPedal isLeft.
struct Pedal {
    const char* name;
    int ScreenControl::*holder;
    bool* flag;
    int shift;  // +1: moves with the screen's left edge, -1: with its right edge
};

// In the order the touches visit them.
const Pedal kPedals[] = {
    {"accPedal", &ScreenControl::touchIDA, &Main::isUp, -1},
    {"backPedal", &ScreenControl::touchIDF, &Main::isDown, -1},
    {"upPedal", &ScreenControl::touchIDU, &Main::isRight, +1},
    {"downPedal", &ScreenControl::touchIDD, &Main::isLeft, +1},
};

}  // namespace

ScreenControl::ScreenControl() {
    addFrameScript(1, [this] { frame1(); });
    addEventListener(plat::EventType::REMOVED_FROM_STAGE, this, &ScreenControl::onRemovedFromStage);
}

ScreenControl::~ScreenControl() { stopListening(); }

void ScreenControl::frame1() {
    plat::Runtime::get().multitouchInputMode = "touchPoint";
    init();
}

void ScreenControl::init() {
    touchIDA = 0;
    touchIDF = 0;
    touchIDU = 0;
    touchIDD = 0;
    plat::Stage& stage = plat::Runtime::get().stage();
    // Clears an earlier registration first, so a repeated init does not listen twice.
    stopListening();
    stage.addEventListener(plat::EventType::TOUCH_BEGIN, this, &ScreenControl::TouchStart);
    stage.addEventListener(plat::EventType::TOUCH_END, this, &ScreenControl::TouchEnd);
    listeningStage_ = stage.weak_from_this();
    // With an offset of -50, upPedal moves 50 left and accPedal 50 right. The move is relative and
    // adds up if repeated.
    for (const Pedal& p : kPedals) requiredChild<plat::MovieClip>(p.name)->x += p.shift * Main::STAGEOFFSETTO0;
}

// Every free pedal whose box holds the touch's point is pressed by it.
void ScreenControl::TouchStart(plat::TouchEvent& e) {
    for (const Pedal& p : kPedals) {
        plat::MovieClip& pedal = *requiredChild<plat::MovieClip>(p.name);
        int& holder = this->*p.holder;
        // A held pedal ignores further touches until its own touch ends. The loop goes on after a
        // hit, so one touch can press overlapping pedals.
        if (holder != 0 || !pedal.hitTestPoint(e.stageX, e.stageY, false)) continue;
        *p.flag = true;
        pedal.gotoAndStop(2);
        holder = e.touchPointID;
    }
}

// Every pedal held by the ended touch is released.
void ScreenControl::TouchEnd(plat::TouchEvent& e) {
    for (const Pedal& p : kPedals) {
        int& holder = this->*p.holder;
        // Release goes by id, not position, so a finger that slid off its pedal still frees it.
        if (holder != e.touchPointID) continue;
        holder = 0;
        requiredChild<plat::MovieClip>(p.name)->gotoAndStop(1);
        *p.flag = false;
    }
}

void ScreenControl::onRemovedFromStage(plat::Event&) { stopListening(); }

void ScreenControl::stopListening() {
    // The weak pointer makes this harmless once the stage is gone or the listeners are already
    // off.
    auto stage = listeningStage_.lock();
    if (!stage) return;
    stage->removeEventListener(plat::EventType::TOUCH_BEGIN, this, &ScreenControl::TouchStart);
    stage->removeEventListener(plat::EventType::TOUCH_END, this, &ScreenControl::TouchEnd);
    listeningStage_.reset();
}

double ScreenControl::abs(double v) { return v < 0 ? -v : v; }

// A linear approximation, exact on the axes and diagonals and off by about 0.07 radians at worst:
// y 1, x 2 gives 0.524 where the true angle is 0.464. With y 0 and negative x it gives -pi, and
// with both zero NaN.
double ScreenControl::arctan2(double y, double x) {
    constexpr double q = 0.7853981633974483;  // pi / 4
    constexpr double r = 2.356194490192345;   // 3 pi / 4
    if (y > 0) return x >= 0 ? q - q * (x - y) / (x + y) : r - q * (x + y) / (y - x);
    return x >= 0 ? -q + q * (x + y) / (x - y) : -r - q * (x - y) / (y + x);
}
