// The window front end: an SDL window, frames at the stage's frame rate on the real clock,
// drawing after each frame and on immediate-redraw requests. Frames are composed on the CPU and
// presented the cheapest way the machine offers: through one streaming texture of SDL's
// accelerated renderer on a real GPU, else copied straight into the window's surface (an
// OpenGL that rasterises on the CPU only adds a second copy and its own work).
#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/app_front.h"
#include "platform/art_library.h"
#include "platform/input_script.h"
#include "platform/renderer.h"
#include "platform/sdl_input.h"

namespace plat::app {

namespace {

// SIGTERM or SIGINT, once one has come. SDL's own handlers would turn both into the quit event
// of a closed window, so the game catches them itself and stops as the signal asks.
volatile std::sig_atomic_t stopSignalSeen = 0;

void onStopSignal(int sig) { stopSignalSeen = sig; }

// A signal that the program was started with ignored (as a shell starts one in the background)
// stays ignored.
void catchStopSignals() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the wait for events wakes up
    for (int sig : {SIGTERM, SIGINT}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &sa, nullptr);
    }
}

class WindowFrontEnd : public FrontEnd {
public:
    WindowFrontEnd(const AppOptions& opt, SDL_Window* window, SDL_Renderer* renderer, ScreenInfo screen)
        : opt_(opt), window_(window), sdl_(renderer), screen_(screen), renderer_(std::make_unique<Renderer>()) {}

    // Textures belong to their SDL renderer and the renderer to its window, so they go in that
    // order, and the subsystems are shut down last.
    ~WindowFrontEnd() override {
        renderer_.reset();
        if (texture_) SDL_DestroyTexture(texture_);
        for (SDL_Cursor* c : {arrow_, hand_})
            if (c) SDL_FreeCursor(c);
        if (sdl_) SDL_DestroyRenderer(sdl_);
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
                if (e.type == SDL_QUIT) return stopSignalSeen ? 128 + stopSignalSeen : status;
                if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) draw(rt, input);
                input.handle(e);
                if (rt.stage().takeRedrawRequest()) draw(rt, input);
                if (rt.exitRequested()) return rt.exitCode();
                got = SDL_PollEvent(&e);
            }
            if (stopSignalSeen) return 128 + stopSignalSeen;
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
    // Composes the stage at the window's pixel size and shows it. The same fit goes to the input,
    // so pointer positions and picture agree.
    void draw(Runtime& rt, SdlInput& input) {
        int w = 0, h = 0, ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_Surface* surface = nullptr;
        if (sdl_) {
            SDL_GetRendererOutputSize(sdl_, &w, &h);
        } else {
            // Asked for on each draw because SDL invalidates the window's surface when the window
            // is resized.
            surface = SDL_GetWindowSurface(window_);
            if (!surface) return;
            w = surface->w;
            h = surface->h;
        }
        const ShowAll fit = ShowAll::fit(rt.stage().stageWidth, rt.stage().stageHeight, w, h);
        // Mouse events come in window units while the frame is in pixels: a window 1280 wide with
        // 2560 pixels of output gives a scale of 2. A zero width falls back to 1.
        input.setView(fit, ww > 0 ? double(w) / ww : 1.0, w, h);
        renderer_->draw(rt.stage(), w, h);
        const FrameBuffer& frame = renderer_->frame();
        if (frame.width() <= 0 || frame.height() <= 0) return;
        if (surface) {
            present(surface, frame);
            return;
        }
        // The texture is kept between frames and remade only when the frame size changes.
        if (!texture_ || textureW_ != frame.width() || textureH_ != frame.height()) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frame.width(),
                                         frame.height());
            textureW_ = frame.width();
            textureH_ = frame.height();
            // The null texture makes the next draw try again, although the size is already
            // recorded.
            if (!texture_) return;
            SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        }
        // Pixels are four bytes each and rows are packed, hence a pitch of width * 4.
        SDL_UpdateTexture(texture_, nullptr, frame.data(), frame.width() * 4);
        SDL_RenderCopy(sdl_, texture_, nullptr, nullptr);
        SDL_RenderPresent(sdl_);
    }

    // Copies the frame into the window's surface, converting when the pixel layouts differ. The
    // surface must be unlocked again before the window is updated.
    void present(SDL_Surface* surface, const FrameBuffer& frame) {
        const Uint32 format = surface->format->format;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
            // The frame is opaque, so 0xAARRGGBB words are these formats as they stand.
            const size_t bytes = static_cast<size_t>(frame.width()) * 4;
            // Copied row by row because the surface's pitch may be larger than the bytes of one
            // row.
            for (int y = 0; y < frame.height(); ++y)
                std::memcpy(static_cast<char*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
                            frame.data() + static_cast<size_t>(y) * frame.width(), bytes);
        } else {
            SDL_ConvertPixels(frame.width(), frame.height(), SDL_PIXELFORMAT_ARGB8888, frame.data(), frame.width() * 4,
                              format, surface->pixels, surface->pitch);
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(window_);
    }

    AppOptions opt_;
    SDL_Window* window_;
    SDL_Renderer* sdl_;  // null: frames go to the window's surface
    ScreenInfo screen_;
    std::unique_ptr<Renderer> renderer_;
    SDL_Texture* texture_ = nullptr;  // the composed frame
    int textureW_ = 0, textureH_ = 0;
    SDL_Cursor* arrow_ = nullptr;
    SDL_Cursor* hand_ = nullptr;
};

// A variable that is set but empty counts as unset.
bool hasDisplay() {
    auto set = [](const char* v) {
        const char* s = std::getenv(v);
        return s && *s;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// Looks for a DRM device node: card0 or renderD128 counts, by-path does not. If the folder is
// missing, the error code makes the loop empty and the answer false.
bool gpuDevicePresent() {
#if defined(__linux__)
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
    }
    return false;
#else
    // Elsewhere there is no such folder to look in, so the decision is left to rendersOnCpu.
    return true;
#endif
}

// Whether SDL's accelerated renderer draws on the CPU after all: its own software renderer, or
// OpenGL on a software rasteriser (llvmpipe, softpipe, swrast).
bool rendersOnCpu(SDL_Renderer* renderer, std::string* what) {
    SDL_RendererInfo info{};
    // With no information the renderer is kept.
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    *what = info.name ? info.name : "?";
    if (info.flags & SDL_RENDERER_SOFTWARE) return true;
    // The prefix also covers opengles2. Other backends without the software flag are taken as they
    // are.
    if (std::strncmp(what->c_str(), "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    // Looked up through SDL at run time, so the program need not link OpenGL itself. The query
    // relies on the context that creating the renderer made current.
    auto glGetString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = glGetString ? glGetString(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!name) return false;
    *what += std::string(" on ") + reinterpret_cast<const char*>(name);
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(reinterpret_cast<const char*>(name), soft)) return true;
    return false;
}

}  // namespace

int stopSignal() { return stopSignalSeen; }

std::unique_ptr<FrontEnd> makeWindowFrontEnd(const AppOptions& opt, std::string* error) {
    if (!hasDisplay()) {
        *error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
    catchStopSignals();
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
    // BRACKWEN_PRESENT=surface or =renderer overrides the choice (for measuring).
    const char* forced = std::getenv("BRACKWEN_PRESENT");
    const std::string present = forced ? forced : "";
    // Without a GPU driver (no DRM device) SDL's OpenGL could only be a software one: not even
    // loaded then, which also spares its large libraries' memory.
    const bool noGpu = present != "renderer" && !gpuDevicePresent();
    SDL_Renderer* renderer =
        present == "surface" || noGpu ? nullptr : SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    std::string what;
    if (renderer && present != "renderer" && rendersOnCpu(renderer, &what)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    // The window's own surface, not one that SDL would show through its renderer again.
    if (!renderer) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!renderer && !SDL_GetWindowSurface(window)) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) {
            *error = std::string("cannot draw in the window: ") + SDL_GetError();
            SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return nullptr;
        }
    }
    ScreenInfo screen;
    screen.width = opt.screenW;
    screen.height = opt.screenH;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(display, &mode) == 0) {
        if (opt.fullscreen) {
            screen.width = mode.w;
            screen.height = mode.h;
        }
        screen.largestWidth = mode.w;  // the window can be maximised to the desktop
        screen.largestHeight = mode.h;
    }
    float ddpi = 0;
    if (SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) screen.dpi = ddpi;
    return std::make_unique<WindowFrontEnd>(opt, window, renderer, screen);
}

}  // namespace plat::app
