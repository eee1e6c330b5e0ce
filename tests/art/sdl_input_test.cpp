// SDL events as runtime input: key codes, finger ids, focus as activation, pointer mapping.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/runtime.h"
#include "platform/sdl_input.h"

namespace {

using namespace plat;

// Feeds hand-made SDL values and events to the input layer and checks what reaches the runtime.
// Key codes and finger ids are tested as plain lookups. The event test goes the whole way:
// SdlInput turns each event into stage coordinates through the view it was given, the runtime
// dispatches it, and listeners write it to a log whose order is compared. Both Ctrl keys share one
// code, and a key without a mapping gives 0.
TEST(SdlKeys, MapToRuntimeKeyCodes) {
    const std::pair<int, int> keys[] = {{SDLK_LEFT, 37},  {SDLK_UP, 38},    {SDLK_RIGHT, 39},
                                        {SDLK_DOWN, 40},  {SDLK_SPACE, 32}, {SDLK_LCTRL, 17},
                                        {SDLK_RCTRL, 17}, {SDLK_ESCAPE, Keyboard::BACK}, {SDLK_AC_BACK, Keyboard::BACK},
                                        {SDLK_a, 0}};
    for (auto [sdl, code] : keys) EXPECT_EQ(runtimeKeyCode(sdl), code) << sdl;
}

// The first finger id doesn't fit in 32 bits, so a narrower type would cut it. Ids count from 1,
// which leaves 0 free to mean that no such finger is known.
TEST(SdlTouchIds, SmallestFreeIdFromOne) {
    TouchIds ids;
    EXPECT_EQ(ids.begin(9000000001), 1);
    EXPECT_EQ(ids.begin(42), 2);
    EXPECT_EQ(ids.begin(42), 2) << "a known finger keeps its id";
    EXPECT_EQ(ids.end(9000000001), 1);
    EXPECT_EQ(ids.begin(7), 1) << "freed ids are used again";
    EXPECT_EQ(ids.end(12345), 0) << "an unknown finger";
    EXPECT_EQ(ids.find(42), 2);
}

TEST(SdlEvents, FocusTransitionsAndPointerInStageCoordinates) {
    Runtime rt(std::make_unique<VirtualClock>(), ScreenInfo{});
    rt.stage().stageWidth = 700;
    rt.stage().stageHeight = 525;
    std::vector<std::string> log;
    rt.nativeApplication().addEventListener(EventType::ACTIVATE, ListenerKey::tagged(&log, 1), [&](Event&) { log.push_back("activate"); });
    rt.nativeApplication().addEventListener(EventType::DEACTIVATE, ListenerKey::tagged(&log, 2), [&](Event&) { log.push_back("deactivate"); });
    rt.stage().addEventListener(EventType::MOUSE_DOWN, ListenerKey::tagged(&log, 3), [&](Event& e) {
        auto& m = static_cast<MouseEvent&>(e);
        log.push_back("down " + std::to_string(int(m.stageX)) + "," + std::to_string(int(m.stageY)));
    });
    rt.stage().addEventListener(EventType::TOUCH_BEGIN, ListenerKey::tagged(&log, 4), [&](Event& e) {
        auto& t = static_cast<TouchEvent&>(e);
        log.push_back("touch " + std::to_string(t.touchPointID) + " " + std::to_string(int(t.stageX)));
    });
    SdlInput input(rt);
    input.setView(ShowAll::fit(700, 525, 1280, 720), 1, 1280, 720);
    auto window = [](Uint8 ev) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = ev;
        return e;
    };
    // Four window events may leave only two log entries, one deactivate and one activate.
    for (Uint8 ev : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED,
                     SDL_WINDOWEVENT_FOCUS_GAINED})
        input.handle(window(ev));
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    // 137 / 1.3714 is 99.9, which the listener's int() cuts to 99.
    press.button.x = 160 + 137;  // stage x 100 at a scale of 720 / 525
    press.button.y = 0;
    input.handle(press);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 777;
    // SDL gives finger positions as fractions of the window: 0.5 x 1280 = 640, and (640 - 160) /
    // 1.3714 = 350.
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.5f;
    input.handle(finger);
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "deactivate");
    EXPECT_EQ(log[1], "activate") << "only transitions count";
    EXPECT_EQ(log[2], "down 99,0");
    if (SDL_GetNumTouchDevices() == 0) {
        ASSERT_EQ(log.size(), 5u);
        EXPECT_EQ(log[3], "touch 1 99") << "the mouse acts as touch 1 without a touch screen";
    }
    // Taken from the end because the mouse's touch entry before it depends on the machine's
    // devices.
    EXPECT_EQ(log.back(), "touch 1 350") << "the first finger is touch 1, in stage coordinates";
}

}  // namespace
