// Rasters of vector content, kept across frames: drawing tiles per scale and text fields per
// content, as premultiplied ARGB32 for the compositor, large ones packed in runs. Least recently
// used entries go when the cache is over its budget; nothing used in the current frame is
// dropped. prepare() rasterises a set of tiles at once on several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/compositor.h"
#include "platform/display.h"
#include "platform/text_raster.h"

namespace plat {

struct RenderStats {
    long rasterized = 0;  // drawing tiles and text fields rasterised with cairo, prepared ones included
    long prepared = 0;    // of those, rasterised by prepare()
    long quads = 0;       // rasters and bitmaps composed
    long mapped = 0;      // of those, through an affine map (rotated or resampled), not 1:1
    long evictions = 0;
    size_t cacheBytes = 0;
    size_t cacheEntries = 0;
};

// Scale buckets: eight per octave, so content is rasterised at most ~4.5 % off its shown size.
int scaleBucket(double scale);
double bucketScale(int bucket);

// The scale a drawing is rasterised at: exactly the one it is shown at (to 2^-20), so that it
// is composed 1:1, or for a drawing shown at ever new scales the nearest bucket's.
struct RasterScale {
    double sx = 1, sy = 1;   // raster pixels per unit of the drawing
    int64_t kx = 0, ky = 0;  // cache key
    bool exact = true;
};

// One cached tile: plain pixels, or packed ones (plain.data then null unless asked for).
struct Raster {
    Pixels plain;
    const PackedPixels* packed = nullptr;
    bool empty() const { return !plain.data && !packed; }
};

class RasterCache {
public:
    static constexpr int kTile = 512;         // tile edge in raster pixels
    static constexpr int kMaxExactScales = 6;  // per drawing; further scales go to buckets

    explicit RasterCache(size_t budgetBytes);
    RasterCache(const RasterCache&) = delete;
    RasterCache& operator=(const RasterCache&) = delete;

    // Buckets are counted from this scale (the screen's), so that content shown at it is
    // rasterised at exactly its size. Changing it drops every raster.
    void setBaseScale(double scale);
    double baseScale() const { return base_; }
    void setBudget(size_t bytes) { budget_ = bytes; }
    size_t budget() const { return budget_; }

    // The raster scale for a drawing shown at axis scales (sx, sy).
    RasterScale scaleFor(const Drawing& d, double sx, double sy);
    // Raster size of a whole drawing at a scale, in pixels.
    static void rasterSize(const Drawing& d, const RasterScale& s, int* w, int* h);

    // One tile of a drawing; tile (tx, ty) covers raster pixels [tx * kTile, ...). Empty when
    // the drawing has no pixels there. plain: the caller needs plain pixels (to map them).
    Raster drawingTile(const Drawing& d, const RasterScale& s, int tx, int ty, bool plain);
    // A text field's box rasterised at scales (sx, sy).
    Pixels text(const TextField& t, double sx, double sy);
    // Makes ready the text and every printable ASCII glyph of its font at that scale.
    void prepareText(const TextField& t, double sx, double sy);

    struct TileRequest {
        const Drawing* drawing;
        RasterScale scale;
        int tx, ty;
    };
    // Makes these tiles ready, rasterising the missing ones on up to `threads` threads, and
    // drops every drawing tile not asked for that the current frame has not used.
    void prepare(const std::vector<TileRequest>& tiles, int threads);

    void beginFrame() { ++frame_; }
    void endFrame();  // evicts down to the budget
    void clear();

    RenderStats stats;

    struct Entry {
        std::vector<uint32_t> px;  // plain pixels; empty when packed only or fully transparent
        PackedPixels packed;
        bool isPacked = false;
        int w = 0, h = 0;
        bool opaque = false;
        uint64_t lastUsed = 0;
        size_t bytes() const { return px.capacity() * 4 + (isPacked ? packed.bytes() : 0); }
    };

private:
    struct TileKey {
        uint64_t drawing;
        int64_t kx, ky;
        int32_t tx, ty;
        bool exact;
        bool operator==(const TileKey&) const = default;
    };
    struct TileHash {
        size_t operator()(const TileKey& k) const;
    };
    static TileKey keyOf(const Drawing& d, const RasterScale& s, int tx, int ty);
    // ownCopy: painted with the calling thread's own parse of the drawing.
    static Entry rasteriseTile(const Drawing& d, const RasterScale& s, int tx, int ty, bool ownCopy);
    // nx x ny tiles from (tx, ty) painted at once, row by row into out.
    static void rasteriseTiles(const Drawing& d, const RasterScale& s, int tx, int ty, int nx, int ny, bool ownCopy,
                               std::vector<Entry>* out);
    static constexpr int kChunk = 4;  // tiles along each side of a chunk painted at once
    void added(const Entry& e, bool rasterised);
    void erase(std::unordered_map<TileKey, Entry, TileHash>::iterator it);

    size_t budget_;
    double base_ = 1;
    uint64_t frame_ = 1;
    std::unordered_map<TileKey, Entry, TileHash> tiles_;
    std::unordered_map<std::string, Entry> texts_;
    TextRaster glyphs_;
    // Exact scales each drawing has been rasterised at.
    std::unordered_map<uint64_t, std::vector<std::pair<int64_t, int64_t>>> exactScales_;
};

}  // namespace plat
