/*
 * Keeps painted pixels of drawings and texts for reuse in later frames. scaleFor picks a drawing's
 * scale, which together with the drawing's id and the tile position forms the key. prepare paints
 * missing tiles on several threads, and drawingTile paints on the spot what is still missing.
 * Texts have their own map and are put together from glyphs_. Entries carry the frame of their
 * last use: prepare drops tiles not used in the current frame, while endFrame drops old tiles and
 * texts only over the byte budget.
 */
#include "platform/raster_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <span>
#include <thread>
#include <vector>

#include <cairo.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/art_drawing.h"
#include "platform/art_library.h"

namespace plat {

// Eight buckets to each doubling of scale: 1.5 has log2 0.585, times 8 is 4.68, so bucket 5, which
// bucketScale turns back into about 1.54.
int scaleBucket(double scale) { return static_cast<int>(std::lround(std::log2(scale) * 8.0)); }
double bucketScale(int bucket) { return std::exp2(bucket / 8.0); }

size_t RasterCache::TileHash::operator()(const TileKey& k) const {
    uint64_t h = k.drawing * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(k.kx) * 0xC2B2AE3D27D4EB4Full;
    h ^= static_cast<uint64_t>(k.ky) * 0x165667B19E3779F9ull;
    // Through uint32_t first, so that a negative ty would not spread its sign bits over tx.
    h ^= (static_cast<uint64_t>(static_cast<uint32_t>(k.tx)) << 32 | static_cast<uint32_t>(k.ty)) * 0x27D4EB2F165667C5ull;
    h ^= k.exact ? 1 : 0;
    // Folds high bits into the low ones, which a table of buckets depends on most.
    return static_cast<size_t>(h ^ (h >> 29));
}

RasterCache::TileKey RasterCache::keyOf(const Drawing& d, const RasterScale& s, int tx, int ty) {
    return {d.id(), s.kx, s.ky, tx, ty, s.exact};
}

RasterCache::RasterCache(size_t budgetBytes) : budget_(budgetBytes) {}

void RasterCache::setBaseScale(double scale) {
    // Written as !(scale > 0) so that NaN is refused too. An unchanged scale keeps the cache.
    if (!(scale > 0) || scale == base_) return;
    // Bucket numbers are relative to base_, so old tiles would be found under keys that now mean
    // another size.
    clear();
    base_ = scale;
}

// Pixels and Raster values handed out earlier point into these maps and must not be used after
// this.
void RasterCache::clear() {
    tiles_.clear();
    texts_.clear();
    glyphs_.clear();
    exactScales_.clear();
    stats.cacheBytes = stats.cacheEntries = 0;
}

namespace {

constexpr double kExactUnit = 1 << 20;  // exact scales are kept to 2^-20

// Plain rasters under this many pixels stay plain: packing pays on large art only.
constexpr long kPackFrom = 128 * 128;

// Rasterises w x h pixels with paint(cairo_t*); keeps them plain or packed, whichever is
// smaller (small ones plain). Fully transparent: no pixels at all.
thread_local std::vector<uint32_t> scratch;  // this thread's painting space

// Paints w x h pixels with paint(cairo_t*) into this thread's scratch space; returns them.
template <class Paint>
const uint32_t* paintScratch(int w, int h, Paint paint) {
    // The space grows to the largest request and is reused, so the returned pixels last only until
    // this thread paints again.
    const size_t n = static_cast<size_t>(w) * h;
    if (scratch.size() < n) scratch.resize(n);
    // Cairo paints over what is there, so leftovers of the previous raster must go first.
    std::fill_n(scratch.begin(), n, 0u);
    // Cairo's ARGB32 is premultiplied 0xAARRGGBB words; its stride for it is four bytes a pixel.
    cairo_surface_t* surf = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(scratch.data()),
                                                                CAIRO_FORMAT_ARGB32, w, h, w * 4);
    cairo_t* cr = cairo_create(surf);
    paint(cr);
    cairo_destroy(cr);
    // Cairo may still hold drawing back; the flush writes it to scratch before the pixels are
    // read.
    cairo_surface_flush(surf);
    cairo_surface_destroy(surf);
    return scratch.data();
}

// An entry of w x h pixels, rows `stride` apart, kept plain or packed, whichever is smaller
// (small ones plain), at its exact size. Fully transparent: no pixels at all.
RasterCache::Entry entryOf(const uint32_t* px, int w, int h, int stride) {
    RasterCache::Entry e;
    e.w = w;
    e.h = h;
    // One pass answers two questions. The AND keeps alpha 255 only if every pixel has it: 0xff and
    // 0x80 give 0x80, not opaque. The OR stays 0 only if every pixel is 0.
    uint32_t all = 0xffffffffu, any = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = px[static_cast<size_t>(y) * stride + x];
            all &= p;
            any |= p;
        }
    if (any == 0) return e;  // fully transparent: nothing to draw, remembered as such
    e.opaque = (all >> 24) == 255;
    const size_t plainBytes = static_cast<size_t>(w) * h * 4;
    if (static_cast<long>(w) * h >= kPackFrom) {
        PackedPixels packed = pack(px, w, h, stride);
        // Packing must save more than half: 256 x 256 pixels are 262144 bytes plain, so the packed
        // form is kept below 131072.
        if (packed.bytes() * 2 < plainBytes) {
            e.packed = std::move(packed);
            e.isPacked = true;
            return e;
        }
    }
    e.px.resize(static_cast<size_t>(w) * h);
    // Rows are closed up here: the source's stride may span a whole block of tiles, the entry's is
    // w.
    for (int y = 0; y < h; ++y) std::copy_n(px + static_cast<size_t>(y) * stride, w, e.px.data() + static_cast<size_t>(y) * w);
    return e;
}

}  // namespace

// Chooses between an exact scale and a bucket. It records nothing itself: a new exact scale enters
// exactScales_ when drawingTile or prepare adds a tile at it, and counts toward kMaxExactScales
// from then on.
RasterScale RasterCache::scaleFor(const Drawing& d, double sx, double sy) {
    RasterScale s;
    s.kx = std::llround(sx * kExactUnit);
    s.ky = std::llround(sy * kExactUnit);
    auto& known = exactScales_[d.id()];
    const std::pair<int64_t, int64_t> k{s.kx, s.ky};
    if (std::find(known.begin(), known.end(), k) != known.end() || known.size() < kMaxExactScales) {
        // Taken back from the rounded integers, so that equal keys mean equal painting scales. 1.5
        // is kept as 1572864 and comes back as 1.5.
        s.sx = s.kx / kExactUnit;
        s.sy = s.ky / kExactUnit;
        if (s.sx > 0 && s.sy > 0) return s;
    }
    // Shown at ever new scales (an animated zoom): the nearest bucket's, composed filtered.
    s.exact = false;
    // With base_ 2 and sx 3 the ratio 1.5 falls in bucket 5, so the tile is painted at about 2 *
    // 1.54 = 3.08.
    s.kx = scaleBucket(sx / base_);
    s.ky = scaleBucket(sy / base_);
    s.sx = base_ * bucketScale(static_cast<int>(s.kx));
    s.sy = base_ * bucketScale(static_cast<int>(s.ky));
    return s;
}

// Rounds up to whole pixels. The small subtraction keeps floating-point noise from adding one:
// 110.0000000001 gives 110, not 111.
void RasterCache::rasterSize(const Drawing& d, const RasterScale& s, int* w, int* h) {
    const Rect vb = d.bounds();
    *w = static_cast<int>(std::ceil(vb.width * s.sx - 1e-9));
    *h = static_cast<int>(std::ceil(vb.height * s.sy - 1e-9));
}

RasterCache::Entry RasterCache::rasteriseTile(const Drawing& d, const RasterScale& s, int tx, int ty, bool ownCopy) {
    std::vector<Entry> one;
    rasteriseTiles(d, s, tx, ty, 1, 1, ownCopy, &one);
    return std::move(one.front());
}

// Paints a block of nx by ny tiles in one go and cuts it up, row by row, into out. Tiles beyond
// the drawing's edge stay empty with width 0, which callers use to leave them out of the
// rasterised count.
void RasterCache::rasteriseTiles(const Drawing& d, const RasterScale& s, int tx0, int ty0, int nx, int ny, bool ownCopy,
                                 std::vector<Entry>* out) {
    int fullW, fullH;
    rasterSize(d, s, &fullW, &fullH);
    const int x0 = tx0 * kTile, y0 = ty0 * kTile;
    // The block ends at the drawing's edge, so the last column and row can be narrower than a full
    // tile.
    const int w = std::min(nx * kTile, fullW - x0), h = std::min(ny * kTile, fullH - y0);
    out->assign(static_cast<size_t>(nx) * ny, Entry{});
    if (w <= 0 || h <= 0) return;
    const Rect vb = d.bounds();
    const uint32_t* px = paintScratch(w, h, [&](cairo_t* cr) {
        // Translated before scaling, so the offset counts in raster pixels and not in the
        // drawing's units.
        cairo_translate(cr, -x0, -y0);
        cairo_scale(cr, s.sx, s.sy);
        if (ownCopy)
            d.paintOwnCopy(cr, vb.width, vb.height);
        else
            d.paint(cr, vb.width, vb.height);
    });
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int tw = std::min(kTile, w - i * kTile), th = std::min(kTile, h - j * kTile);
            if (tw > 0 && th > 0)
                (*out)[static_cast<size_t>(j) * nx + i] =
                    entryOf(px + static_cast<size_t>(j) * kTile * w + i * kTile, tw, th, w);
        }
}

// Must follow each insertion, as erase and endFrame subtract the same entry again. Texts pass
// false because their glyphs are counted as rasterised instead.
void RasterCache::added(const Entry& e, bool rasterised) {
    ++stats.cacheEntries;
    stats.cacheBytes += e.bytes();
    if (rasterised) ++stats.rasterized;
}

// Returns pointers into the cached entry. An unordered_map does not move its elements when it
// grows, so they hold until that entry is erased or the cache cleared.
Raster RasterCache::drawingTile(const Drawing& d, const RasterScale& s, int tx, int ty, bool plain) {
    const TileKey key = keyOf(d, s, tx, ty);
    auto it = tiles_.find(key);
    if (it == tiles_.end()) {
        it = tiles_.emplace(key, rasteriseTile(d, s, tx, ty, false)).first;
        added(it->second, it->second.w > 0);
        // From now on scaleFor gives this scale as exact for the drawing, even once the limit is
        // reached.
        if (s.exact) {
            auto& known = exactScales_[d.id()];
            if (std::find(known.begin(), known.end(), std::pair{s.kx, s.ky}) == known.end()) known.emplace_back(s.kx, s.ky);
        }
    }
    Entry& e = it->second;
    e.lastUsed = frame_;
    // Done once per entry; later calls find px filled and reuse it.
    if (plain && e.isPacked && e.px.empty()) {
        // Packed art shown rotated or scaled: its plain pixels are kept beside.
        e.px = unpack(e.packed);
        stats.cacheBytes += e.px.capacity() * 4;
    }
    Raster r;
    // Both forms can be set at once. A fully transparent tile has neither, and there is nothing to
    // draw.
    if (!e.px.empty()) r.plain = Pixels{e.px.data(), e.w, e.h, e.w, e.opaque};
    if (e.isPacked) r.packed = &e.packed;
    return r;
}

void RasterCache::erase(std::unordered_map<TileKey, Entry, TileHash>::iterator it) {
    // Held at zero, as an unsigned count would wrap round to a huge value and make endFrame evict.
    stats.cacheBytes -= std::min(stats.cacheBytes, it->second.bytes());
    --stats.cacheEntries;
    tiles_.erase(it);
}

// Gets the frame's tiles ready ahead of drawing: old tiles go first, the missing ones are grouped
// into chunks and painted in parallel, and the results enter the map on this thread. The requests
// must outlive the call, since missing points at them.
void RasterCache::prepare(const std::vector<TileRequest>& tiles, int threads) {
    // What is asked for counts as used now; the other tiles the frame has not used go.
    std::vector<const TileRequest*> missing;
    for (const TileRequest& r : tiles) {
        auto it = tiles_.find(keyOf(*r.drawing, r.scale, r.tx, r.ty));
        if (it != tiles_.end())
            it->second.lastUsed = frame_;
        else
            missing.push_back(&r);
    }
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        // Taken before the erase, which invalidates it.
        auto next = std::next(it);
        if (it->second.lastUsed < frame_) {
            erase(it);
            ++stats.evictions;
        }
        it = next;
    }
    // Brings the requests of one drawing together, which the chunking below needs to stop its
    // search at the first other drawing.
    std::sort(missing.begin(), missing.end(), [](const TileRequest* a, const TileRequest* b) {
        return a->drawing->id() < b->drawing->id();
    });
    missing.erase(std::unique(missing.begin(), missing.end(),
                              [](const TileRequest* a, const TileRequest* b) {
                                  return keyOf(*a->drawing, a->scale, a->tx, a->ty) ==
                                         keyOf(*b->drawing, b->scale, b->tx, b->ty);
                              }),
                  missing.end());
    // Done on this thread before a worker starts, so no parse is begun by two threads at once.
    for (const TileRequest* r : missing) art::ensureParsed(*r->drawing);
#if defined(__GLIBC__)
    // Painting space and other large temporaries straight from the system and back to it, not
    // left in the threads' heaps (glibc would raise this threshold after the first such free).
    static const bool fixedThreshold = mallopt(M_MMAP_THRESHOLD, 256 << 10) != 0;
    (void)fixedThreshold;
#endif
    // Painted in chunks of tiles (a drawing is painted whole for each piece, so fewer, larger
    // pieces cost less), each chunk by whichever thread is free. The workers paint with parses
    // of their own, so that one large drawing is shared out too.
    struct Chunk {
        // The request that opened the chunk; its drawing and scale hold for each tile in it.
        const TileRequest* first;
        int tx, ty;
        std::vector<size_t> tiles;  // indices into missing
    };
    std::vector<Chunk> chunks;
    for (size_t i = 0; i < missing.size(); ++i) {
        const TileRequest& r = *missing[i];
        // Integer division rounds down to the chunk's first tile: were kChunk 4, tile 6 would
        // belong to the chunk at 4.
        const int cx = r.tx / kChunk * kChunk, cy = r.ty / kChunk * kChunk;
        if (chunks.empty() || chunks.back().first->drawing != r.drawing ||
            keyOf(*chunks.back().first->drawing, chunks.back().first->scale, chunks.back().tx, chunks.back().ty) !=
                keyOf(*r.drawing, r.scale, cx, cy)) {
            // Same drawing and scale, same chunk: requests were sorted, look back a little.
            bool found = false;
            // Scales and chunks of one drawing may alternate in the list, so the fitting chunk
            // need not be the last.
            for (auto c = chunks.rbegin(); c != chunks.rend() && c->first->drawing == r.drawing; ++c)
                if (c->tx == cx && c->ty == cy && c->first->scale.kx == r.scale.kx && c->first->scale.ky == r.scale.ky &&
                    c->first->scale.exact == r.scale.exact) {
                    c->tiles.push_back(i);
                    found = true;
                    break;
                }
            if (!found) chunks.push_back({&r, cx, cy, {i}});
        } else {
            chunks.back().tiles.push_back(i);
        }
    }
    // Sized up front. An index belongs to one chunk and a chunk to one thread, so the threads
    // write separate elements without a lock.
    std::vector<Entry> done(missing.size());
    std::atomic<size_t> next{0};
    auto work = [&](bool ownCopy) {
        std::vector<Entry> painted;
        // fetch_add gives out each chunk number once; a thread ends when the numbers run past the
        // last chunk.
        for (size_t c; (c = next.fetch_add(1)) < chunks.size();) {
            const Chunk& ch = chunks[c];
            // Starts inside out and closes round the tiles that are missing: columns 5 and 7 give
            // lo 5 and hi 8, so three columns are painted.
            int lo = ch.tx + kChunk, hi = ch.tx, top = ch.ty + kChunk, bottom = ch.ty;
            for (size_t i : ch.tiles) {
                lo = std::min(lo, missing[i]->tx);
                hi = std::max(hi, missing[i]->tx + 1);
                top = std::min(top, missing[i]->ty);
                bottom = std::max(bottom, missing[i]->ty + 1);
            }
            rasteriseTiles(*ch.first->drawing, ch.first->scale, lo, top, hi - lo, bottom - top, ownCopy, &painted);
            // Index within the painted block, by rows: with three columns, the tile two right and
            // one down is 1 * 3 + 2 = 5.
            for (size_t i : ch.tiles)
                done[i] = std::move(painted[static_cast<size_t>(missing[i]->ty - top) * (hi - lo) + (missing[i]->tx - lo)]);
        }
    };
    // No more threads than chunks: 8 allowed and 3 chunks make 3, of which two are started and one
    // is this thread. No chunks still gives 1.
    const int n = std::clamp(threads, 1, static_cast<int>(std::max<size_t>(chunks.size(), 1)));
    std::vector<std::thread> pool;
    for (int t = 1; t < n; ++t) pool.emplace_back(work, true);
    // This thread takes chunks too and paints from the shared parse, which no worker uses.
    work(false);
    // done may be read only after the joins; from here on a single thread changes the map and the
    // counts.
    for (std::thread& t : pool) t.join();
    for (size_t i = 0; i < missing.size(); ++i) {
        const TileRequest& r = *missing[i];
        Entry& e = tiles_.emplace(keyOf(*r.drawing, r.scale, r.tx, r.ty), std::move(done[i])).first->second;
        e.lastUsed = frame_;
        added(e, e.w > 0);
        if (e.w > 0) ++stats.prepared;
        if (r.scale.exact) {
            auto& known = exactScales_[r.drawing->id()];
            if (std::find(known.begin(), known.end(), std::pair{r.scale.kx, r.scale.ky}) == known.end())
                known.emplace_back(r.scale.kx, r.scale.ky);
        }
    }
    scratch = {};
#if defined(__GLIBC__)
    // The dropped rasters and the threads' scratch space go back to the system.
    if (!missing.empty()) malloc_trim(0);
#endif
}

void RasterCache::prepareText(const TextField& t, double sx, double sy) {
    const size_t glyphBytes = glyphs_.bytes();
    // Rounded just as text() rounds, so that the glyphs made here are the ones it looks for.
    const long n = glyphs_.prepare(t, std::llround(sx * kExactUnit) / kExactUnit, std::llround(sy * kExactUnit) / kExactUnit);
    stats.rasterized += n;
    stats.prepared += n;
    stats.cacheBytes += glyphs_.bytes() - glyphBytes;
    // Also builds the whole text's entry, so drawing it in this frame is a plain lookup.
    text(t, sx, sy);
}

Pixels RasterCache::text(const TextField& t, double sx, double sy) {
    const TextFormat& f = t.format;
    // The key holds what the look depends on. The zero bytes keep the parts apart: text "ab" with
    // font "c" differs from "a" with "bc".
    std::string key = t.text;
    key += '\0';
    key += f.font;
    key += '\0';
    key += f.align;
    char buf[128];
    const long long kx = std::llround(sx * kExactUnit), ky = std::llround(sy * kExactUnit);
    std::snprintf(buf, sizeof buf, "|%.4g|%d|%06x|%.4g|%.4g|%lld|%lld", f.size, f.bold ? 1 : 0, f.color & 0xffffff,
                  t.boxWidth, t.boxHeight, kx, ky);
    key += buf;
    // One lookup either finds the entry or makes an empty one, and fresh tells which.
    auto [it, fresh] = texts_.try_emplace(std::move(key));
    Entry& e = it->second;
    e.lastUsed = frame_;
    if (fresh) {
        // Painted at the scale in the key, so a later call whose scale rounds the same finds
        // fitting pixels.
        sx = kx / kExactUnit;
        sy = ky / kExactUnit;
        const int tw = static_cast<int>(std::ceil(t.boxWidth * sx - 1e-9));
        const int th = static_cast<int>(std::ceil(t.boxHeight * sy - 1e-9));
        // An empty text or a box over 8192 pixels on a side falls to the else branch: its entry
        // has a size but no pixels, so it is not tried again.
        if (tw > 0 && th > 0 && tw <= 8192 && th <= 8192 && !t.text.empty()) {
            // Put together from glyph rasters: only glyphs not seen before are rasterised.
            e.w = tw;
            e.h = th;
            e.px.assign(static_cast<size_t>(tw) * th, 0);
            const size_t glyphBytes = glyphs_.bytes();
            stats.rasterized += glyphs_.compose(t, sx, sy, e.px.data(), tw, th);
            // New glyphs grow the cache as well, so their bytes count toward the same budget.
            stats.cacheBytes += glyphs_.bytes() - glyphBytes;
            if (std::all_of(e.px.begin(), e.px.end(), [](uint32_t p) { return p == 0; })) e.px = {};
            added(e, false);
        } else {
            e.w = std::max(tw, 0);
            e.h = std::max(th, 0);
            added(e, false);
        }
    }
    return e.px.empty() ? Pixels{nullptr, e.w, e.h, e.w, false} : Pixels{e.px.data(), e.w, e.h, e.w, e.opaque};
}

// Brings the cache back under its budget, oldest entries first. What the current frame used is
// spared, so the cache stays over budget when a single frame needs more than that.
void RasterCache::endFrame() {
    if (stats.cacheBytes <= budget_) return;
    struct Victim {
        uint64_t lastUsed;
        // One of tile and text is set and names the map. Both point at keys inside the maps, which
        // stay put while other entries are erased.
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
        // Goes down to three quarters, leaving room before the next clearing: a budget of 64 MiB
        // is cut to 48 MiB.
        if (stats.cacheBytes <= budget_ * 3 / 4) break;
        size_t bytes = 0;
        if (v.tile) {
            erase(tiles_.find(*v.tile));
        } else {
            auto it = texts_.find(*v.text);
            // Read before the erase, after which the entry is gone.
            bytes = it->second.bytes();
            texts_.erase(it);
            stats.cacheBytes -= std::min(stats.cacheBytes, bytes);
            --stats.cacheEntries;
        }
        ++stats.evictions;
    }
}

}  // namespace plat
