// Draws the display list through an SDL renderer: the stage shown all on the screen (uniform
// scale, centred, content beyond the stage visible in the margins), drawings and text fields
// rasterised with cairo at the scale they are shown and cached, bitmaps uploaded once per
// version. The headless front end draws with the same code onto a software surface.
#pragma once

#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/raster_cache.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace plat {

// The show-all mapping between stage and screen.
struct ShowAll {
    double scale = 1, offsetX = 0, offsetY = 0;
    static ShowAll fit(double stageW, double stageH, double screenW, double screenH);
    Point toScreen(Point stage) const { return {stage.x * scale + offsetX, stage.y * scale + offsetY}; }
    Point toStage(Point screen) const { return {(screen.x - offsetX) / scale, (screen.y - offsetY) / scale}; }
    Matrix matrix() const { return {scale, 0, 0, scale, offsetX, offsetY}; }
};

class Renderer {
public:
    // budgetBytes bounds the texture cache.
    explicit Renderer(SDL_Renderer* renderer, size_t budgetBytes = 64u << 20);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears to black and draws the stage onto a screen of that size (no present).
    void draw(const Stage& stage, int screenW, int screenH);
    const RenderStats& stats() const { return cache_.stats; }
    SDL_Renderer* sdl() const { return renderer_; }

private:
    void drawObject(const DisplayObject& obj, const Matrix& parent, double parentAlpha);
    void drawDrawing(const Drawing& d, const Matrix& m, double alpha);
    void drawText(const TextField& t, const Matrix& m, double alpha);
    void drawBitmap(const Bitmap& b, const Matrix& m, double alpha);
    // Draws a texture of w x h pixels so that its pixel (u, v) lands at m * (u, v).
    void quad(SDL_Texture* tex, int w, int h, const Matrix& m, double alpha);
    bool offScreen(const Matrix& m, const Rect& local) const;

    SDL_Renderer* renderer_;
    RasterCache cache_;
    int screenW_ = 0, screenH_ = 0;
};

// An off-screen target on SDL's software renderer: needs no display and no video subsystem.
class SurfaceTarget {
public:
    SurfaceTarget(int width, int height);
    ~SurfaceTarget();
    SurfaceTarget(const SurfaceTarget&) = delete;
    SurfaceTarget& operator=(const SurfaceTarget&) = delete;

    void draw(const Stage& stage);
    Renderer& renderer() { return *renderer_; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t pixel(int x, int y) const;  // 0xAARRGGBB of the last drawn frame
    // Writes the last drawn frame; false with *error set when the file cannot be written.
    bool savePng(const std::string& path, std::string* error) const;

private:
    int width_, height_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace plat
