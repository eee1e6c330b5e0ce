/*
 * Builds the campaign address anew at each tap from the settings, the domain and the game's name,
 * then hands it to the runtime to open.
 */
#include "promo/logoQuarnel_40.h"

#include "code/Main.h"
#include "code/Settings.h"
#include "platform/art_library.h"
#include "platform/runtime.h"

PLAT_REGISTER_ART_CLASS(logoQuarnel_40);

logoQuarnel_40::logoQuarnel_40() { addFrameScript(1, [this] { frame1(); }); }

void logoQuarnel_40::frame1() {
    buttonMode = true;
    useHandCursor = true;
    addEventListener(plat::EventType::CLICK, this, &logoQuarnel_40::site);
    localDomainLC = std::make_unique<plat::LocalConnection>();
}

std::string logoQuarnel_40::logoAddress() const {
    // The temporary connection makes the address available even before the first frame has run.
    const std::string domain = localDomainLC ? localDomainLC->domain() : plat::LocalConnection().domain();
    return Settings::current().siteUrl + "/?utm_source=" + domain +
           "&utm_medium=game&utm_content=logo&utm_campaign=" + Main::gameName;
}

void logoQuarnel_40::site(plat::MouseEvent&) { plat::Runtime::get().openURL(logoAddress()); }
