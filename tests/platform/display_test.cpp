// Display objects and containers: geometry, bounds, child lists, stage membership events.
#include <cmath>

#include "tests/platform/fixtures.h"

namespace plat::test {
namespace {

// Each field gets its own EXPECT, so a failure names the value that is off and a caller's loop
// still goes on to its next case. The tolerance takes up the rounding left by sines, cosines and
// products.
void expectRect(const Rect& r, double x, double y, double w, double h, double eps = 1e-9) {
    EXPECT_NEAR(r.x, x, eps);
    EXPECT_NEAR(r.y, y, eps);
    EXPECT_NEAR(r.width, w, eps);
    EXPECT_NEAR(r.height, h, eps);
}

// Scale works before rotation, and the bounds are the upright box around the four turned corners.
// For 90 degrees the corners (0,0), (100,0), (0,50), (100,50) go to (0,0), (0,100), (-50,0),
// (-50,100); adding the position (10,20) gives x from -40 to 10 and y from 20 to 120, which is the
// row {-40, 20, 50, 100}.
TEST(Bounds, OwnScaleAndRotationGiveTheSizeInTheParent) {
    struct Case {
        double scaleX, scaleY, rotation;
        Rect parentBounds;
    };
    // Both the sine and the cosine of 45 degrees. In the last case the box is first stretched to
    // 200 x 50; turning it puts x between -50 * s2 and 200 * s2 and y between 0 and 250 * s2, so
    // both sides are 250 * s2.
    const double s2 = std::sqrt(0.5);
    // A 100 x 50 box at (10, 20).
    const Case cases[] = {
        {1, 1, 0, {10, 20, 100, 50}},
        {2, 3, 0, {10, 20, 200, 150}},
        {1, 1, 90, {-40, 20, 50, 100}},
        {1, 1, -90, {10, -80, 50, 100}},
        {1, 1, 180, {-90, -30, 100, 50}},
        {1, 1, 450, {-40, 20, 50, 100}},
        {-1, 1, 0, {-90, 20, 100, 50}},
        {2, 1, 45, {10 - 50 * s2, 20, 250 * s2, 250 * s2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scaleX << "," << c.scaleY << " rotation " << c.rotation);
        auto b = box(10, 20, 100, 50);
        b->scaleX = c.scaleX;
        b->scaleY = c.scaleY;
        b->rotation = c.rotation;
        // A null target means the parent's space, and it works here although the box has been
        // added to no container.
        expectRect(b->getBounds(nullptr), c.parentBounds.x, c.parentBounds.y, c.parentBounds.width,
                   c.parentBounds.height);
        // Width and height are the extent in the parent, so they follow scale and rotation and
        // stay positive for the mirrored case.
        EXPECT_NEAR(b->width(), c.parentBounds.width, 1e-9);
        EXPECT_NEAR(b->height(), c.parentBounds.height, 1e-9);
        // Local bounds are measured before the object's own transform, so they are the same in
        // each case.
        expectRect(b->localBounds(), 0, 0, 100, 50);
    }
}

// Compared with EXPECT_EQ on purpose. A cosine of 90 degrees worked out from radians is about
// 6e-17 instead of 0, and that residue times 37.3 can disturb the last digit of 11.1, so quarter
// turns need exact factors.
TEST(Bounds, QuarterTurnsAreExact) {
    auto b = box(0, 0, 37.3, 11.1);
    b->rotation = 90;
    EXPECT_EQ(b->width(), 11.1);
    EXPECT_EQ(b->height(), 37.3);
}

// Each piece of content must be mapped through the whole chain of transforms before the upright
// box is taken. Boxing at each level would first give a square of about 106 for the inner turn and
// then one of 150 for the outer turn, instead of 100 x 50.
TEST(Bounds, NestedTransformsMapEachPieceOfContent) {
    auto outer = container();
    auto inner = container();
    outer->addChild(inner);
    auto b = box(0, 0, 100, 50);
    inner->addChild(b);
    outer->rotation = 45;
    inner->rotation = -45;
    // The turns cancel: the box is upright in outer's parent, not the box of a rotated box.
    EXPECT_NEAR(outer->width(), 100, 1e-9);
    EXPECT_NEAR(outer->height(), 50, 1e-9);

    // With the turns gone, the remaining offsets and scales can be followed by hand, and each
    // target space below takes in a different part of the chain.
    outer->rotation = 0;
    inner->rotation = 0;
    outer->x = 5;
    outer->scaleX = 2;
    inner->y = 7;
    inner->scaleY = 3;
    b->x = 1;
    // Up to outer's own space only b's and inner's transforms count: x is 1, y is 0 * 3 + 7, and
    // the height is 50 * 3. Outer's scale and offset must not show up yet.
    expectRect(b->getBounds(outer.get()), 1, 7, 100, 150);
    expectRect(b->getBounds(b.get()), 0, 0, 100, 50);
    // One level further, outer doubles x and adds 5, so 1 becomes 7 and the width 100 becomes 200.
    expectRect(outer->getBounds(nullptr), 5 + 2, 7, 200, 150);
    Stage st(700, 525);
    expectRect(b->getBounds(&st), 7, 7, 200, 150);  // target space not an ancestor: via global space
}

TEST(Bounds, ContainersUniteTheirChildrenHiddenOnesIncluded) {
    auto c = container();
    c->addChild(box(10, 10, 20, 20));
    auto hidden = box(-30, 40, 10, 10);
    hidden->visible = false;
    c->addChild(hidden);
    // The children cover x from 10 to 30 and from -30 to -20, y from 10 to 30 and from 40 to 50.
    // The union runs from (-30, 10) to (30, 50), so leaving out the hidden child would shrink it.
    expectRect(c->localBounds(), -30, 10, 60, 40);
    auto empty = container();
    c->addChild(empty);
    empty->x = 500;  // content-free objects add nothing
    expectRect(c->localBounds(), -30, 10, 60, 40);
    // With no content at all the result is a plain zero rectangle, not the infinite start values
    // of a union.
    expectRect(container()->localBounds(), 0, 0, 0, 0);
}

TEST(Size, SettingWidthAndHeightRescales) {
    auto c = container();
    c->addChild(box(0, 0, 100, 40));
    c->addChild(box(50, 10, 100, 40));  // content 150 x 50
    // The setter divides the wanted size by the content size: 300 / 150 gives scaleX 2, and 25 /
    // 50 gives scaleY 0.5.
    c->setWidth(300);
    c->setHeight(25);
    EXPECT_DOUBLE_EQ(c->scaleX, 2);
    EXPECT_DOUBLE_EQ(c->scaleY, 0.5);
    EXPECT_DOUBLE_EQ(c->width(), 300);
    EXPECT_DOUBLE_EQ(c->height(), 25);

    auto turned = box(0, 0, 100, 40);
    turned->rotation = 90;
    // The factor is 200 / 100, taken from the box before its turn. The stretched side then lies
    // along the parent's y axis, so it is height() that reads 200 afterwards.
    turned->setWidth(200);  // the unrotated width takes the size
    EXPECT_DOUBLE_EQ(turned->scaleX, 2);
    EXPECT_DOUBLE_EQ(turned->height(), 200);

    auto flipped = box(0, 0, 100, 40);
    flipped->scaleX = -1;
    // Setting a size keeps the sign of the scale: 50 / 100 gives 0.5, and the mirrored object
    // stays mirrored at -0.5.
    flipped->setWidth(50);
    EXPECT_DOUBLE_EQ(flipped->scaleX, -0.5);

    auto empty = container();
    // Content of width 0 can't be scaled to any size, and dividing by it would give infinity, so
    // the scale is left alone.
    empty->setWidth(10);
    EXPECT_EQ(empty->scaleX, 1);
}

TEST(Coordinates, LocalAndGlobalRoundTripThroughNestedTransforms) {
    auto st = std::make_shared<Stage>(700, 525);
    auto a = container();
    auto b = container();
    st->addChild(a);
    a->addChild(b);
    a->x = 100;
    a->rotation = 90;
    b->y = 10;
    b->scaleX = 2;
    Point g = b->localToGlobal({5, 0});
    // b: (5, 0) -> (10, 10); a turns it a quarter: (-10, 10) -> (90, 10).
    EXPECT_NEAR(g.x, 90, 1e-12);
    EXPECT_NEAR(g.y, 10, 1e-12);
    // The way back undoes the steps in reverse: (90, 10) less 100 is (-10, 10), turned back it is
    // (10, 10), and taking off y 10 and halving x gives (5, 0).
    Point back = b->globalToLocal(g);
    EXPECT_NEAR(back.x, 5, 1e-12);
    EXPECT_NEAR(back.y, 0, 1e-12);
    b->scaleY = 0;  // a collapsed space maps nothing back
    // A scale of 0 has no inverse, so the answer is NaN. Callers have to test with isnan, because
    // NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(b->globalToLocal({1, 1}).x));
}

// On the stage the two pieces cover x from 100 to 110 and from 190 to 200. The plain test uses the
// united box from 100 to 200, while the third argument asks for a hit on a piece itself, so x 150
// tells the two apart.
TEST(HitTestPoint, BoundsOrContentAndVisibilityIgnored) {
    auto st = std::make_shared<Stage>(700, 525);
    auto c = container();
    st->addChild(c);
    c->x = 100;
    c->addChild(box(0, 0, 10, 10));
    auto far = box(90, 0, 10, 10);
    c->addChild(far);
    EXPECT_TRUE(c->hitTestPoint(150, 5));          // inside the united bounds
    EXPECT_FALSE(c->hitTestPoint(150, 5, true));   // between the pieces of content
    EXPECT_TRUE(c->hitTestPoint(195, 5, true));
    EXPECT_FALSE(c->hitTestPoint(150, 50));
    // Hiding both the piece and its container changes nothing: this test looks at geometry alone.
    far->visible = false;
    c->visible = false;
    EXPECT_TRUE(c->hitTestPoint(195, 5, true));
}

TEST(Children, OrderIndexAndLookup) {
    auto c = container();
    auto a = c->addChild(box(0, 0, 1, 1, "a"));
    auto b = c->addChild(box(0, 0, 1, 1, "b"));
    // Inserting at 0 pushes the others up, so the order from the bottom is b2, a, b. The two
    // children named "b" show which one a lookup by name prefers.
    auto b2 = c->addChildAt(box(0, 0, 1, 1, "b"), 0);
    EXPECT_EQ(childNames(*c), (std::vector<std::string>{"b", "a", "b"}));
    EXPECT_EQ(c->getChildByName("b"), b2);  // first match from the bottom
    EXPECT_EQ(c->getChildByName("zz"), nullptr);
    EXPECT_EQ(c->getChildAt(1), a);
    // An index outside the list gives null here and in removeChildAt, whereas addChildAt throws
    // for one.
    EXPECT_EQ(c->getChildAt(3), nullptr);
    EXPECT_EQ(c->getChildAt(-1), nullptr);
    EXPECT_EQ(c->getChildIndex(b.get()), 2);

    // Re-adding takes the child out and puts it at the end, so a goes from index 1 to index 2 and
    // the count stays 3.
    c->addChild(a);  // already a child: moves to the top
    EXPECT_EQ(c->getChildIndex(a.get()), 2);
    c->addChildAt(a, 0);
    EXPECT_EQ(c->getChildIndex(a.get()), 0);
    EXPECT_EQ(c->numChildren(), 3);

    EXPECT_EQ(c->removeChildAt(7), nullptr);
    EXPECT_EQ(c->removeChild(box(0, 0, 1, 1).get()), nullptr);
    // Removal hands back the shared pointer, so the caller can keep the child alive after the
    // container lets go of it.
    EXPECT_EQ(c->removeChild(a.get()), a);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(c->numChildren(), 2);
}

// A child the art must hold: found by name and class, or one line naming symbol, kind and name.
TEST(Children, RequiredChildOrAnArtError) {
    auto screen = std::make_shared<MovieClip>();
    screen->symbolName = "Win";
    auto clip = std::make_shared<MovieClip>();
    clip->name = "nextLevel";
    screen->addChild(clip);
    auto field = std::make_shared<TextField>();
    field->name = "time";
    screen->addChild(field);

    EXPECT_EQ(screen->requiredChild("nextLevel"), clip);
    EXPECT_EQ(screen->requiredChild<MovieClip>("nextLevel"), clip);
    EXPECT_EQ(screen->requiredChild<TextField>("time"), field);

    // Turns a failed lookup into its text. Only ArtError is caught, so another exception type
    // fails the test, and "no error" matches none of the expected lines.
    auto message = [&](auto lookup) -> std::string {
        try {
            lookup();
        } catch (const ArtError& e) {
            return e.what();
        }
        return "no error";
    };
    EXPECT_EQ(message([&] { screen->requiredChild("moreg"); }), "art symbol \"Win\" has no child \"moreg\"");
    // The child exists but has the wrong class. The message is built from the class asked for, so
    // it says "text field" although "nextLevel" is a clip.
    EXPECT_EQ(message([&] { screen->requiredChild<TextField>("nextLevel"); }),
              "art symbol \"Win\" has no text field \"nextLevel\"");
    EXPECT_EQ(message([&] { screen->requiredChild<MovieClip>("time"); }), "art symbol \"Win\" has no clip \"time\"");
    EXPECT_EQ(message([&] { screen->requiredChild<Container>("time"); }),
              "art symbol \"Win\" has no container \"time\"");
}

TEST(Children, ReparentingAndBadAdds) {
    auto p1 = container("p1");
    auto p2 = container("p2");
    auto kid = container("kid");
    p1->addChild(kid);
    // A child has one parent at a time: adding it to p2 also takes it out of p1's list.
    p2->addChild(kid);
    EXPECT_EQ(p1->numChildren(), 0);
    EXPECT_EQ(kid->parent(), p2.get());
    EXPECT_TRUE(p2->contains(kid.get()));
    // An object counts as containing itself, which lets the same check refuse both cycles below.
    EXPECT_TRUE(p2->contains(p2.get()));
    EXPECT_FALSE(p1->contains(kid.get()));

    EXPECT_THROW(kid->addChild(p2), std::invalid_argument);   // an ancestor
    EXPECT_THROW(kid->addChild(kid), std::invalid_argument);  // itself
    EXPECT_THROW(p1->addChild(nullptr), std::invalid_argument);
    // p1 is empty, so 0 is the only index it accepts; one past the end of the list throws instead
    // of being clamped.
    EXPECT_THROW(p1->addChildAt(box(0, 0, 1, 1), 1), std::out_of_range);
    // The refused adds must leave the tree as it was, with kid still under p2.
    EXPECT_EQ(kid->parent(), p2.get());
}

// The shared pointer keeps the child alive past the inner scope. The dying container has to clear
// the child's parent link, or it would point at freed memory.
TEST(Children, ChildOutlivingItsContainerHasNoParent) {
    DisplayPtr kept = box(0, 0, 1, 1);
    {
        auto c = container();
        c->addChild(kept);
    }
    EXPECT_EQ(kept->parent(), nullptr);
}

TEST(Props, TypedFieldsWithDefaults) {
    Props p;
    p.set("hit", false);
    p.set("life", 3.0);
    p.set("nume", std::string("Roata"));
    p.set("capat1", Point{1, 2});
    // Setting a name again replaces its value, so the earlier false is gone.
    p.set("hit", true);
    EXPECT_TRUE(p.getBool("hit"));
    EXPECT_EQ(p.getNumber("life"), 3);
    EXPECT_EQ(p.getString("nume"), "Roata");
    EXPECT_EQ(p.getPoint("capat1"), (Point{1, 2}));
    EXPECT_TRUE(std::isnan(p.getNumber("missing")));
    EXPECT_EQ(p.getString("missing", "x"), "x");
    EXPECT_FALSE(p.has("missing"));
    // A value of another type counts as absent: the text isn't converted to a number, and the
    // caller's default comes back.
    EXPECT_EQ(p.getNumber("nume", -1), -1);
}

// ---- stage membership ----

struct StageEvents : RuntimeTest {
    std::vector<std::string> log;
    // Logs "+name" for joining and "-name" for leaving, with "(off)" added if the object has no
    // stage at that moment. A log line without it therefore also proves that stage() was set
    // during the event.
    void watch(const DisplayPtr& o) {
        // The listeners hold a plain pointer, because a shared one stored in the object's own
        // listener would keep the object alive for good.
        DisplayObject* raw = o.get();
        o->addEventListener(EventType::ADDED_TO_STAGE, ListenerKey::tagged(raw, 1), [this, raw](Event&) {
            log.push_back("+" + raw->name + (raw->stage() ? "" : "(off)"));
        });
        o->addEventListener(EventType::REMOVED_FROM_STAGE, ListenerKey::tagged(raw, 2), [this, raw](Event&) {
            log.push_back("-" + raw->name + (raw->stage() ? "" : "(off)"));
        });
    }
};

TEST_F(StageEvents, SubtreeJoiningAndLeavingTellsEveryObjectParentsFirst) {
    auto app = container("app");
    auto screen = container("screen");
    auto button = box(0, 0, 1, 1, "button");
    screen->addChild(button);
    app->addChild(screen);
    for (const DisplayPtr& o : {DisplayPtr(app), DisplayPtr(screen), DisplayPtr(button)}) watch(o);

    // The stage is already set for the whole subtree when the join events go out, as no entry ends
    // in "(off)".
    stage().addChild(app);
    EXPECT_EQ(log, (std::vector<std::string>{"+app", "+screen", "+button"}));
    log.clear();

    stage().removeChild(app.get());  // an ancestor leaves: its descendants hear it, still on stage
    EXPECT_EQ(log, (std::vector<std::string>{"-app", "-screen", "-button"}));
    // The leave events ran while stage() still answered; only after the removal is it null, for
    // descendants too.
    EXPECT_EQ(button->stage(), nullptr);
    log.clear();

    app->removeChild(screen.get());  // off the stage: nothing to tell
    app->addChild(screen);
    EXPECT_TRUE(log.empty());
}

TEST_F(StageEvents, ReparentingOnTheStageLeavesThenJoins) {
    auto a = container("a");
    auto b = container("b");
    auto kid = box(0, 0, 1, 1, "kid");
    stage().addChild(a);
    stage().addChild(b);
    a->addChild(kid);
    // Watched only after the first add, so the log holds just the move between the two containers.
    watch(kid);
    b->addChild(kid);
    EXPECT_EQ(log, (std::vector<std::string>{"-kid", "+kid"}));
}

// Removing k0 sends "-k0", and its handler removes k2. Removing k1 sends "-k1", and its handler
// removes k1 a second time, which must send no second event. The outer call then finds its child
// already gone; if it went by the old index, it would drop k3 in k1's place.
TEST_F(StageEvents, HandlersMayChangeTheListWhileObjectsLeave) {
    auto app = container("app");
    stage().addChild(app);
    std::vector<DisplayPtr> kids;
    for (int i = 0; i < 4; ++i) kids.push_back(app->addChild(box(0, 0, 1, 1, "k" + std::to_string(i))));
    // Watching comes first, so each object's own line is logged before its handler starts to
    // change the list.
    for (const auto& k : kids) watch(k);
    // k0 takes k2 along when it leaves; k1 removes itself again while leaving.
    kids[0]->addEventListener(EventType::REMOVED_FROM_STAGE, ListenerKey::tagged(this, 1),
                              [&](Event&) { app->removeChild(kids[2].get()); });
    kids[1]->addEventListener(EventType::REMOVED_FROM_STAGE, ListenerKey::tagged(this, 2),
                              [&](Event&) { app->removeChild(kids[1].get()); });
    while (app->numChildren() > 0) app->removeChildAt(0);
    EXPECT_EQ(log, (std::vector<std::string>{"-k0", "-k2", "-k1", "-k3"}));
    for (const auto& k : kids) EXPECT_EQ(k->parent(), nullptr);
}

// Focus is a plain pointer and has to be cleared in two ways: when an ancestor takes the object
// off the stage, and when the object is destroyed. The second box was never on the stage, so only
// its destruction can clear the pointer.
TEST_F(StageEvents, KeyboardFocusLeavesWithItsObject) {
    auto screen = container("screen");
    auto field = box(0, 0, 1, 1, "field");
    screen->addChild(field);
    stage().addChild(screen);
    stage().focus = field.get();
    stage().removeChild(screen.get());
    EXPECT_EQ(stage().focus, nullptr);
    auto other = box(0, 0, 1, 1);
    stage().focus = other.get();
    other.reset();
    EXPECT_EQ(stage().focus, nullptr);
}

}  // namespace
}  // namespace plat::test
