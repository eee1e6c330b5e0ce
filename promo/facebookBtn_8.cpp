/*
 * The first frame wires the tap, and the address is read from the settings at the tap itself, not
 * when the button is set up.
 */
#include "promo/facebookBtn_8.h"

#include "code/Settings.h"
#include "platform/art_library.h"
#include "platform/runtime.h"

PLAT_REGISTER_ART_CLASS(facebookBtn_8);

facebookBtn_8::facebookBtn_8() { addFrameScript(1, [this] { frame1(); }); }

void facebookBtn_8::frame1() {
    buttonMode = true;
    useHandCursor = true;
    addEventListener(plat::EventType::CLICK, this, &facebookBtn_8::faceB);
}

void facebookBtn_8::faceB(plat::MouseEvent&) { plat::Runtime::get().openURL(Settings::current().socialUrl); }
