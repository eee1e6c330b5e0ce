// The preloader screen: the logo, and the loading bar whose frame tells Main when loading is done.
// The bar itself is never seen: the screen's own first frame hides it.
#pragma once

#include "platform/display.h"

class preloaderScreen_1 : public plat::MovieClip {
public:
    preloaderScreen_1();

private:
    void frame1();
};
