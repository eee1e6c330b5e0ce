// The bike-selection screen: three bike cards truck0..truck2, each with its lock "lacat", and the
// previous and next arrows. Its first frame shows the chosen bike and makes the unlocked bikes
// clickable; paging onto an unlocked bike, or clicking the shown one, chooses it for the next
// course start (Main::currentCar). The play and store buttons are wired by Main::showSelect.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/display.h"

class Select : public plat::MovieClip {
public:
    static constexpr int32_t kBikes = 3;

    Select();

    int32_t visibleCar = 0;  // the bike shown

    void modifyTrucks();                     // sets up the bike cards
    void Update();                           // shows or hides the arrows
    void truckClicked(plat::MouseEvent& e);  // click on an unlocked bike's card
    void truckClick(int32_t n);              // makes bike n the chosen one
    void prevClick(plat::MouseEvent& e);
    void nextClick(plat::MouseEvent& e);

private:
    void frame1();
    void page(int32_t step);
    std::shared_ptr<plat::MovieClip> truck(int32_t n) const;
    std::shared_ptr<plat::DisplayObject> button(const char* name) const;
};
