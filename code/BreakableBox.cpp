// The breakable box: a 30 x 30 pixel crate of six loose dynamic tiles, two of them L-shaped.
#include "code/BreakableBox.h"

#include "code/Main.h"
#include "code/body_art.h"
#include "platform/art_library.h"

namespace {
const std::string kTileTag = "box_tile";
}

void Main::create_brake_box(b2World* world, double W, double H, double left, double top) {
    // The count starts at -1, so the first box is number 0 and its number is also its index in
    // boxes_bodies.
    boxes += 1;
    const double number = boxes;
    const auto index = static_cast<size_t>(number);

    const double c = 0.1 * H;       // plank half-height
    const double a = 0.9 * W / 4;   // slat half-width
    const double b = 0.8 * H;       // long slat half-height
    const double x0 = 0 * W;        // first column

    // Grow the table before taking the reference, since a resize may move the rows. Clearing drops
    // rows that an earlier box left under this number.
    if (boxes_bodies.size() <= index) boxes_bodies.resize(index + 1);
    std::vector<BoxTileRow>& rows = boxes_bodies[index];
    rows.clear();

    auto tile = [&](const std::string& symbol, double halfW, double halfH, double offX, double offY) {
        return create_poly(world, {kTileTag, symbol}, halfW, halfH, offX, offY, left, top, 0, false, 2.6, 2.4, true);
    };
    // The id on the art leads from a tile back to its box's rows.
    auto record = [&](b2Body* body) {
        ::bodyArt(body)->props.set("id", number);
        rows.push_back({body, left, top, 0});
    };

    b2Body* topPlank = tile("boxTopL", W, c, x0, 0);
    // This foot fills y 3 to 11 of the first column, and boxTile1 takes 11 to 27 below it.
    attach_fixture(topPlank, {kTileTag, "boxTopLSmall"}, a, b / 3, x0, 2 * c, 0);
    record(topPlank);
    record(tile("boxTile1", a, 2 * b / 3, x0, 2 * c + 2 * b / 3));
    record(tile("boxTile2", a, b, 2 * a, 2 * c));
    record(tile("boxTile3", a, b, 4 * a, 2 * c));
    b2Body* bottomPlank = tile("boxDownL", W, c, x0, 2 * c + 2 * b);
    // The offset counts from the bottom plank's corner: -8 puts the piece at y 19 to 27, right
    // under boxTile4, which ends at 19.
    attach_fixture(bottomPlank, {kTileTag, "boxDownLSmall"}, a, b / 3, 6 * a, -2 * b / 3, 0);
    record(bottomPlank);
    record(tile("boxTile4", a, 2 * b / 3, 6 * a, 2 * c));
}

// The offset places the body, not the shape, and angle turns only the shape, as the body's own
// angle is set to 0.
b2Body* Main::create_poly(b2World* world, const BoxArtPair& art, double halfW, double halfH, double offsetX,
                          double offsetY, double baseX, double baseY, double angle, bool sensor,
                          double widthDivisor, double heightDivisor, bool awake) {
    TileFixture tf = create_fixture(art, halfW, halfH, offsetX, offsetY, angle, 0, widthDivisor, heightDivisor);
    if (sensor) tf.fixtureDef.isSensor = true;
    b2Body* body = world->CreateBody(&tf.bodyDef);
    // Box2D clones the shape here, so tf may go when the method returns.
    body->CreateFixture(&tf.fixtureDef);
    if (!awake) body->SetAwake(false);
    body->SetSleepingAllowed(true);
    body->SetTransform(b2Vec2(static_cast<float>((offsetX + baseX) / world_scale),
                              static_cast<float>((offsetY + baseY) / world_scale)),
                       0);
    dinamicObjects.push_back(body);
    return body;
}

TileFixture Main::create_fixture(const BoxArtPair& art, double halfW, double halfH, double offsetX, double offsetY,
                                 double angle, double attached, double widthDivisor, double heightDivisor) {
    const double hw = halfW / world_scale, hh = halfH / world_scale;
    const double ox = offsetX / world_scale, oy = offsetY / world_scale;

    TileFixture tf;
    tf.shape = std::make_shared<b2PolygonShape>();
    // SetAsBox takes a centre, so adding the half sizes puts the unrotated box's top-left corner
    // at the body's origin, or at the offset for a shape attached to an existing body.
    const b2Vec2 centre = attached == 0 ? b2Vec2(static_cast<float>(hw), static_cast<float>(hh))
                                        : b2Vec2(static_cast<float>(ox + hw), static_cast<float>(oy + hh));
    tf.shape->SetAsBox(static_cast<float>(hw), static_cast<float>(hh), centre, static_cast<float>(angle));
    // A raw pointer into the shared shape; it stays valid when the TileFixture is copied or moved,
    // as long as one copy lives.
    tf.fixtureDef.shape = tf.shape.get();
    tf.fixtureDef.density = 1;
    tf.fixtureDef.isSensor = false;
    tf.bodyDef.type = b2_dynamicBody;

    plat::DisplayPtr instance = plat::ArtLibrary::instance().create(art.symbol);
    instance->scaleX /= widthDivisor;
    instance->scaleY /= heightDivisor;
    instance->name = art.tag;
    levelContainer->addChild(instance);
    attachArt(tf.bodyDef, instance);

    tf.offsetX = ox;
    tf.offsetY = oy;
    return tf;
}

// The second shape's art rides inside its tile's art, at the shape's place, so that it moves and
// turns with the tile (no body of its own would place it).
void Main::attach_fixture(b2Body* body, const BoxArtPair& art, double halfW, double halfH, double offsetX,
                          double offsetY, double angle) {
    // No body is made from this bodyDef; it only carries the art to the lines below.
    TileFixture tf = create_fixture(art, halfW, halfH, offsetX, offsetY, angle, 1);
    body->CreateFixture(&tf.fixtureDef);

    auto* tileArt = dynamic_cast<plat::Container*>(::bodyArt(body));
    auto* piece = reinterpret_cast<plat::DisplayObject*>(tf.bodyDef.userData.pointer);
    if (!tileArt || !piece) return;
    // Holds a reference so that the art cannot be freed while it changes parents.
    plat::DisplayPtr kept = piece->shared_from_this();
    // The parent's scale multiplies the child's place and size, so both are divided by it first.
    // At a tile scale of 1/2.6, offset 20.25 is stored as 52.65 and shows at 20.25 again.
    kept->x = offsetX / tileArt->scaleX;
    kept->y = offsetY / tileArt->scaleY;
    kept->scaleX /= tileArt->scaleX;
    kept->scaleY /= tileArt->scaleY;
    tileArt->addChild(kept);
}
