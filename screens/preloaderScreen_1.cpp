/*
 * Registers the screen as an art class whose frame-1 script hides the bar.
 */
#include "screens/preloaderScreen_1.h"

#include "platform/art_library.h"

PLAT_REGISTER_ART_CLASS(preloaderScreen_1);

preloaderScreen_1::preloaderScreen_1() { addFrameScript(1, [this] { frame1(); }); }

void preloaderScreen_1::frame1() {
    requiredChild("preloaderBar")->visible = false;
}
