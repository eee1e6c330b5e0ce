// The physics world's debug drawing: shapes and joints painted with cairo into a bitmap that
// stands on a display layer of the course container (pixels = metres x scale).
#pragma once

#include <box2d/box2d.h>

#include <memory>

#include "platform/display.h"

class DebugDraw : public b2Draw {
public:
    DebugDraw(plat::Container& layer, double scale, double lineThickness, double lineAlpha, double fillAlpha);
    ~DebugDraw() override;

    // Paints the world afresh (shapes and joints).
    void redraw(b2World& world);

    void DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
    void DrawTransform(const b2Transform& xf) override;
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;

    const plat::Bitmap& bitmap() const { return *bitmap_; }

private:
    void path(const b2Vec2* vertices, int32 vertexCount);
    void finish(const b2Color& color, bool fill);

    std::shared_ptr<plat::Bitmap> bitmap_;
    double scale_, lineThickness_, lineAlpha_, fillAlpha_;
    double originX_ = 0, originY_ = 0;  // pixel position of the bitmap's top-left corner
    void* cr_ = nullptr;                // cairo_t* while painting
};
