// The three bikes' rigs side by side: the tags that carry the bike number, and the contact rules
// meeting bikes 1 and 2 exactly as bike 0 (checkpoint, finish, crash).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/bike/rig_world.h"

using namespace bike_test;

namespace {

// The directory macro has to expand to a string literal, because it is joined to the file name by
// literal concatenation at compile time.
const std::string kAllBikes = BRACKWEN_TEST_DATA_DIR "/all_bikes.json";

// One test instance per case. The name becomes the suffix of the test's name, so it must be unique
// and hold only letters, digits or underscores.
struct BikeCase {
    const char* name;
    int bike;
    double speed;
};

class BikeNumbers : public ::testing::TestWithParam<BikeCase> {
protected:
    BikeNumbers() : w(kAllBikes) {}
    Bike& build(b2Vec2 at) { return w.build(at, GetParam().bike, GetParam().speed); }
    b2Body* sensor(b2Vec2 centre, float halfW, float halfH, const std::string& tag) {
        b2Body* b = w.box(centre, halfW, halfH, 0, tag);
        // A sensor reports its contacts but pushes nothing, so the bike can ride through the
        // checkpoint and the finish. Only the head of the fixture list is changed, which is enough
        // while the box has one fixture.
        b->GetFixtureList()->SetSensor(true);
        return b;
    }
    RigWorld w;
};

std::vector<std::string> bodyTags(b2World& world) {
    std::vector<b2Body*> bodies;
    // Box2D puts new bodies at the head of its list, so inserting each one at the front of the
    // vector turns the walk back into creation order.
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody) bodies.insert(bodies.begin(), b);  // creation order
    std::vector<std::string> tags;
    for (b2Body* b : bodies) tags.push_back(bodyArt(b) ? bodyArt(b)->name : "(no art)");
    return tags;
}

TEST_P(BikeNumbers, OnlyTheSuspensionTagsCarryTheBikeNumber) {
    build({0, -0.75f});
    const std::string n = std::to_string(GetParam().bike);
    const std::vector<std::string> expected = {"RoataF", "RoataB", "Masina", "(no art)", "null", "null",
                                               "SuspensieFata" + n, "SuspensieSpate" + n, "Corp", "PiciorJos",
                                               "PiciorSus", "BratJos", "BratSus", "Cap"};
    // Comparing whole vectors checks the order and the number of the bodies as well as their
    // names.
    EXPECT_EQ(bodyTags(*w.world), expected);
}

// Driving over a checkpoint onto the finish: the checkpoint counts once, the frame finishes.
TEST_P(BikeNumbers, CheckpointAndFinish) {
    w.flat(-10, 40, 0);
    b2Body* checkpoint = sensor({4, -0.8f}, 0.5f, 0.8f, "checkPoint");
    b2Body* finish = sensor({12, -2}, 0.1f, 2, "finish");
    Bike& b = build({0, -0.75f});
    // Twenty frames without input let the bike settle on the ground before the gas is held.
    w.frames(20);
    Input gas;
    gas.up = true;
    int frames = 0;
    // The cap of 240 frames makes a bike that never arrives fail the expectations below instead of
    // looping forever.
    while (!Main::levelPass && frames < 240) {
        w.frame(gas);
        ++frames;
    }
    EXPECT_TRUE(bodyArt(checkpoint)->props.getBool("hit"));
    EXPECT_EQ(Main::fallNr, 2);
    EXPECT_TRUE(Main::levelPass) << "no finish in " << frames << " frames";
    EXPECT_TRUE(bodyArt(b.bodyB)->props.getBool("finished"));
    EXPECT_FALSE(Main::gameOver);
    (void)finish;
}

// A prop falling on the rider's head: a crash, and the rider let go right after the step.
TEST_P(BikeNumbers, PropOnTheHeadCrashes) {
    w.flat(-10, 40, 0);
    Bike& b = build({0, -0.75f});
    w.frames(20);
    // The index depends on the order in which the rig lists its parts, so the next line confirms
    // that it really is the head.
    b2Body* head = Main::dinamicObjects[7];
    ASSERT_EQ(bodyArt(head)->name, "Cap");
    const b2Vec2 top = head->GetPosition();
    auto crateArt = std::make_shared<plat::DisplayObject>();
    crateArt->name = "object";
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    // y grows downwards, so -1 starts the crate above the head.
    bd.position = top + b2Vec2(0, -1);
    attachArt(bd, crateArt);
    b2PolygonShape shape;
    shape.SetAsBox(0.15f, 0.15f);
    w.world->CreateBody(&bd)->CreateFixture(&shape, 1);
    int frames = 0;
    while (!Main::gameOver && frames < 30) {
        w.frame();
        ++frames;
    }
    EXPECT_TRUE(Main::gameOver);
    // Null joints after the loop show that w.frame() also carries out the detachment, since
    // nothing else here asks for it.
    EXPECT_FALSE(b.omBicicletaJoint);
    EXPECT_FALSE(b.manaJoint);
    EXPECT_FALSE(b.piciorJoint);
}

INSTANTIATE_TEST_SUITE_P(Bikes, BikeNumbers,
    ::testing::Values(BikeCase{"bike0", 0, 26}, BikeCase{"bike1", 1, 28}, BikeCase{"bike2", 2, 38}),
    [](const auto& info) { return info.param.name; });

}  // namespace
