// The breakable box: six loose tiles covering a 30 x 30 pixel crate but for a strip at its right,
// numbered boxes, and the tile helpers.
#include <cmath>
#include <numbers>

#include "code/BreakableBox.h"
#include "levels/LevelStore.h"
#include "tests/ride/ride_fixture.h"

namespace {

using ride_test::RideTest;

class BoxTest : public RideTest {
protected:
    void freshCourse() {
        main().levelContainer = std::make_shared<plat::Container>();
        main()._world = std::make_unique<b2World>(b2Vec2(0, 10));
        Main::dinamicObjects.clear();
    }
    b2World& world() { return *main()._world; }

    // Whether any tile shape covers a point given in pixels.
    bool covered(const std::vector<b2Body*>& tiles, double px, double py) {
        const b2Vec2 p(static_cast<float>(px / 30), static_cast<float>(py / 30));
        for (b2Body* t : tiles)
            for (b2Fixture* f = t->GetFixtureList(); f; f = f->GetNext())
                if (f->TestPoint(p)) return true;
        return false;
    }
};

// A "Box" record, whatever its size, rotation and sensor flag: six tiles on its centre.
TEST_F(BoxTest, BoxRecordBuildsACrateCentredOnTheRecord) {
    struct Case {
        double x, y, width, height, rotation;
        bool sensor;
    };
    const Case cases[] = {{3, 2, 1, 1, 0, false}, {5.5, 4.25, 0.1, 3, 1.2, true}};
    for (const Case& c : cases) {
        freshCourse();
        const LevelRecord box{.x = c.x, .y = c.y, .width = c.width, .height = c.height, .rotation = c.rotation,
                              .name = "Box", .sensor = c.sensor, .showLast = {}, .f = {}, .d = {}, .rest = {}};
        const double number = main().boxes + 1;
        main().buildRecords(&world(), {box});
        ASSERT_EQ(world().GetBodyCount(), 6);
        ASSERT_EQ(Main::dinamicObjects.size(), 6u);
        const auto& rows = Main::boxes_bodies.at(static_cast<size_t>(number));
        ASSERT_EQ(rows.size(), 6u);

        std::vector<b2Body*> tiles(Main::dinamicObjects.begin(), Main::dinamicObjects.end());
        const double left = c.x * 30 - 15, top = c.y * 30 - 15;
        for (size_t i = 0; i < tiles.size(); ++i) {
            b2Body* t = tiles[i];
            EXPECT_EQ(rows[i].body, t);
            EXPECT_DOUBLE_EQ(rows[i].left, left);
            EXPECT_DOUBLE_EQ(rows[i].top, top);
            EXPECT_EQ(t->GetType(), b2_dynamicBody);
            EXPECT_TRUE(t->IsAwake());
            EXPECT_TRUE(t->IsSleepingAllowed());
            EXPECT_EQ(t->GetAngle(), 0);
            EXPECT_EQ(t->GetJointList(), nullptr);
            for (b2Fixture* f = t->GetFixtureList(); f; f = f->GetNext()) {
                EXPECT_FALSE(f->IsSensor());
                EXPECT_FLOAT_EQ(f->GetDensity(), 1);
            }
            const plat::DisplayObject* art = bodyArt(t);
            EXPECT_EQ(art->name, "box_tile");
            EXPECT_EQ(art->props.getNumber("id"), number);
            EXPECT_NEAR(art->scaleX, 1 / 2.6, 1e-12);
            EXPECT_NEAR(art->scaleY, 1 / 2.4, 1e-12);
            EXPECT_EQ(art->parent(), main().levelContainer.get());
        }
        // Sample the square on a grid: covered everywhere but the strip at x 27..30, rows 3..27.
        for (double u = 0.25; u < 30; u += 0.5) {
            for (double v = 0.25; v < 30; v += 0.5) {
                const bool strip = u > 27 && v > 3 && v < 27;
                EXPECT_EQ(covered(tiles, left + u, top + v), !strip) << u << ", " << v;
            }
        }
        EXPECT_FALSE(covered(tiles, left - 0.25, top + 15));
        EXPECT_FALSE(covered(tiles, left + 15, top + 30.25));
    }
}

TEST_F(BoxTest, TileSymbolsAndOriginsFollowTheTable) {
    freshCourse();
    main().create_brake_box(&world(), 15, 15, 90, 60);
    const char* symbols[] = {"boxTopL", "boxTile1", "boxTile2", "boxTile3", "boxDownL", "boxTile4"};
    const double origins[][2] = {{0, 0}, {0, 11}, {6.75, 3}, {13.5, 3}, {0, 27}, {20.25, 3}};
    ASSERT_EQ(Main::dinamicObjects.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        b2Body* t = Main::dinamicObjects[i];
        EXPECT_EQ(bodyArt(t)->symbolName, symbols[i]);
        EXPECT_NEAR(t->GetPosition().x * 30, 90 + origins[i][0], 1e-4) << i;
        EXPECT_NEAR(t->GetPosition().y * 30, 60 + origins[i][1], 1e-4) << i;
        const int shapes = (i == 0 || i == 4) ? 2 : 1;
        int n = 0;
        for (b2Fixture* f = t->GetFixtureList(); f; f = f->GetNext()) ++n;
        EXPECT_EQ(n, shapes) << i;
    }
    // The planks' second pieces ride inside their plank's art.
    auto* top = dynamic_cast<plat::Container*>(bodyArt(Main::dinamicObjects[0]));
    ASSERT_NE(top, nullptr);
    auto piece = top->getChildByName("box_tile");
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->symbolName, "boxTopLSmall");
    const plat::Rect inCrate = piece->getBounds(main().levelContainer.get());
    EXPECT_NEAR(inCrate.width, 6.75, 1e-6);
    EXPECT_NEAR(inCrate.height, 8, 1e-6);
}

TEST_F(BoxTest, BoxNumbersCountOnAcrossCourses) {
    freshCourse();
    const double first = main().boxes + 1;
    main().create_brake_box(&world(), 15, 15, 0, 0);
    EXPECT_EQ(main().boxes, first);
    startCourse(1);  // a later course: numbering goes on, old rows no longer name bodies
    for (const BoxTileRow& row : Main::boxes_bodies.at(static_cast<size_t>(first))) EXPECT_EQ(row.body, nullptr);
    main().create_brake_box(main()._world.get(), 15, 15, 30, 30);
    EXPECT_EQ(main().boxes, first + 1);
    b2Body* last = Main::dinamicObjects.back();
    EXPECT_EQ(bodyArt(last)->props.getNumber("id"), first + 1);
}

// A box's rows outlive its course; from the teardown on they name no body.
TEST_F(BoxTest, RowsOfATornDownCourseNameNoBody) {
    startCourse(1);
    const double number = main().boxes + 1;
    main().create_brake_box(main()._world.get(), 15, 15, 30, 30);
    const auto& rows = Main::boxes_bodies.at(static_cast<size_t>(number));
    ASSERT_EQ(rows.size(), 6u);
    for (const BoxTileRow& row : rows) EXPECT_NE(row.body.get(), nullptr);
    main().resetLevel();
    for (const BoxTileRow& row : rows) EXPECT_EQ(row.body, nullptr);
}

TEST(CourseBodyHandle, ReadsItsBodyUntilTheWorldEnds) {
    b2World world(b2Vec2(0, 10));
    b2BodyDef def;
    b2Body* body = world.CreateBody(&def);
    const CourseBody none;
    const CourseBody held = body;
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(held.get(), body);
    CourseBody::worldEnded();
    EXPECT_EQ(held, nullptr);
    const CourseBody later = body;  // made after: of the world as it is now
    EXPECT_EQ(later.get(), body);
}

TEST_F(BoxTest, PolyDefaultsToAsleepAndFixtureOffsets) {
    freshCourse();
    const BoxArtPair pair{"box_tile", "boxTile2"};
    b2Body* asleep = main().create_poly(&world(), pair, 3, 6, 30, 60, 0, 0, 0);
    EXPECT_FALSE(asleep->IsAwake());
    EXPECT_NEAR(asleep->GetPosition().x, 1, 1e-6);
    EXPECT_NEAR(asleep->GetPosition().y, 2, 1e-6);

    // Flag 0: the shape spans from the body's origin, the offset only comes back.
    TileFixture loose = main().create_fixture(pair, 15, 30, 60, 90, 0, 0);
    EXPECT_DOUBLE_EQ(loose.offsetX, 2);
    EXPECT_DOUBLE_EQ(loose.offsetY, 3);
    EXPECT_NEAR(loose.shape->m_centroid.x, 0.5, 1e-6);
    EXPECT_NEAR(loose.shape->m_centroid.y, 1, 1e-6);
    EXPECT_EQ(loose.fixtureDef.shape, loose.shape.get());
    EXPECT_EQ(loose.bodyDef.type, b2_dynamicBody);
    // Flag 1: the offset places the shape within its body.
    TileFixture placed = main().create_fixture(pair, 15, 30, 60, 90, 0, 1);
    EXPECT_NEAR(placed.shape->m_centroid.x, 2.5, 1e-6);
    EXPECT_NEAR(placed.shape->m_centroid.y, 4, 1e-6);
    // The art is the symbol's size over the divisors, whatever the tile's size.
    auto* art = reinterpret_cast<plat::DisplayObject*>(placed.bodyDef.userData.pointer);
    auto symbol = plat::ArtLibrary::instance().create("boxTile2");
    EXPECT_NEAR(art->width(), symbol->width() / 2.6, 1e-9);
    EXPECT_NEAR(art->height(), symbol->height() / 2.4, 1e-9);
}

}  // namespace
