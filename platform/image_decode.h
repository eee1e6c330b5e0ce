// Bitmap data from the bytes of an image file (PNG, JPEG or GIF; a GIF gives its first frame),
// decoded with SDL2_image. The size is read from the file's header before anything is decoded:
// an image over kMaxImageSide pixels on either side is refused unread.
#pragma once

#include <memory>
#include <string>

#include "platform/display.h"

namespace plat {

constexpr int kMaxImageSide = 4096;

// Null, with *error (one line) set when given, for content that is not such an image.
std::shared_ptr<BitmapData> decodeImage(const std::string& bytes, std::string* error = nullptr);

}  // namespace plat
