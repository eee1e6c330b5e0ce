// The art library on the sample library in tests/data/art: symbols, bounds, timelines, classes.
#include <gtest/gtest.h>

#include "platform/art_library.h"
#include "platform/runtime.h"

namespace {

using namespace plat;

const char* kSample = BRACKWEN_TEST_DATA_DIR "/art/library.json";

// A class for the sample library's Pedal symbol. It numbers its instances, so a test can tell a
// newly made object from one handed out twice.
class TestPedal : public MovieClip {
public:
    // Takes the next number when the object is built: the first instance gets 1, the second 2.
    // count never goes down, so a number is not used again after its object is gone.
    int made = ++count;
    static inline int count = 0;
};
// Makes the class known by its name, so that creating the symbol bound to it yields a TestPedal
// and not a plain clip.
PLAT_REGISTER_ART_CLASS(TestPedal);

// Each test gets its own library, loaded afresh from the sample manifest. A failed load throws in
// SetUp and fails that test.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override { lib.load(kSample); }
    ArtLibrary lib;
};

// Keeps the order of the child list, so the comparisons below check the order as well as the
// names.
std::vector<std::string> childNames(const Container& c) {
    std::vector<std::string> names;
    for (const auto& ch : c.children()) names.push_back(ch->name);
    return names;
}

TEST_F(LibraryTest, KnowsItsSymbolsAndSounds) {
    EXPECT_TRUE(lib.loaded());
    for (const char* s : {"Main", "Bike", "Pedal", "Wheel", "Red", "Blue", "Strip"}) EXPECT_TRUE(lib.has(s)) << s;
    EXPECT_FALSE(lib.has("Nope"));
    // The manifest's sound path comes back joined to the manifest's own folder. An unknown sound,
    // as in the next check, gives an empty string and no exception.
    EXPECT_EQ(lib.soundPath("Beep"), std::string(BRACKWEN_TEST_DATA_DIR) + "/art/sounds/beep.wav");
    EXPECT_EQ(lib.soundPath("Music"), "");
}

TEST_F(LibraryTest, BoundsAreTheViewBoxExactly) {
    auto wheel = lib.createClip("Wheel");
    EXPECT_EQ(wheel->localBounds(), (Rect{-30, -30, 60, 60}));
    EXPECT_DOUBLE_EQ(wheel->width(), 60);
    EXPECT_DOUBLE_EQ(wheel->height(), 60);
    EXPECT_EQ(wheel->symbolName, "Wheel");
    ASSERT_NE(wheel->drawing(), nullptr);
    EXPECT_EQ(wheel->drawing()->bounds(), (Rect{-30, -30, 60, 60}));
}

TEST_F(LibraryTest, TransformedChildrenGiveTheirParentsBounds) {
    auto bike = lib.createClip("Bike");
    ASSERT_EQ(childNames(*bike), (std::vector<std::string>{"back", "front"}));
    auto back = bike->getChildByName("back");
    auto front = bike->getChildByName("front");
    EXPECT_DOUBLE_EQ(back->x, -40);
    EXPECT_DOUBLE_EQ(front->scaleX, 2);
    EXPECT_DOUBLE_EQ(front->rotation, 90);
    // Front: 120 wide and 30 high before the quarter turn, so 30 wide and 120 high after it.
    const Rect fb = front->getBounds(nullptr);
    // The box is 25 to 55 wide and centred on x = 40, where the front wheel's origin lies. The
    // checks allow 1e-9 because the cosine of a quarter turn is not exactly 0 in floating point.
    EXPECT_NEAR(fb.x, 25, 1e-9);
    EXPECT_NEAR(fb.width, 30, 1e-9);
    EXPECT_NEAR(fb.y, -60, 1e-9);
    EXPECT_NEAR(fb.height, 120, 1e-9);
    const Rect all = bike->localBounds();
    // The left edge comes from the back wheel, -40 - 30 = -70, and the right edge from the front
    // one, 25 + 30 = 55. Top and bottom are the front wheel's too, since its 60 exceeds the back
    // wheel's 30.
    EXPECT_NEAR(all.x, -70, 1e-9);
    EXPECT_NEAR(all.right(), 55, 1e-9);
    EXPECT_NEAR(all.y, -60, 1e-9);
    EXPECT_NEAR(all.bottom(), 60, 1e-9);
}

TEST_F(LibraryTest, TimelineChildrenFollowTheFrames) {
    auto main = lib.createClip("Main");
    EXPECT_EQ(main->totalFrames(), 3);
    EXPECT_EQ(childNames(*main), (std::vector<std::string>{"first", "caption"}));
    main->gotoAndStop(2);
    EXPECT_EQ(childNames(*main), (std::vector<std::string>{"later", "caption"}));
    auto later = main->getChildByName("later");
    main->gotoAndStop(3);
    // Moving from frame 2 to 3 must keep the object and not build a new one, or changes made to it
    // by code would be lost at the frame step.
    EXPECT_EQ(main->getChildByName("later"), later) << "one instance across consecutive frames";
    EXPECT_DOUBLE_EQ(later->x, 100);
    EXPECT_DOUBLE_EQ(later->y, 50);

    auto tl = lib.timeline("Main");
    // The timeline lists the children of all frames, three here, while the clip itself holds only
    // the two that belong to its current frame.
    ASSERT_EQ(tl->children.size(), 3u);
    EXPECT_EQ(tl->stopFrames, std::vector<int>{3});
    EXPECT_EQ(tl->children[1].firstFrame, 2);
    EXPECT_EQ(tl->children[1].lastFrame, 3);
    EXPECT_EQ(tl->children[2].lastFrame, 3) << "a child without frames spans them all";
    EXPECT_EQ(lib.timeline("Main"), tl) << "one shared timeline per symbol";
}

TEST_F(LibraryTest, TextChildrenAreTextFields) {
    auto main = lib.createClip("Main");
    auto caption = main->child<TextField>("caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text, "GO");
    EXPECT_EQ(caption->format.font, "DejaVu Sans");
    EXPECT_DOUBLE_EQ(caption->format.size, 18);
    EXPECT_TRUE(caption->format.bold);
    EXPECT_EQ(caption->format.color, 0xffffffu);
    EXPECT_EQ(caption->format.align, "center");
    EXPECT_DOUBLE_EQ(caption->boxWidth, 80);
    EXPECT_DOUBLE_EQ(caption->boxHeight, 24);
    // Half the box width of 80 to the left, so the caption's box spans -40 to 40 around its
    // parent's origin.
    EXPECT_DOUBLE_EQ(caption->x, -40);
}

TEST_F(LibraryTest, ClassBoundSymbolsAreMadeOfTheirClass) {
    auto pedal = std::dynamic_pointer_cast<TestPedal>(lib.create("Pedal"));
    ASSERT_NE(pedal, nullptr);
    EXPECT_EQ(pedal->symbolName, "Pedal");
    EXPECT_EQ(pedal->totalFrames(), 2);
    EXPECT_EQ(pedal->localBounds(), (Rect{0, 0, 100, 100})) << "its own drawing";
    auto other = std::dynamic_pointer_cast<TestPedal>(lib.create("Pedal"));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(pedal->made, other->made) << "a new instance each time";
    // The child "down" is looked up only after moving to frame 2; its alpha and visibility come
    // from the manifest.
    pedal->gotoAndStop(2);
    auto down = pedal->getChildByName("down");
    ASSERT_NE(down, nullptr);
    EXPECT_DOUBLE_EQ(down->alpha, 0.5);
    EXPECT_FALSE(down->visible);
    EXPECT_EQ(dynamic_cast<TestPedal*>(lib.create("Red").get()), nullptr) << "unbound symbols are plain clips";
}

TEST_F(LibraryTest, UnknownSymbolNamesIt) {
    try {
        lib.create("Levle3");
        FAIL() << "no error";
    } catch (const ArtError& e) {
        EXPECT_STREQ(e.what(), "unknown art symbol \"Levle3\"");
    }
    // Asking for the timeline of an unknown name throws as well, instead of returning a null
    // pointer.
    EXPECT_THROW(lib.timeline("Levle3"), ArtError);
}

// Before any load, questions get an empty answer, false or "", and only the attempt to create
// something throws.
TEST(LibraryWithoutManifest, CreateSaysNothingIsLoaded) {
    ArtLibrary empty;
    EXPECT_FALSE(empty.has("Main"));
    EXPECT_EQ(empty.soundPath("Beep"), "");
    EXPECT_THROW(empty.create("Main"), ArtError);
}

}  // namespace

namespace {

using namespace plat;

TEST(LibraryAsync, CreateWaitsForDrawingsAndProgressReachesLoaderInfo) {
    // The runtime must exist before loading starts, as the progress reports are posted to it. It
    // is declared before lib and so is destroyed after it.
    Runtime rt(std::make_unique<VirtualClock>(), ScreenInfo{});
    std::vector<double> loaded;
    double total = 0;
    int completes = 0;
    rt.loaderInfo().addEventListener(EventType::PROGRESS, ListenerKey::tagged(&loaded, 1), [&](Event& e) {
        auto& p = static_cast<ProgressEvent&>(e);
        loaded.push_back(p.bytesLoaded);
        total = p.bytesTotal;
    });
    rt.loaderInfo().addEventListener(EventType::COMPLETE, ListenerKey::tagged(&loaded, 2), [&](Event&) { ++completes; });
    ArtLibrary lib;
    lib.loadAsync(kSample);
    // Asked for while the worker may still be loading; the width is right at once because create
    // waits for the drawing it needs.
    EXPECT_EQ(lib.createClip("Wheel")->width(), 60) << "made at once, its drawing parsed on demand";
    lib.waitLoaded();
    EXPECT_TRUE(lib.loaded());
    // Loading has finished, yet no listener has run: the worker only queues its reports, and they
    // wait until runPosted delivers them on this thread.
    EXPECT_TRUE(loaded.empty()) << "reports arrive on the event thread only";
    rt.runPosted();
    ASSERT_FALSE(loaded.empty());
    EXPECT_GT(total, 0);
    // The last report must reach the full total, so a loading bar that follows these events ends
    // full.
    EXPECT_DOUBLE_EQ(loaded.back(), total);
    EXPECT_TRUE(std::is_sorted(loaded.begin(), loaded.end()));
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(lib.loadError(), "");
}

}  // namespace
