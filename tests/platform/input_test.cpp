// Input delivery: pointer targets and clicks, keys with the application's say first, touches.
#include "tests/platform/fixtures.h"

namespace plat::test {
namespace {

struct Input : RuntimeTest {
    std::vector<std::string> log;
    // Logs "name:type" when o is itself the target and "name:type<target" when the event bubbled
    // up to it. The listener keeps o by reference and casts the target to DisplayObject, so use it
    // only for events aimed at display objects.
    void record(DisplayObject& o, const std::string& type) {
        // The type's hash is part of the key, so listeners for several types on one object do not
        // share a key.
        o.addEventListener(type, ListenerKey::tagged(&o, std::hash<std::string>{}(type)), [this, &o](Event& e) {
            auto* t = static_cast<DisplayObject*>(e.target);
            log.push_back(o.name + ":" + e.type + (t == &o ? "" : "<" + t->name));
        });
    }
    std::string targetAt(double x, double y) {
        DisplayObject* t = rt->hitTarget(x, y);
        // hitTarget gives null where no object is hit. The brackets keep that answer apart from an
        // object that is really named "stage".
        return t ? t->name : "(stage)";
    }
};

TEST_F(Input, TargetIsTheTopmostVisibleEnabledObject) {
    stage().name = "stage";
    auto screen = container("screen");
    stage().addChild(screen);
    auto low = screen->addChild(box(0, 0, 100, 100, "low"));
    // Added after low, so it lies on top where the two overlap, from 50 to 100 on both axes.
    auto high = screen->addChild(box(50, 50, 100, 100, "high"));
    auto hiddenParent = container("hiddenParent");
    // Covers 0 to 200 above everything added so far. The empty result at (190, 190) shows that a
    // hidden parent takes its children out of the search as well.
    hiddenParent->addChild(box(0, 0, 200, 200, "insideHidden"));
    hiddenParent->visible = false;
    screen->addChild(hiddenParent);

    auto button = container("button");  // mouseChildren off: takes hits on its children itself
    button->x = 300;
    button->addChild(box(0, 0, 40, 40, "label"));
    button->mouseChildren = false;
    screen->addChild(button);

    auto passive = container("withBitmap");  // a hit on a bitmap goes to its container
    passive->x = 400;
    passive->addChild(bitmap(0, 0, 30, 30));
    screen->addChild(passive);

    auto overlay = box(0, 0, 20, 20, "overlay");  // disabled: the point goes through
    overlay->x = 60;
    overlay->y = 60;
    overlay->mouseEnabled = false;
    screen->addChild(overlay);

    // At (70, 70) three boxes overlap: low, high and the disabled overlay, which spans 60 to 80.
    // The overlay is skipped and high wins as the upper of the other two.
    const std::pair<Point, std::string> cases[] = {
        {{10, 10}, "low"},          {{70, 70}, "high"},        {{120, 120}, "high"},
        {{190, 190}, "(stage)"},    {{310, 10}, "button"},     {{410, 10}, "withBitmap"},
        {{600, 400}, "(stage)"},
    };
    for (const auto& [p, want] : cases) EXPECT_EQ(targetAt(p.x, p.y), want) << p.x << "," << p.y;

    high->visible = false;
    EXPECT_EQ(targetAt(70, 70), "low");
    // With mouseChildren off, the label does not step in for its disabled parent, and the point
    // falls through to nothing.
    button->mouseEnabled = false;
    EXPECT_EQ(targetAt(310, 10), "(stage)");
    passive->mouseEnabled = false;
    EXPECT_EQ(targetAt(410, 10), "(stage)");
}

TEST_F(Input, HitsFollowRotationAndScale) {
    auto c = container("c");
    c->x = 100;
    c->rotation = 90;
    c->scaleY = 2;
    // Scale comes first, then rotation, then position: the height of 10 becomes 20, the quarter
    // turn lays it along x from -20 to 0, and x = 100 moves that to 80..100. The width of 50 now
    // runs down y.
    c->addChild(box(0, 0, 50, 10, "bar"));  // on the stage: x 80..100, y 0..50
    stage().addChild(c);
    EXPECT_EQ(targetAt(90, 25), "bar");
    // This point would hit if the box were turned the other way, and the next one lies just past
    // its 50 units of length.
    EXPECT_EQ(targetAt(110, 25), "(stage)");
    EXPECT_EQ(targetAt(90, 55), "(stage)");
}

TEST_F(Input, PressAndReleaseOnTheSameTargetClickAndBubble) {
    stage().name = "stage";
    auto screen = container("screen");
    stage().addChild(screen);
    auto a = screen->addChild(box(0, 0, 10, 10, "a"));
    auto b = screen->addChild(box(20, 0, 10, 10, "b"));
    // The casts give the braced list a single element type, which the loop needs in order to
    // deduce it.
    for (DisplayObject* o : {static_cast<DisplayObject*>(&stage()), static_cast<DisplayObject*>(screen.get()),
                             a.get(), b.get()})
        for (const auto* type : {&EventType::MOUSE_DOWN, &EventType::MOUSE_UP, &EventType::CLICK}) record(*o, *type);
    rt->click(5, 5);
    // Each event bubbles all the way to the stage before the next one starts, and the click comes
    // last.
    EXPECT_EQ(log, (std::vector<std::string>{"a:mouseDown", "screen:mouseDown<a", "stage:mouseDown<a", "a:mouseUp",
                                             "screen:mouseUp<a", "stage:mouseUp<a", "a:click", "screen:click<a",
                                             "stage:click<a"}));
    log.clear();
    rt->pointerDown(5, 5);
    rt->pointerUp(25, 5);  // released elsewhere: no click
    // A click would come after mouseUp, so this last entry already speaks against one; the count
    // below covers the whole log.
    EXPECT_EQ(log.back(), "stage:mouseUp<b");
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](auto& s) { return s.find("click") != std::string::npos; }), 0);

    log.clear();
    rt->pointerDown(5, 5);
    // Removed while a still holds the object, so the raw pointer passed here is valid. The reset
    // then drops the test's own reference.
    screen->removeChild(a.get());
    a.reset();  // the pressed object is gone: nothing to click, nothing dangling
    rt->pointerUp(5, 5);
    // With a gone, nothing lies under the point and the stage is the target itself, hence no "<"
    // part.
    EXPECT_EQ(log.back(), "stage:mouseUp");
}

TEST_F(Input, FindVisibleByNameTakesTheTopmostShownOne) {
    auto screen = container("screen");
    stage().addChild(screen);
    auto first = screen->addChild(box(0, 0, 10, 10, "playTitle"));
    auto inner = container("group");
    // Its group is added after first, so the nested box is on top. Hiding the group rules the box
    // out although its own visible flag is untouched.
    auto nested = inner->addChild(box(0, 0, 10, 10, "playTitle"));
    screen->addChild(inner);
    EXPECT_EQ(rt->findVisibleByName("playTitle"), nested.get());
    inner->visible = false;
    EXPECT_EQ(rt->findVisibleByName("playTitle"), first.get());
    EXPECT_EQ(rt->findVisibleByName("nothing"), nullptr);
}

TEST_F(Input, KeysGoToTheApplicationFirstThenTheFocusBubbling) {
    stage().name = "stage";
    auto screen = container("screen");
    auto field = box(0, 0, 1, 1, "field");
    screen->addChild(field);
    stage().addChild(screen);
    // Listens for KEY_DOWN only, which is why the log shows no "app:" entry for the key release.
    rt->nativeApplication().addEventListener(EventType::KEY_DOWN, ListenerKey::tagged(this, 1), [this](Event& e) {
        auto& k = static_cast<KeyboardEvent&>(e);
        log.push_back("app:" + std::to_string(k.keyCode));
        if (k.keyCode == Keyboard::BACK) {
            k.preventDefault();
            k.stopImmediatePropagation();
        }
    });
    record(stage(), EventType::KEY_DOWN);
    record(*screen, EventType::KEY_DOWN);
    record(*field, EventType::KEY_UP);

    rt->keyDown(Keyboard::UP);
    // Without a focus the stage is the target, so screen and field hear nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"app:38", "stage:keyDown"}));
    log.clear();
    // field is recorded for KEY_UP only, so its own keyDown is not logged. The "<field" parts show
    // that it was the target all the same.
    stage().focus = field.get();
    rt->keyDown(Keyboard::SPACE);
    rt->keyUp(Keyboard::SPACE);
    EXPECT_EQ(log, (std::vector<std::string>{"app:32", "screen:keyDown<field", "stage:keyDown<field", "field:keyUp"}));
    log.clear();
    rt->keyDown(Keyboard::BACK);  // cancelled by the application: the stage never hears it
    EXPECT_EQ(log, (std::vector<std::string>{"app:16777238"}));
}

TEST_F(Input, TouchesCarryTheirPointAndBubbleToTheStage) {
    auto pedal = box(600, 400, 80, 80, "accPedal");
    stage().addChild(pedal);
    std::vector<std::string> got;
    // Listening on the stage alone is enough: the touch on the pedal gets here by bubbling, with
    // target still naming the pedal.
    stage().addEventListener(EventType::TOUCH_BEGIN, ListenerKey::tagged(this, 1), [&](Event& e) {
        auto& t = static_cast<TouchEvent&>(e);
        got.push_back("begin " + std::to_string(t.touchPointID) + " " + static_cast<DisplayObject*>(t.target)->name +
                      " " + std::to_string(static_cast<int>(t.stageX)) + "," +
                      std::to_string(static_cast<int>(t.stageY)) + (t.isPrimaryTouchPoint ? " primary" : ""));
    });
    stage().addEventListener(EventType::TOUCH_END, ListenerKey::tagged(this, 2), [&](Event& e) {
        got.push_back("end " + std::to_string(static_cast<TouchEvent&>(e).touchPointID));
    });
    rt->touchBegin(7, 640, 470);
    // Starts while touch 7 is still down, so it is not the primary one.
    rt->touchBegin(9, 10, 10);
    rt->touchEnd(7, 640, 470);
    rt->touchEnd(9, 10, 10);
    // Touch 9 lands on empty stage. The stage has no name in this test, which leaves two spaces in
    // a row.
    EXPECT_EQ(got, (std::vector<std::string>{"begin 7 accPedal 640,470 primary", "begin 9  10,10", "end 7", "end 9"}));
}

}  // namespace
}  // namespace plat::test
