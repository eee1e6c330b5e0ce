// Loads an image from an address: the bytes by HTTP GET (Runtime::http), then decoded within an
// ImageFit off the event thread (Runtime::decoder). Completion runs on the event thread and gets
// null data when the content is not a bitmap image; a failed transfer goes to the error handler
// instead.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/http.h"
#include "platform/image_decode.h"

namespace plat {

using ImageLoadId = HttpRequestId;

// An image file may be up to 8 MiB.
HttpLimits imageLimits();

ImageLoadId loadImage(const std::string& url, const ImageFit& fit, std::function<void(std::shared_ptr<BitmapData>)> complete,
                      std::function<void(const std::string& error)> ioError, const HttpLimits& limits = imageLimits());
// The load stops, downloading or decoding, and neither handler runs; unknown or finished ids are
// ignored.
void cancelImageLoad(ImageLoadId id);

}  // namespace plat
