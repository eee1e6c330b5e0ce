// What create_fixture hands back for one shape of a breakable-box tile.
#pragma once

#include <box2d/box2d.h>

#include <memory>

struct TileFixture {
    b2BodyDef bodyDef;          // dynamic, carrying the tile's art
    b2FixtureDef fixtureDef;    // its shape is *shape
    std::shared_ptr<b2PolygonShape> shape;
    double offsetX = 0, offsetY = 0;  // metres
};
