// The bike's control: wheels, axle motors, suspension, jump, lean torques and posture, flip
// messages with their gate, the held detachment, and Rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "tests/bike/rig_world.h"

using namespace bike_test;

namespace {

constexpr double kPi = std::numbers::pi;
// Half a turn of the scale would be too coarse: the torques to tell apart are 0, 10 and 15, so a
// tolerance of 1 N m still separates them all.
constexpr double kTorqueTol = 1.0;

// The torque that `control` applies to the rig, from rest: the angular momentum that one step in
// a world without gravity or contacts gains. Joint impulses are internal and act at the places the
// bodies had when the step began, so the momentum is taken about those places. Joints pulled
// apart by a posture set up by hand add a little of their own (well under 1 N m), so the
// measure tells 0, 10 and 15 apart.
template <class F>
double torqueOf(b2World& w, F&& control) {
    w.SetGravity(b2Vec2(0, 0));
    // Control runs before the places are recorded, because a re-seat moves the torso.
    control();
    std::vector<std::pair<b2Body*, b2Vec2>> start;
    for (b2Body* b = w.GetBodyList(); b; b = b->GetNext()) start.push_back({b, b->GetWorldCenter()});
    w.Step(1.0f / 30, 8, 3);
    w.ClearForces();
    double L = 0;
    for (auto [b, c] : start) {
        // GetInertia is taken about the body's origin, so the parallel axis term is removed to get
        // the inertia about the centre of mass.
        double aboutCentre = b->GetInertia() - b->GetMass() * b->GetLocalCenter().LengthSquared();
        // Each body gives its own spin plus the momentum of its centre, taken about the world's
        // origin with the place it had before the step.
        L += aboutCentre * b->GetAngularVelocity() + b->GetMass() * b2Cross(c, b->GetLinearVelocity());
    }
    // The rig starts at rest, so torque is the momentum gained divided by the step of 1/30 s. A
    // gain of 0.5 reads as 15.
    return L * 30;
}

// Moves the torso so that the posture angle reads `degrees` (measured against the frame's angle).
void setPosture(Bike& bike, double degrees) {
    b2Vec2 frame = bike.bodyB->GetWorldCenter();
    // The distance to the frame is kept, so only the direction changes and the joints are pulled
    // apart as little as possible.
    float d = (frame - bike.corp->GetWorldCenter()).Length();
    double a = degrees * kPi / 180 + bike.bodyB->GetAngle();
    // The line from torso to frame then points along a. With 90 degrees and an unturned frame the
    // torso sits at (0, -d) from it, straight above, since y grows downwards.
    bike.corp->SetTransform(frame - d * b2Vec2(float(std::cos(a)), float(std::sin(a))), bike.corp->GetAngle());
}

class ControlTest : public ::testing::Test {
protected:
    ControlTest() {
        bike = &w.build({0, 0});
        trick = installTrickMessage();
    }
    // Main::interfata is shared by the whole program, so it is released here and does not reach
    // the next test.
    ~ControlTest() override { Main::interfata.reset(); }

    // The bike counts as in the air unless a test says otherwise, so the jump stays out of tests
    // that are not about it.
    void keys(bool up, bool down, bool left, bool right, bool jump = false, bool inAir = true) {
        bike->getKeys(up, down, left, right, false, jump, inAir);
    }

    // The member hides the free function of the same name, so the leading :: is needed to reach
    // it.
    void setPosture(double degrees) { ::setPosture(*bike, degrees); }
    double torqueOf(bool left, bool right) {
        return ::torqueOf(*w.world, [&] { keys(false, false, left, right); });
    }

    // One control frame with the frame turned to `degrees`.
    void controlAt(double degrees) {
        // Only the angle is set and no step is run, so a test can place the frame at exact angles
        // in successive control frames.
        bike->bodyB->SetTransform(bike->bodyB->GetPosition(), float(degrees * kPi / 180));
        // Cleared first, so any text found afterwards was written by this control frame.
        trick->text = "";
        keys(false, false, false, false);
    }

    RigWorld w;
    Bike* bike = nullptr;
    std::shared_ptr<plat::TextField> trick;
};

TEST_F(ControlTest, AccelerateWinsOverBrake) {
    struct Case {
        bool up, down;
        double spin;  // in multiples of speed; NaN: untouched
    } cases[] = {{true, true, 1}, {true, false, 1}, {false, true, -1}, {false, false, NAN}};
    for (const Case& c : cases) {
        // The wheels start with different spins, neither of them a multiple of 26, so a wheel left
        // alone can be told from one that was driven.
        bike->frontWheel->SetAngularVelocity(5);
        bike->backWheel->SetAngularVelocity(-3);
        keys(c.up, c.down, false, false);
        // NaN is not equal even to itself, so the marker has to be tested with isnan.
        if (std::isnan(c.spin)) {
            EXPECT_EQ(bike->frontWheel->GetAngularVelocity(), 5);
            EXPECT_EQ(bike->backWheel->GetAngularVelocity(), -3);
        } else {
            EXPECT_FLOAT_EQ(bike->frontWheel->GetAngularVelocity(), c.spin * 26);
            EXPECT_FLOAT_EQ(bike->backWheel->GetAngularVelocity(), c.spin * 26);
        }
    }
}

TEST_F(ControlTest, NeitherPedalFreesTheAxlesAndTheSuspensionIsAlwaysDriven) {
    for (bool up : {true, false}) {
        // Values set by hand: with the gas held they must survive, and with neither pedal both
        // speed and torque must drop to 0, which lets the axles turn freely.
        bike->motor1->SetMotorSpeed(4);
        bike->motor1->SetMaxMotorTorque(7);
        bike->motor2->SetMotorSpeed(4);
        bike->motor2->SetMaxMotorTorque(7);
        keys(up, false, false, false);
        EXPECT_EQ(bike->motor1->GetMotorSpeed(), up ? 4 : 0);
        EXPECT_EQ(bike->motor1->GetMaxMotorTorque(), up ? 7 : 0);
        EXPECT_EQ(bike->motor2->GetMotorSpeed(), up ? 4 : 0);
        EXPECT_EQ(bike->motor2->GetMaxMotorTorque(), up ? 7 : 0);
        // The suspension values are the same in both rounds, so they do not depend on the pedals.
        EXPECT_EQ(bike->jointRoataSpate->GetMaxMotorForce(), 16);
        EXPECT_EQ(bike->jointRoataSpate->GetMotorSpeed(), 10);
        EXPECT_EQ(bike->jointRoataFata->GetMaxMotorForce(), 9);
        EXPECT_EQ(bike->jointRoataFata->GetMotorSpeed(), 9);
    }
}

TEST_F(ControlTest, JumpOnlyFromTheGround) {
    bike->bodyB->SetLinearVelocity(b2Vec2(1, 1));
    keys(false, false, false, false, true, true);
    EXPECT_EQ(bike->bodyB->GetLinearVelocity(), b2Vec2(1, 1));
    keys(false, false, false, false, false, false);
    EXPECT_EQ(bike->bodyB->GetLinearVelocity(), b2Vec2(1, 1));
    keys(false, false, false, false, true, false);
    // The jump adds (1, -8) to the velocity the frame already has: (1, 1) becomes (2, -7).
    // Negative y is upwards.
    EXPECT_EQ(bike->bodyB->GetLinearVelocity(), b2Vec2(2, -7));
    EXPECT_TRUE(bike->frana);
}

TEST_F(ControlTest, LeanWindowAndRestBandBounds) {
    // The window's bounds are angles in radians turned to degrees: 0.7 gives 40.107 and 1.5 gives
    // 85.944.
    const double low = bike->Rotation(0.7), high = bike->Rotation(1.5);
    EXPECT_NEAR(low, 40.107, 5e-4);
    EXPECT_NEAR(high, 85.944, 5e-4);
    // Both bounds lie outside the window. The nextafter rows take the closest double on the inner
    // side, which must already be inside.
    struct Case {
        double P;
        bool inside;
    } cases[] = {{low, false}, {std::nextafter(low, 90.0), true}, {40.1, false}, {40.2, true},
                 {85.9, true}, {high, false}, {std::nextafter(high, 0.0), true}, {-60, false}};
    for (const Case& c : cases) EXPECT_EQ(bike->inLeanWindow(c.P), c.inside) << c.P;

    // The rest band reaches 0.05 radians, about 2.865 degrees, to each side of the built posture.
    // Its bounds belong to the band, so there the posture is neither below nor above.
    const double restLow = bike->Rotation(bike->initialBodyAngle - 0.05);
    const double restHigh = bike->Rotation(bike->initialBodyAngle + 0.05);
    EXPECT_NEAR(restHigh - restLow, 2 * 2.865, 2e-3);
    struct Rest {
        double P;
        bool below, above;
    } rests[] = {{restLow, false, false},
                 {restHigh, false, false},
                 {std::nextafter(restLow, -180.0), true, false},
                 {std::nextafter(restHigh, 180.0), false, true},
                 {(restLow + restHigh) / 2, false, false},
                 {-170, true, false}};
    for (const Rest& r : rests) {
        EXPECT_EQ(bike->belowRest(r.P), r.below) << r.P;
        EXPECT_EQ(bike->aboveRest(r.P), r.above) << r.P;
    }
}

TEST(Control, LeanBackInsideTheWindowReseatsTheRider) {
    struct Case {
        double P;
        bool reseat;
    } cases[] = {{40.2, true}, {40.1, false}, {60, true}, {86, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.P);
        // A new rig for each case, because a re-seat replaces the seat joint and shifts the torso.
        RigWorld w;
        Bike& bike = w.build({0, 0});
        setPosture(bike, c.P);
        ASSERT_NEAR(bike.postureAngle(), c.P, 1e-3);
        const b2Vec2 torso = bike.corp->GetPosition();
        b2Vec2 moved;
        double torque = torqueOf(*w.world, [&] {
            bike.getKeys(false, false, true, false, false, false, true);
            // Read inside the lambda, before the step that torqueOf runs, which would move the
            // torso as well.
            moved = bike.corp->GetPosition() - torso;
        });
        // Leaning back gives -15 inside the window and -10 outside it. At 40.1 the posture is just
        // under the lower bound of 40.107, so it gets the weaker torque.
        EXPECT_NEAR(torque, c.reseat ? -15 : -10, kTorqueTol);
        // A re-seat takes the old joint away before it adds the new one, so the total stays at 18.
        EXPECT_EQ(w.world->GetJointCount(), 18);
        // The rig's seat joint is limited; a re-seat's is not.
        EXPECT_EQ(bike.omBicicletaJoint->IsLimitEnabled(), !c.reseat);
        EXPECT_FALSE(bike.omBicicletaJoint->IsMotorEnabled());
        EXPECT_NEAR(moved.x, c.reseat ? -0.05f : 0, 1e-5);
        EXPECT_NEAR(moved.y, 0, 1e-5);
    }
}

TEST_F(ControlTest, LeanForwardTorque) {
    setPosture(60);
    b2RevoluteJoint* seat = bike->omBicicletaJoint;
    EXPECT_NEAR(torqueOf(false, true), 15, kTorqueTol);
    // Leaning forward inside the window gives the stronger torque but keeps the seat joint;
    // re-seating belongs to leaning back.
    EXPECT_EQ(bike->omBicicletaJoint, seat);
}

TEST_F(ControlTest, LeanForwardFromTheBuiltPoseIsExact) {
    // Nothing displaced: the measure is exact. The built pose sits inside the lean window.
    ASSERT_TRUE(bike->inLeanWindow(bike->postureAngle()));
    EXPECT_NEAR(torqueOf(false, true), 15, 1e-3);
}

TEST_F(ControlTest, LeanForwardOutsideTheWindow) {
    setPosture(30);
    // 30 degrees is below the window's lower bound of 40.107, so the torque is 10 and not 15.
    EXPECT_NEAR(torqueOf(false, true), 10, kTorqueTol);
}

TEST_F(ControlTest, BothLeanKeysCancelButStillReseatBackward) {
    setPosture(60);
    const b2Vec2 torso = bike->corp->GetPosition();
    float moved = 0;
    double torque = ::torqueOf(*w.world, [&] {
        keys(false, false, true, true);
        moved = bike->corp->GetPosition().x - torso.x;
    });
    // The torques of the two keys, -15 and 15, cancel, while the re-seat of the backward key still
    // moves the torso by -0.05.
    EXPECT_NEAR(torque, 0, kTorqueTol);
    EXPECT_NEAR(moved, -0.05f, 1e-5);
}

TEST(Control, ReturnToRest) {
    // Offsets of 10 lie outside the rest band of about 2.865 degrees, while 1 and 0 lie inside it.
    for (double offset : {-10.0, 10.0, 1.0, -1.0, 0.0}) {
        SCOPED_TRACE(offset);
        RigWorld w;
        Bike& bike = w.build({0, 0});
        const double rest = bike.Rotation(bike.initialBodyAngle);
        // Below the band the torso moves by 0.03 along the frame, above it by -0.03, and within it
        // not at all.
        const double step = offset < -2 ? 0.03 : offset > 2 ? -0.03 : 0;
        setPosture(bike, rest + offset);
        const b2Vec2 torso = bike.corp->GetPosition();
        float moved = 0;
        double torque = torqueOf(*w.world, [&] {
            bike.getKeys(false, false, false, false, false, false, true);
            moved = bike.corp->GetPosition().x - torso.x;
        });
        EXPECT_NEAR(moved, step, 1e-5);
        // The built seat joint has its limit on and a re-seated one has it off, so the limit shows
        // whether a re-seat took place.
        EXPECT_EQ(bike.omBicicletaJoint->IsLimitEnabled(), step == 0);
        EXPECT_NEAR(torque, 0, kTorqueTol);
    }
}

TEST_F(ControlTest, ReseatFollowsTheFramesAxis) {
    // The frame is turned first, because setPosture measures from the frame's angle.
    bike->bodyB->SetTransform(bike->bodyB->GetPosition(), 0.5f);
    setPosture(60);
    b2Vec2 torso = bike->corp->GetPosition();
    keys(false, false, true, false);
    b2Vec2 moved = bike->corp->GetPosition() - torso;
    // The shift of -0.05 runs along the frame's own x axis. At 0.5 radians that is about (-0.0439,
    // -0.0240) in the world.
    EXPECT_NEAR(moved.x, -0.05 * std::cos(0.5), 1e-5);
    EXPECT_NEAR(moved.y, -0.05 * std::sin(0.5), 1e-5);
}

TEST_F(ControlTest, FlipsAcrossUpsideDown) {
    // A flip needs both angles more than 160 degrees from upright and on opposite sides: 161 to
    // -161 counts, 160 to -170 does not. Going from plus to minus is a front flip, the reverse a
    // back flip.
    struct Case {
        double from, to;
        const char* kind;  // "front", "back" or nullptr for none
    } cases[] = {{170, -175, "front"}, {-170, 175, "back"}, {150, -150, nullptr},
                 {161, -161, "front"}, {160, -170, nullptr}, {-175, 170, "back"}, {10, -10, nullptr}};
    const std::set<std::string> others = {"Excelent", "Good", "LOL", "You are the best", "Well done", "Awesome"};
    for (const Case& c : cases) {
        std::set<std::string> seen;
        // The text is picked at random, so many seeds are tried; among them the flip's own name
        // and at least two other texts must appear.
        for (uint64_t seed = 1; seed <= 24; ++seed) {
            Main::seedRandom(seed);
            // Setting time to maxtime opens the message gate. It is done again before the second
            // angle, so the gate cannot be what keeps a message back.
            bike->time = bike->maxtime;
            controlAt(c.from);
            bike->time = bike->maxtime;
            controlAt(c.to);
            if (!c.kind) {
                EXPECT_EQ(trick->text, "") << c.from << " to " << c.to;
                // Without a flip the counter stays at maxtime and does not run past it.
                EXPECT_EQ(bike->time, bike->maxtime);
                continue;
            }
            seen.insert(trick->text);
            // A message starts the count again, and time reads 1 at the end of that same control
            // frame.
            EXPECT_EQ(bike->time, 1);
        }
        if (!c.kind) continue;
        const std::string own = std::string(c.kind) + "Flip";
        for (const std::string& s : seen) EXPECT_TRUE(s == own || others.count(s)) << s;
        EXPECT_TRUE(seen.count(own)) << c.kind;
        EXPECT_GT(seen.size(), 2u);
    }
}

TEST_F(ControlTest, NoMessageBeforeTheFortyFirstControlFrame) {
    for (int k : {1, 2, 40, 41}) {
        RigWorld fresh;
        // The fixture's pointer is aimed at the local rig so that keys() and controlAt() act on
        // it. It is valid only within this round.
        bike = &fresh.build({0, 0});
        ASSERT_EQ(bike->time, 0);
        ASSERT_EQ(bike->previousRot, 0);
        // These k - 1 frames bring the bike to 170 degrees, so the flip to -175 falls in control
        // frame k.
        for (int i = 1; i < k; ++i) controlAt(170);
        controlAt(-175);
        // The counter starts at 0, so a flip in frame 40 is still silent and one in frame 41 is
        // announced.
        EXPECT_EQ(trick->text.empty(), k <= 40) << "flip in control frame " << k;
    }
}

TEST_F(ControlTest, TheGateHoldsFortyFramesAfterAMessage) {
    for (int k : {2, 20, 39, 40, 41}) {
        RigWorld fresh;
        bike = &fresh.build({0, 0});
        bike->time = bike->maxtime;
        controlAt(170);
        controlAt(-175);  // the message, in control frame M
        ASSERT_FALSE(trick->text.empty());
        // Frames M + 1 to M + k - 2 turn the bike by 0.1 degrees each. Even for k = 41 they end at
        // -171.1, without crossing upside down.
        for (int i = 1; i <= k - 2; ++i) controlAt(-175 + 0.1 * i);  // no flip meanwhile
        controlAt(-170);
        controlAt(170);  // a backward flip in control frame M + k
        // Read at once, because the next controlAt clears the text.
        bool announced = !trick->text.empty();
        // Sixty more frames outlast the gate, which shows that a flip it held back is dropped and
        // not announced late.
        for (int i = 0; i < 60; ++i) controlAt(170);  // and nothing afterwards
        EXPECT_TRUE(trick->text.empty());
        // With the message in frame M, a flip in M + 39 is still silent and one in M + 40 is
        // announced.
        EXPECT_EQ(announced, k >= 40) << k;
    }
}

TEST_F(ControlTest, PromotionPanelFreezesTheControl) {
    bike->time = 7;
    bike->previousRot = 33;
    bike->frontWheel->SetAngularVelocity(2);
    Main::bigAdContainerOn = true;
    // Gas and a jump from the ground would normally change the wheels, the frame and the counter,
    // so unchanged values show that getKeys did nothing.
    keys(true, false, false, false, true, false);
    EXPECT_EQ(bike->time, 7);
    EXPECT_EQ(bike->previousRot, 33);
    EXPECT_EQ(bike->frontWheel->GetAngularVelocity(), 2);
    // The suspension is otherwise driven in each control frame, so a force still at 0 shows that
    // this part was skipped too.
    EXPECT_EQ(bike->jointRoataSpate->GetMaxMotorForce(), 0);
    EXPECT_FALSE(bike->accelerate);
    // The flag is static and would freeze the control in later tests if it stayed on.
    Main::bigAdContainerOn = false;
}

TEST_F(ControlTest, CopiesTheFrameArtsFields) {
    plat::DisplayObject* art = bodyArt(bike->bodyB);
    // The contact rules write to the frame's art; getKeys is what brings those values into the
    // bike's own fields.
    art->props.set("finished", true);
    art->props.set("life", 11.0);
    keys(false, false, false, false);
    EXPECT_TRUE(bike->finished);
    EXPECT_EQ(bike->life, 11);
}

TEST_F(ControlTest, DetachmentIsHeldAndCarriedOutOnce) {
    bike->detachBiker();
    // detachBiker only records the request, so the joints are all there until carryOutDetachment
    // runs.
    EXPECT_EQ(w.world->GetJointCount(), 18);
    EXPECT_NE(bike->omBicicletaJoint, nullptr);
    bike->carryOutDetachment();
    EXPECT_EQ(w.world->GetJointCount(), 15);
    EXPECT_EQ(bike->omBicicletaJoint, nullptr);
    EXPECT_EQ(bike->manaJoint, nullptr);
    EXPECT_EQ(bike->piciorJoint, nullptr);
    // A second request finds the three joints already gone and must not remove any other.
    bike->detachBiker();
    bike->carryOutDetachment();
    bike->carryOutDetachment();
    EXPECT_EQ(w.world->GetJointCount(), 15);
    // The torso rod still holds the rider to the frame.
    EXPECT_NE(bike->distanceJoint, nullptr);
}

TEST(Rotation, FoldsIntoOneTurn) {
    // Rotation works on its argument alone here, so the bike needs neither a world nor a
    // container.
    Bike bike(nullptr, 30, nullptr);
    struct Case {
        double a, degrees;
    } cases[] = {{kPi, -180},       {-kPi, -180}, {1.5 * kPi, -90}, {-1.5 * kPi, 90}, {2 * kPi, 0},
                 {7, (7 - 2 * kPi) * 180 / kPi}, {0, 0},       {0.5, 28.6478898}, {-0.5, -28.6478898}, {-7, -(7 - 2 * kPi) * 180 / kPi},
                 {3 * kPi, -180}, {std::nextafter(kPi, 0.0), 180 - 1e-6}};
    for (const Case& c : cases) EXPECT_NEAR(bike.Rotation(c.a), c.degrees, 1e-5) << c.a;
    EXPECT_NEAR(bike.Rotation(7), 41.070, 5e-4);
    // The largest double below pi must stay under 180, so rounding may not push it onto the
    // excluded bound.
    EXPECT_LT(bike.Rotation(std::nextafter(kPi, 0.0)), 180);
}

}  // namespace
