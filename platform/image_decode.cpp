#include "platform/image_decode.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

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

// Every frame of a GIF within kMaxImageSide on both sides: the blocks are walked to the trailer
// or the end of the bytes (SDL_image reads no further either), passing over any byte that starts
// no block, as SDL_image does. False with the frame's size set when one is larger.
bool gifFramesFit(const std::string& bytes, uint32_t* w, uint32_t* h) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    if (n < 13) return true;  // no screen descriptor: SDL_image refuses it
    auto colourTable = [](unsigned char flags) -> std::size_t { return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0; };
    auto skipSubBlocks = [&](std::size_t i) {
        while (i < n) {
            const std::size_t len = p[i];
            i += 1 + len;
            if (len == 0) break;
        }
        return i;
    };
    std::size_t i = 13 + colourTable(p[10]);
    while (i < n) {
        if (p[i] == 0x21) {  // extension: label, then data sub-blocks
            i = skipSubBlocks(i + 2);
        } else if (p[i] == 0x2c) {  // frame: position, size, flags, colour table, LZW data
            if (i + 10 > n) return true;
            *w = le16(p + i + 5);
            *h = le16(p + i + 7);
            if (*w > kMaxImageSide || *h > kMaxImageSide) return false;
            i = skipSubBlocks(i + 10 + colourTable(p[i + 9]) + 1);
        } else if (p[i] == 0x3b) {
            return true;  // the trailer
        } else {
            ++i;  // a stray byte: SDL_image reads on for the next block
        }
    }
    return true;
}

void setError(std::string* error, const std::string& what) {
    if (error) *error = what;
}

std::string sizeText(uint32_t w, uint32_t h) { return std::to_string(w) + " x " + std::to_string(h) + " pixels"; }

// The source index where each of `kept` cells starts, over `full` pixels (kept <= full), and one
// past the last: cell k averages [start[k], start[k + 1]).
std::vector<int> cellStarts(int full, int kept) {
    std::vector<int> start(static_cast<std::size_t>(kept) + 1);
    for (int k = 0; k <= kept; ++k) start[k] = static_cast<int>(int64_t(k) * full / kept);
    return start;
}

uint32_t premultiplied(uint32_t px) {
    const uint32_t a = px >> 24;
    if (a == 255) return px;
    auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | pm(px >> 16 & 0xFF) << 16 | pm(px >> 8 & 0xFF) << 8 | pm(px & 0xFF);
}

// A view of rows [y, y + rows) of `src` with its palette, colour key and blend mode, which
// SDL_ConvertSurfaceFormat turns into ARGB just as it would the whole surface.
SDL_Surface* rowsOf(SDL_Surface* src, int y, int rows) {
    SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(static_cast<unsigned char*>(src->pixels) + std::size_t(y) * src->pitch,
                                                           src->w, rows, src->format->BitsPerPixel, src->pitch,
                                                           src->format->format);
    if (!view) return nullptr;
    if (src->format->palette) SDL_SetSurfacePalette(view, src->format->palette);
    Uint32 key = 0;
    if (SDL_GetColorKey(src, &key) == 0) SDL_SetColorKey(view, SDL_TRUE, key);
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    if (SDL_GetSurfaceBlendMode(src, &mode) == 0) SDL_SetSurfaceBlendMode(view, mode);
    return view;
}

// Premultiplied ARGB of `src` averaged down to data's size: each kept pixel is the mean of the
// cell of source pixels it covers. False, with *error set, when SDL cannot convert the pixels.
bool averageInto(SDL_Surface* src, BitmapData& data, std::string* error) {
    const int sw = src->w, sh = src->h, dw = data.width, dh = data.height;
    const std::vector<int> xs = cellStarts(sw, dw), ys = cellStarts(sh, dh);
    std::vector<int> cellOfX(static_cast<std::size_t>(sw));
    for (int k = 0; k < dw; ++k)
        for (int x = xs[k]; x < xs[k + 1]; ++x) cellOfX[x] = k;
    std::vector<uint64_t> sums(static_cast<std::size_t>(dw) * 4, 0);
    const int band = std::max(1, (1 << 20) / std::max(1, sw * 4));  // about 1 MiB of ARGB a band
    int row = 0;                                                     // the kept row being summed
    for (int y0 = 0; y0 < sh; y0 += band) {
        const int rows = std::min(band, sh - y0);
        SDL_Surface* view = rowsOf(src, y0, rows);
        SDL_Surface* argb = view ? SDL_ConvertSurfaceFormat(view, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        if (view) SDL_FreeSurface(view);
        if (!argb) {
            setError(error, SDL_GetError());
            return false;
        }
        for (int r = 0; r < rows; ++r) {
            const auto* in = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(argb->pixels) + std::size_t(r) * argb->pitch);
            for (int x = 0; x < sw; ++x) {
                const uint32_t px = premultiplied(in[x]);
                uint64_t* s = &sums[std::size_t(cellOfX[x]) * 4];
                s[0] += px >> 24;
                s[1] += px >> 16 & 0xFF;
                s[2] += px >> 8 & 0xFF;
                s[3] += px & 0xFF;
            }
            if (y0 + r + 1 < ys[row + 1]) continue;  // the kept row takes more source rows
            uint32_t* out = data.pixels.data() + std::size_t(row) * dw;
            const uint64_t cellH = ys[row + 1] - ys[row];
            for (int k = 0; k < dw; ++k) {
                const uint64_t n = cellH * uint64_t(xs[k + 1] - xs[k]);
                uint64_t* s = &sums[std::size_t(k) * 4];
                auto mean = [&](int c) { return static_cast<uint32_t>((s[c] + n / 2) / n); };
                out[k] = mean(0) << 24 | mean(1) << 16 | mean(2) << 8 | mean(3);
                s[0] = s[1] = s[2] = s[3] = 0;
            }
            ++row;
        }
        SDL_FreeSurface(argb);
    }
    return true;
}

}  // namespace

void ImageFit::keep(int w, int h, int* keptW, int* keptH) const {
    int kw = std::clamp(maxWidth, 1, std::max(1, w)), kh = std::clamp(maxHeight, 1, std::max(1, h));
    const double bytes = 4.0 * kw * kh;
    if (bytes > static_cast<double>(maxBytes)) {
        const double f = std::sqrt(static_cast<double>(maxBytes) / bytes);
        kw = std::max(1, static_cast<int>(kw * f));
        kh = std::max(1, static_cast<int>(kh * f));
        while (4.0 * kw * kh > static_cast<double>(maxBytes) && (kw > 1 || kh > 1)) (kw >= kh ? kw : kh) -= 1;
    }
    *keptW = kw;
    *keptH = kh;
}

ImageFit ImageFit::share(double shownW, double shownH, std::size_t budgetBytes, std::size_t count) {
    ImageFit fit;
    // Whole pixels that cover the shown size; a size that is whole but for rounding stays so.
    auto cover = [](double v) { return static_cast<int>(std::clamp(std::ceil(v - 1e-6), 1.0, double(kMaxImageSide))); };
    fit.maxWidth = cover(shownW);
    fit.maxHeight = cover(shownH);
    fit.maxBytes = budgetBytes / std::max<std::size_t>(1, count);
    return fit;
}

std::shared_ptr<BitmapData> decodeImage(const std::string& bytes, std::string* error) { return decodeImage(bytes, ImageFit{}, error); }

std::shared_ptr<BitmapData> decodeImage(const std::string& bytes, const ImageFit& fit, std::string* error) {
    uint32_t w = 0, h = 0;
    const Kind kind = sniff(bytes, &w, &h);
    if (kind == Kind::None) {
        setError(error, "not a PNG, JPEG or GIF image");
        return nullptr;
    }
    if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide) {
        setError(error, "image of " + sizeText(w, h) + " (at most " + std::to_string(kMaxImageSide) + " on a side)");
        return nullptr;
    }
    if (kind == Kind::Gif && !gifFramesFit(bytes, &w, &h)) {
        setError(error, "GIF frame of " + sizeText(w, h) + " (at most " + std::to_string(kMaxImageSide) + " on a side)");
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        setError(error, SDL_GetError());
        return nullptr;
    }
    const char* type = kind == Kind::Png ? "PNG" : kind == Kind::Jpeg ? "JPG" : "GIF";
    SDL_Surface* raw = IMG_LoadTyped_RW(rw, 1, type);
    if (!raw) {
        setError(error, std::string("damaged image: ") + IMG_GetError());
        return nullptr;
    }
    if (raw->w <= 0 || raw->h <= 0 || raw->w > kMaxImageSide || raw->h > kMaxImageSide) {
        SDL_FreeSurface(raw);
        setError(error, "image size differs from its header");
        return nullptr;
    }
    auto data = std::make_shared<BitmapData>();
    fit.keep(raw->w, raw->h, &data->width, &data->height);
    data->pixels.resize(static_cast<std::size_t>(data->width) * data->height);
    const bool locked = SDL_LockSurface(raw) == 0;
    const bool ok = locked && averageInto(raw, *data, error);
    if (!locked) setError(error, SDL_GetError());
    if (locked) SDL_UnlockSurface(raw);
    SDL_FreeSurface(raw);
    if (!ok) return nullptr;
    data->version = 1;
    return data;
}

}  // namespace plat
