// Timeline clips: children per frame, playhead moves, stop frames, and when frame scripts run.
#include "tests/platform/fixtures.h"

namespace plat::test {
namespace {

// Wraps a timeline in a named clip. In the timelines below, each child is given as name, first
// frame and last frame, counted from 1 with both ends included; a list after the children names
// the stop frames.
std::shared_ptr<MovieClip> clip(std::shared_ptr<MovieClip::Timeline> tl, const std::string& name = "") {
    auto c = std::make_shared<MovieClip>();
    c->name = name;
    c->setTimeline(std::move(tl));
    return c;
}

TEST(Timeline, ChildrenFollowTheFrameAndKeepTheirInstanceAcrossASpan) {
    // a spans the whole clip, while b is only on frame 2 and c only on frame 1.
    auto mc = clip(timeline(3, {{"a", 1, 3}, {"b", 2, 2}, {"c", 1, 1}}));
    EXPECT_EQ(childNames(*mc), (std::vector<std::string>{"a", "c"}));
    DisplayPtr a = mc->getChildByName("a");

    mc->gotoAndStop(2);
    EXPECT_EQ(childNames(*mc), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(mc->getChildByName("a"), a);
    // Holding b keeps the old instance alive, so a new one cannot turn up at the same address and
    // spoil the comparison below.
    DisplayPtr b = mc->getChildByName("b");

    mc->gotoAndStop(3);
    EXPECT_EQ(childNames(*mc), (std::vector<std::string>{"a"}));
    mc->gotoAndStop(2);
    EXPECT_NE(mc->getChildByName("b"), b);  // a span entered again makes a new instance
    EXPECT_EQ(mc->getChildByName("a"), a);
    EXPECT_EQ(b->parent(), nullptr);
}

TEST(Timeline, LaterChildrenTakeTheirArtDepthBelowCodeAddedOnes) {
    auto mc = clip(timeline(3, {{"a", 1, 3}, {"b", 2, 3}, {"c", 3, 3}}));
    // Added on frame 1, when only a is there, so it sits directly above a. On frame 3, b and c
    // have to slip in between the two.
    mc->addChild(box(0, 0, 1, 1, "code"));
    mc->gotoAndStop(3);
    EXPECT_EQ(childNames(*mc), (std::vector<std::string>{"a", "b", "c", "code"}));

    // The order in the list sets the depth, not the order of appearance: b is there from frame 1,
    // yet a goes below it when it arrives on frame 2.
    auto low = clip(timeline(2, {{"a", 2, 2}, {"b", 1, 2}}));
    // Index 0 puts this child beneath the art, and it must still be at the bottom after a comes
    // in.
    low->addChildAt(box(0, 0, 1, 1, "under"), 0);
    low->gotoAndStop(2);
    EXPECT_EQ(childNames(*low), (std::vector<std::string>{"under", "a", "b"}));
}

TEST(Timeline, ChildRemovedByCodeStaysAwayForTheRestOfItsSpan) {
    auto mc = clip(timeline(3, {{"a", 1, 2}}));
    DisplayPtr a = mc->getChildByName("a");
    // The span of a runs to frame 2, but the clip must not bring back there what code took away on
    // frame 1.
    mc->removeChild(a.get());
    mc->gotoAndStop(2);
    EXPECT_EQ(mc->numChildren(), 0);
    // Frame 3 lies outside the span, so going back to frame 1 enters it anew and the removal no
    // longer counts.
    mc->gotoAndStop(3);
    mc->gotoAndStop(1);
    EXPECT_NE(mc->getChildByName("a"), nullptr);
}

TEST(Timeline, PlayheadMovesAreClampedAndStop) {
    auto mc = clip(timeline(3, {}));
    EXPECT_EQ(mc->totalFrames(), 3);
    EXPECT_TRUE(mc->isPlaying());
    // Frames run from 1 to totalFrames: 99 ends up on 3, and 0 further down on 1.
    mc->gotoAndStop(99);
    EXPECT_EQ(mc->currentFrame(), 3);
    EXPECT_FALSE(mc->isPlaying());
    // Stepping past the last frame stays there; only a playing clip wraps round to frame 1.
    mc->nextFrame();
    EXPECT_EQ(mc->currentFrame(), 3);
    mc->gotoAndStop(0);
    EXPECT_EQ(mc->currentFrame(), 1);
    mc->prevFrame();
    EXPECT_EQ(mc->currentFrame(), 1);
    mc->nextFrame();
    EXPECT_EQ(mc->currentFrame(), 2);
    mc->gotoAndPlay(1);
    EXPECT_TRUE(mc->isPlaying());

    // Without a timeline the clip has one frame, so there is nothing to play and play() leaves it
    // stopped.
    auto single = std::make_shared<MovieClip>();
    single->play();
    EXPECT_FALSE(single->isPlaying());
    EXPECT_EQ(single->totalFrames(), 1);
    EXPECT_FALSE(clip(timeline(2, {}, {1}))->isPlaying());  // the art stops it on frame 1
}

// ---- on the display list, driven by the runtime ----

struct Clips : RuntimeTest {
    std::vector<std::string> log;
    // Builds a clip without children in which each frame's script logs "name:frame". Name and
    // frame number are copied into the script, so they outlive this call, but the log belongs to
    // the fixture.
    std::shared_ptr<MovieClip> scripted(int frames, const std::string& name, std::vector<int> stops = {}) {
        auto mc = clip(timeline(frames, {}, std::move(stops)), name);
        for (int f = 1; f <= frames; ++f)
            mc->addFrameScript(f, [this, name, f] { log.push_back(name + ":" + std::to_string(f)); });
        return mc;
    }
    void listenForFrames() {
        stage().addEventListener(EventType::ENTER_FRAME, ListenerKey::tagged(this, 0),
                                 [this](Event&) { log.push_back("enterFrame"); });
    }
};

TEST_F(Clips, PlayingClipsAdvanceStopOnStopFramesAndWrap) {
    // The stop on frame 2 holds on every pass: the clip halts there in the second tick, and again
    // after play() has taken it through 3 and 1.
    auto mc = scripted(3, "m", {2});
    stage().addChild(mc);
    std::vector<int> frames;
    for (int i = 0; i < 3; ++i) {
        rt->tick();
        frames.push_back(mc->currentFrame());
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 2}));  // frame 1 is shown once before it moves on
    EXPECT_FALSE(mc->isPlaying());
    mc->play();
    for (int i = 0; i < 3; ++i) {
        rt->tick();
        frames.push_back(mc->currentFrame());
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 2, 3, 1, 2}));
    // Five entries for six ticks: the third tick stayed on frame 2, and a frame that is merely
    // held does not run its script again.
    EXPECT_EQ(log, (std::vector<std::string>{"m:1", "m:2", "m:3", "m:1", "m:2"}));
}

TEST_F(Clips, ScriptRunsInTheNextTickAfterEnterFrameNotInTheCreatingCall) {
    listenForFrames();
    auto mc = scripted(1, "m");
    stage().addChild(mc);
    EXPECT_TRUE(log.empty());
    rt->tick();
    EXPECT_EQ(log, (std::vector<std::string>{"enterFrame", "m:1"}));
    rt->tick();
    // The second tick adds only its enterFrame to the two entries from the first.
    EXPECT_EQ(log.size(), 3u);  // shown once, run once
}

TEST_F(Clips, GotoFromCodeChangesChildrenAtOnceAndRunsTheScriptInTheTick) {
    auto mc = clip(timeline(3, {{"a", 3, 3}}), "m");
    mc->addFrameScript(3, [this] { log.push_back("m:3"); });
    stage().addChild(mc);
    // Shows frame 1, which has no script, so the log is still empty when the jump is made.
    rt->tick();
    mc->gotoAndStop(3);
    EXPECT_NE(mc->getChildByName("a"), nullptr);
    EXPECT_TRUE(log.empty());
    rt->tick();
    EXPECT_EQ(log, (std::vector<std::string>{"m:3"}));
    mc->gotoAndStop(3);  // already there: nothing new to show
    rt->tick();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(Clips, ClipsMadeByAScriptRunTheirFirstFrameInTheSameTickParentsFirst) {
    auto parent = scripted(1, "parent");
    std::shared_ptr<MovieClip> made;
    // Takes the place of the script that scripted() set for frame 1; otherwise parent:1 would be
    // logged twice.
    parent->addFrameScript(1, [&] {
        log.push_back("parent:1");
        made = scripted(1, "made");
        parent->addChild(made);
    });
    auto child = scripted(1, "child");
    parent->addChild(child);
    stage().addChild(parent);
    rt->tick();
    // made is appended behind child while the scripts are running, and still gets its turn in this
    // tick, after child.
    EXPECT_EQ(log, (std::vector<std::string>{"parent:1", "child:1", "made:1"}));
}

TEST_F(Clips, ClipMadeDuringEnterFrameRunsItsScriptThatTick) {
    std::shared_ptr<MovieClip> made;
    stage().addEventListener(EventType::ENTER_FRAME, ListenerKey::tagged(this, 1), [&](Event&) {
        // The listener runs in every enterFrame; this keeps it to one clip.
        if (made) return;
        made = scripted(2, "made");
        stage().addChild(made);
    });
    rt->tick();
    EXPECT_EQ(log, (std::vector<std::string>{"made:1"}));
    // The clip has two frames and is playing, but the tick that first shows it does not move it
    // on.
    EXPECT_EQ(made->currentFrame(), 1);
}

TEST_F(Clips, OffTheListScriptsWaitUntilTheClipIsShown) {
    auto mc = scripted(2, "m");
    rt->tick();
    rt->tick();
    EXPECT_TRUE(log.empty());
    // Off the display list the playhead stands still too, so the clip begins on frame 1 once it is
    // shown.
    EXPECT_EQ(mc->currentFrame(), 1);
    stage().addChild(mc);
    rt->tick();
    EXPECT_EQ(log, (std::vector<std::string>{"m:1"}));
}

TEST_F(Clips, FailingScriptIsReportedAndTheOthersRun) {
    auto bad = clip(timeline(1, {}), "bad");
    bad->addFrameScript(1, [] { throw std::runtime_error("no such child"); });
    // Added before the good clip, so the failure comes first and has to leave the later script
    // unharmed.
    stage().addChild(bad);
    stage().addChild(scripted(1, "good"));
    testing::internal::CaptureStderr();
    rt->tick();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "brackwen: error: no such child\n");
    EXPECT_EQ(log, (std::vector<std::string>{"good:1"}));
}

TEST_F(Clips, EndlessScriptLoopIsCutOffAndReported) {
    auto mc = clip(timeline(2, {}), "m");
    int runs = 0;
    // Each script jumps to the other frame, which makes that frame's script pending again, so the
    // tick would not end by itself. Both use mc by reference: a copied pointer would make the clip
    // own itself and never be freed.
    mc->addFrameScript(1, [&] { ++runs; mc->gotoAndStop(2); });
    mc->addFrameScript(2, [&] { ++runs; mc->gotoAndStop(1); });
    stage().addChild(mc);
    testing::internal::CaptureStderr();
    rt->tick();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("brackwen: error: frame scripts still pending"), std::string::npos) << err;
    // The limit is counted across both scripts, 100 runs within one tick.
    EXPECT_EQ(runs, 100);
}

}  // namespace
}  // namespace plat::test
