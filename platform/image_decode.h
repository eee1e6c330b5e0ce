// Bitmap data from the bytes of an image file (PNG, JPEG or GIF; a GIF gives its first frame),
// decoded with SDL2_image. The sizes are read before anything is decoded: an image, or any frame
// of a GIF, over kMaxImageSide pixels on either side is refused unread.
//
// The data kept may be smaller than the image (ImageFit): SDL2_image decodes the whole image, which
// is then converted and averaged down a band of rows at a time, so nothing else of the image's
// full size is ever held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/display.h"

namespace plat {

constexpr int kMaxImageSide = 4096;

// The most that the decoded data of one image may take. A side longer than its maximum is scaled
// down on its own (what shows the image stretches it to its frame anyway); if the pixels then
// take more than maxBytes (4 a pixel), both sides are scaled down alike until they fit, to 1 x 1
// at the least. Images are never scaled up.
struct ImageFit {
    int maxWidth = kMaxImageSide;
    int maxHeight = kMaxImageSide;
    std::size_t maxBytes = SIZE_MAX;

    // The size kept of a w x h image.
    void keep(int w, int h, int* keptW, int* keptH) const;
    // One of `count` images that share `budgetBytes` evenly, each shown at most shownW x shownH
    // pixels.
    static ImageFit share(double shownW, double shownH, std::size_t budgetBytes, std::size_t count);
};

// Null, with *error (one line) set when given, for content that is not such an image.
std::shared_ptr<BitmapData> decodeImage(const std::string& bytes, const ImageFit& fit, std::string* error = nullptr);
// At the image's own size.
std::shared_ptr<BitmapData> decodeImage(const std::string& bytes, std::string* error = nullptr);

}  // namespace plat
