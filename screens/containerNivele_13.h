// The level-selection grid: fifteen course buttons level1..level15, each with its lock "lacat".
// Its first frame unlocks the buttons up to the app's selectableLevel; a click on an unlocked
// button starts that course through the app object, which it reaches as the display root.
#pragma once

#include "platform/display.h"

class containerNivele_13 : public plat::MovieClip {
public:
    containerNivele_13();

    void modifyLevels();                     // script of the grid's frame 1
    void buttonClicked(plat::MouseEvent& e);  // click on an unlocked course button
};
