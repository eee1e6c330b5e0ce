/*
 * Chains an HTTP GET into an image decode: the reply's handler either reports the transfer's error
 * or moves the body on to the decoder.
 */
#include "platform/image_loader.h"

#include "platform/runtime.h"

namespace plat {

HttpLimits imageLimits() {
    HttpLimits l;
    l.maxBytes = std::size_t(8) << 20;
    return l;
}

// The decode goes under the transfer's id, so one id cancels either.
ImageLoadId loadImage(const std::string& url, const ImageFit& fit, std::function<void(std::shared_ptr<BitmapData>)> complete,
                      std::function<void(const std::string& error)> ioError, const HttpLimits& limits) {
    // Shared because the handler is built before get() returns the id that it later passes to the
    // decoder.
    auto id = std::make_shared<ImageLoadId>(0);
    *id = Runtime::get().http().get(
        url, limits, [id, fit, complete = std::move(complete), ioError = std::move(ioError)](HttpReply& r) {
            if (!r.ok) {
                if (ioError) ioError(r.error);
                return;
            }
            Runtime::get().decoder().decode(*id, std::move(r.body), fit, complete);
        });
    return *id;
}

void cancelImageLoad(ImageLoadId id) {
    // Checked first, so a late cancel does not reach for a runtime that is gone.
    if (!Runtime::exists()) return;
    Runtime::get().http().cancel(id);
    Runtime::get().decoder().cancel(id);
}

}  // namespace plat
