// Software compositing into one ARGB32 frame buffer: premultiplied "over" of cached rasters,
// 1:1 at integer offsets (the common case, from plain or run-length packed pixels) or through an
// affine map with nearest or bilinear sampling. Needs no GPU and no SDL.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/display.h"

namespace plat {

// Premultiplied ARGB32 pixels (0xAARRGGBB words), rows `stride` words apart.
// Premultiplied ARGB32 arithmetic shared by everything that blends pixels.
namespace argb {

// Every channel of p times a / 255, rounded; exact for all 8-bit values (a = 255 keeps p).
inline uint32_t scale(uint32_t p, uint32_t a) {
    uint32_t rb = (p & 0xff00ffu) * a + 0x800080u;
    rb = ((rb + ((rb >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
    uint32_t ag = ((p >> 8) & 0xff00ffu) * a + 0x800080u;
    ag = (ag + ((ag >> 8) & 0xff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// Premultiplied source over destination.
inline uint32_t over(uint32_t d, uint32_t s) { return s + scale(d, 255 - (s >> 24)); }

}  // namespace argb

struct Pixels {
    const uint32_t* data = nullptr;
    int width = 0, height = 0, stride = 0;
    bool opaque = false;  // every pixel has alpha 255
};

// Pixels packed in runs, row by row: flat colour and transparency (most of drawn art) cost a
// word or two a run instead of a word a pixel. Composed only 1:1.
struct PackedPixels {
    int width = 0, height = 0;
    std::vector<uint32_t> words;  // runs: a header (kind << 30 | length), then its pixels
    std::vector<uint32_t> rows;   // where each row's runs start in words; height + 1 entries
    size_t bytes() const { return (words.capacity() + rows.capacity()) * 4; }
};

// Packs w x h premultiplied pixels, rows `stride` words apart.
PackedPixels pack(const uint32_t* px, int w, int h, int stride);
// The plain pixels back (w x h words).
std::vector<uint32_t> unpack(const PackedPixels& p);

class FrameBuffer {
public:
    void resize(int width, int height);
    void fill(uint32_t argb);
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t* row(int y) { return px_.data() + static_cast<size_t>(y) * width_; }
    const uint32_t* data() const { return px_.data(); }
    uint32_t pixel(int x, int y) const {
        return x < 0 || y < 0 || x >= width_ || y >= height_ ? 0 : px_[static_cast<size_t>(y) * width_ + x];
    }

private:
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> px_;
};

// Destination pixels [x0, x1) x [y0, y1) that an operation may touch.
struct Clip {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

enum class Sampling { Nearest, Bilinear };

// Source over destination with the source's top left pixel at (x, y); alpha 0..255 scales it.
void blendAt(FrameBuffer& dst, const Pixels& src, int x, int y, int alpha, const Clip& clip);

// The same for packed pixels.
void blendPacked(FrameBuffer& dst, const PackedPixels& src, int x, int y, int alpha, const Clip& clip);

// Source over destination through an affine map. The source is the part [ox, ox + width) x
// [oy, oy + height) of a raster space whose point (u, v) is shown at m * (u, v): pieces of one
// raster (its tiles) given the same m cover every destination pixel exactly once, without
// gaps. A destination pixel is covered when its centre maps into the source.
void blendMapped(FrameBuffer& dst, const Pixels& src, int ox, int oy, const Matrix& m, int alpha, Sampling sampling,
                 const Clip& clip);

// Runs a job on bands of the frame at once: the calling thread takes band 0, resident workers
// the others. Bands touch disjoint pixels, so the result does not depend on the thread count.
class BandPool {
public:
    explicit BandPool(int threads);  // threads in all, the caller's included; at least 1
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    int threads() const { return static_cast<int>(workers_.size()) + 1; }
    // job(band) for every band in [0, threads()); returns when all are done.
    void run(const std::function<void(int band)>& job);
    // Threads worth using on this machine.
    static int automatic();

private:
    void work(int band);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* job_ = nullptr;
    uint64_t generation_ = 0;
    int pending_ = 0;
    bool stop_ = false;
};

}  // namespace plat
