/*
 * Joins an HTTP GET to decodeImage: loadImage returns the request's id, and the reply later
 * reaches one of the two handlers, either of which may be empty.
 */
#include "platform/image_loader.h"

#include "platform/image_decode.h"
#include "platform/runtime.h"

namespace plat {

HttpLimits imageLimits() {
    HttpLimits l;
    l.maxBytes = std::size_t(8) << 20;
    return l;
}

HttpRequestId loadImage(const std::string& url, std::function<void(std::shared_ptr<BitmapData>)> complete,
                        std::function<void(const std::string& error)> ioError, const HttpLimits& limits) {
    return Runtime::get().http().get(url, limits, [complete = std::move(complete), ioError = std::move(ioError)](const HttpReply& r) {
        if (!r.ok) {
            if (ioError) ioError(r.error);
            return;
        }
        // The reason for a failed decode is not passed on.
        if (complete) complete(decodeImage(r.body));
    });
}

}  // namespace plat
