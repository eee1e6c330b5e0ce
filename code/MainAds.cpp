// The game's side of the advertising service: the set-up at the first title, the banner request,
// the course-end interstitial request and the service's interstitial events.
//
// adService is the process's service until the user leaves the app through an interstitial; the
// service is then released and adService points at a service without support for the rest of
// the run, so nothing reaches the released one again.
#include "code/Main.h"

#include "code/Settings.h"
#include "platform/ads.h"

namespace {

plat::AdService& releasedService() {
    static plat::AdService unsupported;
    return unsupported;
}

struct AdHandler {
    const std::string& type;
    void (Main::*handler)(plat::Event&);
};

const AdHandler kHandlers[] = {
    {plat::AdEvent::INTERSTITIAL_RECEIVE, &Main::onAdReceived},
    {plat::AdEvent::LEFT_APPLICATION, &Main::onLeave},
    {plat::AdEvent::PRESENT_SCREEN, &Main::onInterstitialOnScreen},
    {plat::AdEvent::DISMISS_SCREEN, &Main::onInterstitialClosed},
};

}  // namespace

void Main::setUpAds() {
    if (!adService->isSupported()) return;
    const Settings& settings = Settings::current();
    adService->setUnitIds(settings.adUnitId1, settings.adUnitId2);
    for (const AdHandler& h : kHandlers) adService->addEventListener(h.type, this, h.handler);
    adService->cacheInterstitial();
}

// The banner request: one banner at a time, marked in adsExiste.
void Main::addAds() {
    if (!adService->isSupported() || adsExiste) return;
    adsExiste = true;
    adService->showBanner(plat::BannerSize::Smart, plat::BannerPosition::BottomCenter);
}

// The bare hide, without a support test; callers clear adsExiste where their step says so.
void Main::hideBanner() { adService->hideBanner(); }

// The course-end request, at most once per course: show a ready interstitial, else show the
// next one as soon as it arrives.
void Main::showInterstitial() {
    if (!canShowInterstitial || !adService->isSupported()) return;
    canShowInterstitial = false;
    if (adService->isInterstitialReady()) {
        adService->showInterstitial();
    } else {
        showInterstitialAfterLoad = true;
        adService->cacheInterstitial();
    }
}

void Main::onAdReceived(plat::Event&) {
    if (!showInterstitialAfterLoad) return;
    showInterstitialAfterLoad = false;
    adService->showInterstitial();
}

void Main::onInterstitialOnScreen(plat::Event&) {
    if (adsExiste) adService->hideBanner();
}

void Main::onInterstitialClosed(plat::Event&) {
    if (adsExiste) adService->showBanner(plat::BannerSize::Smart, plat::BannerPosition::BottomCenter);
    adService->cacheInterstitial();
}

// The user followed the interstitial out of the app: give the service up for good.
void Main::onLeave(plat::Event&) {
    plat::AdService& service = *adService;
    for (const AdHandler& h : kHandlers) service.removeEventListener(h.type, plat::ListenerKey::of(this, h.handler));
    service.release();
    adService = &releasedService();
}
