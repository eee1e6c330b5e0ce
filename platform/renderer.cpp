#include "platform/renderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <SDL.h>
#include <SDL_image.h>

#include "platform/art_library.h"
#include "platform/quote.h"

namespace plat {

ShowAll ShowAll::fit(double stageW, double stageH, double screenW, double screenH) {
    ShowAll s;
    if (stageW <= 0 || stageH <= 0 || screenW <= 0 || screenH <= 0) return s;
    s.scale = std::min(screenW / stageW, screenH / stageH);
    s.offsetX = (screenW - stageW * s.scale) / 2;
    s.offsetY = (screenH - stageH * s.scale) / 2;
    return s;
}

Renderer::Renderer(size_t budgetBytes, int threads)
    : cache_(budgetBytes > 0 ? budgetBytes : budgetFor(0, 0)),
      pool_(threads > 0 ? threads : BandPool::automatic()),
      budget_(budgetBytes),
      autoThreads_(threads <= 0) {}

Renderer::~Renderer() = default;

size_t Renderer::budgetFor(int screenW, int screenH) {
    // Packed course art takes a few screens' worth of plain pixels; this leaves room for
    // several times what today's longest course needs, and never less than 64 MB.
    const size_t screen = static_cast<size_t>(std::max(0, screenW)) * std::max(0, screenH) * 4;
    return std::max<size_t>(64u << 20, 24 * screen);
}

void Renderer::draw(Stage& stage, int screenW, int screenH) {
    std::vector<std::string> symbols;
    if (stage.takePrepareRequest(&symbols)) prepare(stage, screenW, screenH, symbols);
    draw(static_cast<const Stage&>(stage), screenW, screenH);
}

void Renderer::draw(const Stage& stage, int screenW, int screenH) {
    screenW_ = std::max(0, screenW);
    screenH_ = std::max(0, screenH);
    if (frame_.width() != screenW_ || frame_.height() != screenH_) frame_.resize(screenW_, screenH_);
    if (budget_ == 0) cache_.setBudget(budgetFor(screenW_, screenH_));
    const ShowAll fit = ShowAll::fit(stage.stageWidth, stage.stageHeight, screenW_, screenH_);
    cache_.setBaseScale(fit.scale);
    cache_.beginFrame();
    std::erase_if(scaled_, [](const ScaledBitmap& e) { return !e.used; });
    for (ScaledBitmap& e : scaled_) e.used = false;
    ops_.clear();
    const Matrix base = fit.matrix() * stage.transform();
    for (const DisplayPtr& child : stage.children()) drawObject(*child, base, stage.alpha);
    // Bands of whole rows; each applies every op in order, so they can run at once.
    const int bands = pool_.threads();
    background_ = 0xff000000u | (stage.color & 0xffffffu);
    // Chosen by screen size: up to 1920 x 1080 one thread costs the least CPU a frame, above it
    // the bands do (each band's rows stay in cache); both hold 30 fps (bench_ride_render).
    if (autoThreads_ && static_cast<long>(screenW_) * screenH_ <= 1920L * 1080)
        compose(Clip{0, 0, screenW_, screenH_});
    else
        pool_.run([&](int band) {
            compose(Clip{0, screenH_ * band / bands, screenW_, screenH_ * (band + 1) / bands});
        });
    ops_.clear();
    cache_.endFrame();
}

void Renderer::compose(const Clip& clip) {
    for (int y = clip.y0; y < clip.y1; ++y) std::fill_n(frame_.row(y) + clip.x0, clip.x1 - clip.x0, background_);
    for (const Op& op : ops_) {
        if (op.packed)
            blendPacked(frame_, *op.packed, op.x, op.y, op.alpha, clip);
        else if (op.mapped)
            blendMapped(frame_, op.pixels, op.x, op.y, op.m, op.alpha, op.sampling, clip);
        else
            blendAt(frame_, op.pixels, op.x, op.y, op.alpha, clip);
    }
}

void Renderer::drawObject(const DisplayObject& obj, const Matrix& parent, double parentAlpha) {
    if (!obj.visible) return;
    const double alpha = parentAlpha * obj.alpha;
    if (alpha <= 0) return;
    const Matrix m = parent * obj.transform();
    if (const Drawing* d = obj.drawing()) drawDrawing(*d, m, alpha);
    if (auto* c = dynamic_cast<const Container*>(&obj)) {
        for (const DisplayPtr& child : c->children()) drawObject(*child, m, alpha);
    } else if (auto* t = dynamic_cast<const TextField*>(&obj)) {
        drawText(*t, m, alpha);
    } else if (auto* b = dynamic_cast<const Bitmap*>(&obj)) {
        drawBitmap(*b, m, alpha);
    }
}

bool Renderer::offScreen(const Matrix& m, const Rect& local) const {
    const Rect r = m.apply(local);
    return r.right() < 0 || r.x > screenW_ || r.bottom() < 0 || r.y > screenH_;
}

namespace {

// Scales of a matrix along its two axes (rotation does not change them).
void axisScales(const Matrix& m, double* sx, double* sy) {
    *sx = std::hypot(m.a, m.b);
    *sy = std::hypot(m.c, m.d);
}

constexpr double kMinScale = 1e-4;
constexpr double kMaxRaster = 32768;  // raster pixels along an axis

// Screen edges are rounded, not origin and size, so that neighbouring tiles meet without a gap.
int edge(double v) { return static_cast<int>(std::floor(v + 0.5)); }

}  // namespace

bool Renderer::rasterOf(const Drawing& d, const Matrix& m, RasterScale* s, Matrix* rasterToScreen) {
    const Rect vb = d.bounds();
    if (vb.isEmpty()) return false;
    double sx, sy;
    axisScales(m, &sx, &sy);
    if (sx < kMinScale || sy < kMinScale) return false;
    // Within the raster size limit.
    const double fit = std::min({1.0, kMaxRaster / (vb.width * sx), kMaxRaster / (vb.height * sy)});
    *s = cache_.scaleFor(d, sx * fit, sy * fit);
    // Raster pixel (u, v) shows local point (vb.x + u / sx, vb.y + v / sy).
    *rasterToScreen = m * Matrix{1 / s->sx, 0, 0, 1 / s->sy, vb.x, vb.y};
    return true;
}

void Renderer::drawDrawing(const Drawing& d, const Matrix& m, double alpha) {
    const Rect vb = d.bounds();
    if (vb.isEmpty() || offScreen(m, vb)) return;
    RasterScale rs;
    Matrix rasterToScreen;
    if (!rasterOf(d, m, &rs, &rasterToScreen)) return;
    int fullW, fullH;
    RasterCache::rasterSize(d, rs, &fullW, &fullH);
    const int T = RasterCache::kTile;
    const int nx = (fullW + T - 1) / T, ny = (fullH + T - 1) / T;
    int tx0 = 0, tx1 = nx - 1, ty0 = 0, ty1 = ny - 1;
    if (nx * ny > 1) {
        // Only the tiles that the screen can show.
        const Rect seen = rasterToScreen.inverted().apply(Rect{0, 0, double(screenW_), double(screenH_)});
        tx0 = std::max(0, static_cast<int>(std::floor(seen.x / T)));
        ty0 = std::max(0, static_cast<int>(std::floor(seen.y / T)));
        tx1 = std::min(nx - 1, static_cast<int>(std::floor(seen.right() / T)));
        ty1 = std::min(ny - 1, static_cast<int>(std::floor(seen.bottom() / T)));
    }
    const bool plain = !oneToOne(rasterToScreen);
    for (int ty = ty0; ty <= ty1; ++ty) {
        for (int tx = tx0; tx <= tx1; ++tx) {
            const double tw = std::min(T, fullW - tx * T), th = std::min(T, fullH - ty * T);
            if (nx * ny > 1 && offScreen(rasterToScreen, Rect{double(tx * T), double(ty * T), tw, th})) continue;
            const Raster r = cache_.drawingTile(d, rs, tx, ty, plain);
            if (r.empty()) continue;
            Pixels px = r.plain;
            px.width = static_cast<int>(tw);
            px.height = static_cast<int>(th);
            place(px, tx * T, ty * T, rasterToScreen, alpha, true, plain ? nullptr : r.packed);
        }
    }
}

void Renderer::collect(const DisplayObject& obj, const Matrix& parent, std::vector<RasterCache::TileRequest>* out) {
    const Matrix m = parent * obj.transform();
    if (const Drawing* d = obj.drawing()) {
        RasterScale rs;
        Matrix rasterToScreen;
        if (rasterOf(*d, m, &rs, &rasterToScreen)) {
            int w, h;
            RasterCache::rasterSize(*d, rs, &w, &h);
            const int T = RasterCache::kTile;
            // Every tile: the camera may show any part of it.
            for (int ty = 0; ty * T < h; ++ty)
                for (int tx = 0; tx * T < w; ++tx) out->push_back({d, rs, tx, ty});
        }
    }
    if (auto* t = dynamic_cast<const TextField*>(&obj)) {
        double sx, sy;
        axisScales(m, &sx, &sy);
        if (sx >= kMinScale && sy >= kMinScale) cache_.prepareText(*t, sx, sy);
    }
    auto* c = dynamic_cast<const Container*>(&obj);
    if (!c) return;
    for (const DisplayPtr& child : c->children()) collect(*child, m, out);
    // What the clip's other frames place (once each: instances made here are dropped again).
    auto* clip = dynamic_cast<const MovieClip*>(&obj);
    const MovieClip::Timeline* tl = clip ? clip->timeline() : nullptr;
    if (!tl) return;
    for (const MovieClip::TimelineChild& tc : tl->children) {
        if (!tc.make || (clip->currentFrame() >= tc.firstFrame && clip->currentFrame() <= tc.lastFrame)) continue;
        if (DisplayPtr made = tc.make()) collect(*made, m, out);
    }
}

void Renderer::prepare(const Stage& stage, int screenW, int screenH, const std::vector<std::string>& symbols) {
    screenW_ = std::max(0, screenW);
    screenH_ = std::max(0, screenH);
    if (budget_ == 0) cache_.setBudget(budgetFor(screenW_, screenH_));
    cache_.beginFrame();
    const ShowAll fit = ShowAll::fit(stage.stageWidth, stage.stageHeight, screenW_, screenH_);
    cache_.setBaseScale(fit.scale);
    const Matrix base = fit.matrix() * stage.transform();
    std::vector<RasterCache::TileRequest> tiles;
    for (const DisplayPtr& child : stage.children()) collect(*child, base, &tiles);
    ArtLibrary& lib = ArtLibrary::instance();
    for (const std::string& name : symbols)
        if (lib.has(name)) collect(*lib.create(name), base, &tiles);
    cache_.prepare(tiles, BandPool::automatic());
}

void Renderer::drawText(const TextField& t, const Matrix& m, double alpha) {
    if (t.text.empty() || offScreen(m, t.localBounds())) return;
    double sx, sy;
    axisScales(m, &sx, &sy);
    if (sx < kMinScale || sy < kMinScale) return;
    const Pixels px = cache_.text(t, sx, sy);
    // Raster scale as the cache keeps it (to 2^-20).
    const double rsx = std::llround(sx * 1048576) / 1048576.0, rsy = std::llround(sy * 1048576) / 1048576.0;
    place(px, 0, 0, m * Matrix{1 / rsx, 0, 0, 1 / rsy, 0, 0}, alpha, true);
}

void Renderer::drawBitmap(const Bitmap& b, const Matrix& m, double alpha) {
    const BitmapData* data = b.bitmapData.get();
    if (!data || data->width <= 0 || data->height <= 0 ||
        data->pixels.size() < static_cast<size_t>(data->width) * data->height || offScreen(m, b.localBounds()))
        return;
    if (m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0 && !oneToOne(m)) {
        // Stretched (an advert's fixed size): resampled once, then composed 1:1 wherever it moves.
        const int x0 = edge(m.tx), x1 = edge(m.a * data->width + m.tx);
        const int y0 = edge(m.ty), y1 = edge(m.d * data->height + m.ty);
        if (x1 <= x0 || y1 <= y0) return;
        const FrameBuffer& f = scaledBitmap(b, x1 - x0, y1 - y0);
        place(Pixels{f.data(), f.width(), f.height(), f.width(), false}, 0, 0,
              Matrix{1, 0, 0, 1, double(x0), double(y0)}, alpha, b.smoothing);
        return;
    }
    // Bitmap pixels are premultiplied ARGB32 already: composed straight from their data.
    place(Pixels{data->pixels.data(), data->width, data->height, data->width, false}, 0, 0, m, alpha, b.smoothing);
}

const FrameBuffer& Renderer::scaledBitmap(const Bitmap& b, int width, int height) {
    const BitmapData& data = *b.bitmapData;
    for (ScaledBitmap& e : scaled_)
        if (e.source == b.bitmapData && e.version == data.version && e.smooth == b.smoothing &&
            e.pixels.width() == width && e.pixels.height() == height) {
            e.used = true;
            return e.pixels;
        }
    ScaledBitmap& e = scaled_.emplace_back();
    e.source = b.bitmapData;
    e.version = data.version;
    e.smooth = b.smoothing;
    e.pixels.resize(width, height);
    e.pixels.fill(0);  // transparent: the source over it is the source itself
    const Matrix m{double(width) / data.width, 0, 0, double(height) / data.height, 0, 0};
    blendMapped(e.pixels, Pixels{data.pixels.data(), data.width, data.height, data.width, false}, 0, 0, m, 255,
                b.smoothing ? Sampling::Bilinear : Sampling::Nearest, Clip{0, 0, width, height});
    return e.pixels;
}

bool Renderer::oneToOne(const Matrix& m) const {
    // Raster pixels at screen pixel size, unrotated: drift over the largest raster stays far
    // below a pixel.
    return m.b == 0 && m.c == 0 && std::abs(m.a - 1) < 1e-5 && std::abs(m.d - 1) < 1e-5;
}

void Renderer::place(const Pixels& px, int ox, int oy, const Matrix& m, double alpha, bool smooth,
                     const PackedPixels* packed) {
    if ((!px.data && !packed) || px.width <= 0 || px.height <= 0) return;
    const int a = static_cast<int>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
    if (a == 0) return;
    ++cache_.stats.quads;
    Op op;
    op.pixels = px;
    op.alpha = a;
    if (oneToOne(m)) {
        // 1:1: the raster's origin goes to a whole pixel, its tiles at whole offsets from it.
        op.x = edge(m.tx) + ox;
        op.y = edge(m.ty) + oy;
        op.packed = packed;
    } else if (m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0) {
        // Axis-aligned at another size (bitmaps, bucketed art): edges from the whole raster's
        // mapping, shared by neighbouring tiles, stretched onto the rounded rectangle.
        const int x0 = edge(m.a * ox + m.tx), x1 = edge(m.a * (ox + px.width) + m.tx);
        const int y0 = edge(m.d * oy + m.ty), y1 = edge(m.d * (oy + px.height) + m.ty);
        if (x1 <= x0 || y1 <= y0 || !px.data) return;
        op.x = x0;
        op.y = y0;
        if (x1 - x0 != px.width || y1 - y0 != px.height) {
            op.mapped = true;
            op.m = Matrix{double(x1 - x0) / px.width, 0, 0, double(y1 - y0) / px.height, double(x0), double(y0)};
            op.x = op.y = 0;
            op.sampling = smooth ? Sampling::Bilinear : Sampling::Nearest;
        }
    } else {
        // Rotated, skewed or flipped: filtered unless it only turns by quarter turns or flips
        // at the raster's own scale, where nearest sampling keeps its pixels as they are.
        if (!px.data) return;
        double sx, sy;
        axisScales(m, &sx, &sy);
        const bool unit = std::abs(sx - 1) < 0.01 && std::abs(sy - 1) < 0.01;
        const bool square = (m.b == 0 && m.c == 0) || (m.a == 0 && m.d == 0);
        op.mapped = true;
        op.m = m;
        op.x = ox;
        op.y = oy;
        op.sampling = smooth && !(unit && square) ? Sampling::Bilinear : Sampling::Nearest;
    }
    if (op.mapped) ++cache_.stats.mapped;
    ops_.push_back(op);
}

SurfaceTarget::SurfaceTarget(int width, int height) : width_(width), height_(height) {
    if (width <= 0 || height <= 0) throw std::runtime_error("cannot make a drawing surface of no pixels");
}

SurfaceTarget::~SurfaceTarget() = default;

void SurfaceTarget::draw(const Stage& stage) { renderer_.draw(stage, width_, height_); }

uint32_t SurfaceTarget::pixel(int x, int y) const { return renderer_.frame().pixel(x, y); }

bool SurfaceTarget::savePng(const std::string& path, std::string* error) const {
    const FrameBuffer& f = renderer_.frame();
    std::vector<uint32_t> blank;
    const uint32_t* px = f.data();
    if (f.width() != width_ || f.height() != height_) {  // nothing drawn yet: black
        blank.assign(static_cast<size_t>(width_) * height_, 0xff000000u);
        px = blank.data();
    }
    // The frame is opaque, so premultiplied and straight alpha agree.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(px), width_, height_, 32, width_ * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        if (error) *error = quotePath(path) + ": cannot write the screenshot: " + oneLine(SDL_GetError());
        return false;
    }
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    if (ok) return true;
    if (error) *error = quotePath(path) + ": cannot write the screenshot: " + oneLine(IMG_GetError());
    return false;
}

}  // namespace plat
