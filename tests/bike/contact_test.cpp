// The contact rules on real contacts of a real world step, each in both fixture orders.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/sound_recording.h"
#include "tests/bike/rig_world.h"

using namespace bike_test;

namespace {

// Passes the engine's reports on to the rules and remembers which body came as fixture A.
class Probe : public b2ContactListener {
public:
    // The rules are kept by reference, so they must outlive the probe. ContactTest declares them
    // before it for that reason.
    explicit Probe(custom_contact_listener& rules) : rules(rules) {}
    void BeginContact(b2Contact* c) override {
        // Recorded before the rules run, so the order is known whatever they do with the contact.
        lastA = c->GetFixtureA()->GetBody();
        ++begins;
        rules.BeginContact(c);
    }
    void EndContact(b2Contact* c) override {
        ++ends;
        rules.EndContact(c);
    }
    custom_contact_listener& rules;
    b2Body* lastA = nullptr;
    int begins = 0, ends = 0;
};

// A null name makes a body without art, and a null nume leaves that property unset on the art.
// Both cases are used in the tables below.
struct Tags {
    const char* name;
    const char* nume = nullptr;
};

class ContactTest : public ::testing::Test {
protected:
    ContactTest() : probe(rules) {
        // The game state in Main is static and outlasts a test, so it is reset before anything is
        // built on it.
        resetGameState();
        fresh();
        // A crash sets detachPending on Main::masina, so a bike has to exist there. It gets no
        // world, because these tests read only its flag.
        Main::masina = std::make_shared<Bike>(nullptr, 30, std::make_shared<plat::Container>());
    }

    // A new world: its broad-phase numbers fixtures in creation order, and the engine reports
    // the fixture made first as A.
    void fresh() {
        // Replacing the world destroys the old one with its bodies, so body pointers from an
        // earlier place() or touch() must not be used afterwards.
        worldPtr = std::make_unique<b2World>(b2Vec2(0, 0));
        worldPtr->SetContactListener(&probe);
    }
    // Main::masina is static, so without this the bike would live on into the next test.
    ~ContactTest() override { Main::masina.reset(); }

    // A dynamic box (no gravity here) with art carrying the tags; nullptr name: no art.
    b2Body* body(Tags tags, b2Vec2 at, bool sensor = false) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position = at;
        if (tags.name) {
            auto art = std::make_shared<plat::DisplayObject>();
            art->name = tags.name;
            if (tags.nume) art->props.set("nume", std::string(tags.nume));
            // The art is attached to the definition, so this has to happen before CreateBody reads
            // it.
            attachArt(bd, art);
        }
        b2Body* b = world().CreateBody(&bd);
        b2PolygonShape box;
        // Half extents of 0.5 give a box 1 wide. Two of them with centres 0.8 apart overlap by
        // 0.2, enough to touch in the first step.
        box.SetAsBox(0.5f, 0.5f);
        b2FixtureDef fd;
        // CreateFixture clones the shape, so pointing at a local variable is enough.
        fd.shape = &box;
        fd.isSensor = sensor;
        fd.density = 1;
        b->CreateFixture(&fd);
        return b;
    }

    // Makes x and y touch with x reported as fixture A (xFirst) or as fixture B.
    std::pair<b2Body*, b2Body*> place(Tags x, Tags y, bool xFirst, bool sensorY = false) {
        // Starting from an empty world makes the creation order below the only thing that decides
        // which fixture is A.
        fresh();
        b2Body *bx, *by;
        if (xFirst) {
            bx = body(x, {0, 0});
            by = body(y, {0.8f, 0}, sensorY);
        } else {
            by = body(y, {0.8f, 0}, sensorY);
            // With xFirst false, y is created before x, yet both keep their places, so only the
            // reporting order differs between the two runs.
            bx = body(x, {0, 0});
        }
        return {bx, by};
    }
    // Use this when the bodies need no preparation. Tests that must set art properties before the
    // contact call place() and check() separately.
    std::pair<b2Body*, b2Body*> touch(Tags x, Tags y, bool xFirst, bool sensorY = false) {
        return check(place(x, y, xFirst, sensorY), xFirst);
    }
    // Steps once and checks that the pair began touching in the intended order.
    std::pair<b2Body*, b2Body*> check(std::pair<b2Body*, b2Body*> pair, bool xFirst) {
        auto [bx, by] = pair;
        int before = probe.begins;
        step();
        // Exactly one new contact is allowed. More would mean that lastA might belong to a
        // different pair.
        EXPECT_EQ(probe.begins, before + 1);
        EXPECT_EQ(probe.lastA, xFirst ? bx : by) << "the engine chose the other order";
        return {bx, by};
    }
    void separate(b2Body* b) {
        // 50 units is far beyond the boxes' width of 1. Moving the body does not report the end by
        // itself; that comes when the next step updates the contacts.
        b->SetTransform(b->GetPosition() + b2Vec2(0, 50), 0);
        step();
    }
    void step() { world().Step(1.0f / 30, 8, 3); }

    static plat::DisplayObject* art(b2Body* b) { return bodyArt(b); }

    custom_contact_listener rules;
    Probe probe;
    // Declared after the probe and so destroyed before it: the listener still exists while the
    // world is torn down.
    std::unique_ptr<b2World> worldPtr;
    b2World& world() { return *worldPtr; }
};

// True makes the first tag's body fixture A, false makes it fixture B. A rule that looked at only
// one side would fail in half of the runs.
const bool kOrders[] = {true, false};

TEST_F(ContactTest, TorsoOrHeadOnGroundOrPropCrashes) {
    // The crashing rows all carry the nume Corp, the head included, and meet terrain or object.
    // The same head on a finish or a checkPoint does not crash.
    struct Case {
        Tags x;
        const char* y;
        bool crash;
    } cases[] = {
        {{"Corp", "Corp"}, "terrain", true},      {{"Cap", "Corp"}, "terrain", true},
        {{"Cap", "Corp"}, "object", true},        {{"Corp", "Corp"}, "object", true},
        {{"PiciorJos", "Alte"}, "terrain", false}, {{"BratSus", "Alte"}, "object", false},
        {{"RoataF", "Roata"}, "terrain", false},  {{"Masina"}, "terrain", false},
        {{"Cap", "Corp"}, "finish", false},       {{"Cap", "Corp"}, "checkPoint", false},
    };
    for (const Case& c : cases)
        for (bool order : kOrders) {
            SCOPED_TRACE(std::string(c.x.name) + " on " + c.y + (order ? " (A)" : " (B)"));
            // Both results are cleared by hand, or a crash in one row would still show in the
            // next.
            Main::gameOver = false;
            Main::masina->detachPending = false;
            auto [x, y] = touch(c.x, {c.y}, order);
            EXPECT_EQ(Main::gameOver, c.crash);
            EXPECT_EQ(Main::masina->detachPending, c.crash);
            // Destroying a body that is still touching makes Box2D report the end of the contact,
            // so the rules run once more here.
            world().DestroyBody(x);
            world().DestroyBody(y);
        }
}

TEST_F(ContactTest, GroundAndPropFlags) {
    struct Case {
        const char* x;
        const char* y;
        bool F, B, OF, OB;  // which flags the contact clears
    } cases[] = {
        {"RoataF", "terrain", true, false, false, false}, {"RoataB", "terrain", false, true, false, false},
        {"Masina", "terrain", true, true, false, false},  {"RoataF", "object", false, false, true, false},
        {"RoataB", "object", false, false, false, true},  {"Masina", "object", false, false, true, true},
        {"SuspensieFata0", "terrain", false, false, false, false}, {"null", "terrain", false, false, false, false},
        {"Corp", "terrain", false, false, false, false},  {"RoataF", "finish", false, false, false, false},
        {"RoataB", "checkPoint", false, false, false, false},
    };
    for (const Case& c : cases)
        for (bool order : kOrders) {
            SCOPED_TRACE(std::string(c.x) + " on " + c.y + (order ? " (A)" : " (B)"));
            // All four start set, so a flag the contact clears stands out from those it leaves
            // alone.
            rules.inAirF = rules.inAirB = rules.inAirOF = rules.inAirOB = true;
            // Names starting with R get the nume Roata; the rest, Masina and Corp among them, get
            // Alte.
            auto [x, y] = touch({c.x, c.x[0] == 'R' ? "Roata" : "Alte"}, {c.y}, order);
            EXPECT_EQ(rules.inAirF, !c.F);
            EXPECT_EQ(rules.inAirB, !c.B);
            EXPECT_EQ(rules.inAirOF, !c.OF);
            EXPECT_EQ(rules.inAirOB, !c.OB);
            // The bike counts as in the air only while all four flags are set. RoataF on terrain
            // clears one of them, and that is enough to end it.
            EXPECT_EQ(rules.isInAir(), !(c.F || c.B || c.OF || c.OB));
            // Only a flag that the begin cleared is set again by the end; others stay as they are.
            rules.inAirF = rules.inAirB = rules.inAirOF = rules.inAirOB = false;
            // Counting the ends shows that the contact really was reported as over, so an
            // unchanged flag is the rules' doing and not a missing report.
            int ends = probe.ends;
            separate(x);
            EXPECT_EQ(probe.ends, ends + 1);
            EXPECT_EQ(rules.inAirF, c.F);
            EXPECT_EQ(rules.inAirB, c.B);
            EXPECT_EQ(rules.inAirOF, c.OF);
            EXPECT_EQ(rules.inAirOB, c.OB);
            // The contact ended in separate(), so destroying the bodies reports nothing more.
            world().DestroyBody(x);
            world().DestroyBody(y);
        }
}

TEST_F(ContactTest, FlagsFollowTheLastReportAcrossGroundPieces) {
    EXPECT_TRUE(rules.isInAir());  // as made
    b2Body* wheel = body({"RoataF", "Roata"}, {0, 0});
    b2Body* first = body({"terrain"}, {0.8f, 0});
    step();
    EXPECT_FALSE(rules.inAirF);
    // The pieces lie on opposite sides of the wheel, 0.6 apart, so they touch it but not each
    // other.
    b2Body* second = body({"terrain"}, {-0.8f, 0});
    step();  // the wheel touches both pieces
    EXPECT_FALSE(rules.inAirF);
    first->SetTransform({50, 0}, 0);
    step();  // it leaves the first one while still on the second
    // The flags keep no count of the pieces touched. The end report for the first piece sets
    // inAirF, although the second still touches the wheel and sends no new begin.
    EXPECT_TRUE(rules.inAirF);
    EXPECT_TRUE(rules.isInAir());
    (void)wheel;
    (void)second;
}

TEST_F(ContactTest, CheckpointCountsOnce) {
    for (bool order : kOrders) {
        SCOPED_TRACE(order);
        Main::fallNr = 1;
        // The checkpoint is created first in both rounds. Here order does not swap fixtures A and
        // B; it chooses whether the front wheel or the frame makes the first hit.
        b2Body* cp = body({"checkPoint"}, {0.8f, 0}, true);
        art(cp)->props.set("hit", false);
        b2Body* front = order ? body({"RoataF", "Roata"}, {0, 0}) : nullptr;
        b2Body* frame = order ? nullptr : body({"Masina"}, {0, 0});
        step();
        EXPECT_TRUE(art(cp)->props.getBool("hit"));
        EXPECT_EQ(Main::fallNr, 2);
        // At 1.6 the rear wheel overlaps the checkpoint at 0.8 but stays clear of the body at 0,
        // so its only contact is with a checkpoint already hit, and fallNr stays at 2.
        body({"RoataB", "Roata"}, {1.6f, 0});
        step();
        EXPECT_EQ(Main::fallNr, 2);
        if (front) world().DestroyBody(front);
        if (frame) world().DestroyBody(frame);
        world().DestroyBody(cp);
    }
    for (bool order : kOrders) {  // a rider part does not count
        Main::fallNr = 1;
        // The last argument makes y, the checkpoint, the sensor.
        auto [x, cp] = touch({"PiciorJos", "Alte"}, {"checkPoint"}, order, true);
        EXPECT_EQ(Main::fallNr, 1);
        world().DestroyBody(x);
        world().DestroyBody(cp);
    }
}

TEST_F(ContactTest, DeathFinishAndPickups) {
    // In these rows death answers to a wheel and to the frame, finish, Boost, Slow and Key to the
    // frame alone, and Mina to a wheel alone. The torso, the head or the wrong bike part leaves
    // everything unchanged.
    struct Case {
        Tags x;
        const char* y;
        bool gameOver, levelPass, hidden;
        const char* mark;  // set true on x's art, or nullptr
    } cases[] = {
        {{"RoataB", "Roata"}, "death", true, false, false, nullptr},
        {{"Masina"}, "death", true, false, false, nullptr},
        {{"Corp", "Corp"}, "death", false, false, false, nullptr},
        {{"Masina"}, "finish", false, true, false, "finished"},
        {{"RoataF", "Roata"}, "finish", false, false, false, nullptr},
        {{"Cap", "Corp"}, "finish", false, false, false, nullptr},
        {{"Masina"}, "Boost", false, false, true, "boost"},
        {{"RoataF", "Roata"}, "Boost", false, false, false, nullptr},
        {{"Masina"}, "Slow", false, false, true, "slow"},
        {{"Masina"}, "Key", false, false, true, nullptr},
        {{"Masina"}, "Mina", false, false, false, nullptr},
        {{"RoataB", "Roata"}, "Mina", false, false, true, "mina"},
    };
    for (const Case& c : cases)
        for (bool order : kOrders) {
            SCOPED_TRACE(std::string(c.x.name) + " on " + c.y + (order ? " (A)" : " (B)"));
            Main::gameOver = Main::levelPass = false;
            // Only the finish is a sensor here; the other targets are solid boxes.
            auto [x, y] = touch(c.x, {c.y}, order, std::string(c.y) == "finish");
            EXPECT_EQ(Main::gameOver, c.gameOver);
            EXPECT_EQ(Main::levelPass, c.levelPass);
            // A pickup that has been taken is shown by its art turning invisible.
            EXPECT_EQ(!art(y)->visible, c.hidden);
            if (c.mark) {
                EXPECT_TRUE(art(x)->props.getBool(c.mark));
            }
            // The marks that the row does not name must still read false, so a rule that set a
            // second mark would be caught.
            for (const char* other : {"finished", "boost", "slow", "mina"})
                if (!c.mark || std::string(other) != c.mark) {
                    EXPECT_FALSE(art(x)->props.getBool(other)) << other;
                }
            world().DestroyBody(x);
            world().DestroyBody(y);
        }
}

TEST_F(ContactTest, KeyRaisesLifeOnce) {
    for (bool order : kOrders) {
        SCOPED_TRACE(order);
        // Placed and checked in two steps, because life has to be on the frame's art before the
        // contact is reported.
        auto pair = place({"Masina"}, {"Key"}, order);
        art(pair.first)->props.set("life", 1.0);
        auto [frame, key] = check(pair, order);
        // The key adds 10 to the life already there: 1 becomes 11.
        EXPECT_EQ(art(frame)->props.getNumber("life"), 11);
        EXPECT_FALSE(art(key)->visible);
        // The second frame overlaps the key too, but the key is already hidden, so its life stays
        // at 1.
        b2Body* again = body({"Masina"}, {0.4f, 0.1f});
        art(again)->props.set("life", 1.0);
        step();
        EXPECT_EQ(art(again)->props.getNumber("life"), 1);
        for (b2Body* b : {frame, key, again}) world().DestroyBody(b);
    }
}

TEST_F(ContactTest, MinePushesTheWheelAwayAndMarksIt) {
    for (bool order : kOrders) {
        SCOPED_TRACE(order);
        auto pair = place({"RoataF", "Roata"}, {"Mina"}, order);
        // Made-up art coordinates, unlike the body's place at (0.8, 0), show that pozitie is
        // copied from the mine's art and not from its body.
        art(pair.second)->x = 123;
        art(pair.second)->y = 45;
        auto [wheel, mine] = check(pair, order);
        // The mine's centre lies at +x from the wheel: t = 0, an impulse of (0, -30).
        plat::DisplayObject* a = art(wheel);
        EXPECT_TRUE(a->props.getBool("mina"));
        EXPECT_EQ(a->props.getPoint("pozitie"), (plat::Point{123, 45}));
        EXPECT_NEAR(a->props.getNumber("rotatie"), 0, 1e-6);
        // An impulse of 30 changes the speed by 30 divided by the mass. The limit of 20 leaves
        // room for what the solver adds when it pushes the overlapping boxes apart.
        EXPECT_LT(wheel->GetLinearVelocity().y, -20 / wheel->GetMass());
        EXPECT_FALSE(art(mine)->visible);
        // This wheel touches the mine after it has gone off and must get no mark.
        b2Body* again = body({"RoataB", "Roata"}, {0.4f, 0.4f});
        step();
        EXPECT_FALSE(art(again)->props.getBool("mina"));
        for (b2Body* b : {wheel, mine, again}) world().DestroyBody(b);
    }
}

TEST_F(ContactTest, MineBelowPushesBackward) {
    // A mine straight below the wheel: t = pi/2, an impulse of (-30, 0), rotatie -90.
    b2Body* wheel = body({"RoataB", "Roata"}, {0, 0});
    // y grows downwards, so +0.8 is below the wheel. The bodies are made directly because place()
    // sets pairs side by side only.
    b2Body* mine = body({"Mina"}, {0, 0.8f});
    step();
    EXPECT_NEAR(bodyArt(wheel)->props.getNumber("rotatie"), -90, 1e-3);
    EXPECT_LT(wheel->GetLinearVelocity().x, -20 / wheel->GetMass());
    (void)mine;
}

TEST_F(ContactTest, BoostPlaysItsSoundOnceWhenSoundIsOn) {
    for (bool soundOn : {true, false})
        for (bool order : kOrders) {
            SCOPED_TRACE(std::string(soundOn ? "sound on" : "sound off") + (order ? " (A)" : " (B)"));
            // Each round expects exactly one call or none, so it relies on a record that starts
            // empty.
            auto& rec = plat::installRecordingSoundBackend();
            Main::soundOn = soundOn;
            // The rules object lives through all four rounds, so a channel left from a round with
            // sound would spoil the null check in a silent one.
            rules.accCh.reset();
            auto [frame, boost] = touch({"Masina"}, {"Boost"}, order);
            // A second frame on the boost already taken: it must add neither a sound nor a mark.
            b2Body* again = body({"Masina"}, {0.2f, 0.3f});
            step();
            if (soundOn) {
                // ASSERT and not EXPECT, because the next line indexes the first call.
                ASSERT_EQ(rec.calls().size(), 1u);
                EXPECT_EQ(rec.calls()[0].str(), "play Acc 0 1 -> 1");
                ASSERT_NE(rules.accCh, nullptr);
                EXPECT_EQ(rules.accCh->id, 1);
            } else {
                EXPECT_TRUE(rec.calls().empty());
                EXPECT_EQ(rules.accCh, nullptr);
            }
            // The mark and the hiding do not depend on the sound setting.
            EXPECT_TRUE(art(frame)->props.getBool("boost"));
            EXPECT_FALSE(art(again)->props.getBool("boost"));
            EXPECT_FALSE(art(boost)->visible);
            for (b2Body* b : {frame, boost, again}) world().DestroyBody(b);
        }
    Main::soundOn = false;
}

TEST_F(ContactTest, BodiesWithoutArtTakePartInNoRule) {
    for (bool order : kOrders) {
        Main::gameOver = Main::levelPass = false;
        // touch() still expects a begin report, so the contact does happen and it is the rules
        // that ignore it.
        touch({nullptr}, {"finish"}, order, true);  // each touch starts a new world
        EXPECT_FALSE(Main::levelPass);
        touch({"Cap", "Corp"}, {nullptr}, order);
        EXPECT_FALSE(Main::gameOver);
        touch({"RoataF", "Roata"}, {nullptr}, order);
    }
    // The flags start set and are never cleared, although a wheel has touched a body without art.
    EXPECT_TRUE(rules.isInAir());
}

// The whole rig on a real crash: the detachment waits for the end of the step, happens once.
TEST(CrashDetachment, IsCarriedOutOnceAfterTheStep) {
    RigWorld w;
    Bike& bike = w.build({0, 0});
    // Ground centred on the torso overlaps it from the start, so the crash comes in the very first
    // step.
    b2Vec2 torso = bike.corp->GetWorldCenter();
    w.box(torso, 0.3f, 0.3f);  // ground right where the torso is
    ASSERT_FALSE(Main::gameOver);
    // The world is stepped directly and not through w.frame(), so the test can look at the state
    // between the contact and the detachment.
    w.world->Step(1.0f / 30, 8, 3);
    EXPECT_TRUE(Main::gameOver);
    EXPECT_TRUE(bike.detachPending);
    // Box2D locks the world during a step and does not allow joints to be destroyed from a contact
    // callback, so the rule may only leave a request.
    EXPECT_EQ(w.world->GetJointCount(), 18);  // nothing destroyed inside the step
    bike.carryOutDetachment();
    // Three joints go, 18 to 15: the ones held in omBicicletaJoint, manaJoint and piciorJoint.
    EXPECT_EQ(w.world->GetJointCount(), 15);
    EXPECT_EQ(bike.omBicicletaJoint, nullptr);
    // Later contacts during the countdown ask again; nothing more goes.
    w.box(bike.corp->GetWorldCenter() + b2Vec2(0, -0.2f), 0.3f, 0.3f, 0, "object");
    w.frames(3);
    EXPECT_TRUE(Main::gameOver);
    EXPECT_EQ(w.world->GetJointCount(), 15);
}

}  // namespace
