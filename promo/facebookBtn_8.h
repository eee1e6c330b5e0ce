// The social-network button that the art places on screens. Its first frame makes it a button;
// a tap opens the maker's social-network page in the browser and changes nothing in the game.
#pragma once

#include "platform/display.h"

class facebookBtn_8 : public plat::MovieClip {
public:
    facebookBtn_8();

    void frame1();                    // script of timeline frame 1
    void faceB(plat::MouseEvent& e);  // a tap: the social-network page in a new browser window
};
