// Draws the display list into a frame buffer: the stage shown all on the screen (uniform
// scale, centred, content beyond the stage visible in the margins), drawings and text fields
// rasterised with cairo at exactly the scale they are shown and cached, so that most art is
// composed 1:1 at a whole-pixel offset; rotated art is mapped with filtering. Everything is
// composed on the CPU. The window presents the frame; the headless front end reads it or writes
// it as PNG.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/compositor.h"
#include "platform/display.h"
#include "platform/raster_cache.h"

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
    // budgetBytes bounds the raster cache (0: sized from the screen's area); threads compose
    // bands of the frame (0: by screen size, the calling thread alone up to 1920 x 1080). The
    // course start's rasterisation always uses several.
    explicit Renderer(size_t budgetBytes = 0, int threads = 0);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears to the stage colour and draws the stage onto a frame of that size.
    void draw(const Stage& stage, int screenW, int screenH);
    // The same, after making ready what the stage asked for with prepareArt.
    void draw(Stage& stage, int screenW, int screenH);
    // Rasterises everything the stage can show as it stands, and the named symbols as screens.
    void prepare(const Stage& stage, int screenW, int screenH, const std::vector<std::string>& symbols);
    // Cache bytes for a screen: room for every raster a ride needs at that size.
    static size_t budgetFor(int screenW, int screenH);
    // The last drawn frame: opaque ARGB32.
    const FrameBuffer& frame() const { return frame_; }
    const RenderStats& stats() const { return cache_.stats; }

private:
    // One raster composed into the frame.
    struct Op {
        Pixels pixels;
        const PackedPixels* packed = nullptr;  // 1:1 ops of packed rasters
        Matrix m;              // raster space to screen (mapped ops)
        int x = 0, y = 0;      // top left on the screen (1:1 ops) or raster offset (mapped ops)
        int alpha = 255;
        bool mapped = false;
        Sampling sampling = Sampling::Nearest;
    };

    void drawObject(const DisplayObject& obj, const Matrix& parent, double parentAlpha);
    void drawDrawing(const Drawing& d, const Matrix& m, double alpha);
    // The raster of a drawing shown through m: its scale and where raster pixels land.
    bool rasterOf(const Drawing& d, const Matrix& m, RasterScale* s, Matrix* rasterToScreen);
    void collect(const DisplayObject& obj, const Matrix& m, std::vector<RasterCache::TileRequest>* out);
    void drawText(const TextField& t, const Matrix& m, double alpha);
    void drawBitmap(const Bitmap& b, const Matrix& m, double alpha);
    // Queues the part of a raster at raster offset (ox, oy) so that raster point (u, v) lands
    // at m * (u, v).
    void place(const Pixels& px, int ox, int oy, const Matrix& m, double alpha, bool smooth,
               const PackedPixels* packed = nullptr);
    bool oneToOne(const Matrix& m) const;
    bool offScreen(const Matrix& m, const Rect& local) const;
    void compose(const Clip& clip);

    // A bitmap shown stretched but unrotated, resampled once for its size on the screen and then
    // composed 1:1; kept while it is drawn in every frame.
    struct ScaledBitmap {
        std::shared_ptr<const BitmapData> source;
        uint64_t version = 0;
        bool smooth = true;
        bool used = true;
        FrameBuffer pixels;
    };
    const FrameBuffer& scaledBitmap(const Bitmap& b, int width, int height);

    RasterCache cache_;
    FrameBuffer frame_;
    std::vector<ScaledBitmap> scaled_;
    std::vector<Op> ops_;
    uint32_t background_ = 0xff000000u;  // the stage colour, opaque ARGB
    BandPool pool_;
    int screenW_ = 0, screenH_ = 0;
    size_t budget_;
    bool autoThreads_;
};

// An off-screen target: needs no display and no video subsystem.
class SurfaceTarget {
public:
    SurfaceTarget(int width, int height);
    ~SurfaceTarget();
    SurfaceTarget(const SurfaceTarget&) = delete;
    SurfaceTarget& operator=(const SurfaceTarget&) = delete;

    void draw(const Stage& stage);
    Renderer& renderer() { return renderer_; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t pixel(int x, int y) const;  // 0xAARRGGBB of the last drawn frame
    // Writes the last drawn frame; false with *error set when the file cannot be written.
    bool savePng(const std::string& path, std::string* error) const;

private:
    int width_, height_;
    Renderer renderer_;
};

}  // namespace plat
