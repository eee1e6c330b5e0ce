/*
 * Shows the small images that the panel has loaded, swapping them on a timer. initAD picks a
 * random first image if the list is ready and starts the timer; each tick goes through SetImage,
 * which replaces the bitmap and its link. The panel owns the lists, so indexes are checked against
 * it at each use. deleteG undoes the listeners when the advert leaves the stage.
 */
#include "promo/_mobileSmallAd_25.h"

#include <algorithm>

#include "code/Main.h"
#include "platform/art_library.h"
#include "promo/BigAdContainerHolder_92.h"

PLAT_REGISTER_ART_CLASS(_mobileSmallAd_25);

_mobileSmallAd_25::_mobileSmallAd_25() { addFrameScript(1, [this] { frame1(); }); }

_mobileSmallAd_25::~_mobileSmallAd_25() {
    // Covers an advert destroyed without having left the stage, where deleteG has not run.
    if (_timer) _timer->stop();
}

std::shared_ptr<BigAdContainerHolder_92> _mobileSmallAd_25::panel() const {
    if (!Main::bigAdContainer) return nullptr;
    return Main::bigAdContainer->child<BigAdContainerHolder_92>("container");
}

void _mobileSmallAd_25::frame1() {
    _timer.reset();
    isInit = false;
    _next = 0;
    initAD();
}

void _mobileSmallAd_25::initAD() {
    requiredChild("adHolder")->visible = false;
    requiredChild("frame")->visible = false;
    auto p = panel();
    if (!p || !p->mMiniAdsActive) return;  // hidden for good: no timer, no listener
    if (p->mMiniAdsReady) {
        _next = static_cast<int32_t>(p->randomNumber(0, p->_totalMiniAd - 1));
        firstTime();
        SetImage(_next);
    }
    // A negative DELAY would be a period no timer can keep: it ticks as often as a zero one.
    _timer = std::make_unique<plat::Timer>(std::max(0, p->_delayMiniAds) * 1000.0);
    // The timer starts even if the images are not ready, as TimerListener checks that on each
    // tick. A DELAY of 5 gives a period of 5000 milliseconds.
    _timer->addEventListener(plat::EventType::TIMER, this, &_mobileSmallAd_25::TimerListener);
    _timer->start();
    addEventListener(plat::EventType::REMOVED_FROM_STAGE, this, &_mobileSmallAd_25::deleteG);
}

void _mobileSmallAd_25::TimerListener(plat::Event&) {
    auto p = panel();
    // A single image has nothing to rotate to, so it stays as it is.
    if (!p || !p->mMiniAdsReady || p->_totalMiniAd <= 1) return;
    ++_next;
    if (_next >= p->_totalMiniAd) _next = 0;
    SetImage(_next);
}

void _mobileSmallAd_25::SetImage(int32_t i) {
    auto p = panel();
    if (!p || i < 0 || i >= p->_totalMiniAd || static_cast<size_t>(i) >= p->_loadersMiniAd.size()) return;
    firstTime();
    auto holder = requiredChild<plat::MovieClip>("adHolder");
    lastAD = newAD;
    newAD = std::make_shared<plat::Bitmap>();
    const auto& data = p->_loadersMiniAd[static_cast<size_t>(i)];
    newAD->bitmapData = data ? data : BigAdContainerHolder_92::blankImage();
    holder->addChild(newAD);
    // The first image has no predecessor. The old bitmap goes before the holder is stretched
    // below, so that only the new one counts towards its size.
    if (lastAD) holder->removeChild(lastAD.get());
    holder->visible = true;
    requiredChild("frame")->visible = true;
    holder->setWidth(kImageWidth);
    holder->setHeight(kImageHeight);
    _textMiniAd = p->_imagesMiniAd[static_cast<size_t>(i)].LINK.value_or("");
}

void _mobileSmallAd_25::firstTime() {
    // Both initAD and SetImage call this; the flag keeps the click listener from being added
    // twice.
    if (isInit) return;
    isInit = true;
    auto holder = requiredChild<plat::MovieClip>("adHolder");
    holder->addEventListener(plat::EventType::CLICK, this, &_mobileSmallAd_25::MiniAd_MouseClickHandler);
    holder->buttonMode = true;
}

void _mobileSmallAd_25::MiniAd_MouseClickHandler(plat::MouseEvent&) {
    if (!_textMiniAd.empty()) plat::Runtime::get().openURL(_textMiniAd);
}

void _mobileSmallAd_25::deleteG(plat::Event&) {
    if (_timer) {
        _timer->stop();
        _timer->removeEventListener(plat::EventType::TIMER, this, &_mobileSmallAd_25::TimerListener);
    }
    // The holder is looked up as optional here, because it may already be gone when the advert is
    // being removed.
    if (auto holder = child<plat::MovieClip>("adHolder"))
        holder->removeEventListener(plat::EventType::CLICK, this, &_mobileSmallAd_25::MiniAd_MouseClickHandler);
    removeEventListener(plat::EventType::REMOVED_FROM_STAGE, this, &_mobileSmallAd_25::deleteG);
}
