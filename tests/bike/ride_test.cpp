// The real bike art on a small course of static boxes: it rests, drives, climbs and flips the way
// the courses expect of it.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/bike/rig_world.h"

using namespace bike_test;

namespace {

constexpr float kStartY = -0.75f;  // template origin above flat ground at y 0: wheels just clear

struct Ride : ::testing::Test {
    Ride() { w.flat(-40, 0, 0); }
    Bike& start(float x = -20) {
        Bike& b = w.build({x, kStartY});
        w.frames(30);  // settle
        return b;
    }
    RigWorld w;
};

TEST_F(Ride, StandsUprightWithoutInput) {
    w.flat(0, 40, 0);
    Bike& b = start();
    const float x0 = b.bodyB->GetPosition().x;
    w.frames(150);
    EXPECT_NEAR(b.bodyB->GetAngle(), 0, 0.05);
    EXPECT_NEAR(b.bodyB->GetPosition().x, x0, 0.2);
    EXPECT_FALSE(w.listener.isInAir());
    EXPECT_FALSE(Main::gameOver);
    EXPECT_NEAR(b.postureAngle(), b.Rotation(b.initialBodyAngle), 3);
    // Wheels on the ground, rider's head about 1.7 m above it.
    EXPECT_NEAR(w.wheelBottom(), 0, 0.03);
    b2Body* head = Main::dinamicObjects[7];
    ASSERT_EQ(bodyArt(head)->name, "Cap");
    auto* shape = static_cast<b2PolygonShape*>(head->GetFixtureList()->GetShape());
    float half = 0;
    for (int i = 0; i < shape->m_count; ++i) half = std::max(half, std::abs(shape->m_vertices[i].x));
    b2Vec2 crown = head->GetWorldPoint(b2Vec2(-half, 0));  // the head's second end, its top
    EXPECT_NEAR(-crown.y, 1.7, 0.15);
}

TEST_F(Ride, DrivesForwardAndBrakesBack) {
    w.flat(0, 200, 0);
    Bike& b = start();
    const float x0 = b.bodyB->GetPosition().x;
    Input gas;
    gas.up = true;
    w.frames(90, gas);  // three seconds
    EXPECT_GT(b.bodyB->GetPosition().x - x0, 12);
    EXPECT_GT(b.bodyB->GetLinearVelocity().x, 8);  // about 26 rad/s times the wheel radius
    EXPECT_LT(std::abs(b.bodyB->GetAngle()), 0.3);
    EXPECT_FALSE(Main::gameOver);
    Input brake;
    brake.down = true;
    w.frames(90, brake);
    EXPECT_LT(b.bodyB->GetLinearVelocity().x, 0);
    EXPECT_FALSE(Main::gameOver);
}

TEST_F(Ride, ClimbsATwentyDegreeSlope) {
    w.flat(0, 5, 0);
    b2Vec2 top = w.slope(5, 0, 20, 20);
    w.flat(top.x, top.x + 40, top.y);
    Bike& b = start(-10);
    Input gas;
    gas.up = true;
    int frames = 0;
    while (frames < 300 && b.bodyB->GetPosition().x < top.x + 5) {
        w.frame(gas);
        ++frames;
    }
    EXPECT_GT(b.bodyB->GetPosition().x, top.x + 5) << "stuck on the slope";
    EXPECT_LT(b.bodyB->GetPosition().y, top.y);
    EXPECT_FALSE(Main::gameOver);
}

TEST_F(Ride, JumpsOffTheGround) {
    w.flat(0, 40, 0);
    Bike& b = start();
    const float y0 = b.bodyB->GetPosition().y;
    Input jump;
    jump.jump = true;
    w.frame(jump);
    float highest = y0;
    for (int i = 0; i < 30; ++i) {
        w.frame();
        highest = std::min(highest, b.bodyB->GetPosition().y);
    }
    EXPECT_GT(y0 - highest, 0.15);
    EXPECT_FALSE(Main::gameOver);
}

// Off a kicker at speed, leaning back in the air: a backflip, announced, and a landing.
TEST_F(Ride, FlipsWithLeanInTheAir) {
    for (bool back : {true, false}) {
        SCOPED_TRACE(back ? "back" : "front");
        RigWorld r;
        r.flat(-40, 5, 0);
        b2Vec2 lip = r.slope(5, 0, 25, 6);
        r.flat(lip.x, lip.x + 80, 0);
        Bike& b = r.build({-30, kStartY});
        r.frames(30);
        Main::seedRandom(3);
        auto text = installTrickMessage();

        Input gas;
        gas.up = true;
        int frames = 0;
        while (frames < 300 && !(r.listener.isInAir() && b.bodyB->GetPosition().x > lip.x)) {
            r.frame(gas);
            ++frames;
        }
        ASSERT_TRUE(r.listener.isInAir());
        const float a0 = b.bodyB->GetAngle();
        Input lean;
        (back ? lean.left : lean.right) = true;
        int air = 0;
        float turned = 0;
        // Lean until nearly a full turn, then let the bike come round onto its wheels.
        while (air < 90 && r.listener.isInAir()) {
            turned = b.bodyB->GetAngle() - a0;
            r.frame(std::abs(turned) < 5.5f ? lean : Input{});
            ++air;
        }
        EXPECT_GT(std::abs(b.bodyB->GetAngle() - a0), 4.5f);
        EXPECT_EQ((b.bodyB->GetAngle() - a0) < 0, back);
        EXPECT_FALSE(text->text.empty()) << "no flip message";
        EXPECT_NE(text->text, back ? "frontFlip" : "backFlip");
        Main::interfata.reset();
    }
}

}  // namespace
