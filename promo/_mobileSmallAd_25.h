// A small advert that the art places on a screen: it shows one of the promotion panel's small
// images at a time, moves on to the next one every DELAY seconds, and opens the image's link
// when tapped. It downloads nothing itself: it reads the panel (Main::bigAdContainer's child
// "container") afresh at every use. Set up when first shown; stopped when its screen leaves.
//
// Art children: adHolder (receives the image; stretched to 254 x 194), frame (its border).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/runtime.h"

class BigAdContainerHolder_92;

class _mobileSmallAd_25 : public plat::MovieClip {
public:
    _mobileSmallAd_25();
    ~_mobileSmallAd_25() override;

    // The size adHolder is stretched to, whatever the image's own.
    static constexpr double kImageWidth = 254, kImageHeight = 194;

    std::unique_ptr<plat::Timer> _timer;  // the rotation timer, or none
    bool isInit = false;
    int32_t _next = 0;
    std::string _textMiniAd;
    std::shared_ptr<plat::Bitmap> newAD;
    std::shared_ptr<plat::Bitmap> lastAD;

    void frame1();  // script of timeline frame 1
    void initAD();
    void TimerListener(plat::Event& e);
    void SetImage(int32_t i);
    void firstTime();
    void MiniAd_MouseClickHandler(plat::MouseEvent& e);
    void deleteG(plat::Event& e);

private:
    // The promotion panel, or null when there is no holder (never in the game).
    std::shared_ptr<BigAdContainerHolder_92> panel() const;
};
