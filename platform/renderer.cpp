#include "platform/renderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <SDL.h>
#include <SDL_image.h>

#include "platform/art_library.h"

namespace plat {

ShowAll ShowAll::fit(double stageW, double stageH, double screenW, double screenH) {
    ShowAll s;
    if (stageW <= 0 || stageH <= 0 || screenW <= 0 || screenH <= 0) return s;
    s.scale = std::min(screenW / stageW, screenH / stageH);
    s.offsetX = (screenW - stageW * s.scale) / 2;
    s.offsetY = (screenH - stageH * s.scale) / 2;
    return s;
}

Renderer::Renderer(SDL_Renderer* renderer, size_t budgetBytes) : renderer_(renderer), cache_(renderer, budgetBytes) {}

Renderer::~Renderer() = default;

void Renderer::draw(const Stage& stage, int screenW, int screenH) {
    screenW_ = screenW;
    screenH_ = screenH;
    cache_.beginFrame();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const ShowAll fit = ShowAll::fit(stage.stageWidth, stage.stageHeight, screenW, screenH);
    const Matrix base = fit.matrix() * stage.transform();
    for (const DisplayPtr& child : stage.children()) drawObject(*child, base, stage.alpha);
    cache_.endFrame();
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

int clampBucket(double scale, double extent) {
    int b = scaleBucket(scale);
    while (b > -200 && extent * bucketScale(b) > kMaxRaster) --b;
    return b;
}

}  // namespace

void Renderer::drawDrawing(const Drawing& d, const Matrix& m, double alpha) {
    const Rect vb = d.bounds();
    if (vb.isEmpty() || offScreen(m, vb)) return;
    double sx, sy;
    axisScales(m, &sx, &sy);
    if (sx < kMinScale || sy < kMinScale) return;
    const int bx = clampBucket(sx, vb.width), by = clampBucket(sy, vb.height);
    const double rsx = bucketScale(bx), rsy = bucketScale(by);
    const double fullW = std::ceil(vb.width * rsx - 1e-9), fullH = std::ceil(vb.height * rsy - 1e-9);
    const int T = RasterCache::kTile;
    const int nx = static_cast<int>(std::ceil(fullW / T)), ny = static_cast<int>(std::ceil(fullH / T));
    // Raster pixel (u, v) shows local point (vb.x + u / rsx, vb.y + v / rsy).
    const Matrix rasterToScreen = m * Matrix{1 / rsx, 0, 0, 1 / rsy, vb.x, vb.y};
    int tx0 = 0, tx1 = nx - 1, ty0 = 0, ty1 = ny - 1;
    if (nx * ny > 1) {
        // Only the tiles that the screen can show.
        const Rect seen = rasterToScreen.inverted().apply(Rect{0, 0, double(screenW_), double(screenH_)});
        tx0 = std::max(0, static_cast<int>(std::floor(seen.x / T)));
        ty0 = std::max(0, static_cast<int>(std::floor(seen.y / T)));
        tx1 = std::min(nx - 1, static_cast<int>(std::floor(seen.right() / T)));
        ty1 = std::min(ny - 1, static_cast<int>(std::floor(seen.bottom() / T)));
    }
    for (int ty = ty0; ty <= ty1; ++ty) {
        for (int tx = tx0; tx <= tx1; ++tx) {
            const Matrix tile = rasterToScreen * Matrix{1, 0, 0, 1, double(tx * T), double(ty * T)};
            const double tw = std::min<double>(T, fullW - tx * T), th = std::min<double>(T, fullH - ty * T);
            if (nx * ny > 1 && offScreen(tile, Rect{0, 0, tw, th})) continue;
            int w = 0, h = 0;
            if (SDL_Texture* tex = cache_.drawingTile(d, bx, by, tx, ty, &w, &h)) quad(tex, w, h, tile, alpha);
        }
    }
}

void Renderer::drawText(const TextField& t, const Matrix& m, double alpha) {
    if (t.text.empty() || offScreen(m, t.localBounds())) return;
    double sx, sy;
    axisScales(m, &sx, &sy);
    if (sx < kMinScale || sy < kMinScale) return;
    const int bx = clampBucket(sx, t.boxWidth), by = clampBucket(sy, t.boxHeight);
    int w = 0, h = 0;
    if (SDL_Texture* tex = cache_.text(t, bx, by, &w, &h))
        quad(tex, w, h, m * Matrix{1 / bucketScale(bx), 0, 0, 1 / bucketScale(by), 0, 0}, alpha);
}

void Renderer::drawBitmap(const Bitmap& b, const Matrix& m, double alpha) {
    if (!b.bitmapData || offScreen(m, b.localBounds())) return;
    if (SDL_Texture* tex = cache_.bitmap(b.bitmapData)) {
        SDL_SetTextureScaleMode(tex, b.smoothing ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        quad(tex, b.bitmapData->width, b.bitmapData->height, m, alpha);
    }
}

void Renderer::quad(SDL_Texture* tex, int w, int h, const Matrix& m, double alpha) {
    const Uint8 a = static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
    ++cache_.stats.quads;
    if (m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0) {
        // Axis-aligned: a plain (scaled) copy, the fast path of every renderer.
        // Edges are rounded, not origin and size, so that neighbouring tiles meet without a gap.
        auto px = [](double v) { return static_cast<int>(std::floor(v + 0.5)); };
        const int x0 = px(m.tx), y0 = px(m.ty), x1 = px(m.tx + w * m.a), y1 = px(m.ty + h * m.d);
        if (x1 <= x0 || y1 <= y0) return;
        SDL_SetTextureAlphaMod(tex, a);
        const SDL_Rect dst{x0, y0, x1 - x0, y1 - y0};
        SDL_RenderCopy(renderer_, tex, nullptr, &dst);
        return;
    }
    SDL_Vertex v[4];
    const double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        const Point p = m.apply(Point{uv[i][0] * w, uv[i][1] * h});
        v[i].position = {float(p.x), float(p.y)};
        v[i].color = {255, 255, 255, a};
        v[i].tex_coord = {float(uv[i][0]), float(uv[i][1])};
    }
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, tex, v, 4, indices, 6);
}

SurfaceTarget::SurfaceTarget(int width, int height) : width_(width), height_(height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) throw std::runtime_error(std::string("cannot make a drawing surface: ") + SDL_GetError());
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    if (!sdl_) {
        SDL_FreeSurface(surface_);
        throw std::runtime_error(std::string("cannot make a software renderer: ") + SDL_GetError());
    }
    renderer_ = std::make_unique<Renderer>(sdl_);
}

SurfaceTarget::~SurfaceTarget() {
    renderer_.reset();  // textures go before their renderer
    SDL_DestroyRenderer(sdl_);
    SDL_FreeSurface(surface_);
}

void SurfaceTarget::draw(const Stage& stage) {
    renderer_->draw(stage, width_, height_);
    SDL_RenderFlush(sdl_);
}

uint32_t SurfaceTarget::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + static_cast<size_t>(y) * surface_->pitch;
    return reinterpret_cast<const uint32_t*>(row)[x];
}

bool SurfaceTarget::savePng(const std::string& path, std::string* error) const {
    if (IMG_SavePNG(surface_, path.c_str()) == 0) return true;
    if (error) *error = path + ": cannot write the screenshot: " + IMG_GetError();
    return false;
}

}  // namespace plat
