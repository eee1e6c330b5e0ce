// Loads an image from an address: the bytes by HTTP GET (Runtime::http), decoded once into
// bitmap data on the event thread. Completion gets null data when the content is not a bitmap
// image; a failed transfer goes to the error handler instead.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/http.h"

namespace plat {

// An image file may be up to 8 MiB.
HttpLimits imageLimits();

HttpRequestId loadImage(const std::string& url, std::function<void(std::shared_ptr<BitmapData>)> complete,
                        std::function<void(const std::string& error)> ioError, const HttpLimits& limits = imageLimits());

}  // namespace plat
