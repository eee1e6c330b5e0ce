// The advertising service: banner and interstitial adverts.
//
// This machine has no advertising service, so the default service is a "device without
// support": isSupported() is false and every request does nothing. Events (interstitial
// received, left application, presented, dismissed) are dispatched on the event thread.
#pragma once

#include <memory>
#include <string>

#include "platform/events.h"

namespace plat {

namespace AdEvent {
inline const std::string INTERSTITIAL_RECEIVE = "interstitialReceive";
inline const std::string LEFT_APPLICATION = "leftApplication";
inline const std::string PRESENT_SCREEN = "presentScreen";
inline const std::string DISMISS_SCREEN = "dismissScreen";
}  // namespace AdEvent

enum class BannerSize { Smart };
enum class BannerPosition { BottomCenter };

class AdService : public EventDispatcher {
public:
    ~AdService() override = default;
    virtual bool isSupported() const { return false; }
    virtual void setUnitIds(const std::string& first, const std::string& second) {}
    virtual void showBanner(BannerSize size, BannerPosition position) {}
    virtual void hideBanner() {}
    virtual void cacheInterstitial() {}
    virtual bool isInterstitialReady() const { return false; }
    virtual void showInterstitial() {}
    virtual void release() {}
};

// The process's advertising service; a device without support until one is installed.
AdService& adService();
void setAdService(std::unique_ptr<AdService> service);

}  // namespace plat
