// Events and dispatchers: listener identity, changes during dispatch, phases and bubbling,
// cancelling, the standard text, errors in listeners, the broadcast registry.
#include "tests/platform/fixtures.h"

namespace plat::test {
namespace {

// The prefix tells which of the two methods ran, since both write to the same list.
struct Recorder {
    std::vector<std::string> calls;
    void onEvent(Event& e) { calls.push_back("member:" + e.type); }
    void onMouse(MouseEvent& e) { calls.push_back("mouse:" + e.type); }
};

// A listener is identified by event type, object and method together. The second add for "x" is
// therefore dropped, and a single removal is enough to leave "x" without listeners while "y" keeps
// its own.
TEST(Dispatcher, SameListenerAddedTwiceRunsOnce) {
    EventDispatcher d;
    Recorder r;
    d.addEventListener("x", &r, &Recorder::onEvent);
    d.addEventListener("x", &r, &Recorder::onEvent);
    d.addEventListener("y", &r, &Recorder::onEvent);  // another type is another listener
    Event e("x");
    d.dispatchEvent(e);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"member:x"}));
    d.removeEventListener("x", &r, &Recorder::onEvent);
    EXPECT_FALSE(d.hasEventListener("x"));
    EXPECT_TRUE(d.hasEventListener("y"));
}

// Both events have the type "x"; what decides is the class of the event object. A method that
// takes MouseEvent is skipped for a plain Event, so it can't receive one through a wrong cast.
TEST(Dispatcher, MemberListenersGetOnlyTheirEventClass) {
    EventDispatcher d;
    Recorder r;
    d.addEventListener("x", &r, &Recorder::onMouse);
    Event plain("x");
    d.dispatchEvent(plain);
    MouseEvent mouse("x");
    d.dispatchEvent(mouse);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"mouse:x"}));
}

// Additions wait for the next dispatch, but a removal counts at once: the first run gives only 1,
// because listener 2 is removed before its turn and listener 3 was not there at the start.
TEST(Dispatcher, ChangesDuringADispatchApplyFromTheNextOne) {
    EventDispatcher d;
    std::vector<int> ran;
    // Lambdas can't be compared with each other, so a key made of an address and a number stands
    // for the listener when it is removed or added again.
    auto key = [&](int i) { return ListenerKey::tagged(&d, i); };
    d.addEventListener("x", key(1), [&](Event&) {
        ran.push_back(1);
        d.removeEventListener("x", key(2));
        d.addEventListener("x", key(3), [&](Event&) { ran.push_back(3); });
    });
    d.addEventListener("x", key(2), [&](Event&) { ran.push_back(2); });
    Event e1("x");
    d.dispatchEvent(e1);
    EXPECT_EQ(ran, (std::vector<int>{1}));
    ran.clear();
    Event e2("x");
    // Listener 1 runs again, removes a key that is already gone and adds key 3 a second time.
    // Neither matters: 3 still runs once.
    d.dispatchEvent(e2);
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST(Dispatcher, DispatcherDestroyedByItsOwnListenerStopsSafely) {
    auto d = std::make_unique<EventDispatcher>();
    int later = 0;
    // The listener frees the dispatcher that is calling it, along with the listener list. The loop
    // may not touch the dispatcher's members after that call, and the second listener must not
    // run.
    d->addEventListener("x", ListenerKey::tagged(nullptr, 1), [&](Event&) { d.reset(); });
    d->addEventListener("x", ListenerKey::tagged(nullptr, 2), [&](Event&) { ++later; });
    Event e("x");
    d->dispatchEvent(e);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(later, 0);
}

// The dispatcher catches what a listener throws, so the exception reaches neither the caller nor
// the next listener.
TEST(Dispatcher, ExceptionInAListenerIsReportedAndTheNextOneRuns) {
    EventDispatcher d;
    bool secondRan = false;
    d.addEventListener("x", ListenerKey::tagged(&d, 1), [](Event&) { throw std::runtime_error("art missing"); });
    d.addEventListener("x", ListenerKey::tagged(&d, 2), [&](Event&) { secondRan = true; });
    // Capture has to start before the dispatch. The text is compared whole, so a single line per
    // error is expected and nothing else may write to stderr meanwhile.
    testing::internal::CaptureStderr();
    Event e("x");
    d.dispatchEvent(e);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "brackwen: error: art missing\n");
    EXPECT_TRUE(secondRan);
}

// The return value is false only if a listener prevented the default and the event allows it. On
// the plain event the same call has no effect, so the result stays true.
TEST(Dispatcher, PreventDefaultOnlyOnCancelableEvents) {
    EventDispatcher d;
    d.addEventListener("x", ListenerKey::tagged(&d, 1), [](Event& e) { e.preventDefault(); });
    Event plain("x");
    EXPECT_TRUE(d.dispatchEvent(plain));
    Event cancelable("x", false, true);
    EXPECT_FALSE(d.dispatchEvent(cancelable));
    EXPECT_TRUE(cancelable.isDefaultPrevented());
}

TEST(Event, StandardText) {
    struct ViewportScroll : Event {
        ViewportScroll() : Event("on_scroll") {}
        // Extra fields show up in the text only if toString names them, so x and y are absent from
        // the expected line.
        int x = 3, y = 4;
        std::string toString() const override {
            return formatToString("ViewportScroll", {"type", "bubbles", "cancelable", "eventPhase"});
        }
    };
    ViewportScroll s;
    // Text values are quoted, while booleans and numbers are not. The phase reads 2 although the
    // event has not been dispatched.
    EXPECT_EQ(s.toString(), "[ViewportScroll type=\"on_scroll\" bubbles=false cancelable=false eventPhase=2]");
    Event e("click", true, true);
    e.eventPhase = EventPhase::BUBBLING;
    EXPECT_EQ(e.toString(), "[Event type=\"click\" bubbles=true cancelable=true eventPhase=3]");
    // An unknown field name is no error: it prints as undefined, without quotes.
    EXPECT_EQ(e.formatToString("Event", {"type", "nope"}), "[Event type=\"click\" nope=undefined]");
}

// ---- on the display list ----

struct Bubbling : ::testing::Test {
    // A chain of root, mid and leaf, where each object logs its name, the phase and the target.
    // Phase 2 marks the object the event was sent to and phase 3 its parents.
    std::shared_ptr<Container> root = container("root");
    std::shared_ptr<Container> mid = container("mid");
    std::shared_ptr<TextField> leaf = box(0, 0, 1, 1, "leaf");
    std::vector<std::string> log;
    void SetUp() override {
        root->addChild(mid);
        mid->addChild(leaf);
        for (DisplayObject* o : {static_cast<DisplayObject*>(root.get()), static_cast<DisplayObject*>(mid.get()),
                                 static_cast<DisplayObject*>(leaf.get())}) {
            o->addEventListener("ping", ListenerKey::tagged(o, 0), [this, o](Event& e) {
                // The cast holds because these tests dispatch "ping" only from objects on the
                // display list, so the target is a DisplayObject.
                log.push_back(o->name + "@" + std::to_string(e.eventPhase) + " target=" +
                              static_cast<DisplayObject*>(e.target)->name);
            });
        }
    }
};

TEST_F(Bubbling, TargetThenParentsWhenTheEventBubbles) {
    Event e("ping", true);
    leaf->dispatchEvent(e);
    EXPECT_EQ(log, (std::vector<std::string>{"leaf@2 target=leaf", "mid@3 target=leaf", "root@3 target=leaf"}));
    log.clear();
    // Without the bubbling flag the parents hear nothing, although they have listeners for the
    // type.
    Event still("ping", false);
    leaf->dispatchEvent(still);
    EXPECT_EQ(log, (std::vector<std::string>{"leaf@2 target=leaf"}));
}

// stopPropagation lets the remaining listeners of mid run and only keeps the event from root.
// stopImmediatePropagation also silences the later listeners of the same object.
TEST_F(Bubbling, StopPropagationFinishesTheObjectStopImmediateDoesNot) {
    mid->addEventListener("ping", ListenerKey::tagged(this, 1), [](Event& e) { e.stopPropagation(); });
    mid->addEventListener("ping", ListenerKey::tagged(this, 2), [this](Event&) { log.push_back("mid second"); });
    Event e("ping", true);
    leaf->dispatchEvent(e);
    EXPECT_EQ(log, (std::vector<std::string>{"leaf@2 target=leaf", "mid@3 target=leaf", "mid second"}));

    log.clear();
    leaf->addEventListener("ping", ListenerKey::tagged(this, 3), [](Event& e) { e.stopImmediatePropagation(); });
    // The logger from SetUp was registered first, so it would write its line before the event is
    // stopped. Removing it by its key means an empty log shows that everything after the stop was
    // skipped.
    leaf->removeEventListener("ping", ListenerKey::tagged(leaf.get(), 0));
    leaf->addEventListener("ping", ListenerKey::tagged(this, 4), [this](Event&) { log.push_back("leaf late"); });
    Event f("ping", true);
    leaf->dispatchEvent(f);
    EXPECT_TRUE(log.empty());
}

TEST_F(Bubbling, PathIsFixedWhenTheDispatchStarts) {
    // This runs on the leaf, before the event climbs. Root still gets it after mid has been cut
    // off, because the list of parents was gathered beforehand; the fixture's shared pointers keep
    // the objects alive.
    leaf->addEventListener("ping", ListenerKey::tagged(this, 1), [this](Event&) { root->removeChild(mid.get()); });
    Event e("ping", true);
    leaf->dispatchEvent(e);
    EXPECT_EQ(log.back(), "root@3 target=leaf");
}

// After the first dispatch the event has already been through leaf and its parents. Sending it
// again from mid must start over with mid as target and phase 2, not carry on with the old values.
TEST_F(Bubbling, RedispatchingAnEventSendsAFreshCopy) {
    Event e("ping", true);
    leaf->dispatchEvent(e);
    log.clear();
    mid->dispatchEvent(e);
    EXPECT_EQ(log, (std::vector<std::string>{"mid@2 target=mid", "root@3 target=mid"}));
}

// ---- broadcasts ----

struct Broadcasts : RuntimeTest {};

TEST_F(Broadcasts, EnterFrameReachesListenersOnAndOffTheListInRegistrationOrder) {
    std::vector<std::string> order;
    auto off = container("off");
    auto on = container("on");
    stage().addChild(on);
    EventDispatcher plain;
    // The name is copied into the listener, because the string parameter is a temporary that is
    // gone by the time a frame runs.
    auto add = [&](EventDispatcher& d, const std::string& name) {
        d.addEventListener(EventType::ENTER_FRAME, ListenerKey::tagged(&d, 0), [&order, name](Event&) {
            order.push_back(name);
        });
    };
    add(*off, "off");
    add(plain, "plain");
    add(*on, "on");
    rt->tick();
    // The order is that of registration: "off" comes first although only "on" is on the stage, and
    // a dispatcher that is no display object takes part too.
    EXPECT_EQ(order, (std::vector<std::string>{"off", "plain", "on"}));

    order.clear();
    plain.removeEventListener(EventType::ENTER_FRAME, ListenerKey::tagged(&plain, 0));
    // The last pointer to the container goes, so its destructor must take it out of the registry;
    // otherwise the next tick would call into freed memory.
    off.reset();
    rt->tick();
    EXPECT_EQ(order, (std::vector<std::string>{"on"}));
}

TEST_F(Broadcasts, ListenerThatDestroysALaterReceiverSparesIt) {
    auto victim = std::make_unique<EventDispatcher>();
    int victimRan = 0;
    EventDispatcher killer;
    // Registered before the victim and therefore run first. With the two lines swapped, the victim
    // would already have counted once before it was destroyed.
    killer.addEventListener(EventType::ENTER_FRAME, ListenerKey::tagged(&killer, 0), [&](Event&) { victim.reset(); });
    victim->addEventListener(EventType::ENTER_FRAME, ListenerKey::tagged(nullptr, 0), [&](Event&) { ++victimRan; });
    // The broadcast has to notice in mid-run that a receiver still ahead of it is gone, and skip
    // it.
    rt->tick();
    EXPECT_EQ(victimRan, 0);
}

// The application hears the event as well as each registered listener, even on a clip that is not
// on the stage. The application listens only for DEACTIVATE here, so activation adds just the
// clip's line.
TEST_F(Broadcasts, ActivationGoesToTheApplicationAndEveryListener) {
    std::vector<std::string> got;
    auto clip = container("clip");  // not on the display list
    rt->nativeApplication().addEventListener(EventType::DEACTIVATE, ListenerKey::tagged(this, 0),
                                             [&](Event& e) { got.push_back("app " + e.type); });
    clip->addEventListener(EventType::DEACTIVATE, ListenerKey::tagged(this, 1),
                           [&](Event& e) { got.push_back("clip " + e.type); });
    clip->addEventListener(EventType::ACTIVATE, ListenerKey::tagged(this, 2),
                           [&](Event& e) { got.push_back("clip " + e.type); });
    rt->deactivate();
    rt->activate();
    EXPECT_EQ(got, (std::vector<std::string>{"app deactivate", "clip deactivate", "clip activate"}));
}

}  // namespace
}  // namespace plat::test
