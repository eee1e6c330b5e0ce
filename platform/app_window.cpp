// The window front end: an SDL window, frames at the stage's frame rate on the real clock,
// drawing after each frame and on immediate-redraw requests. Frames are composed on the CPU and
// shown through one streaming texture.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "platform/app_front.h"
#include "platform/art_library.h"
#include "platform/input_script.h"
#include "platform/renderer.h"
#include "platform/sdl_input.h"

namespace plat::app {

namespace {

class WindowFrontEnd : public FrontEnd {
public:
    WindowFrontEnd(const AppOptions& opt, SDL_Window* window, SDL_Renderer* renderer, ScreenInfo screen)
        : opt_(opt), window_(window), sdl_(renderer), screen_(screen), renderer_(std::make_unique<Renderer>()) {}

    ~WindowFrontEnd() override {
        renderer_.reset();
        if (texture_) SDL_DestroyTexture(texture_);
        for (SDL_Cursor* c : {arrow_, hand_})
            if (c) SDL_FreeCursor(c);
        SDL_DestroyRenderer(sdl_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    ScreenInfo screen() const override { return screen_; }

    int run(Runtime& rt, InputScript* script, ArtLibrary& lib) override {
        SdlInput input(rt);
        arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        hand_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
        Clock& clock = rt.clock();
        double nextTick = clock.now();
        long frames = 0;
        int status = 0;
        bool handOn = false;
        draw(rt, input);
        for (;;) {
            const double fps = rt.stage().frameRate();
            double now = clock.now();
            // Frame rate 0: no frames, but events (activation among them) and handed-back work.
            const double waitMs = fps > 0 ? std::clamp(nextTick - now, 0.0, 1000.0) : 50.0;
            SDL_Event e;
            bool got = SDL_WaitEventTimeout(&e, static_cast<int>(waitMs));
            while (got) {
                if (e.type == SDL_QUIT) return status;
                if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) draw(rt, input);
                input.handle(e);
                if (rt.stage().takeRedrawRequest()) draw(rt, input);
                if (rt.exitRequested()) return rt.exitCode();
                got = SDL_PollEvent(&e);
            }
            if (input.overButton() != handOn) {
                handOn = input.overButton();
                SDL_SetCursor(handOn ? hand_ : arrow_);
            }
            now = clock.now();
            if (fps > 0 && now >= nextTick) {
                if (script) {
                    std::string err = script->runSlot(frames + 1, rt);
                    if (!err.empty()) {
                        std::cerr << err << "\n";
                        return 2;
                    }
                }
                rt.tick();
                ++frames;
                rt.stage().takeRedrawRequest();
                draw(rt, input);
                nextTick += 1000.0 / fps;
                if (nextTick < now - 250) nextTick = now;  // after a stall: no burst of catch-up frames
                if (opt_.frames >= 0 && frames >= opt_.frames) return status;
            } else if (fps <= 0) {
                rt.runPosted();
                nextTick = now;
                if (rt.stage().takeRedrawRequest()) draw(rt, input);
            }
            if (loadFailed(lib, &status)) return status;
            if (rt.exitRequested()) return rt.exitCode();
        }
    }

private:
    void draw(Runtime& rt, SdlInput& input) {
        int w = 0, h = 0, ww = 0, wh = 0;
        SDL_GetRendererOutputSize(sdl_, &w, &h);
        SDL_GetWindowSize(window_, &ww, &wh);
        const ShowAll fit = ShowAll::fit(rt.stage().stageWidth, rt.stage().stageHeight, w, h);
        input.setView(fit, ww > 0 ? double(w) / ww : 1.0, w, h);
        renderer_->draw(rt.stage(), w, h);
        const FrameBuffer& frame = renderer_->frame();
        if (frame.width() <= 0 || frame.height() <= 0) return;
        if (!texture_ || textureW_ != frame.width() || textureH_ != frame.height()) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frame.width(),
                                         frame.height());
            textureW_ = frame.width();
            textureH_ = frame.height();
            if (!texture_) return;
            SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        }
        SDL_UpdateTexture(texture_, nullptr, frame.data(), frame.width() * 4);
        SDL_RenderCopy(sdl_, texture_, nullptr, nullptr);
        SDL_RenderPresent(sdl_);
    }

    AppOptions opt_;
    SDL_Window* window_;
    SDL_Renderer* sdl_;
    ScreenInfo screen_;
    std::unique_ptr<Renderer> renderer_;
    SDL_Texture* texture_ = nullptr;  // the composed frame
    int textureW_ = 0, textureH_ = 0;
    SDL_Cursor* arrow_ = nullptr;
    SDL_Cursor* hand_ = nullptr;
};

bool hasDisplay() {
    auto set = [](const char* v) {
        const char* s = std::getenv(v);
        return s && *s;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

std::unique_ptr<FrontEnd> makeWindowFrontEnd(const AppOptions& opt, std::string* error) {
    if (!hasDisplay()) {
        *error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        *error = std::string("cannot open the display: ") + SDL_GetError();
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | (opt.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_Window* window = SDL_CreateWindow("Brackwen", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, opt.screenW,
                                          opt.screenH, flags);
    if (!window) {
        *error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        *error = std::string("cannot draw in the window: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    ScreenInfo screen;
    screen.width = opt.screenW;
    screen.height = opt.screenH;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    SDL_DisplayMode mode;
    if (opt.fullscreen && SDL_GetDesktopDisplayMode(display, &mode) == 0) {
        screen.width = mode.w;
        screen.height = mode.h;
    }
    float ddpi = 0;
    if (SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) screen.dpi = ddpi;
    return std::make_unique<WindowFrontEnd>(opt, window, renderer, screen);
}

}  // namespace plat::app
