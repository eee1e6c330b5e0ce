/*
 * Holds the process's one advertising service, made on first use.
 */
#include "platform/ads.h"

namespace plat {

namespace {
std::unique_ptr<AdService>& slot() {
    static std::unique_ptr<AdService> service = std::make_unique<AdService>();
    return service;
}
}  // namespace

AdService& adService() { return *slot(); }

void setAdService(std::unique_ptr<AdService> service) {
    // The old service is destroyed here, so references obtained from adService() earlier must not
    // be used afterwards.
    slot() = service ? std::move(service) : std::make_unique<AdService>();
}

}  // namespace plat
