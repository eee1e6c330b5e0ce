// Textures of rasterised content, kept across frames: drawing tiles per scale bucket, text
// fields per content, bitmaps per version. Least recently used entries go when the cache is
// over its budget; nothing used in the current frame is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/display.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace plat {

struct RenderStats {
    long rasterized = 0;  // drawing tiles and text fields rasterised with cairo
    long uploads = 0;     // bitmap uploads
    long quads = 0;       // textured quads composed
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

    RasterCache(SDL_Renderer* renderer, size_t budgetBytes);
    ~RasterCache();
    RasterCache(const RasterCache&) = delete;
    RasterCache& operator=(const RasterCache&) = delete;

    // Texture of one tile of a drawing rasterised at bucket scales (bx, by); tile (tx, ty)
    // covers raster pixels [tx * kTile, ...). Null when the drawing has no pixels there.
    SDL_Texture* drawingTile(const Drawing& d, int bx, int by, int tx, int ty, int* w, int* h);
    // Texture of a text field's box rasterised at bucket scales.
    SDL_Texture* text(const TextField& t, int bx, int by, int* w, int* h);
    // Texture of a bitmap's pixels (uploaded again only when its version changes).
    SDL_Texture* bitmap(const std::shared_ptr<BitmapData>& data);

    void beginFrame() { ++frame_; }
    void endFrame();  // evicts down to the budget
    void clear();

    RenderStats stats;

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        size_t bytes = 0;
        uint64_t lastUsed = 0;
        uint64_t version = 0;
        std::weak_ptr<BitmapData> source;
    };
    struct TileKey {
        uint64_t drawing;
        int32_t bx, by, tx, ty;
        bool operator==(const TileKey&) const = default;
    };
    struct TileHash {
        size_t operator()(const TileKey& k) const;
    };
    SDL_Texture* upload(const uint32_t* premultiplied, int w, int h, int stride, bool smooth);
    void store(Entry& e, SDL_Texture* tex, int w, int h);
    void drop(Entry& e);

    SDL_Renderer* renderer_;
    size_t budget_;
    uint64_t frame_ = 1;
    std::unordered_map<TileKey, Entry, TileHash> tiles_;
    std::unordered_map<std::string, Entry> texts_;
    std::unordered_map<const BitmapData*, Entry> bitmaps_;
};

}  // namespace plat
