// The bike and rider rig: bodies, joints and art, laid out from the bike template.
#include "code/Bike.h"

#include <cmath>

#include "code/Main.h"
#include "code/bike_tuning.h"
#include "code/body_art.h"
#include "platform/art_library.h"

using namespace bike_tuning;

namespace {

// The negative group index keeps fixtures of the rig from colliding with each other, so
// overlapping limbs, wheels and frame do not push apart. The definition only points at the shape,
// which must live until CreateFixture has cloned it.
b2FixtureDef rigFixture(const b2Shape* shape, float friction) {
    b2FixtureDef fd;
    fd.shape = shape;
    fd.density = kRigDensity;
    fd.friction = friction;
    fd.restitution = kRigRestitution;
    fd.filter.groupIndex = kRigGroup;
    return fd;
}

}  // namespace

Bike::Bike(b2World* world, double worldScale, std::shared_ptr<plat::Container> levelContainer)
    : _world(world), world_scale(worldScale), levelContainer(std::move(levelContainer)) {}

// The fields are stored first because setupCar reads POSITION and type. Each call builds a whole
// new rig and overwrites the pointers; nothing here removes an earlier one.
void Bike::setProperties(b2Vec2 start, std::string templateName, double bikeNumber, double wheelSpeed) {
    POSITION = start;
    tip = std::move(templateName);
    type = bikeNumber;
    speed = wheelSpeed;
    setupCar();
}

// Turns the bike number into a symbol suffix: 2 gives "2", while 1.5 is printed as "1.500000" and
// loses its trailing zeros to give "1.5".
std::string Bike::numbered(const std::string& stem) const {
    double whole = std::trunc(type);
    if (whole == type) return stem + std::to_string(static_cast<long long>(whole));
    std::string s = std::to_string(type);
    s.erase(s.find_last_not_of('0') + 1);
    return stem + s;
}

plat::Point Bike::anchor(const std::string& name) const {
    auto child = poz->requiredChild(name);
    return {child->x, child->y};
}

b2Vec2 Bike::offsetOf(const std::string& name) const {
    plat::Point p = anchor(name);
    return b2Vec2(float(p.x / world_scale), float(p.y / world_scale));
}

// The swapped atan2 arguments measure the angle from the y axis, so sine is the x part and cosine
// the y part: an offset of (3, 4) gives (0.6, 0.8). No division by a length is needed, so
// coinciding points do no harm.
b2Vec2 Bike::suspensionAxis(plat::Point p, plat::Point w) {
    double t = std::atan2(w.x - p.x, w.y - p.y);
    return b2Vec2(float(std::sin(t)), float(std::cos(t)));
}

b2Body* Bike::makeWheel(const std::string& symbol, const std::string& bodyTag) {
    auto art = plat::ArtLibrary::instance().create(symbol);
    levelContainer->addChild(art);
    art->name = bodyTag;
    art->props.set("nume", std::string("Roata"));

    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.angularDamping = kWheelAngularDamping;
    // Has to come before CreateBody, which copies the definition. The body starts at the world's
    // origin; setupCar moves it to its marker.
    attachArt(bd, art);
    b2Body* wheel = _world->CreateBody(&bd);

    b2CircleShape circle;
    // Half the art's width in metres: 60 pixels at 30 pixels per metre give a radius of 1.
    circle.m_radius = float(art->width() / 2 / world_scale);
    b2FixtureDef fd = rigFixture(&circle, kWheelFriction);
    wheel->CreateFixture(&fd);
    return wheel;
}

// Builds in a fixed order: bodies, their placement, then the joints, because a joint takes its
// anchors and rest angle from where its bodies stand when it is made. The order of the art matters
// too, since it is the drawing order.
void Bike::setupCar() {
    frontWheel = makeWheel("WheelFront", "RoataF");
    backWheel = makeWheel("WheelBack", "RoataB");

    poz = plat::ArtLibrary::instance().createClip(numbered("Motocicleta"));

    // Bike frame: its box is centred on the body's origin, wherever "body" sits in the template.
    auto frameArt = plat::ArtLibrary::instance().create(numbered("CorpMotocicleta"));
    frameArt->name = "Masina";
    frameArt->props.set("life", maxLife);
    frameArt->props.set("finished", false);
    {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        attachArt(bd, frameArt);
        bodyB = _world->CreateBody(&bd);
        auto box = poz->requiredChild("body");
        b2PolygonShape shape;
        shape.SetAsBox(float(box->width() / 2 / world_scale), float(box->height() / 2 / world_scale));
        b2FixtureDef fd = rigFixture(&shape, kFrameFriction);
        bodyB->CreateFixture(&fd);
    }
    b2Vec2 body2At;
    {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bodyB2 = _world->CreateBody(&bd);
        auto box = poz->requiredChild("body2");
        body2At = b2Vec2(float(box->x / world_scale), float(box->y / world_scale));
        b2PolygonShape shape;
        shape.SetAsBox(float(box->width() / 2 / world_scale), float(box->height() / 2 / world_scale));
        b2FixtureDef fd = rigFixture(&shape, kFrameFriction);
        bodyB2->CreateFixture(&fd);
    }

    // Everything is placed unturned at the start point plus its template offset. With a start of
    // (10, 5) and a marker at (-45, 30) pixels, a wheel goes to (8.5, 6) at 30 pixels per metre.
    bodyB->SetTransform(POSITION, 0);
    bodyB2->SetTransform(POSITION + body2At, 0);
    backWheel->SetTransform(POSITION + offsetOf("wheel1"), 0);
    frontWheel->SetTransform(POSITION + offsetOf("wheel2"), 0);

    // The weld holds the second box where it was placed; anchored on the frame's origin.
    makeWeldJoint(bodyB2, bodyB, b2Vec2(0, 0));

    // An undrawn carrier sits between frame and wheel: the wheel turns on the carrier and the
    // carrier slides on the frame, so drive and suspension are separate joints. Its "capat2" is
    // the wheel's centre as an offset in metres, which puts the axle there.
    b2Body* rearCarrier = makeBody("null", anchor("backJoint"), anchor("wheel1"));
    plat::Point rearEnd = bodyArt(rearCarrier)->props.getPoint("capat2");
    motor1 = makeRevoluteJoint(backWheel, rearCarrier, b2Vec2(float(rearEnd.x), float(rearEnd.y)));
    // Enabled, but without effect yet: makeRevoluteJoint leaves speed and maximum torque at 0
    // until the control sets them.
    motor1->EnableMotor(true);
    jointRoataSpate = makeSlide(rearCarrier, "backJoint", "wheel1");
    // The slide's translation is 0 in the pose built here, so the wheel can travel equally far to
    // either side of its template position.
    jointRoataSpate->SetLimits(-kSuspensionTravel, kSuspensionTravel);
    jointRoataSpate->EnableLimit(true);
    jointRoataSpate->EnableMotor(true);

    b2Body* frontCarrier = makeBody("null", anchor("frontJoint"), anchor("wheel2"));
    plat::Point frontEnd = bodyArt(frontCarrier)->props.getPoint("capat2");
    motor2 = makeRevoluteJoint(frontWheel, frontCarrier, b2Vec2(float(frontEnd.x), float(frontEnd.y)));
    motor2->EnableMotor(true);
    jointRoataFata = makeSlide(frontCarrier, "frontJoint", "wheel2");
    jointRoataFata->SetLimits(-kSuspensionTravel, kSuspensionTravel);
    jointRoataFata->EnableLimit(true);
    jointRoataFata->EnableMotor(true);

    makeSuspensiiF();
    // Added between the two suspension parts so that the fork is drawn behind the frame and the
    // rear arm and the rider in front of it.
    levelContainer->addChild(frameArt);
    makeSuspensiiS();
    makeBiker();

    // The parts made by makeBody with a symbol add themselves; the second frame box and the two
    // carriers, which have no displayed art, stay off the list.
    Main::dinamicObjects.push_back(bodyB);
    Main::dinamicObjects.push_back(backWheel);
    Main::dinamicObjects.push_back(frontWheel);
}

// A prismatic joint (bike frame, second) at the frame's centre + T(marker), along the axis from
// the marker toward the wheel centre; limit and motor off, speed and force 0.
b2PrismaticJoint* Bike::makeSlide(b2Body* second, const std::string& marker, const std::string& wheel) {
    b2PrismaticJointDef jd;
    // The axis is given in world space but kept relative to the frame, so the slide turns with the
    // bike afterwards.
    jd.Initialize(bodyB, second, bodyB->GetWorldCenter() + offsetOf(marker), suspensionAxis(anchor(marker), anchor(wheel)));
    return static_cast<b2PrismaticJoint*>(_world->CreateJoint(&jd));
}

// The body's own x axis points from b to a, with a at its positive end. For a (0, 0) and b (0, 60)
// at 30 pixels per metre, the angle is -pi/2, the centre lies 1 m below POSITION and the half
// length is 1 m.
b2Body* Bike::makeBody(const std::string& symbol, plat::Point a, plat::Point b) {
    double angle = std::atan2(a.y - b.y, a.x - b.x);
    b2Vec2 centre = POSITION + b2Vec2(float((a.x + b.x) / 2 / world_scale), float((a.y + b.y) / 2 / world_scale));
    double length = std::hypot(a.x - b.x, a.y - b.y);

    plat::DisplayPtr art;
    if (symbol != "null") {
        art = plat::ArtLibrary::instance().create(symbol);
        levelContainer->addChild(art);
    } else {
        // Never displayed, yet still needed: it carries the two ends, which setupCar reads back
        // through bodyArt.
        art = std::make_shared<plat::DisplayObject>();
    }
    // The ends are kept in metres relative to the frame's origin, ready for use as joint offsets.
    // They describe the built pose and do not follow the body.
    art->props.set("capat1", plat::Point{a.x / world_scale, a.y / world_scale});
    art->props.set("capat2", plat::Point{b.x / world_scale, b.y / world_scale});
    art->name = symbol;
    art->props.set("nume", std::string(symbol == "Cap" || symbol == "Corp" ? "Corp" : "Alte"));

    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.position = centre;
    bd.angle = float(angle);
    attachArt(bd, art);
    b2Body* body = _world->CreateBody(&bd);

    b2PolygonShape shape;
    shape.SetAsBox(float(length / 2 / world_scale), kSegmentHalfThick);
    b2FixtureDef fd = rigFixture(&shape, kSegmentFriction);
    body->CreateFixture(&fd);

    if (symbol != "null") Main::dinamicObjects.push_back(body);
    return body;
}

namespace {

// The anchor rule of the rig's joints: the frame's position plus the offset, unturned; without
// an offset, the second body's first end.
std::optional<b2Vec2> jointAnchor(const b2Body* frame, const b2Body* second, std::optional<b2Vec2> offset) {
    if (!offset) {
        const plat::DisplayObject* art = bodyArt(second);
        if (!art || !art->props.has("capat1")) return std::nullopt;
        plat::Point p = art->props.getPoint("capat1");
        offset = b2Vec2(float(p.x), float(p.y));
    }
    // Adding the offset unturned fits the template only while the frame's angle is 0, as it is
    // throughout setupCar.
    return frame->GetPosition() + *offset;
}

}  // namespace

b2RevoluteJoint* Bike::makeRevoluteJoint(b2Body* first, b2Body* second, std::optional<b2Vec2> offset) {
    if (!first || !second) return nullptr;
    auto at = jointAnchor(bodyB, second, offset);
    if (!at) return nullptr;
    b2RevoluteJointDef jd;
    // Takes the present pose as joint angle 0, so limits set later count from the template's
    // posture.
    jd.Initialize(first, second, *at);
    jd.enableLimit = false;
    jd.enableMotor = false;
    jd.motorSpeed = 0;
    jd.maxMotorTorque = 0;
    return static_cast<b2RevoluteJoint*>(_world->CreateJoint(&jd));
}

b2WeldJoint* Bike::makeWeldJoint(b2Body* first, b2Body* second, std::optional<b2Vec2> offset) {
    if (!first || !second) return nullptr;
    auto at = jointAnchor(bodyB, second, offset);
    if (!at) return nullptr;
    b2WeldJointDef jd;
    jd.Initialize(first, second, *at);
    return static_cast<b2WeldJoint*>(_world->CreateJoint(&jd));
}

// The visible fork turns on the front wheel's axle and slides along the same axis as the front
// carrier. Its own slide has no limit or motor; those belong to jointRoataFata.
void Bike::makeSuspensiiF() {
    b2Body* fork = makeBody(numbered("SuspensieFata"), anchor("frontJoint"), anchor("wheel2"));
    plat::Point end = bodyArt(fork)->props.getPoint("capat2");
    makeRevoluteJoint(frontWheel, fork, b2Vec2(float(end.x), float(end.y)));
    makeSlide(fork, "frontJoint", "wheel2");
}

void Bike::makeSuspensiiS() {
    b2Body* arm = makeBody(numbered("SuspensieSpate"), anchor("suspensieSpateSus"), anchor("wheel1"));
    // No offset, so the hinge falls on the arm's first end. The rear arm swings from the frame,
    // where the fork slides.
    makeRevoluteJoint(bodyB, arm);
    plat::Point end = bodyArt(arm)->props.getPoint("capat2");
    makeRevoluteJoint(backWheel, arm, b2Vec2(float(end.x), float(end.y)));
}

// The first marker given to makeBody becomes the default anchor of a joint that has the segment as
// its second body. The order of the ends and of the joint's arguments therefore decides where the
// limbs connect.
void Bike::makeBiker() {
    corp = makeBody("Corp", anchor("sold"), anchor("umar"));
    b2Body* lowerLeg = makeBody("PiciorJos", anchor("picior"), anchor("genunchi"));
    b2Body* thigh = makeBody("PiciorSus", anchor("genunchi"), anchor("sold"));
    b2Body* forearm = makeBody("BratJos", anchor("cot"), anchor("mana"));
    b2Body* upperArm = makeBody("BratSus", anchor("umar"), anchor("cot"));
    b2Body* head = makeBody("Cap", anchor("umar"), anchor("cap"));

    b2RevoluteJoint* knee = makeRevoluteJoint(lowerLeg, thigh);
    makeRevoluteJoint(thigh, corp);  // hip
    b2RevoluteJoint* neck = makeRevoluteJoint(corp, head);
    makeRevoluteJoint(corp, upperArm);      // shoulder
    makeRevoluteJoint(upperArm, forearm);   // elbow
    plat::Point hand = bodyArt(forearm)->props.getPoint("capat2");
    // The forearm's first end is already the elbow, so the grip on the frame has to name the other
    // end.
    manaJoint = makeRevoluteJoint(bodyB, forearm, b2Vec2(float(hand.x), float(hand.y)));
    piciorJoint = makeRevoluteJoint(bodyB, lowerLeg);
    omBicicletaJoint = makeRevoluteJoint(bodyB, corp);

    auto limit = [](b2RevoluteJoint* j, float lower, float upper) {
        j->SetLimits(lower, upper);
        j->EnableLimit(true);
    };
    limit(omBicicletaJoint, kSeatLower, kSeatUpper);
    limit(neck, kNeckLower, kNeckUpper);
    limit(manaJoint, kHandLower, kHandUpper);
    limit(piciorJoint, kFootLower, kFootUpper);
    limit(knee, kKneeLower, kKneeUpper);

    b2DistanceJointDef rod;
    // The distance between the two centres now becomes the rod's rest length; stiffness and
    // damping set how springily the torso is held to it.
    rod.Initialize(bodyB, corp, bodyB->GetWorldCenter(), corp->GetWorldCenter());
    rod.stiffness = kRodStiffness;
    rod.damping = kRodDamping;
    distanceJoint = static_cast<b2DistanceJoint*>(_world->CreateJoint(&rod));

    b2Vec2 a = distanceJoint->GetAnchorA();
    b2Vec2 b = distanceJoint->GetAnchorB();
    // Direction from the torso's anchor to the frame's, less the frame's own angle, so it does not
    // depend on how the bike is tilted. A torso straight above the frame gives pi/2, as y points
    // down.
    initialBodyAngle = std::atan2(a.y - b.y, a.x - b.x) - bodyB->GetAngle();
}

// Clears the caller's own pointer, so a second call does nothing. Must not run during a world
// step, when Box2D does not allow joints to be destroyed.
void Bike::destroyJoint(b2RevoluteJoint*& slot) {
    if (!slot) return;
    _world->DestroyJoint(slot);
    slot = nullptr;
}
