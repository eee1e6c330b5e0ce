// An advertising service for tests: supported or not, with an interstitial that is ready or not,
// recording every call the game makes in order, and able to send the service's four events.
//
//   auto* ads = harness::installRecordingAds(/*supported=*/true);
//   ... ads->log()  // {"setUnitIds ca-app-pub-…/… ca-app-pub-…/…", "cacheInterstitial", "showBanner"}
//   ads->send(plat::AdEvent::DISMISS_SCREEN);
//
// Queries (isSupported, isInterstitialReady) are not recorded. Install it before the app is made:
// the app takes the process's service when it is constructed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ads.h"

namespace harness {

class RecordingAds : public plat::AdService {
public:
    bool supported = true;
    bool ready = false;

    bool isSupported() const override { return supported; }
    void setUnitIds(const std::string& first, const std::string& second) override {
        calls_.push_back("setUnitIds " + first + " " + second);
    }
    void showBanner(plat::BannerSize, plat::BannerPosition) override { calls_.push_back("showBanner"); }
    void hideBanner() override { calls_.push_back("hideBanner"); }
    void cacheInterstitial() override { calls_.push_back("cacheInterstitial"); }
    bool isInterstitialReady() const override { return ready; }
    void showInterstitial() override { calls_.push_back("showInterstitial"); }
    void release() override { calls_.push_back("release"); }

    const std::vector<std::string>& log() const { return calls_; }
    void clear() { calls_.clear(); }
    int count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls_) n += c == call;
        return n;
    }
    // Sends one of the service's events (plat::AdEvent::…) to the game's handlers.
    void send(const std::string& type) {
        plat::Event e(type);
        dispatchEvent(e);
    }

private:
    std::vector<std::string> calls_;
};

// Makes a recording service the process's service; it lives until the next one is installed.
inline RecordingAds* installRecordingAds(bool supported = true) {
    auto ads = std::make_unique<RecordingAds>();
    ads->supported = supported;
    RecordingAds* raw = ads.get();
    plat::setAdService(std::move(ads));
    return raw;
}

}  // namespace harness
