// A prop or checkpoint: art, body and its one fixture.
#include "code/Obiect.h"

#include "code/Main.h"
#include "code/body_art.h"
#include "platform/art_library.h"

namespace {
// With Box2D's default mixing a contact takes the square root of the two frictions' product and
// the larger of the two restitutions, so a prop adds no bounce of its own.
constexpr float kFriction = 5;
constexpr float kRestitution = 0;
}  // namespace

Obiect::Obiect(b2World* world, double worldScale, std::shared_ptr<plat::Container> levelContainer)
    : _world(world), world_scale(worldScale), levelContainer(std::move(levelContainer)) {}

// Each call adds another art and body; bodyB then points to the newest.
void Obiect::setProperties(const std::string& name, b2Vec2 position, double width, double height,
                           const std::string& shape, const std::string& type, bool isSensor, double density) {
    bodyName = name;
    POSITION = position;
    bodyWidth = width;
    bodyHeight = height;
    bodyShape = shape;
    bodyType = type;
    bodyisSensor = isSensor;
    bodyDensity = density;
    makeObj();
}

void Obiect::makeObj() {
    plat::DisplayPtr art = plat::ArtLibrary::instance().create(bodyName);
    art->setWidth(bodyWidth);
    art->setHeight(bodyHeight);
    levelContainer->addChild(art);

    b2BodyDef bd;
    bd.type = bodyType == "s" ? b2_staticBody : b2_dynamicBody;
    attachArt(bd, art);
    if (bodyName == "checkPoint") {
        art->name = "checkPoint";
        art->props.set("hit", false);
    } else {
        art->name = "object";
    }
    bodyB = _world->CreateBody(&bd);

    // Pixels to world units: art 60 wide at a scale of 30 gives a half width of 1. A circle takes
    // its radius from the width alone.
    const double halfW = art->width() / 2 / world_scale;
    const double halfH = art->height() / 2 / world_scale;
    b2CircleShape circle;
    b2PolygonShape box;
    b2FixtureDef fd;
    if (bodyShape == "C") {
        circle.m_radius = static_cast<float>(halfW);
        fd.shape = &circle;
    } else {
        box.SetAsBox(static_cast<float>(halfW), static_cast<float>(halfH));
        fd.shape = &box;
    }
    fd.density = static_cast<float>(bodyDensity);
    fd.friction = kFriction;
    fd.restitution = kRestitution;
    fd.isSensor = bodyisSensor;
    // Box2D copies the shape, so the local circle and box may end with this function.
    bodyB->CreateFixture(&fd);

    // POSITION is in world units, unlike the pixel sizes. The art is not moved here: Main::Update
    // places it from the body.
    bodyB->SetTransform(POSITION, 0);
    Main::dinamicObjects.push_back(bodyB);
}
