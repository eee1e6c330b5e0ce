/*
 * Draws 32-bit pixel rasters into a FrameBuffer in software, at whole-pixel positions, from a
 * run-length packed form, or through a matrix. Each drawing function first cuts its work down to
 * the buffer and the clip, then passes spans of single rows to small kernels, which do not check
 * the destination's bounds themselves. Packing and blending of packed rasters share one word
 * format, so a change to it has to be made in pack, unpack and blendPacked together. BandPool
 * stands apart: it runs one job at once on the calling thread and on standing workers, and the
 * drawing functions here do not start it.
 */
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
// GCC on other processors, or under the address sanitizer: vectorised for the build's own
// instruction set, with no choice at load time.
#define BRACKWEN_KERNEL __attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic")))
#else
#define BRACKWEN_KERNEL
#endif

namespace plat {

// Negative sizes become 0. Old pixels are not cleared and keep their order in memory, so after a
// change of width they show up in other places until fill or drawing covers them.
void FrameBuffer::resize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    px_.resize(static_cast<size_t>(width_) * height_);
}

void FrameBuffer::fill(uint32_t argb) { std::fill(px_.begin(), px_.end(), argb); }

namespace {

using argb::over;
using argb::scale;

// Channel-wise a + (b - a) * w / 256, w in 0..256.
inline uint32_t lerp(uint32_t a, uint32_t b, uint32_t w) {
    // Works on two channels at a time, each with 8 free bits above it. The weights add up to 256,
    // so a channel reaches at most 255 * 256 = 65280, which fits in 16 bits and cannot spill into
    // its neighbour. From 0 to 255 with w = 128 the result is 32640 >> 8 = 127.
    const uint32_t iw = 256 - w;
    const uint32_t rb = (((a & 0xff00ffu) * iw + (b & 0xff00ffu) * w) >> 8) & 0xff00ffu;
    // Alpha and green were shifted down before the multiplication, so the product already lies in
    // their own places and needs only the mask.
    const uint32_t ag = (((a >> 8) & 0xff00ffu) * iw + ((b >> 8) & 0xff00ffu) * w) & 0xff00ff00u;
    return rb | ag;
}

// The rows must not overlap: __restrict promises that to the compiler, here and in the kernels
// below.
BRACKWEN_KERNEL void overRow(uint32_t* __restrict d, const uint32_t* __restrict s, int n) {
    for (int i = 0; i < n; ++i) d[i] = over(d[i], s[i]);
}

BRACKWEN_KERNEL void overRowAlpha(uint32_t* __restrict d, const uint32_t* __restrict s, int n, uint32_t alpha) {
    for (int i = 0; i < n; ++i) d[i] = over(d[i], scale(s[i], alpha));
}

// Source-over with one colour, whose inverse alpha is worked out once for the row. The colour
// channels of s must already be multiplied by its alpha; otherwise the sum could carry into the
// next channel.
BRACKWEN_KERNEL void fillRow(uint32_t* __restrict d, int n, uint32_t s) {
    const uint32_t inv = 255 - (s >> 24);
    for (int i = 0; i < n; ++i) d[i] = s + scale(d[i], inv);
}

// Positions in 16.16 fixed point: u, v of the first pixel's centre relative to the source, du,
// dv per pixel. The caller keeps every position inside the source (see kMaxFixed).
constexpr int kMaxFixed = 16384;

BRACKWEN_KERNEL void nearestRow(uint32_t* __restrict d, int n, const uint32_t* __restrict src, int stride, int w,
                                int h, int32_t u, int32_t du, int32_t v, int32_t dv, uint32_t alpha) {
    for (int i = 0; i < n; ++i) {
        // The step is rounded to 1/65536, so a position can drift by up to half of that per pixel:
        // after 4096 pixels, 1/32 of a texel. The clamp keeps such a drift at the edge from
        // reading outside the source.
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
        // Takes off the extra texel that the caller added. A sample at 1.0, midway between the
        // centres 0.5 and 1.5, arrives as 1.5 and gives x0 = 0 and wx = 128, an even mix of texels
        // 0 and 1.
        const int x0 = (fx >> 16) - 1, y0 = (fy >> 16) - 1;
        const uint32_t wx = (fx >> 8) & 255, wy = (fy >> 8) & 255;
        // Past the outermost centres both neighbours clamp to the edge texel, so the border keeps
        // its colour and does not fade. A sample at 0.25 gives x0 = -1, and xa and xb are both 0.
        const int xa = std::clamp(x0, 0, w - 1), xb = std::clamp(x0 + 1, 0, w - 1);
        const int ya = std::clamp(y0, 0, h - 1) * stride, yb = std::clamp(y0 + 1, 0, h - 1) * stride;
        const uint32_t top = lerp(src[ya + xa], src[ya + xb], wx);
        const uint32_t bottom = lerp(src[yb + xa], src[yb + xb], wx);
        d[i] = over(d[i], scale(lerp(top, bottom, wy), alpha));
    }
}

// Rounds to the nearest 1/65536; floor keeps the rounding the same on both sides of zero.
int32_t fixed(double v) { return static_cast<int32_t>(std::floor(v * 65536 + 0.5)); }

// The result may be inside out when the clip lies off the buffer, so callers have to test for an
// empty span before they use it.
Clip within(const FrameBuffer& dst, const Clip& clip) {
    return {std::max(clip.x0, 0), std::max(clip.y0, 0), std::min(clip.x1, dst.width()), std::min(clip.y1, dst.height())};
}

}  // namespace

void blendAt(FrameBuffer& dst, const Pixels& src, int x, int y, int alpha, const Clip& clip) {
    if (!src.data || alpha <= 0) return;
    const Clip c = within(dst, clip);
    // With x = -3, a width of 10 and a clip from 0, the span is 0 to 7 and reading starts at
    // source column x0 - x = 3.
    const int x0 = std::max(x, c.x0), x1 = std::min(x + src.width, c.x1);
    const int y0 = std::max(y, c.y0), y1 = std::min(y + src.height, c.y1);
    if (x0 >= x1 || y0 >= y1) return;
    const int n = x1 - x0;
    const uint32_t a = static_cast<uint32_t>(std::min(alpha, 255));
    for (int row = y0; row < y1; ++row) {
        uint32_t* d = dst.row(row) + x0;
        const uint32_t* s = src.data + static_cast<size_t>(row - y) * src.stride + (x0 - x);
        // Copying depends on the caller's opaque flag being true for every pixel: a translucent
        // one would replace the destination without being blended.
        if (a == 255 && src.opaque)
            std::memcpy(d, s, static_cast<size_t>(n) * 4);
        else if (a == 255)
            overRow(d, s, n);
        else
            overRowAlpha(d, s, n, a);
    }
}

namespace {

// The kind sits in the top two bits of a word and the length in the other 30, so a fill of 5 is
// 0x40000005. A skip stands alone, a fill is followed by one pixel, and a literal by as many
// pixels as its length.
enum RunKind : uint32_t { kSkip = 0, kFill = 1, kLiteral = 2, kOpaqueLiteral = 3 };
constexpr uint32_t kLengthMask = (1u << 30) - 1;
constexpr int kMinRun = 4;  // identical pixels worth a run of their own

}  // namespace

// Turns each row into runs that blendPacked can skip, fill or copy. The opaque row A A B B B B 0 0
// becomes a literal of two, then a fill of four: five words for eight pixels.
PackedPixels pack(const uint32_t* px, int w, int h, int stride) {
    PackedPixels out;
    out.width = std::max(0, w);
    out.height = std::max(0, h);
    // Built in this thread's scratch space, then copied at its exact size: no growth left over.
    thread_local PackedPixels p;
    // Clearing keeps the capacity, so later calls on this thread seldom need to allocate.
    p.words.clear();
    p.rows.clear();
    for (int y = 0; y < out.height; ++y) {
        p.rows.push_back(static_cast<uint32_t>(p.words.size()));
        const uint32_t* row = px + static_cast<size_t>(y) * stride;
        int pendingSkip = 0;  // transparent runs at the end of a row are left out
        auto flushSkip = [&] {
            if (pendingSkip > 0) p.words.push_back(kSkip << 30 | static_cast<uint32_t>(pendingSkip));
            pendingSkip = 0;
        };
        auto runAt = [&](int i) {
            int j = i + 1;
            while (j < w && row[j] == row[i]) ++j;
            return j - i;
        };
        int i = 0;
        while (i < w) {
            const int run = runAt(i);
            // Only the value 0 counts as transparent here; a pixel with zero alpha but other bits
            // set is stored.
            if (row[i] == 0) {
                pendingSkip += run;
                i += run;
                continue;
            }
            // A skip is written only once something visible follows it, so a wholly transparent
            // row takes no words.
            flushSkip();
            if (run >= kMinRun) {
                p.words.push_back(kFill << 30 | static_cast<uint32_t>(run));
                p.words.push_back(row[i]);
                i += run;
                continue;
            }
            // Literal pixels up to the next run, transparency or change of opacity.
            const bool opaque = (row[i] >> 24) == 255;
            // The first pixel is taken without a run test, as its run is already known to be too
            // short for a fill, so every pass moves on by at least one pixel.
            int j = i;
            while (j < w && row[j] != 0 && ((row[j] >> 24) == 255) == opaque && (j == i || runAt(j) < kMinRun)) ++j;
            p.words.push_back((opaque ? kOpaqueLiteral : kLiteral) << 30 | static_cast<uint32_t>(j - i));
            p.words.insert(p.words.end(), row + i, row + j);
            i = j;
        }
    }
    // A closing entry, so that rows[y + 1] is the end of row y for the last row too.
    p.rows.push_back(static_cast<uint32_t>(p.words.size()));
    out.words.assign(p.words.begin(), p.words.end());
    out.rows.assign(p.rows.begin(), p.rows.end());
    return out;
}

std::vector<uint32_t> unpack(const PackedPixels& p) {
    // The zeros stand for the skips and for the transparent row ends that pack leaves out.
    std::vector<uint32_t> out(static_cast<size_t>(p.width) * p.height, 0);
    for (int y = 0; y < p.height; ++y) {
        uint32_t* d = out.data() + static_cast<size_t>(y) * p.width;
        const uint32_t* w = p.words.data() + p.rows[y];
        const uint32_t* end = p.words.data() + p.rows[y + 1];
        int pos = 0;
        while (w < end) {
            const uint32_t kind = *w >> 30, len = *w & kLengthMask;
            ++w;
            if (kind == kFill)
                std::fill_n(d + pos, len, *w++);
            else if (kind != kSkip) {
                std::copy_n(w, len, d + pos);
                w += len;
            }
            pos += static_cast<int>(len);
        }
    }
    return out;
}

void blendPacked(FrameBuffer& dst, const PackedPixels& src, int x, int y, int alpha, const Clip& clip) {
    if (alpha <= 0 || src.width <= 0 || src.height <= 0) return;
    const Clip c = within(dst, clip);
    // lo and hi are columns of the raster, not of the buffer, to match pos below.
    const int lo = std::max(x, c.x0) - x, hi = std::min(x + src.width, c.x1) - x;
    const int y0 = std::max(y, c.y0), y1 = std::min(y + src.height, c.y1);
    if (lo >= hi || y0 >= y1) return;
    const uint32_t a = static_cast<uint32_t>(std::min(alpha, 255));
    for (int row = y0; row < y1; ++row) {
        uint32_t* const base = dst.row(row);  // raster x r is base[x + r]; only [lo, hi) is touched
        const uint32_t* w = src.words.data() + src.rows[row - y];
        const uint32_t* end = src.words.data() + src.rows[row - y + 1];
        int pos = 0;
        // Runs have different lengths, so each row is walked from its start even when the clip
        // begins far to the right; the walk can stop at hi.
        while (w < end && pos < hi) {
            const uint32_t kind = *w >> 30;
            const int len = static_cast<int>(*w & kLengthMask);
            ++w;
            // The visible part of the run. With lo = 5, a run of 8 at pos 2 gives 5 to 10, and a
            // literal is then read from its fourth pixel on.
            const int s0 = std::max(pos, lo), s1 = std::min(pos + len, hi);
            if (kind == kFill) {
                if (s0 < s1) {
                    // The colour is scaled once for the whole run and not per pixel.
                    const uint32_t px = a == 255 ? *w : scale(*w, a);
                    if ((px >> 24) == 255)
                        std::fill_n(base + x + s0, s1 - s0, px);
                    else
                        fillRow(base + x + s0, s1 - s0, px);
                }
                // The payload has to be stepped over even when nothing of the run is visible, or
                // the next pixel would be read as a header.
                ++w;
            } else if (kind != kSkip) {
                if (s0 < s1) {
                    const uint32_t* s = w + (s0 - pos);
                    uint32_t* d = base + x + s0;
                    if (a == 255 && kind == kOpaqueLiteral)
                        std::memcpy(d, s, static_cast<size_t>(s1 - s0) * 4);
                    else if (a == 255)
                        overRow(d, s, s1 - s0);
                    else
                        overRowAlpha(d, s, s1 - s0, a);
                }
                w += len;
            }
            pos += len;
        }
    }
}

// Goes over the destination pixels and maps each centre back into the source, so no holes appear
// when the raster is enlarged. ox and oy place the raster in the space that m maps from, which
// lets a large picture be drawn as tiles with one matrix.
void blendMapped(FrameBuffer& dst, const Pixels& src, int ox, int oy, const Matrix& m, int alpha, Sampling sampling,
                 const Clip& clip) {
    if (!src.data || alpha <= 0 || src.width <= 0 || src.height <= 0) return;
    // 16384 * 65536 is 2^30, half the positive range of int32_t, which leaves room for the offset
    // added for bilinear sampling.
    if (src.width > kMaxFixed || src.height > kMaxFixed) {
        // Beyond fixed point's reach: in pieces (rows of the source are `stride` apart).
        for (int y = 0; y < src.height; y += kMaxFixed)
            for (int x = 0; x < src.width; x += kMaxFixed) {
                const Pixels part{src.data + static_cast<size_t>(y) * src.stride + x, std::min(kMaxFixed, src.width - x),
                                  std::min(kMaxFixed, src.height - y), src.stride, src.opaque};
                // The piece's own offset keeps it in place under the same matrix. Pieces are
                // within the limit, so the recursion goes one level deep.
                blendMapped(dst, part, ox + x, oy + y, m, alpha, sampling, clip);
            }
        return;
    }
    const double det = m.a * m.d - m.b * m.c;
    // Such a matrix flattens the raster to a line or a point, or is not finite, and has no usable
    // inverse.
    if (!std::isfinite(det) || std::abs(det) < 1e-12) return;
    const Matrix inv = m.inverted();
    const Clip c = within(dst, clip);
    const Rect box = m.apply(Rect{double(ox), double(oy), double(src.width), double(src.height)});
    // Bounded before the cast, because converting a double beyond the range of int is undefined.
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
            // The far edges are excluded, so a centre exactly on the border of two tiles belongs
            // to one of them and is not blended twice.
            return u >= u0 && u < u1 && v >= v0 && v < v1;
        };
        // The covered run of the row, from the half-planes, then made exact at its ends.
        double lo = bx0 - 2.0, hi = bx1 + 2.0;
        bool empty = false;
        // Solves mn <= k * p + base < mx for p, the pixel centre, and narrows lo and hi to it. At
        // double size k is 0.5, so with base 0 a source 10 wide covers p from 0 to 20. With k near
        // 0 the coordinate is constant along the row, which is then wholly in or out on this axis.
        auto limit = [&](double k, double base, double mn, double mx) {
            if (std::abs(k) < 1e-12) {
                empty = empty || base < mn || base >= mx;
                return;
            }
            double p = (mn - base) / k, q = (mx - base) / k;
            // Under a flip or some rotations the source runs backwards along the row, and the two
            // ends change places.
            if (k < 0) std::swap(p, q);
            lo = std::max(lo, p);
            hi = std::min(hi, q);
        };
        limit(inv.a, ub, u0, u1);
        limit(inv.b, vb, v0, v1);
        if (empty || !(lo < hi)) continue;
        // The 0.5 turns centres back into pixel numbers. The span is taken a pixel wider at each
        // end, so that rounding in the divisions is put right by the loops below.
        int xs = std::max(bx0, static_cast<int>(std::floor(lo - 0.5)) - 1);
        int xe = std::min(bx1, static_cast<int>(std::ceil(hi - 0.5)) + 1);
        while (xs < xe && !inside(xs)) ++xs;
        while (xe > xs && !inside(xe - 1)) --xe;
        while (xs > bx0 && inside(xs - 1)) --xs;
        while (xe < bx1 && inside(xe)) ++xe;
        if (xs >= xe) continue;
        uint32_t* d = dst.row(y) + xs;
        // Worked out afresh in double for each row, so that rounding errors do not add up from row
        // to row. The bilinear call adds 0.5: less half a texel, plus one.
        const double su = uAt(xs) - ox, sv = vAt(xs) - oy;
        if (sampling == Sampling::Nearest)
            nearestRow(d, xe - xs, src.data, src.stride, src.width, src.height, fixed(su), fixed(inv.a), fixed(sv),
                       fixed(inv.b), a);
        else
            bilinearRow(d, xe - xs, src.data, src.stride, src.width, src.height, fixed(su + 0.5), fixed(inv.a),
                        fixed(sv + 0.5), fixed(inv.b), a);
    }
}

// Band 0 belongs to the thread that calls run, so only threads - 1 workers are started; with 1 or
// less there are none.
BandPool::BandPool(int threads) {
    for (int band = 1; band < threads; ++band) workers_.emplace_back([this, band] { work(band); });
}

BandPool::~BandPool() {
    {
        // Set under the lock, so that a worker about to sleep cannot miss both the flag and the
        // wake-up.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

int BandPool::automatic() {
    // A few bands pay; more fight the game's own threads for little.
    const unsigned n = std::thread::hardware_concurrency();
    // With 8 processors or more this gives 4, with 6 it gives 3. An unknown count is reported as 0
    // and becomes 1.
    return static_cast<int>(std::clamp(n / 2, 1u, 4u));
}

// Returns when every band is done. Calls must not overlap or be made from inside a job, since they
// share one job pointer and one counter.
void BandPool::run(const std::function<void(int)>& job) {
    if (workers_.empty()) {
        job(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
        pending_ = static_cast<int>(workers_.size());
        // Marks the job as new, so that a worker can tell it from a spurious wake-up or from the
        // job it has just done.
        ++generation_;
    }
    wake_.notify_all();
    job(0);
    std::unique_lock<std::mutex> lock(mutex_);
    // The workers hold only a pointer to the caller's job, so returning earlier could leave them
    // with one that is gone.
    done_.wait(lock, [this] { return pending_ == 0; });
    job_ = nullptr;
}

void BandPool::work(int band) {
    // Starting from 0 lets a worker that is slow to start still find the first job waiting.
    uint64_t seen = 0;
    for (;;) {
        const std::function<void(int)>* job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            // Copied under the lock but called after it is released; otherwise the bands would run
            // one after another.
            job = job_;
        }
        (*job)(band);
        std::lock_guard<std::mutex> lock(mutex_);
        // The last worker to finish wakes the caller. As run waits for this, no worker can miss a
        // generation.
        if (--pending_ == 0) done_.notify_one();
    }
}

}  // namespace plat
