// Course construction: the anchor scan, the container scale, draw_box for every record kind, and
// what a course start leaves standing.
#include <cmath>
#include <numbers>

#include "code/Obiect.h"
#include "levels/LevelStore.h"
#include "tests/ride/ride_fixture.h"

namespace {

using ride_test::RideTest;
using ride_test::worldBounds;
constexpr double kPi = std::numbers::pi;

class CourseTest : public RideTest {
protected:
    // A bare course under construction: empty world, container and lists.
    void freshCourse() {
        main().levelContainer = std::make_shared<plat::Container>();
        main()._world = std::make_unique<b2World>(b2Vec2(0, 10));
        Main::dinamicObjects.clear();
        main().CheckPointArray.clear();
        main().obiect.reset();
    }
    b2World& world() { return *main()._world; }
};

TEST_F(CourseTest, AnchorScanMakesPropsAndCheckpointsTopmostFirst) {
    freshCourse();
    main().scanAnchors("RideTestAnchors");
    // Children 5, 2, 1, 0 make bodies; "checkpointPoz" (one letter's case) and "Poz..." do not.
    ASSERT_EQ(Main::dinamicObjects.size(), 4u);
    ASSERT_EQ(main().CheckPointArray.size(), 1u);

    b2Body* rotated = Main::dinamicObjects[0];
    b2Body* checkPoint = Main::dinamicObjects[1];
    b2Body* lowerBox = Main::dinamicObjects[2];
    b2Body* circle = Main::dinamicObjects[3];

    // A rotated anchor: an unrotated body of its rotated bounds (the marker is 40 x 20).
    EXPECT_EQ(rotated->GetAngle(), 0);
    b2AABB r = worldBounds(rotated);
    EXPECT_NEAR(r.upperBound.x - r.lowerBound.x, 20 / 30.0, 1e-4);
    EXPECT_NEAR(r.upperBound.y - r.lowerBound.y, 40 / 30.0, 1e-4);
    EXPECT_NEAR(rotated->GetPosition().x, 390 / 30.0, 1e-5);
    EXPECT_NEAR(rotated->GetPosition().y, 120 / 30.0, 1e-5);
    EXPECT_FLOAT_EQ(rotated->GetFixtureList()->GetDensity(), 2.0f);

    // The checkpoint: a static sensor box of the anchor's size, density 2, drawn with "checkPoint".
    EXPECT_EQ(main().CheckPointArray[0]->bodyB, checkPoint);
    EXPECT_EQ(checkPoint->GetType(), b2_staticBody);
    b2Fixture* cf = checkPoint->GetFixtureList();
    EXPECT_TRUE(cf->IsSensor());
    EXPECT_FLOAT_EQ(cf->GetDensity(), 2.0f);
    EXPECT_EQ(cf->GetType(), b2Shape::e_polygon);
    b2AABB c = worldBounds(checkPoint);
    EXPECT_NEAR(c.upperBound.x - c.lowerBound.x, 40 / 30.0, 1e-4);
    EXPECT_NEAR(c.upperBound.y - c.lowerBound.y, 20 / 30.0, 1e-4);
    const plat::DisplayObject* cpArt = bodyArt(checkPoint);
    EXPECT_EQ(cpArt->name, "checkPoint");
    EXPECT_EQ(cpArt->symbolName, "checkPoint");
    ASSERT_TRUE(cpArt->props.has("hit"));
    EXPECT_FALSE(cpArt->props.getBool("hit", true));
    EXPECT_NEAR(cpArt->width(), 40, 1e-6);
    EXPECT_NEAR(cpArt->height(), 20, 1e-6);

    // "pozc15...": lower-case c makes a box.
    EXPECT_EQ(lowerBox->GetFixtureList()->GetType(), b2Shape::e_polygon);
    EXPECT_FLOAT_EQ(lowerBox->GetFixtureList()->GetDensity(), 1.5f);

    // "pozC15...": a dynamic circle of radius (width / 2) / 30, density 1.5, friction 5, restitution 0.
    EXPECT_EQ(circle->GetType(), b2_dynamicBody);
    b2Fixture* f = circle->GetFixtureList();
    ASSERT_EQ(f->GetType(), b2Shape::e_circle);
    EXPECT_NEAR(f->GetShape()->m_radius, 20 / 30.0, 1e-6);
    EXPECT_FLOAT_EQ(f->GetDensity(), 1.5f);
    EXPECT_FLOAT_EQ(f->GetFriction(), 5.0f);
    EXPECT_FLOAT_EQ(f->GetRestitution(), 0.0f);
    EXPECT_FALSE(f->IsSensor());
    EXPECT_EQ(bodyArt(circle)->name, "object");
    EXPECT_EQ(bodyArt(circle)->symbolName, "RideTestCrate");
    EXPECT_EQ(main().obiect->bodyB, circle);  // the last prop made

    // The topmost anchor's art is the lowest in the container; all of it waits at the origin.
    const auto& kids = main().levelContainer->children();
    ASSERT_EQ(kids.size(), 4u);
    for (size_t i = 0; i < kids.size(); ++i) {
        EXPECT_EQ(kids[i].get(), bodyArt(Main::dinamicObjects[i]));
        EXPECT_EQ(kids[i]->x, 0);
        EXPECT_EQ(kids[i]->y, 0);
    }
}

TEST_F(CourseTest, CourseArtWithoutAnchorsMakesNothing) {
    freshCourse();
    main().scanAnchors("RideTestNoAnchors");
    EXPECT_TRUE(Main::dinamicObjects.empty());
    EXPECT_TRUE(main().CheckPointArray.empty());
    EXPECT_EQ(main().levelContainer->numChildren(), 0);
}

// Course 6 has a checkpoint and a prop: the scale counts their art at the container's origin,
// and nothing that comes after the scan (the art past the course's edges, ground, bike).
TEST_F(CourseTest, ContainerScaleIsMeasuredRightAfterTheScan) {
    for (double course = 1; course <= 15; ++course) {
        startCourse(course);
        const auto& c = *main().levelContainer;
        const std::string edge = "Level" + std::to_string(int(course)) + "Edge";
        plat::Rect scanned;
        for (const auto& child : main().levelGraphics->children())
            if (child->symbolName != edge) scanned = scanned.united(child->getBounds(&c));
        for (b2Body* body : Main::dinamicObjects) {
            const plat::DisplayObject* art = bodyArt(body);
            if (art->name == "object" || art->name == "checkPoint") scanned = scanned.united(art->getBounds(&c));
        }
        EXPECT_DOUBLE_EQ(c.scaleX, 525 / scanned.height) << course;
        EXPECT_DOUBLE_EQ(c.scaleY, c.scaleX);
        // Everything at that moment but the bike, which starts at the origin too.
        EXPECT_EQ(main().playerCar->x, 0);
    }
}

// The art past the course's top and bottom lies just above the background and reaches past it
// on either side, beyond what a 5:4 screen shows (17.5 stage units) at the course's scale.
TEST_F(CourseTest, EdgeArtComesAfterTheMeasureAboveTheBackground) {
    for (double course : {1.0, 6.0, 14.0}) {
        startCourse(course);
        const auto& graphics = *main().levelGraphics;
        ASSERT_GE(graphics.numChildren(), 2) << course;
        EXPECT_EQ(graphics.getChildAt(0)->name, "bg");
        auto edge = graphics.getChildAt(1);
        EXPECT_EQ(edge->symbolName, "Level" + std::to_string(int(course)) + "Edge");
        const double scale = main().levelContainer->scaleY;
        plat::Rect bg = graphics.getChildAt(0)->getBounds(&graphics), e = edge->getBounds(&graphics);
        EXPECT_LE(e.y * scale, -17.5) << course;
        EXPECT_GE(e.bottom() * scale, 525 + 17.5) << course;
        EXPECT_LE(e.x, bg.x);
        EXPECT_GE(e.right(), bg.right());
    }
}

TEST_F(CourseTest, CourseStartLeavesContainerDisplayAndPedalsInOrder) {
    Main::soundOn = false;
    startCourse(6);
    const auto& kids = main().children();
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0], main().levelContainer);
    EXPECT_EQ(kids[1], Main::interfata);
    EXPECT_EQ(kids[2]->name, "ScreenControl");
    EXPECT_EQ(main().levelContainer->getChildAt(0), main().levelGraphics);
    EXPECT_EQ(main().levelGraphics->name, "graphics");
    EXPECT_EQ(Main::interfata->child<plat::MovieClip>("soundBtn")->currentFrame(), 2);
    EXPECT_FALSE(main().idleSndIsPlaying);
    EXPECT_EQ(main().CheckPointArray.size(), 1u);
    // The bike stands at "carPosition1".
    auto anchor = main().levelGraphics->getChildByName("carPosition1");
    EXPECT_NEAR(Main::masina->POSITION.x, anchor->x / 30, 1e-5);
    EXPECT_NEAR(Main::masina->POSITION.y, anchor->y / 30, 1e-5);
}

TEST_F(CourseTest, ResetStartsAtTheFirstAnchorAfterACheckpoint) {
    startCourse(6);
    frames(2);
    Main::fallNr = 2;  // a checkpoint passed
    main().resetLevel();
    main().initiateGame(6);
    auto anchor = main().levelGraphics->getChildByName("carPosition1");
    EXPECT_EQ(Main::fallNr, 1);
    EXPECT_NEAR(Main::masina->POSITION.x, anchor->x / 30, 1e-5);
}

// What draw_box makes of each record kind.
TEST_F(CourseTest, DrawBoxForEveryRecordKind) {
    struct Case {
        const char* name;
        double rotation;  // the record's; the builder adds a quarter turn
        bool sensor;
        b2BodyType type;
        bool art;        // carries an art object
        bool displayed;  // and it stands in the container
    };
    const Case cases[] = {
        {"terrain", -kPi / 2, false, b2_staticBody, true, false},
        {"finish", 0, true, b2_staticBody, true, false},
        {"death", 0.3, false, b2_staticBody, true, false},
        {"d", 0, false, b2_dynamicBody, false, false},
        {"ab", 0, false, b2_staticBody, false, false},
        {"Key", 0.5, false, b2_staticBody, true, true},
        {"Boost", 0, false, b2_staticBody, true, true},
        {"Slow", 1, true, b2_staticBody, true, true},
        {"Mina", -0.4, false, b2_staticBody, true, true},
    };
    for (const Case& k : cases) {
        freshCourse();
        const double x = 4, y = 3, w = 1.5, h = 0.1;
        b2Body* body = main().draw_box(&world(), x, y, w, h, k.rotation + kPi / 2, k.name, k.sensor);
        ASSERT_NE(body, nullptr) << k.name;
        EXPECT_EQ(body->GetType(), k.type) << k.name;
        EXPECT_EQ(body->GetPosition(), b2Vec2(0, 0)) << k.name;
        EXPECT_EQ(body->GetAngle(), 0) << k.name;
        b2Fixture* f = body->GetFixtureList();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->GetNext(), nullptr);
        EXPECT_EQ(f->IsSensor(), k.sensor) << k.name;
        EXPECT_FLOAT_EQ(f->GetRestitution(), 0.3f);
        EXPECT_FLOAT_EQ(f->GetFriction(), b2FixtureDef().friction);
        EXPECT_FLOAT_EQ(f->GetDensity(), b2FixtureDef().density);
        const plat::DisplayObject* art = bodyArt(body);
        EXPECT_EQ(art != nullptr, k.art) << k.name;
        if (art) {
            EXPECT_EQ(art->name, k.name);
            EXPECT_EQ(art->parent() == main().levelContainer.get(), k.displayed) << k.name;
        }
        if (k.displayed) {
            EXPECT_EQ(art->symbolName, k.name);
            EXPECT_DOUBLE_EQ(art->x, x * 30);
            EXPECT_DOUBLE_EQ(art->y, y * 30);
            EXPECT_NEAR(art->rotation, k.rotation * 180 / kPi, 1e-9) << k.name;
        }
        EXPECT_TRUE(Main::dinamicObjects.empty()) << k.name;
        // The shape: centred on the record, its long axis at rotation + pi/2.
        b2AABB box = worldBounds(body);
        EXPECT_NEAR((box.lowerBound.x + box.upperBound.x) / 2, x, 1e-5);
        EXPECT_NEAR((box.lowerBound.y + box.upperBound.y) / 2, y, 1e-5);
        if (std::string(k.name) == "terrain") {  // flat
            EXPECT_NEAR(box.upperBound.x - box.lowerBound.x, 2 * w, 1e-5);
            EXPECT_NEAR(box.upperBound.y - box.lowerBound.y, 2 * h, 1e-5);
        }
        if (std::string(k.name) == "finish") {  // upright: width runs vertically
            EXPECT_NEAR(box.upperBound.y - box.lowerBound.y, 2 * w, 1e-5);
            EXPECT_NEAR(box.upperBound.x - box.lowerBound.x, 2 * h, 1e-5);
        }
    }
}

TEST_F(CourseTest, PickupArtIsPlacedOnceAndNeverMoves) {
    startCourse(1);
    b2Body* key = main().draw_box(main()._world.get(), 5, 4, 0.3, 0.3, kPi / 2 + 0.2, "Key", false);
    plat::DisplayObject* art = bodyArt(key);
    const double x = art->x, y = art->y, r = art->rotation;
    frames(20);
    EXPECT_EQ(art->x, x);
    EXPECT_EQ(art->y, y);
    EXPECT_EQ(art->rotation, r);
    EXPECT_EQ(std::count(Main::dinamicObjects.begin(), Main::dinamicObjects.end(), key), 0);
}

TEST_F(CourseTest, RecordsOfOtherTypesBuildNothingAndAbsentSensorIsSolid) {
    freshCourse();
    LevelRecord solid = levelrec::terrainShort(2, 3, 1, 0);
    LevelRecord circle = levelrec::terrainLong(5, 3, 1, 0);
    circle.type = "circle";
    main().buildRecords(&world(), {solid, circle});
    ASSERT_EQ(world().GetBodyCount(), 1);
    EXPECT_FALSE(world().GetBodyList()->GetFixtureList()->IsSensor());
}

TEST_F(CourseTest, EveryCourseBuildsOneBodyPerRecord) {
    for (double course = 1; course <= 15; ++course) {
        freshCourse();
        main().currentLevel = course;
        main().constructLevel(&world());
        const RecordList* list = LevelStore::named("level" + std::to_string(static_cast<int>(course)));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(static_cast<size_t>(world().GetBodyCount()), list->size()) << course;
        int finishes = 0;
        for (b2Body* b = world().GetBodyList(); b; b = b->GetNext())
            finishes += bodyArt(b)->name == "finish" && b->GetFixtureList()->IsSensor();
        EXPECT_EQ(finishes, 1) << course;
    }
}

}  // namespace

namespace {

TEST_F(CourseTest, DebugDrawingPaintsTheWorldOnTopOfTheCourse) {
    main().debug = true;
    startCourse(1);
    ASSERT_TRUE(main().debugLayer);
    auto& kids = main().levelContainer->children();
    EXPECT_EQ(kids.back(), main().debugLayer);
    auto bitmap = std::dynamic_pointer_cast<plat::Bitmap>(main().debugLayer->getChildAt(0));
    ASSERT_TRUE(bitmap);
    const plat::BitmapData& data = *bitmap->bitmapData;
    ASSERT_GT(data.width, 3000);  // the course is about 109 m long
    const auto painted = std::count_if(data.pixels.begin(), data.pixels.end(), [](uint32_t p) { return p != 0; });
    EXPECT_GT(painted, 1000);
    const uint64_t version = data.version;
    frames(1);
    EXPECT_GT(data.version, version);  // redrawn after each step
    main().debug = false;
}

}  // namespace
