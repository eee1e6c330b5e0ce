// Bikes 1 and 2 on course 1, through the real course start and ride loop, beside bike 0: built
// from their own art at their own wheel speed, they stand, drive forward, and a head-first crash
// loses the ride.
#include <cmath>

#include "code/custom_contact_listener.h"
#include "tests/ride/ride_fixture.h"

namespace {

using ride_test::RideTest;

struct BikeCase {
    const char* name;
    int bike;
    double speed;
};

class Bikes : public RideTest, public ::testing::WithParamInterface<BikeCase> {
protected:
    void start() {
        Main::currentCar = GetParam().bike;
        startCourse(1);
        ASSERT_TRUE(Main::masina);
    }
    Bike& bike() { return *Main::masina; }
    void hold(int key, bool down) { down ? app->keyDown(key) : app->keyUp(key); }
};

TEST_P(Bikes, BuiltFromItsOwnArtAtItsOwnSpeed) {
    start();
    const int n = GetParam().bike;
    const std::string number = std::to_string(n);
    EXPECT_EQ(bike().type, n);
    EXPECT_EQ(bike().tip, "Motocicleta" + number);
    EXPECT_EQ(bike().speed, GetParam().speed);
    EXPECT_EQ(bike().poz->symbolName, "Motocicleta" + number);
    EXPECT_EQ(bodyArt(bike().bodyB)->symbolName, "CorpMotocicleta" + number);
    EXPECT_EQ(bodyArt(bike().bodyB)->name, "Masina");
    ASSERT_EQ(Main::dinamicObjects.size() % 11, 0u);
    const size_t first = Main::dinamicObjects.size() - 11;
    EXPECT_EQ(bodyArt(Main::dinamicObjects[first])->symbolName, "SuspensieFata" + number);
    EXPECT_EQ(bodyArt(Main::dinamicObjects[first])->name, "SuspensieFata" + number);
    EXPECT_EQ(bodyArt(Main::dinamicObjects[first + 1])->name, "SuspensieSpate" + number);
    // The wheels stand where this bike's template puts them.
    const b2Vec2 back = bike().backWheel->GetPosition() - bike().bodyB->GetPosition();
    auto wheel1 = bike().poz->getChildByName("wheel1");
    EXPECT_NEAR(back.x, wheel1->x / 30, 1e-5);
    EXPECT_NEAR(back.y, wheel1->y / 30, 1e-5);
}

TEST_P(Bikes, StandsAtTheStartWithoutInput) {
    start();
    frames(120);
    EXPECT_TRUE(rideRunning());
    EXPECT_FALSE(Main::gameOver);
    EXPECT_LT(std::abs(bike().bodyB->GetAngle()), 0.15);
    EXPECT_LT(std::abs(bike().bodyB->GetLinearVelocity().x), 0.3);
    EXPECT_FALSE(Main::contact_listener->isInAir());
}

TEST_P(Bikes, DrivesForwardOnUp) {
    start();
    frames(20);
    const float x0 = bike().bodyB->GetPosition().x;
    hold(plat::Keyboard::UP, true);
    frames(60);
    EXPECT_FALSE(Main::gameOver);
    EXPECT_GT(bike().bodyB->GetPosition().x - x0, 5);
    EXPECT_GT(bike().bodyB->GetLinearVelocity().x, 4);
    EXPECT_LT(std::abs(bike().bodyB->GetAngle()), 0.6);
}

// Leaning forward from a stand tips the bike onto its nose: the head meets the ground, the ride
// counts down and ends on the "Lost" screen.
TEST_P(Bikes, HeadFirstCrashLosesTheRide) {
    start();
    frames(20);
    hold(plat::Keyboard::RIGHT, true);
    int frames = 0;
    while (!Main::gameOver && frames < 150) {
        this->frames(1);
        ++frames;
    }
    ASSERT_TRUE(Main::gameOver) << "no crash in " << frames << " frames";
    EXPECT_GT(bike().bodyB->GetAngle(), 0.8) << "not head first";
    hold(plat::Keyboard::RIGHT, false);
    EXPECT_GT(framesToResult(60), 0);
    EXPECT_EQ(main().result, "lost");
    EXPECT_TRUE(main().getChildByName("Lost"));
}

INSTANTIATE_TEST_SUITE_P(Course1, Bikes,
    ::testing::Values(BikeCase{"bike0", 0, 26}, BikeCase{"bike1", 1, 28}, BikeCase{"bike2", 2, 38}),
    [](const auto& info) { return info.param.name; });

}  // namespace
