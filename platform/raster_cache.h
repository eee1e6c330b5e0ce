// Rasters of vector content, kept across frames: drawing tiles per scale bucket and text fields
// per content, as premultiplied ARGB32 for the compositor. Least recently used entries go when
// the cache is over its budget; nothing used in the current frame is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/compositor.h"
#include "platform/display.h"

namespace plat {

struct RenderStats {
    long rasterized = 0;  // drawing tiles and text fields rasterised with cairo
    long quads = 0;       // rasters and bitmaps composed
    long evictions = 0;
    size_t cacheBytes = 0;
    size_t cacheEntries = 0;
};

// Scale buckets: eight per octave, so content is rasterised at most ~4.5 % off its shown size.
int scaleBucket(double scale);
double bucketScale(int bucket);

class RasterCache {
public:
    static constexpr int kTile = 512;  // tile edge in raster pixels

    explicit RasterCache(size_t budgetBytes);
    RasterCache(const RasterCache&) = delete;
    RasterCache& operator=(const RasterCache&) = delete;

    // Buckets are counted from this scale (the screen's), so that content shown at it is
    // rasterised at exactly its size. Changing it drops every raster.
    void setBaseScale(double scale);
    double baseScale() const { return base_; }
    // The raster scale of a bucket.
    double rasterScale(int bucket) const { return base_ * bucketScale(bucket); }
    // The bucket of a shown scale.
    int bucketOf(double scale) const { return scaleBucket(scale / base_); }

    // One tile of a drawing rasterised at bucket scales (bx, by); tile (tx, ty) covers raster
    // pixels [tx * kTile, ...). No data when the drawing has no pixels there.
    Pixels drawingTile(const Drawing& d, int bx, int by, int tx, int ty);
    // A text field's box rasterised at bucket scales.
    Pixels text(const TextField& t, int bx, int by);

    void beginFrame() { ++frame_; }
    void endFrame();  // evicts down to the budget
    void clear();

    RenderStats stats;

private:
    struct Entry {
        std::vector<uint32_t> px;  // empty when fully transparent
        int w = 0, h = 0;
        bool opaque = false;
        uint64_t lastUsed = 0;
        size_t bytes() const { return px.size() * 4; }
        Pixels pixels() const { return {px.empty() ? nullptr : px.data(), w, h, w, opaque}; }
    };
    struct TileKey {
        uint64_t drawing;
        int32_t bx, by, tx, ty;
        bool operator==(const TileKey&) const = default;
    };
    struct TileHash {
        size_t operator()(const TileKey& k) const;
    };
    // Rasterises w x h pixels with paint(cairo_t*) into e.
    template <class Paint>
    void rasterise(Entry& e, int w, int h, Paint paint);

    size_t budget_;
    double base_ = 1;
    uint64_t frame_ = 1;
    std::unordered_map<TileKey, Entry, TileHash> tiles_;
    std::unordered_map<std::string, Entry> texts_;
};

}  // namespace plat
