#include "platform/compositor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Row kernels are plain loops written for the vectoriser, which -O2 alone leaves scalar; where
// the compiler can, they are also built for AVX2 and picked at load time.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define BRACKWEN_KERNEL \
    __attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic"), target_clones("avx2", "default")))
#elif defined(__GNUC__) && !defined(__clang__)
#define BRACKWEN_KERNEL __attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic")))
#else
#define BRACKWEN_KERNEL
#endif

namespace plat {

void FrameBuffer::resize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    px_.resize(static_cast<size_t>(width_) * height_);
}

void FrameBuffer::fill(uint32_t argb) { std::fill(px_.begin(), px_.end(), argb); }

namespace {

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

// Channel-wise a + (b - a) * w / 256, w in 0..256.
inline uint32_t lerp(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t iw = 256 - w;
    const uint32_t rb = (((a & 0xff00ffu) * iw + (b & 0xff00ffu) * w) >> 8) & 0xff00ffu;
    const uint32_t ag = (((a >> 8) & 0xff00ffu) * iw + ((b >> 8) & 0xff00ffu) * w) & 0xff00ff00u;
    return rb | ag;
}

BRACKWEN_KERNEL void overRow(uint32_t* __restrict d, const uint32_t* __restrict s, int n) {
    for (int i = 0; i < n; ++i) d[i] = over(d[i], s[i]);
}

BRACKWEN_KERNEL void overRowAlpha(uint32_t* __restrict d, const uint32_t* __restrict s, int n, uint32_t alpha) {
    for (int i = 0; i < n; ++i) d[i] = over(d[i], scale(s[i], alpha));
}

// Positions in 16.16 fixed point: u, v of the first pixel's centre relative to the source, du,
// dv per pixel. The caller keeps every position inside the source (see kMaxFixed).
constexpr int kMaxFixed = 16384;

BRACKWEN_KERNEL void nearestRow(uint32_t* __restrict d, int n, const uint32_t* __restrict src, int stride, int w,
                                int h, int32_t u, int32_t du, int32_t v, int32_t dv, uint32_t alpha) {
    for (int i = 0; i < n; ++i) {
        const int x = std::clamp((u + i * du) >> 16, 0, w - 1);
        const int y = std::clamp((v + i * dv) >> 16, 0, h - 1);
        d[i] = over(d[i], scale(src[y * stride + x], alpha));
    }
}

// Texel centres sit at half-integers: the caller passes positions less half a texel, plus one
// texel so that they stay positive.
BRACKWEN_KERNEL void bilinearRow(uint32_t* __restrict d, int n, const uint32_t* __restrict src, int stride, int w,
                                 int h, int32_t u, int32_t du, int32_t v, int32_t dv, uint32_t alpha) {
    for (int i = 0; i < n; ++i) {
        const int32_t fx = u + i * du, fy = v + i * dv;
        const int x0 = (fx >> 16) - 1, y0 = (fy >> 16) - 1;
        const uint32_t wx = (fx >> 8) & 255, wy = (fy >> 8) & 255;
        const int xa = std::clamp(x0, 0, w - 1), xb = std::clamp(x0 + 1, 0, w - 1);
        const int ya = std::clamp(y0, 0, h - 1) * stride, yb = std::clamp(y0 + 1, 0, h - 1) * stride;
        const uint32_t top = lerp(src[ya + xa], src[ya + xb], wx);
        const uint32_t bottom = lerp(src[yb + xa], src[yb + xb], wx);
        d[i] = over(d[i], scale(lerp(top, bottom, wy), alpha));
    }
}

int32_t fixed(double v) { return static_cast<int32_t>(std::floor(v * 65536 + 0.5)); }

Clip within(const FrameBuffer& dst, const Clip& clip) {
    return {std::max(clip.x0, 0), std::max(clip.y0, 0), std::min(clip.x1, dst.width()), std::min(clip.y1, dst.height())};
}

}  // namespace

void blendAt(FrameBuffer& dst, const Pixels& src, int x, int y, int alpha, const Clip& clip) {
    if (!src.data || alpha <= 0) return;
    const Clip c = within(dst, clip);
    const int x0 = std::max(x, c.x0), x1 = std::min(x + src.width, c.x1);
    const int y0 = std::max(y, c.y0), y1 = std::min(y + src.height, c.y1);
    if (x0 >= x1 || y0 >= y1) return;
    const int n = x1 - x0;
    const uint32_t a = static_cast<uint32_t>(std::min(alpha, 255));
    for (int row = y0; row < y1; ++row) {
        uint32_t* d = dst.row(row) + x0;
        const uint32_t* s = src.data + static_cast<size_t>(row - y) * src.stride + (x0 - x);
        if (a == 255 && src.opaque)
            std::memcpy(d, s, static_cast<size_t>(n) * 4);
        else if (a == 255)
            overRow(d, s, n);
        else
            overRowAlpha(d, s, n, a);
    }
}

void blendMapped(FrameBuffer& dst, const Pixels& src, int ox, int oy, const Matrix& m, int alpha, Sampling sampling,
                 const Clip& clip) {
    if (!src.data || alpha <= 0 || src.width <= 0 || src.height <= 0) return;
    if (src.width > kMaxFixed || src.height > kMaxFixed) {
        // Beyond fixed point's reach: in pieces (rows of the source are `stride` apart).
        for (int y = 0; y < src.height; y += kMaxFixed)
            for (int x = 0; x < src.width; x += kMaxFixed) {
                const Pixels part{src.data + static_cast<size_t>(y) * src.stride + x, std::min(kMaxFixed, src.width - x),
                                  std::min(kMaxFixed, src.height - y), src.stride, src.opaque};
                blendMapped(dst, part, ox + x, oy + y, m, alpha, sampling, clip);
            }
        return;
    }
    const double det = m.a * m.d - m.b * m.c;
    if (!std::isfinite(det) || std::abs(det) < 1e-12) return;
    const Matrix inv = m.inverted();
    const Clip c = within(dst, clip);
    const Rect box = m.apply(Rect{double(ox), double(oy), double(src.width), double(src.height)});
    const int bx0 = std::max(c.x0, static_cast<int>(std::floor(std::max(box.x, -1e9))));
    const int bx1 = std::min(c.x1, static_cast<int>(std::ceil(std::min(box.right(), 1e9))));
    const int by0 = std::max(c.y0, static_cast<int>(std::floor(std::max(box.y, -1e9))));
    const int by1 = std::min(c.y1, static_cast<int>(std::ceil(std::min(box.bottom(), 1e9))));
    if (bx0 >= bx1 || by0 >= by1) return;
    const double u0 = ox, u1 = double(ox) + src.width, v0 = oy, v1 = double(oy) + src.height;
    const uint32_t a = static_cast<uint32_t>(std::min(alpha, 255));
    for (int y = by0; y < by1; ++y) {
        const double py = y + 0.5;
        const double ub = inv.c * py + inv.tx, vb = inv.d * py + inv.ty;
        // Coverage is decided by this one expression, so that tiles of a raster meet exactly.
        auto uAt = [&](int x) { return inv.a * (x + 0.5) + ub; };
        auto vAt = [&](int x) { return inv.b * (x + 0.5) + vb; };
        auto inside = [&](int x) {
            const double u = uAt(x), v = vAt(x);
            return u >= u0 && u < u1 && v >= v0 && v < v1;
        };
        // The covered run of the row, from the half-planes, then made exact at its ends.
        double lo = bx0 - 2.0, hi = bx1 + 2.0;
        bool empty = false;
        auto limit = [&](double k, double base, double mn, double mx) {
            if (std::abs(k) < 1e-12) {
                empty = empty || base < mn || base >= mx;
                return;
            }
            double p = (mn - base) / k, q = (mx - base) / k;
            if (k < 0) std::swap(p, q);
            lo = std::max(lo, p);
            hi = std::min(hi, q);
        };
        limit(inv.a, ub, u0, u1);
        limit(inv.b, vb, v0, v1);
        if (empty || !(lo < hi)) continue;
        int xs = std::max(bx0, static_cast<int>(std::floor(lo - 0.5)) - 1);
        int xe = std::min(bx1, static_cast<int>(std::ceil(hi - 0.5)) + 1);
        while (xs < xe && !inside(xs)) ++xs;
        while (xe > xs && !inside(xe - 1)) --xe;
        while (xs > bx0 && inside(xs - 1)) --xs;
        while (xe < bx1 && inside(xe)) ++xe;
        if (xs >= xe) continue;
        uint32_t* d = dst.row(y) + xs;
        const double su = uAt(xs) - ox, sv = vAt(xs) - oy;
        if (sampling == Sampling::Nearest)
            nearestRow(d, xe - xs, src.data, src.stride, src.width, src.height, fixed(su), fixed(inv.a), fixed(sv),
                       fixed(inv.b), a);
        else
            bilinearRow(d, xe - xs, src.data, src.stride, src.width, src.height, fixed(su + 0.5), fixed(inv.a),
                        fixed(sv + 0.5), fixed(inv.b), a);
    }
}

BandPool::BandPool(int threads) {
    for (int band = 1; band < threads; ++band) workers_.emplace_back([this, band] { work(band); });
}

BandPool::~BandPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

int BandPool::automatic() {
    // A few bands pay; more fight the game's own threads for little.
    const unsigned n = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(n / 2, 1u, 4u));
}

void BandPool::run(const std::function<void(int)>& job) {
    if (workers_.empty()) {
        job(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
        pending_ = static_cast<int>(workers_.size());
        ++generation_;
    }
    wake_.notify_all();
    job(0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    job_ = nullptr;
}

void BandPool::work(int band) {
    uint64_t seen = 0;
    for (;;) {
        const std::function<void(int)>* job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            job = job_;
        }
        (*job)(band);
        std::lock_guard<std::mutex> lock(mutex_);
        if (--pending_ == 0) done_.notify_one();
    }
}

}  // namespace plat
