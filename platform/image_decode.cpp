/*
 * Turns the bytes of a picture file into premultiplied 32-bit pixels. sniff reads kind and size
 * from the header, and decodeImage refuses an unknown kind or an excessive size before SDL2_image
 * gets the bytes. The decoder is then told the kind, and its surface is converted to one pixel
 * layout and copied row by row into a new BitmapData. Each failure returns null, with the message
 * set if the caller gave a place for it.
 */
#include "platform/image_decode.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstring>

namespace plat {

namespace {

enum class Kind { None, Png, Jpeg, Gif };

uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t be16(const unsigned char* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t le16(const unsigned char* p) { return uint32_t(p[1]) << 8 | p[0]; }

// The image's kind and size from its header; Kind::None when it is none of the three or its
// header is damaged.
Kind sniff(const std::string& bytes, uint32_t* w, uint32_t* h) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // 24 bytes reach to the end of the height: signature 8, chunk length 4, "IHDR" 4, width 4,
    // height 4.
    if (n >= 24 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(p + 12, "IHDR", 4) == 0) {
        *w = be32(p + 16);
        *h = be32(p + 20);
        return Kind::Png;
    }
    if (n >= 10 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0)) {
        *w = le16(p + 6);
        *h = le16(p + 8);
        return Kind::Gif;
    }
    if (n >= 4 && p[0] == 0xFF && p[1] == 0xD8) {
        // Walk the markers to the first start-of-frame, which holds the size.
        std::size_t i = 2;
        while (i + 4 <= n) {
            if (p[i] != 0xFF) return Kind::None;
            const unsigned char marker = p[i + 1];
            if (marker == 0xFF) {  // fill byte
                ++i;
                continue;
            }
            // These markers stand alone without a length field; reading one would throw the walk
            // off.
            if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
                i += 2;
                continue;
            }
            // The length counts its own two bytes but not the marker. A segment at 2 with length
            // 16 puts the next marker at 2 + 2 + 16 = 20.
            const uint32_t len = be16(p + i + 2);
            if (len < 2) return Kind::None;
            // C4, C8 and CC lie inside the frame range but start no frame.
            const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (sof) {
                // Marker 2, length 2, precision 1, height 2 and width 2 make nine bytes, height
                // first.
                if (i + 9 > n) return Kind::None;
                *h = be16(p + i + 5);
                *w = be16(p + i + 7);
                return Kind::Jpeg;
            }
            if (marker == 0xD9 || marker == 0xDA) return Kind::None;  // no frame before the data
            i += 2 + len;
        }
    }
    return Kind::None;
}

void setError(std::string* error, const std::string& what) {
    if (error) *error = what;
}

}  // namespace

std::shared_ptr<BitmapData> decodeImage(const std::string& bytes, std::string* error) {
    uint32_t w = 0, h = 0;
    const Kind kind = sniff(bytes, &w, &h);
    if (kind == Kind::None) {
        setError(error, "not a PNG, JPEG or GIF image");
        return nullptr;
    }
    if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide) {
        setError(error, "image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels (at most " +
                            std::to_string(kMaxImageSide) + " on a side)");
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        setError(error, SDL_GetError());
        return nullptr;
    }
    const char* type = kind == Kind::Png ? "PNG" : kind == Kind::Jpeg ? "JPG" : "GIF";
    // The 1 hands rw over: this call closes it, also on failure.
    SDL_Surface* raw = IMG_LoadTyped_RW(rw, 1, type);
    if (!raw) {
        setError(error, std::string("damaged image: ") + IMG_GetError());
        return nullptr;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!argb) {
        setError(error, SDL_GetError());
        return nullptr;
    }
    // The decoder reads the size on its own, so its answer is held to the same limit.
    if (argb->w <= 0 || argb->h <= 0 || argb->w > kMaxImageSide || argb->h > kMaxImageSide) {
        SDL_FreeSurface(argb);
        setError(error, "image size differs from its header");
        return nullptr;
    }
    auto data = std::make_shared<BitmapData>();
    data->width = argb->w;
    data->height = argb->h;
    data->pixels.resize(static_cast<std::size_t>(argb->w) * argb->h);
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        // pitch is in bytes and may exceed four times the width, so rows are stepped by bytes.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(argb->pixels) + y * argb->pitch);
        uint32_t* out = data->pixels.data() + static_cast<std::size_t>(y) * argb->w;
        for (int x = 0; x < argb->w; ++x) {
            const uint32_t px = row[x];
            const uint32_t a = px >> 24;
            if (a == 255) {
                out[x] = px;
                continue;
            }
            // Adding 127 rounds to nearest: c = 200 with a = 128 gives (25600 + 127) / 255 = 100.
            // Alpha 0 makes the whole pixel 0.
            auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
            out[x] = a << 24 | pm(px >> 16 & 0xFF) << 16 | pm(px >> 8 & 0xFF) << 8 | pm(px & 0xFF);
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    data->version = 1;
    return data;
}

}  // namespace plat
