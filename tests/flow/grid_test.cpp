// The level-selection grid: locks up to the highest unlocked course, clicks on unlocked buttons.
#include "tests/flow/flow_fixture.h"

namespace {

// Walks the real screens to the level grid and checks what the highest unlocked course does to its
// fifteen tiles: which locks show, which tiles react, and which course a click starts. A test
// stores its progress through launch, then reaches the grid with toLevelSelection; button and lock
// read selectLevelScreen, so they come after that. Clicks go in as stage points, so the outcome
// depends on what lies there. Results are read back from currentLevel, the child screens and
// interfata.
class Grid : public flow::FlowTest {
protected:
    std::shared_ptr<plat::MovieClip> button(int n) {
        auto grid = m().selectLevelScreen->child<plat::MovieClip>("containerNivele_13");
        return grid ? grid->child<plat::MovieClip>("level" + std::to_string(n)) : nullptr;
    }
    // Needs an existing tile, because button gives null when the grid or the tile is missing and
    // this goes straight through it.
    std::shared_ptr<plat::MovieClip> lock(int n) { return button(n)->child<plat::MovieClip>("lacat"); }
    void clickButtonPart(int n, plat::DisplayObject& part) {
        const plat::Point p = app.centreOf(part);
        app.clickAt(p.x, p.y);
    }
};

struct LockCase {
    const char* name;
    int32_t selectable;
};

class GridLocks : public Grid, public ::testing::WithParamInterface<LockCase> {};

// With selectable at 6, tiles 1 to 6 have a hidden lock, buttonMode on and a click listener, while
// 7 to 15 have the reverse.
TEST_P(GridLocks, UnlockedUpToSelectableLevel) {
    launch(1, GetParam().selectable);
    toLevelSelection();
    for (int n = 1; n <= 15; ++n) {
        SCOPED_TRACE("level" + std::to_string(n));
        ASSERT_TRUE(button(n));
        EXPECT_EQ(button(n)->currentFrame(), n);
        EXPECT_FALSE(button(n)->isPlaying());
        EXPECT_EQ(lock(n)->currentFrame(), n);
        const bool open = n <= GetParam().selectable;
        EXPECT_EQ(lock(n)->visible, !open);
        EXPECT_EQ(button(n)->buttonMode, open);
        EXPECT_EQ(button(n)->hasEventListener(plat::EventType::CLICK), open);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, GridLocks,
    ::testing::Values(LockCase{"one", 1}, LockCase{"six", 6}, LockCase{"all", 15}),
    [](const auto& info) { return info.param.name; });

// A lock hides its tile whole, the tile's big number with it, and names the course small.
TEST_F(Grid, LockCoversItsTileAndNamesTheCourse) {
    launch(1, 1);
    toLevelSelection();
    for (int n = 2; n <= 15; ++n) {
        SCOPED_TRACE("level" + std::to_string(n));
        auto tile = button(n);
        // Both rectangles are measured in the tile's own space, so their edges compare directly.
        const plat::Rect cover = lock(n)->getBounds(tile.get());
        std::shared_ptr<plat::TextField> big, small;
        for (const auto& child : tile->children()) {
            if (child == lock(n) || !child->visible) continue;
            const plat::Rect r = child->getBounds(tile.get());
            EXPECT_TRUE(cover.x <= r.x && cover.y <= r.y && cover.right() >= r.right() && cover.bottom() >= r.bottom());
            if (auto t = std::dynamic_pointer_cast<plat::TextField>(child)) big = t;
        }
        for (const auto& child : lock(n)->children())
            if (auto t = std::dynamic_pointer_cast<plat::TextField>(child); t && t->visible) small = t;
        ASSERT_TRUE(big && small);
        EXPECT_EQ(small->text, std::to_string(n));
        EXPECT_LT(small->format.size, big->format.size);
    }
}

TEST_F(Grid, LockedButtonDoesNothing) {
    launch(1, 2);
    toLevelSelection();
    // One click is aimed at a locked tile and one at a lock itself, so neither object may start a
    // course.
    clickButtonPart(3, *button(3));
    clickButtonPart(15, *lock(15));
    app.frames(1);
    EXPECT_EQ(flow::topScreen(m()), "SelectLevel");
    EXPECT_EQ(m().currentLevel, 1);
    EXPECT_FALSE(m().interfata);
}

class GridStart : public Grid, public ::testing::WithParamInterface<int> {};

// The course comes from the button, whichever part is hit: its number or its tile's corner.
TEST_P(GridStart, ButtonStartsItsCourse) {
    const int n = GetParam();
    launch(1, 15);
    toLevelSelection();
    std::shared_ptr<plat::DisplayObject> number;
    for (const auto& child : button(n)->children())
        if (std::dynamic_pointer_cast<plat::TextField>(child) && child->visible) number = child;
    ASSERT_TRUE(number) << "no number on level" << n;
    // Odd courses are hit on the number, even ones at a point 6 right of the tile's left edge and
    // 12 above its bottom.
    if (n % 2)
        clickButtonPart(n, *number);
    else {
        const plat::Rect r = button(n)->getBounds(&app.stage());
        app.clickAt(r.x + 6, r.y + r.height - 12);
    }
    app.frames(1);
    EXPECT_EQ(m().currentLevel, n);
    EXPECT_FALSE(m().getChildByName("SelectLevel"));
    EXPECT_TRUE(m().getChildByName("Interfata"));
    EXPECT_FALSE(m().pauseGame);
}

INSTANTIATE_TEST_SUITE_P(Courses, GridStart, ::testing::Values(1, 2, 9, 10, 11, 12, 13, 14, 15));

// Winning course 1 raises the limit from 1 to 2, so the grid opened by nextLevel frees tile 2 and
// keeps tile 3 locked.
TEST_F(Grid, UnlockShowsOnTheNextVisit) {
    launch(1, 1);
    m().selectableLevel = 1;
    endCourse(1, "win");
    ASSERT_TRUE(app.click("nextLevel"));
    app.frames(1);
    EXPECT_FALSE(lock(2)->visible);
    EXPECT_TRUE(lock(3)->visible);
}

}  // namespace
