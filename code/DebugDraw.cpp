// Debug drawing of the physics world with cairo.
#include "code/DebugDraw.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {
constexpr int kMargin = 4;              // pixels around the world's bounds
constexpr int kMaxSide = 8192;          // keeps a stray body from asking for a huge bitmap
// The header keeps the context as void* and so needs no cairo include; this casts it back.
cairo_t* ctx(void* p) { return static_cast<cairo_t*>(p); }
}  // namespace

DebugDraw::DebugDraw(plat::Container& layer, double scale, double lineThickness, double lineAlpha, double fillAlpha)
    : bitmap_(std::make_shared<plat::Bitmap>()),
      scale_(scale), lineThickness_(lineThickness), lineAlpha_(lineAlpha), fillAlpha_(fillAlpha) {
    bitmap_->bitmapData = std::make_shared<plat::BitmapData>();
    bitmap_->mouseEnabled = false;
    layer.addChild(bitmap_);
    // Box2D draws only what these flags select, and none are set by default.
    SetFlags(e_shapeBit | e_jointBit);
}

DebugDraw::~DebugDraw() = default;

// Works in two passes: the fixtures are measured first, because the drawing callbacks need the
// bitmap's origin, then Box2D calls back into the Draw methods to paint on a fresh surface.
void DebugDraw::redraw(b2World& world) {
    // Bounds of every fixture, in pixels.
    b2AABB box;
    bool any = false;
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            // A chain shape has one child per edge, each with its own bounds.
            for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i) {
                b2AABB aabb;
                f->GetShape()->ComputeAABB(&aabb, b->GetTransform(), i);
                // A new b2AABB holds no usable bounds, so the first one is copied rather than
                // combined.
                if (any) box.Combine(aabb); else box = aabb;
                any = true;
            }
        }
    }
    plat::BitmapData& data = *bitmap_->bitmapData;
    // Without fixtures there are no bounds; the bitmap is emptied, and the version still rises to
    // mark the change.
    if (!any) {
        data.width = data.height = 0;
        data.pixels.clear();
        ++data.version;
        return;
    }
    // At scale 30, a lower bound of 1.23 m gives 36.9, floored to 36, less the margin: 32. An
    // upper bound of 3.5 m then gives a width of 105 - 32 + 4 = 77 pixels.
    originX_ = std::floor(box.lowerBound.x * scale_) - kMargin;
    originY_ = std::floor(box.lowerBound.y * scale_) - kMargin;
    // A world larger than the limit is cropped at the right and bottom, since the origin stays at
    // the lower bound.
    const int w = std::clamp(static_cast<int>(std::ceil(box.upperBound.x * scale_ - originX_)) + kMargin, 1, kMaxSide);
    const int h = std::clamp(static_cast<int>(std::ceil(box.upperBound.y * scale_ - originY_)) + kMargin, 1, kMaxSide);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, lineThickness_);
    // Set only around world.DebugDraw(); at other times the Draw methods find null and return.
    cr_ = cr;
    world.DebugDraw();
    cr_ = nullptr;
    cairo_destroy(cr);
    // Pending drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(surface);

    data.width = w;
    data.height = h;
    data.pixels.assign(static_cast<size_t>(w) * h, 0);
    const unsigned char* src = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Copied row by row because cairo's stride may be wider than w * 4 bytes.
    for (int row = 0; row < h; ++row)
        std::memcpy(&data.pixels[static_cast<size_t>(row) * w], src + static_cast<size_t>(row) * stride,
                    static_cast<size_t>(w) * 4);
    cairo_surface_destroy(surface);
    ++data.version;
    // Puts back the origin that was subtracted from each drawn point, so the shapes land at metres
    // x scale on the layer.
    bitmap_->x = originX_;
    bitmap_->y = originY_;
}

void DebugDraw::path(const b2Vec2* v, int32 n) {
    cairo_t* cr = ctx(cr_);
    cairo_new_path(cr);
    // With no current point, cairo treats the first line_to as a move_to.
    for (int32 i = 0; i < n; ++i) cairo_line_to(cr, v[i].x * scale_ - originX_, v[i].y * scale_ - originY_);
    cairo_close_path(cr);
}

void DebugDraw::finish(const b2Color& c, bool fill) {
    cairo_t* cr = ctx(cr_);
    if (fill) {
        cairo_set_source_rgba(cr, c.r, c.g, c.b, fillAlpha_);
        // Preserving the path leaves it for the stroke below, which consumes it.
        cairo_fill_preserve(cr);
    }
    cairo_set_source_rgba(cr, c.r, c.g, c.b, lineAlpha_);
    cairo_stroke(cr);
}

void DebugDraw::DrawPolygon(const b2Vec2* v, int32 n, const b2Color& c) {
    if (!cr_) return;
    path(v, n);
    finish(c, false);
}

void DebugDraw::DrawSolidPolygon(const b2Vec2* v, int32 n, const b2Color& c) {
    if (!cr_) return;
    path(v, n);
    finish(c, true);
}

void DebugDraw::DrawCircle(const b2Vec2& centre, float radius, const b2Color& c) {
    if (!cr_) return;
    // Clears any current point; otherwise cairo would join it to the start of the arc with a line.
    cairo_new_path(ctx(cr_));
    cairo_arc(ctx(cr_), centre.x * scale_ - originX_, centre.y * scale_ - originY_, radius * scale_, 0,
              2 * std::numbers::pi);
    finish(c, false);
}

void DebugDraw::DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& c) {
    if (!cr_) return;
    cairo_new_path(ctx(cr_));
    cairo_arc(ctx(cr_), centre.x * scale_ - originX_, centre.y * scale_ - originY_, radius * scale_, 0,
              2 * std::numbers::pi);
    finish(c, true);
    // The spoke from the centre along the body's axis makes its rotation visible.
    DrawSegment(centre, centre + radius * axis, c);
}

void DebugDraw::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& c) {
    if (!cr_) return;
    cairo_t* cr = ctx(cr_);
    cairo_new_path(cr);
    cairo_move_to(cr, p1.x * scale_ - originX_, p1.y * scale_ - originY_);
    cairo_line_to(cr, p2.x * scale_ - originX_, p2.y * scale_ - originY_);
    finish(c, false);
}

// Each axis is 0.4 m long, 12 pixels at scale 30, x in red and y in green. DrawSegment makes the
// check for a missing context.
void DebugDraw::DrawTransform(const b2Transform& xf) {
    const float k = 0.4f;
    DrawSegment(xf.p, xf.p + k * xf.q.GetXAxis(), b2Color(1, 0, 0));
    DrawSegment(xf.p, xf.p + k * xf.q.GetYAxis(), b2Color(0, 1, 0));
}

void DebugDraw::DrawPoint(const b2Vec2& p, float size, const b2Color& c) {
    if (!cr_) return;
    cairo_t* cr = ctx(cr_);
    cairo_new_path(cr);
    // The size is in pixels and is not scaled; half of it is taken off to centre the square on the
    // point.
    cairo_rectangle(cr, p.x * scale_ - originX_ - size / 2, p.y * scale_ - originY_ - size / 2, size, size);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, lineAlpha_);
    cairo_fill(cr);
}
