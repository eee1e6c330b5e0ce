#include "platform/raster_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <SDL.h>
#include <cairo.h>
#include <dlfcn.h>

#include "platform/art_library.h"

namespace plat {

int scaleBucket(double scale) { return static_cast<int>(std::lround(std::log2(scale) * 8.0)); }
double bucketScale(int bucket) { return std::exp2(bucket / 8.0); }

size_t RasterCache::TileHash::operator()(const TileKey& k) const {
    uint64_t h = k.drawing * 0x9E3779B97F4A7C15ull;
    h ^= (static_cast<uint64_t>(static_cast<uint16_t>(k.bx)) << 48) ^
         (static_cast<uint64_t>(static_cast<uint16_t>(k.by)) << 32) ^
         (static_cast<uint64_t>(static_cast<uint16_t>(k.tx)) << 16) ^ static_cast<uint16_t>(k.ty);
    return static_cast<size_t>(h ^ (h >> 29));
}

RasterCache::RasterCache(SDL_Renderer* renderer, size_t budgetBytes) : renderer_(renderer), budget_(budgetBytes) {}

RasterCache::~RasterCache() { clear(); }

void RasterCache::clear() {
    for (auto& [k, e] : tiles_) drop(e);
    for (auto& [k, e] : texts_) drop(e);
    for (auto& [k, e] : bitmaps_) drop(e);
    tiles_.clear();
    texts_.clear();
    bitmaps_.clear();
    stats.cacheBytes = stats.cacheEntries = 0;
}

void RasterCache::drop(Entry& e) {
    if (e.texture) SDL_DestroyTexture(e.texture);
    e.texture = nullptr;
    stats.cacheBytes -= std::min(stats.cacheBytes, e.bytes);
    e.bytes = 0;
}

void RasterCache::store(Entry& e, SDL_Texture* tex, int w, int h) {
    e.texture = tex;
    e.w = w;
    e.h = h;
    e.bytes = tex ? static_cast<size_t>(w) * h * 4 : 0;
    stats.cacheBytes += e.bytes;
}

// SDL's software renderer blends straight alpha only, so textures hold straight alpha.
SDL_Texture* RasterCache::upload(const uint32_t* src, int w, int h, int stride, bool smooth) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    bool any = false;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(src) + y * stride);
        uint32_t* out = px.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            uint32_t a = p >> 24;
            if (a == 0) {
                out[x] = 0;
            } else if (a == 255) {
                out[x] = p;
                any = true;
            } else {
                auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
                out[x] = (a << 24) | (un((p >> 16) & 255) << 16) | (un((p >> 8) & 255) << 8) | un(p & 255);
                any = true;
            }
        }
    }
    if (!any) return nullptr;  // fully transparent: nothing to draw, remembered as such
    SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!tex) return nullptr;
    SDL_UpdateTexture(tex, nullptr, px.data(), w * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return tex;
}

SDL_Texture* RasterCache::drawingTile(const Drawing& d, int bx, int by, int tx, int ty, int* w, int* h) {
    TileKey key{d.id(), bx, by, tx, ty};
    auto [it, fresh] = tiles_.try_emplace(key);
    Entry& e = it->second;
    e.lastUsed = frame_;
    if (fresh) {
        ++stats.cacheEntries;
        const Rect vb = d.bounds();
        const double sx = bucketScale(bx), sy = bucketScale(by);
        const int fullW = static_cast<int>(std::ceil(vb.width * sx - 1e-9));
        const int fullH = static_cast<int>(std::ceil(vb.height * sy - 1e-9));
        const int tw = std::min(kTile, fullW - tx * kTile), th = std::min(kTile, fullH - ty * kTile);
        SDL_Texture* tex = nullptr;
        if (tw > 0 && th > 0) {
            cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
            cairo_t* cr = cairo_create(surf);
            cairo_translate(cr, -tx * kTile, -ty * kTile);
            cairo_scale(cr, sx, sy);
            d.paint(cr, vb.width, vb.height);
            cairo_destroy(cr);
            cairo_surface_flush(surf);
            tex = upload(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surf)), tw, th,
                         cairo_image_surface_get_stride(surf), true);
            cairo_surface_destroy(surf);
            ++stats.rasterized;
        }
        store(e, tex, std::max(tw, 0), std::max(th, 0));
    }
    *w = e.w;
    *h = e.h;
    return e.texture;
}

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\n' || c == '\r')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// Cairo's font cache holds fontconfig patterns for the life of the process: release both at
// exit, so that leak checks see only our own memory.
void releaseFontCachesAtExit() {
    static const bool once = [] {
        std::atexit([] {
            cairo_debug_reset_static_data();
            // fontconfig comes in with cairo; looked up so as not to link it directly.
            if (auto fini = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "FcFini"))) fini();
        });
        return true;
    }();
    (void)once;
}

// A text field's box: 2 px gutters, lines from the top, each aligned in the box.
void paintText(cairo_t* cr, const TextField& t) {
    releaseFontCachesAtExit();
    const TextFormat& f = t.format;
    cairo_select_font_face(cr, f.font.c_str(), CAIRO_FONT_SLANT_NORMAL,
                           f.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, f.size);
    cairo_set_source_rgb(cr, ((f.color >> 16) & 255) / 255.0, ((f.color >> 8) & 255) / 255.0, (f.color & 255) / 255.0);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    const double gutter = 2;
    double baseline = gutter + fe.ascent;
    for (const std::string& line : lines(t.text)) {
        cairo_text_extents_t te;
        cairo_text_extents(cr, line.c_str(), &te);
        double x = gutter;
        if (f.align == "center")
            x = (t.boxWidth - te.x_advance) / 2;
        else if (f.align == "right")
            x = t.boxWidth - gutter - te.x_advance;
        cairo_move_to(cr, x, baseline);
        cairo_show_text(cr, line.c_str());
        baseline += fe.height;
    }
}

}  // namespace

SDL_Texture* RasterCache::text(const TextField& t, int bx, int by, int* w, int* h) {
    const TextFormat& f = t.format;
    std::string key = t.text;
    key += '\0';
    key += f.font;
    key += '\0';
    key += f.align;
    char buf[128];
    std::snprintf(buf, sizeof buf, "|%.4g|%d|%06x|%.4g|%.4g|%d|%d", f.size, f.bold ? 1 : 0, f.color & 0xffffff,
                  t.boxWidth, t.boxHeight, bx, by);
    key += buf;
    auto [it, fresh] = texts_.try_emplace(std::move(key));
    Entry& e = it->second;
    e.lastUsed = frame_;
    if (fresh) {
        ++stats.cacheEntries;
        const double sx = bucketScale(bx), sy = bucketScale(by);
        const int tw = static_cast<int>(std::ceil(t.boxWidth * sx - 1e-9));
        const int th = static_cast<int>(std::ceil(t.boxHeight * sy - 1e-9));
        SDL_Texture* tex = nullptr;
        if (tw > 0 && th > 0 && tw <= 8192 && th <= 8192 && !t.text.empty()) {
            cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
            cairo_t* cr = cairo_create(surf);
            cairo_scale(cr, sx, sy);
            paintText(cr, t);
            cairo_destroy(cr);
            cairo_surface_flush(surf);
            tex = upload(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surf)), tw, th,
                         cairo_image_surface_get_stride(surf), true);
            cairo_surface_destroy(surf);
            ++stats.rasterized;
        }
        store(e, tex, tw, th);
    }
    *w = e.w;
    *h = e.h;
    return e.texture;
}

SDL_Texture* RasterCache::bitmap(const std::shared_ptr<BitmapData>& data) {
    if (!data || data->width <= 0 || data->height <= 0 ||
        data->pixels.size() < static_cast<size_t>(data->width) * data->height)
        return nullptr;
    auto [it, fresh] = bitmaps_.try_emplace(data.get());
    Entry& e = it->second;
    e.lastUsed = frame_;
    if (fresh) ++stats.cacheEntries;
    // The same address may hold another bitmap by now: the weak pointer tells.
    if (fresh || e.source.lock() != data || e.version != data->version) {
        drop(e);
        SDL_Texture* tex = upload(data->pixels.data(), data->width, data->height, data->width * 4, true);
        store(e, tex, data->width, data->height);
        e.source = data;
        e.version = data->version;
        ++stats.uploads;
    }
    return e.texture;
}

void RasterCache::endFrame() {
    if (stats.cacheBytes <= budget_) return;
    struct Victim {
        uint64_t lastUsed;
        int kind;
        const void* key;
    };
    std::vector<Victim> victims;
    for (auto& [k, e] : tiles_)
        if (e.lastUsed < frame_) victims.push_back({e.lastUsed, 0, &k});
    for (auto& [k, e] : texts_)
        if (e.lastUsed < frame_) victims.push_back({e.lastUsed, 1, &k});
    for (auto& [k, e] : bitmaps_)
        if (e.lastUsed < frame_) victims.push_back({e.lastUsed, 2, &k});
    std::sort(victims.begin(), victims.end(), [](const Victim& a, const Victim& b) { return a.lastUsed < b.lastUsed; });
    for (const Victim& v : victims) {
        if (stats.cacheBytes <= budget_ * 3 / 4) break;
        switch (v.kind) {
            case 0: {
                auto it = tiles_.find(*static_cast<const TileKey*>(v.key));
                drop(it->second);
                tiles_.erase(it);
                break;
            }
            case 1: {
                auto it = texts_.find(*static_cast<const std::string*>(v.key));
                drop(it->second);
                texts_.erase(it);
                break;
            }
            default: {
                auto it = bitmaps_.find(*static_cast<const BitmapData* const*>(v.key));
                drop(it->second);
                bitmaps_.erase(it);
                break;
            }
        }
        --stats.cacheEntries;
        ++stats.evictions;
    }
}

}  // namespace plat
