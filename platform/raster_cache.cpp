#include "platform/raster_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <cairo.h>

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

RasterCache::RasterCache(size_t budgetBytes) : budget_(budgetBytes) {}

void RasterCache::setBaseScale(double scale) {
    if (!(scale > 0) || scale == base_) return;
    clear();
    base_ = scale;
}

void RasterCache::clear() {
    tiles_.clear();
    texts_.clear();
    stats.cacheBytes = stats.cacheEntries = 0;
}

template <class Paint>
void RasterCache::rasterise(Entry& e, int w, int h, Paint paint) {
    e.w = w;
    e.h = h;
    e.px.assign(static_cast<size_t>(w) * h, 0);
    // Cairo's ARGB32 is premultiplied 0xAARRGGBB words; its stride for it is four bytes a pixel.
    cairo_surface_t* surf = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(e.px.data()),
                                                                CAIRO_FORMAT_ARGB32, w, h, w * 4);
    cairo_t* cr = cairo_create(surf);
    paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surf);
    cairo_surface_destroy(surf);
    ++stats.rasterized;
    uint32_t all = 0xffffffffu, any = 0;
    for (uint32_t p : e.px) {
        all &= p;
        any |= p;
    }
    if (any == 0) {
        e.px = {};  // fully transparent: nothing to draw, remembered as such
        return;
    }
    e.opaque = (all >> 24) == 255;
    stats.cacheBytes += e.bytes();
}

Pixels RasterCache::drawingTile(const Drawing& d, int bx, int by, int tx, int ty) {
    TileKey key{d.id(), bx, by, tx, ty};
    auto [it, fresh] = tiles_.try_emplace(key);
    Entry& e = it->second;
    e.lastUsed = frame_;
    if (fresh) {
        ++stats.cacheEntries;
        const Rect vb = d.bounds();
        const double sx = rasterScale(bx), sy = rasterScale(by);
        const int fullW = static_cast<int>(std::ceil(vb.width * sx - 1e-9));
        const int fullH = static_cast<int>(std::ceil(vb.height * sy - 1e-9));
        const int tw = std::min(kTile, fullW - tx * kTile), th = std::min(kTile, fullH - ty * kTile);
        if (tw > 0 && th > 0) {
            rasterise(e, tw, th, [&](cairo_t* cr) {
                cairo_translate(cr, -tx * kTile, -ty * kTile);
                cairo_scale(cr, sx, sy);
                d.paint(cr, vb.width, vb.height);
            });
        }
    }
    return e.pixels();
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

// A text field's box: 2 px gutters, lines from the top, each aligned in the box.
void paintText(cairo_t* cr, const TextField& t) {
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

Pixels RasterCache::text(const TextField& t, int bx, int by) {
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
        const double sx = rasterScale(bx), sy = rasterScale(by);
        const int tw = static_cast<int>(std::ceil(t.boxWidth * sx - 1e-9));
        const int th = static_cast<int>(std::ceil(t.boxHeight * sy - 1e-9));
        if (tw > 0 && th > 0 && tw <= 8192 && th <= 8192 && !t.text.empty()) {
            rasterise(e, tw, th, [&](cairo_t* cr) {
                cairo_scale(cr, sx, sy);
                paintText(cr, t);
            });
        } else {
            e.w = std::max(tw, 0);
            e.h = std::max(th, 0);
        }
    }
    return e.pixels();
}

void RasterCache::endFrame() {
    if (stats.cacheBytes <= budget_) return;
    struct Victim {
        uint64_t lastUsed;
        const TileKey* tile;
        const std::string* text;
    };
    std::vector<Victim> victims;
    for (auto& [k, e] : tiles_)
        if (e.lastUsed < frame_) victims.push_back({e.lastUsed, &k, nullptr});
    for (auto& [k, e] : texts_)
        if (e.lastUsed < frame_) victims.push_back({e.lastUsed, nullptr, &k});
    std::sort(victims.begin(), victims.end(), [](const Victim& a, const Victim& b) { return a.lastUsed < b.lastUsed; });
    for (const Victim& v : victims) {
        if (stats.cacheBytes <= budget_ * 3 / 4) break;
        size_t bytes = 0;
        if (v.tile) {
            auto it = tiles_.find(*v.tile);
            bytes = it->second.bytes();
            tiles_.erase(it);
        } else {
            auto it = texts_.find(*v.text);
            bytes = it->second.bytes();
            texts_.erase(it);
        }
        stats.cacheBytes -= std::min(stats.cacheBytes, bytes);
        --stats.cacheEntries;
        ++stats.evictions;
    }
}

}  // namespace plat
