// The rig as built: bodies, joints, art and their order, from the real bike art and from a small
// test template with unusual sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "tests/bike/rig_world.h"

using namespace bike_test;

namespace {

// Tolerance in metres and radians. At 30 px to the metre it is 0.003 px, wide enough for float
// rounding at the positions used here and far too narrow to hide a wrong anchor.
constexpr float kEps = 1e-4f;

// Bodies and joints in creation order (Box2D keeps its lists newest first).
std::vector<b2Body*> bodiesInOrder(b2World& w) {
    // The indices into this list are the body numbers that kBodies and kJoints rely on, so a world
    // under test must hold the rig alone. A body created before the rig moves each index up by
    // one.
    std::vector<b2Body*> v;
    for (b2Body* b = w.GetBodyList(); b; b = b->GetNext()) v.push_back(b);
    std::reverse(v.begin(), v.end());
    return v;
}
std::vector<b2Joint*> jointsInOrder(b2World& w) {
    std::vector<b2Joint*> v;
    for (b2Joint* j = w.GetJointList(); j; j = j->GetNext()) v.push_back(j);
    std::reverse(v.begin(), v.end());
    return v;
}

// Anchor points read from a fresh instance of the template (pixels).
struct Template {
    // The clip is a separate instance, so the expected anchors come from the art itself and not
    // from values the built bike reports about itself.
    explicit Template(const std::string& symbol) : clip(plat::ArtLibrary::instance().createClip(symbol)) {}
    plat::Point at(const std::string& name) const {
        // The child is used without a check, so a name passed here has to exist in the template.
        auto c = clip->getChildByName(name);
        return {c->x, c->y};
    }
    b2Vec2 offset(const std::string& name) const {
        plat::Point p = at(name);
        // Pixels become metres at 30 to one, relative to the template origin: an anchor at x 45
        // gives 1.5. The start position still has to be added to get a world point.
        return b2Vec2(float(p.x / 30), float(p.y / 30));
    }
    std::shared_ptr<plat::MovieClip> clip;
};

std::string tagOf(b2Body* b) {
    plat::DisplayObject* art = bodyArt(b);
    // The fallback differs from the tag "null", which some bodies really carry as the name of
    // their art. A body without art can therefore be told from one tagged "null".
    return art ? art->name : "<no art>";
}

class RigTest : public ::testing::Test {
protected:
    RigWorld w;
    // Both coordinates are away from zero and differ, so a part that forgets the start position or
    // swaps x and y lands in the wrong place. Both are exact in binary floating point, which lets
    // the frame's position be compared with plain equality.
    const b2Vec2 S{12.5f, -3.25f};
};

// The counts pin the size of the rig, and the loop then checks the settings that all bodies share.
// Friction differs by body and is left to the table below.
TEST_F(RigTest, BuildsFourteenDynamicBodiesAndEighteenJoints) {
    w.build(S);
    EXPECT_EQ(w.world->GetBodyCount(), 14);
    EXPECT_EQ(w.world->GetJointCount(), 18);
    for (b2Body* b : bodiesInOrder(*w.world)) {
        SCOPED_TRACE(tagOf(b));
        EXPECT_EQ(b->GetType(), b2_dynamicBody);
        EXPECT_FALSE(b->IsBullet());
        EXPECT_FALSE(b->IsFixedRotation());
        EXPECT_EQ(b->GetLinearDamping(), 0);
        int fixtures = 0;
        // The loop header also counts the fixtures, which must come to exactly one. Later tests
        // read only the first fixture of a body and depend on this.
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext(), ++fixtures) {
            // Box2D never lets fixtures with the same negative group index collide, so overlapping
            // rider, wheel and frame shapes do not push each other apart. Group -1 on each fixture
            // is what keeps the rig from bursting at the first step.
            EXPECT_EQ(f->GetFilterData().groupIndex, -1);
            EXPECT_FALSE(f->IsSensor());
            EXPECT_EQ(f->GetRestitution(), 0);
            EXPECT_EQ(f->GetDensity(), 1);
        }
        EXPECT_EQ(fixtures, 1);
    }
}

// One row per body, in creation order: tags, segment ends (template anchors) or none.
struct BodyRow {
    const char* bodyTag;  // "" for the second frame box (no art)
    const char* partTag;  // "" when none
    const char* first;
    const char* second;
    float friction;
};
// A row's position is the body's index, which kJoints uses in its own rows: 0 and 1 are the
// wheels, 2 the frame, 8 the torso. Moving a row means renumbering the joints. The order of the
// two ends matters as well, since a body's angle is taken from the second end toward the first.
const BodyRow kBodies[] = {
    {"RoataF", "Roata", nullptr, nullptr, 2},
    {"RoataB", "Roata", nullptr, nullptr, 2},
    {"Masina", "", nullptr, nullptr, 1},
    {"", "", nullptr, nullptr, 1},
    {"null", "Alte", "backJoint", "wheel1", 0},
    {"null", "Alte", "frontJoint", "wheel2", 0},
    {"SuspensieFata0", "Alte", "frontJoint", "wheel2", 0},
    {"SuspensieSpate0", "Alte", "suspensieSpateSus", "wheel1", 0},
    {"Corp", "Corp", "sold", "umar", 0},
    {"PiciorJos", "Alte", "picior", "genunchi", 0},
    {"PiciorSus", "Alte", "genunchi", "sold", 0},
    {"BratJos", "Alte", "cot", "mana", 0},
    {"BratSus", "Alte", "umar", "cot", 0},
    {"Cap", "Corp", "umar", "cap", 0},
};

TEST_F(RigTest, BodiesCarryTheirTagsShapesAndPlaces) {
    Bike& bike = w.build(S);
    Template t("Motocicleta0");
    auto bodies = bodiesInOrder(*w.world);
    // Fatal on purpose: the loop indexes kBodies by body number, and an extra body would read past
    // the table.
    ASSERT_EQ(bodies.size(), std::size(kBodies));
    for (size_t i = 0; i < bodies.size(); ++i) {
        const BodyRow& row = kBodies[i];
        b2Body* b = bodies[i];
        SCOPED_TRACE(std::string("body ") + std::to_string(i + 1) + " " + row.bodyTag);
        plat::DisplayObject* art = bodyArt(b);
        if (!*row.bodyTag) {
            EXPECT_EQ(art, nullptr);
        } else {
            ASSERT_NE(art, nullptr);
            EXPECT_EQ(art->name, row.bodyTag);
            // The art must have "nume" exactly when the row names a part. "Masina" has a body tag
            // but no part tag, so for it the property has to be absent, not merely empty.
            EXPECT_EQ(art->props.has("nume"), *row.partTag != 0);
            if (*row.partTag) {
                EXPECT_EQ(art->props.getString("nume"), row.partTag);
            }
        }
        EXPECT_FLOAT_EQ(b->GetFixtureList()->GetFriction(), row.friction);
        if (row.first) {
            plat::Point a = t.at(row.first), c = t.at(row.second);
            // The body sits midway between its two ends. Dividing the sum by 60 does the halving
            // and the change from pixels to metres at once: ends at x 30 and 90 give 120 / 60 = 2
            // m from the start.
            b2Vec2 centre = S + b2Vec2(float((a.x + c.x) / 60), float((a.y + c.y) / 60));
            EXPECT_NEAR(b->GetPosition().x, centre.x, kEps);
            EXPECT_NEAR(b->GetPosition().y, centre.y, kEps);
            // Local +x points from the second end to the first. With the first end 30 px straight
            // above the second, atan2(-30, 0) gives -pi/2, because y grows downward. Swapping the
            // ends would turn the body by half a circle.
            EXPECT_NEAR(b->GetAngle(), std::atan2(a.y - c.y, a.x - c.x), kEps);
            auto* box = static_cast<b2PolygonShape*>(b->GetFixtureList()->GetShape());
            ASSERT_EQ(box->m_count, 4);
            // Half the distance between the ends, in metres: 90 px apart gives 1.5. The
            // half-thickness checked below is 0.05 m whatever the length.
            float halfLength = float(std::hypot(a.x - c.x, a.y - c.y) / 60);
            EXPECT_NEAR(std::abs(box->m_vertices[0].x), halfLength, kEps);
            EXPECT_NEAR(std::abs(box->m_vertices[0].y), 0.05f, kEps);
            // The ends are kept in metres from the template origin, without the start position.
            // makeRevoluteJoint adds "capat1" to the frame's position, so storing world points
            // here would count the start twice.
            EXPECT_EQ(art->props.getPoint("capat1"), (plat::Point{a.x / 30, a.y / 30}));
            EXPECT_EQ(art->props.getPoint("capat2"), (plat::Point{c.x / 30, c.y / 30}));
        }
    }
    EXPECT_EQ(bodies[0], bike.frontWheel);
    EXPECT_EQ(bodies[1], bike.backWheel);
    EXPECT_EQ(bodies[2], bike.bodyB);
    EXPECT_EQ(bodies[3], bike.bodyB2);
    EXPECT_EQ(bodies[8], bike.corp);
    EXPECT_EQ(bike.getRearWheel(), bike.backWheel);

    // The frame body's origin is the template origin itself and its angle is zero. Template
    // offsets can therefore be added straight to S throughout these tests.
    EXPECT_EQ(bike.bodyB->GetPosition(), S);
    EXPECT_EQ(bike.bodyB->GetAngle(), 0);
    plat::Point b2 = t.at("body2");
    EXPECT_NEAR(bike.bodyB2->GetPosition().x, S.x + b2.x / 30, kEps);
    EXPECT_NEAR(bike.bodyB2->GetPosition().y, S.y + b2.y / 30, kEps);
    for (auto [wheel, anchor] : {std::pair{bike.backWheel, "wheel1"}, std::pair{bike.frontWheel, "wheel2"}}) {
        b2Vec2 at = S + t.offset(anchor);
        EXPECT_NEAR(wheel->GetPosition().x, at.x, kEps);
        EXPECT_NEAR(wheel->GetPosition().y, at.y, kEps);
        EXPECT_EQ(wheel->GetAngularDamping(), 1);
        auto art = plat::ArtLibrary::instance().create(tagOf(wheel) == "RoataF" ? "WheelFront" : "WheelBack");
        // The radius is half the width of the wheel's art in metres, hence 60: art 60 px wide
        // gives a radius of 1.
        EXPECT_NEAR(wheel->GetFixtureList()->GetShape()->m_radius, art->width() / 60, kEps);
    }
    plat::DisplayObject* frameArt = bodyArt(bike.bodyB);
    EXPECT_EQ(frameArt->props.getNumber("life"), 1);
    ASSERT_TRUE(frameArt->props.has("finished"));
    EXPECT_FALSE(frameArt->props.getBool("finished", true));
    EXPECT_EQ(frameArt->symbolName, "CorpMotocicleta0");
}

// One row per joint, in creation order.
struct JointRow {
    b2JointType type;
    int first, second;       // body indices (creation order)
    const char* anchor;      // template anchor of the joint's world anchor; nullptr: the frame's origin
    bool limit;
    float lower, upper;
    bool motor;
    // The Bike field that must point to this very joint, or nullptr when the row checks none. It
    // can only name revolute joints, so the two prismatic fields are compared after the loop.
    b2RevoluteJoint* Bike::*slot;
};
// Each wheel turns on a small carrier, body 4 or 5, which slides on the frame within 0.1 m either
// way; both the hinge and the slide have motors. Body 6 follows the front wheel on a free slide,
// and body 7 is hinged to both the frame and the back wheel. The remaining rows link the rider's
// limbs and tie them to the frame at "mana", "picior" and "sold". Limits are metres for slides and
// radians for hinges.
const JointRow kJoints[] = {
    {e_weldJoint, 3, 2, nullptr, false, 0, 0, false, nullptr},
    {e_revoluteJoint, 1, 4, "wheel1", false, 0, 0, true, &Bike::motor1},
    {e_prismaticJoint, 2, 4, "backJoint", true, -0.1f, 0.1f, true, nullptr},
    {e_revoluteJoint, 0, 5, "wheel2", false, 0, 0, true, &Bike::motor2},
    {e_prismaticJoint, 2, 5, "frontJoint", true, -0.1f, 0.1f, true, nullptr},
    {e_revoluteJoint, 0, 6, "wheel2", false, 0, 0, false, nullptr},
    {e_prismaticJoint, 2, 6, "frontJoint", false, 0, 0, false, nullptr},
    {e_revoluteJoint, 2, 7, "suspensieSpateSus", false, 0, 0, false, nullptr},
    {e_revoluteJoint, 1, 7, "wheel1", false, 0, 0, false, nullptr},
    {e_revoluteJoint, 9, 10, "genunchi", true, 0, 0.5f, false, nullptr},
    {e_revoluteJoint, 10, 8, "sold", false, 0, 0, false, nullptr},
    {e_revoluteJoint, 8, 13, "umar", true, -0.1f, 0, false, nullptr},
    {e_revoluteJoint, 8, 12, "umar", false, 0, 0, false, nullptr},
    {e_revoluteJoint, 12, 11, "cot", false, 0, 0, false, nullptr},
    {e_revoluteJoint, 2, 11, "mana", true, -0.6f, 0.1f, false, &Bike::manaJoint},
    {e_revoluteJoint, 2, 9, "picior", true, -0.1f, 0.1f, false, &Bike::piciorJoint},
    {e_revoluteJoint, 2, 8, "sold", true, -0.3f, 0.3f, false, &Bike::omBicicletaJoint},
    {e_distanceJoint, 2, 8, nullptr, false, 0, 0, false, nullptr},
};

TEST_F(RigTest, JointsInOrderWithTheirAnchorsLimitsAndMotors) {
    Bike& bike = w.build(S);
    Template t("Motocicleta0");
    auto bodies = bodiesInOrder(*w.world);
    auto joints = jointsInOrder(*w.world);
    ASSERT_EQ(joints.size(), std::size(kJoints));
    for (size_t i = 0; i < joints.size(); ++i) {
        const JointRow& row = kJoints[i];
        b2Joint* j = joints[i];
        SCOPED_TRACE("joint " + std::to_string(i + 1));
        ASSERT_EQ(j->GetType(), row.type);
        EXPECT_EQ(j->GetBodyA(), bodies[row.first]);
        EXPECT_EQ(j->GetBodyB(), bodies[row.second]);
        EXPECT_FALSE(j->GetCollideConnected());
        // The weld has no template anchor and is made at the frame's origin, which is S.
        b2Vec2 at = row.anchor ? S + t.offset(row.anchor) : S;
        // A distance joint has no common world anchor for its two bodies, so its ends are checked
        // in its own branch.
        if (row.type != e_distanceJoint) {
            EXPECT_NEAR(j->GetAnchorA().x, at.x, kEps);
            EXPECT_NEAR(j->GetAnchorA().y, at.y, kEps);
        }
        if (row.slot) {
            EXPECT_EQ(bike.*row.slot, j);
        }
        if (row.type == e_revoluteJoint) {
            auto* r = static_cast<b2RevoluteJoint*>(j);
            // A revolute joint measures its angle from the pose in which it was made, so it starts
            // at exactly zero although the limbs are built at different angles. The limits in the
            // table are thus deviations from the riding pose.
            EXPECT_EQ(r->GetJointAngle(), 0);
            EXPECT_EQ(r->IsLimitEnabled(), row.limit);
            if (row.limit) {
                EXPECT_FLOAT_EQ(r->GetLowerLimit(), row.lower);
                EXPECT_FLOAT_EQ(r->GetUpperLimit(), row.upper);
            }
            EXPECT_EQ(r->IsMotorEnabled(), row.motor);
            // Motors start enabled but with no speed and no torque, so a freshly built bike is not
            // driven by them until something sets both.
            EXPECT_EQ(r->GetMotorSpeed(), 0);
            EXPECT_EQ(r->GetMaxMotorTorque(), 0);
        } else if (row.type == e_prismaticJoint) {
            auto* p = static_cast<b2PrismaticJoint*>(j);
            EXPECT_NEAR(p->GetJointTranslation(), 0, kEps);
            EXPECT_EQ(p->IsLimitEnabled(), row.limit);
            if (row.limit) {
                EXPECT_FLOAT_EQ(p->GetLowerLimit(), row.lower);
                EXPECT_FLOAT_EQ(p->GetUpperLimit(), row.upper);
            }
            EXPECT_EQ(p->IsMotorEnabled(), row.motor);
            EXPECT_EQ(p->GetMotorSpeed(), 0);
            EXPECT_EQ(p->GetMaxMotorForce(), 0);
            // The std::string makes this a comparison of text; two const char pointers would be
            // compared by address. Bodies 5 and 6 both slide from "frontJoint" and so share the
            // axis toward "wheel2".
            const char* wheel = (row.anchor == std::string("backJoint")) ? "wheel1" : "wheel2";
            b2Vec2 axis = Bike::suspensionAxis(t.at(row.anchor), t.at(wheel));
            // The axis is stored in the frame's local coordinates. It can be compared with a
            // template direction because the frame is built at angle zero.
            EXPECT_NEAR(p->GetLocalAxisA().x, axis.x, kEps);
            EXPECT_NEAR(p->GetLocalAxisA().y, axis.y, kEps);
        } else if (row.type == e_distanceJoint) {
            auto* d = static_cast<b2DistanceJoint*>(j);
            EXPECT_EQ(d, bike.distanceJoint);
            EXPECT_NEAR(d->GetAnchorA().x, bike.bodyB->GetWorldCenter().x, kEps);
            EXPECT_NEAR(d->GetAnchorB().y, bike.corp->GetWorldCenter().y, kEps);
            // The rod joins the two centres of mass, and its length, minimum and maximum are all
            // the distance at build time. With no play between them it holds frame and torso at
            // that distance until the joint is destroyed.
            float dist = (bike.bodyB->GetWorldCenter() - bike.corp->GetWorldCenter()).Length();
            EXPECT_NEAR(d->GetLength(), dist, kEps);
            EXPECT_NEAR(d->GetMinLength(), dist, kEps);
            EXPECT_NEAR(d->GetMaxLength(), dist, kEps);
            EXPECT_EQ(d->GetStiffness(), 0);
            EXPECT_EQ(d->GetDamping(), 0);
        }
    }
    EXPECT_EQ(bike.jointRoataSpate, joints[2]);
    EXPECT_EQ(bike.jointRoataFata, joints[4]);
    b2Vec2 a = bike.bodyB->GetWorldCenter(), b = bike.corp->GetWorldCenter();
    // The angle runs from the torso's centre to the frame's. With y pointing down, a frame
    // straight below the torso gives atan2(1, 0), about 1.57. Right after the build the current
    // posture must equal this stored one.
    EXPECT_NEAR(bike.initialBodyAngle, std::atan2(a.y - b.y, a.x - b.x), 1e-6);
    EXPECT_NEAR(bike.postureAngle(), bike.Rotation(bike.initialBodyAngle), 1e-4);
}

TEST_F(RigTest, SeatAndKneeLimitsHoldUnderLoad) {
    Bike& bike = w.build(S);
    // Without gravity or ground the two torques are the only outside load, so the limits are
    // tested by them and not by the rider's weight.
    w.world->SetGravity(b2Vec2(0, 0));
    // Twist the torso one way and the thigh the other, hard, for a second.
    for (int i = 0; i < 30; ++i) {
        bike.corp->ApplyTorque(5, true);
        // Body 10 is "PiciorSus", the second body of the knee joint, so a negative torque drives
        // the knee angle down toward its lower limit of 0. The torso's positive torque drives the
        // seat toward +0.3.
        bodiesInOrder(*w.world)[10]->ApplyTorque(-5, true);
        w.world->Step(1.0f / 30, 8, 3);
        // Forces are cleared after each step, which is why both torques are applied again on each
        // pass: 30 steps of 1/30 s make one second.
        w.world->ClearForces();
    }
    auto joints = jointsInOrder(*w.world);
    float seat = static_cast<b2RevoluteJoint*>(joints[16])->GetJointAngle();
    float knee = static_cast<b2RevoluteJoint*>(joints[9])->GetJointAngle();
    // The solver lets a limit be overrun slightly under load, so 0.05 rad is allowed beyond it.
    // Joints 16 and 9 are the rows for "sold" on the frame and for "genunchi".
    EXPECT_LE(std::abs(seat), 0.3f + 0.05f);
    EXPECT_GE(knee, -0.05f);
}

TEST_F(RigTest, ElevenBodiesAreListedInTheirOrderAfterTheCoursesOwn) {
    b2BodyDef bd;
    // Created before the bike, so it takes index 0 and the rig starts at index 1.
    b2Body* prop = w.world->CreateBody(&bd);
    Main::dinamicObjects.push_back(prop);
    Bike& bike = w.build(S);
    auto bodies = bodiesInOrder(*w.world);
    // After the prop come rig bodies 6 to 13, then the frame, the back wheel and the front wheel,
    // which makes eleven. Left out are the artless second frame box and the two carriers tagged
    // "null". The order matters to users of fixed positions in the list, such as the ride test
    // that takes the head from index 7.
    const std::vector<b2Body*> expected = {prop, bodies[7], bodies[8], bodies[9], bodies[10], bodies[11], bodies[12],
                                           bodies[13], bodies[14], bike.bodyB, bike.backWheel, bike.frontWheel};
    // bodies[0] is the course's prop here, so the rig's bodies sit one further on.
    EXPECT_EQ(Main::dinamicObjects, expected);
    for (b2Body* b : Main::dinamicObjects) EXPECT_NE(tagOf(b), "null");
}

TEST_F(RigTest, ArtGoesOnTopOfTheContainerInDrawOrder) {
    w.container->addChild(std::make_shared<plat::DisplayObject>());  // the course art
    w.build(S);
    std::vector<std::string> names;
    for (auto& c : w.container->children()) names.push_back(c->name);
    // Later children are drawn over earlier ones, so this is the order from back to front. The
    // unnamed first entry is the course art, which must stay beneath the bike.
    const std::vector<std::string> expected = {"",          "RoataF",    "RoataB",    "SuspensieFata0",
                                               "Masina",    "SuspensieSpate0", "Corp", "PiciorJos",
                                               "PiciorSus", "BratJos",   "BratSus",   "Cap"};
    EXPECT_EQ(names, expected);
    for (auto& c : w.container->children()) {
        // Building only adds the art and does not place it. It moves onto the bodies when a frame
        // syncs it, and no frame is run here.
        EXPECT_EQ(c->x, 0);
        EXPECT_EQ(c->y, 0);
        EXPECT_EQ(c->rotation, 0);
    }
}

TEST_F(RigTest, SetPropertiesHoldsItsArgumentsAndDefaultsTheWheelSpeed) {
    // Made by hand because RigWorld::build always passes a wheel speed of its own, 26, which would
    // hide the default of 23.
    auto bike = std::make_shared<Bike>(w.world.get(), 30, w.container);
    Main::masina = bike;
    // The name and the number disagree on purpose, which shows which of the two selects the art.
    bike->setProperties(S, "MotocicletaX", 0);
    EXPECT_EQ(bike->speed, 23);
    EXPECT_EQ(bike->tip, "MotocicletaX");
    EXPECT_EQ(bike->type, 0);
    EXPECT_EQ(bike->POSITION, S);
    EXPECT_EQ(bike->poz->symbolName, "Motocicleta0");  // symbols come from the bike number
}

TEST_F(RigTest, DestroyJointEmptiesItsSlotOnce) {
    Bike& bike = w.build(S);
    bike.destroyJoint(bike.manaJoint);
    EXPECT_EQ(bike.manaJoint, nullptr);
    EXPECT_EQ(w.world->GetJointCount(), 17);
    // The slot is already null here. The call must change nothing, so the count stays at 17 and
    // code that detaches the rider may ask twice.
    bike.destroyJoint(bike.manaJoint);
    EXPECT_EQ(w.world->GetJointCount(), 17);
}

TEST_F(RigTest, RevoluteJointAnchorRuleAndMissingBodies) {
    Bike& bike = w.build(S);
    // The frame is both moved and turned. An offset turned by 0.5 rad would land elsewhere, so the
    // checks below can tell the two rules apart.
    bike.bodyB->SetTransform(S + b2Vec2(1, 2), 0.5f);
    b2RevoluteJoint* j = bike.makeRevoluteJoint(bike.bodyB, bike.corp);
    ASSERT_NE(j, nullptr);
    // With no offset given, the joint goes to the second body's "capat1", which for the torso is
    // the "sold" end.
    plat::Point hip = bodyArt(bike.corp)->props.getPoint("capat1");
    // The offset is added to the frame's position, not turned with the frame.
    EXPECT_NEAR(j->GetAnchorA().x, S.x + 1 + hip.x, kEps);
    EXPECT_NEAR(j->GetAnchorA().y, S.y + 2 + hip.y, kEps);
    b2RevoluteJoint* k = bike.makeRevoluteJoint(bike.bodyB, bike.corp, b2Vec2(0.25f, -0.5f));
    // The frame stands at S + (1, 2), so the offset (0.25, -0.5) gives S + (1.25, 1.5).
    EXPECT_NEAR(k->GetAnchorA().x, S.x + 1.25f, kEps);
    EXPECT_NEAR(k->GetAnchorA().y, S.y + 1.5f, kEps);
    // Counted after the two extra joints, so the calls with a missing body must both return null
    // and leave nothing behind in the world.
    int before = w.world->GetJointCount();
    EXPECT_EQ(bike.makeRevoluteJoint(nullptr, nullptr), nullptr);
    EXPECT_EQ(bike.makeRevoluteJoint(bike.bodyB, nullptr), nullptr);
    EXPECT_EQ(bike.makeRevoluteJoint(nullptr, bike.corp), nullptr);
    EXPECT_EQ(bike.makeWeldJoint(nullptr, nullptr), nullptr);
    EXPECT_EQ(w.world->GetJointCount(), before);
}

struct AxisCase {
    plat::Point marker, wheel;
    // The expected unit direction, with y pointing down.
    float x, y;
};
TEST(SuspensionAxis, PointsFromMarkerTowardWheel) {
    // The slanted cases are 3-4-5 triangles: (2, 1) to (5, 5) is (3, 4) over 5, or (0.6, 0.8), and
    // (-30, 40) over 50 is (-0.6, 0.8). In the first case the distance is zero and cannot be
    // divided by, so a fixed direction is expected.
    const AxisCase cases[] = {
        {{5, 5}, {5, 5}, 0, 1},               // marker on the wheel: straight down
        {{0, 0}, {0, 10}, 0, 1},
        {{0, 0}, {0, -10}, 0, -1},
        {{0, 0}, {10, 0}, 1, 0},
        {{2, 1}, {5, 5}, 0.6f, 0.8f},
        {{14, -9}, {14 - 30, -9 + 40}, -0.6f, 0.8f},
    };
    for (const AxisCase& c : cases) {
        b2Vec2 a = Bike::suspensionAxis(c.marker, c.wheel);
        EXPECT_NEAR(a.x, c.x, 1e-6) << c.marker.x << "," << c.marker.y;
        EXPECT_NEAR(a.y, c.y, 1e-6) << c.marker.x << "," << c.marker.y;
    }
}

// A test template: a 60 px front wheel, a 30 px back wheel, the frame box away from the
// template origin and a 90 px fork.
TEST(RigTemplate, SizesFollowTheArt) {
    RigWorld w(kTestRigArt);
    const b2Vec2 S{3, 4};
    // Number 9 selects the test template's symbols, as the "SuspensieFata9" tag below confirms.
    Bike& bike = w.build(S, 9);
    EXPECT_NEAR(bike.frontWheel->GetFixtureList()->GetShape()->m_radius, 1.0f, 1e-6);
    EXPECT_NEAR(bike.backWheel->GetFixtureList()->GetShape()->m_radius, 0.5f, 1e-6);

    // The box's bounds in the world, from its vertices (the fixture's AABB adds a skin).
    auto bounds = [](b2Body* b) {
        auto* p = static_cast<b2PolygonShape*>(b->GetFixtureList()->GetShape());
        // The box starts inside out, so the first vertex sets both corners.
        b2AABB box{b2Vec2(1e9f, 1e9f), b2Vec2(-1e9f, -1e9f)};
        for (int i = 0; i < p->m_count; ++i) {
            b2Vec2 v = b->GetWorldPoint(p->m_vertices[i]);
            box.lowerBound = b2Min(box.lowerBound, v);
            box.upperBound = b2Max(box.upperBound, v);
        }
        return box;
    };
    b2AABB frame = bounds(bike.bodyB);
    EXPECT_NEAR(frame.GetCenter().x, S.x, kEps);
    EXPECT_NEAR(frame.GetCenter().y, S.y, kEps);
    // Extents are half sizes: 0.5 by 0.2 m is a box of 30 by 12 px.
    EXPECT_NEAR(frame.GetExtents().x, 0.5f, kEps);
    EXPECT_NEAR(frame.GetExtents().y, 0.2f, kEps);
    b2AABB box2 = bounds(bike.bodyB2);
    EXPECT_NEAR(box2.GetCenter().x, S.x + 0.2f, kEps);
    EXPECT_NEAR(box2.GetCenter().y, S.y + 0.3f, kEps);
    EXPECT_NEAR(box2.GetExtents().x, 0.2f, kEps);
    EXPECT_NEAR(box2.GetExtents().y, 0.1f, kEps);

    b2Body* fork = bodiesInOrder(*w.world)[6];
    // Guards the fixed index 6 before the shape is measured.
    ASSERT_EQ(tagOf(fork), "SuspensieFata9");
    auto* shape = static_cast<b2PolygonShape*>(fork->GetFixtureList()->GetShape());
    float hx = 0, hy = 0;
    for (int i = 0; i < shape->m_count; ++i) {
        hx = std::max(hx, std::abs(shape->m_vertices[i].x));
        hy = std::max(hy, std::abs(shape->m_vertices[i].y));
    }
    // 90 px over 60 is a half-length of 1.5 m, while the thickness does not grow with the art.
    EXPECT_NEAR(hx, 1.5f, kEps);
    EXPECT_NEAR(hy, 0.05f, kEps);
}

}  // namespace
