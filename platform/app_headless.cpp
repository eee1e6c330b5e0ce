// The headless front end: a virtual clock moved by exactly one 30 fps frame slot at a time,
// scripted input, no display and no audio device; network loads and image decodes are waited for
// frame by frame.
#include <SDL.h>

#include <algorithm>
#include <iostream>

#include "platform/app_front.h"
#include "platform/art_library.h"
#include "platform/input_script.h"

namespace plat::app {

namespace {

class HeadlessFrontEnd : public FrontEnd {
public:
    explicit HeadlessFrontEnd(const AppOptions& opt) : opt_(opt) {
        // No event loop reads SDL's quit event here, so SDL must leave SIGINT and SIGTERM alone:
        // they end a headless run as they end any program.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    }

    ScreenInfo screen() const override {
        ScreenInfo s;
        s.width = opt_.screenW;
        s.height = opt_.screenH;
        return s;
    }

    int run(Runtime& rt, InputScript* script, ArtLibrary& lib) override {
        auto* clock = dynamic_cast<VirtualClock*>(&rt.clock());
        if (!clock) return 1;
        // Headless runs are repeatable: the loader's reports are all posted before the first frame.
        lib.waitLoaded();
        constexpr double kSlotMs = 1000.0 / 30;
        double nextTick = 0;
        int status = 0;
        for (long slot = 1; opt_.frames < 0 || slot <= opt_.frames; ++slot) {
            clock->set(slot * kSlotMs);
            if (script) {
                std::string err = script->runSlot(slot, rt);
                if (!err.empty()) {
                    std::cerr << err << "\n";
                    return 2;
                }
            }
            // Loads in flight finish (bounded by their time-outs), and images handed to the
            // decoder in earlier frames are decoded, before the frame that takes their results,
            // so every run meets the same state on the same frame.
            rt.http().waitIdle();
            rt.decoder().waitIdle();
            const double fps = rt.stage().frameRate();
            const double now = clock->now();
            if (fps > 0 && now + 1e-6 >= nextTick) {
                rt.tick();
                nextTick = std::max(nextTick + 1000.0 / fps, now - kSlotMs);
            } else {
                rt.runPosted();  // loader progress and other handed-back work still arrive
                if (fps <= 0) nextTick = now;
            }
            rt.stage().takeRedrawRequest();  // the screenshot draws the final state anyway
            if (loadFailed(lib, &status)) return status;
            if (rt.exitRequested()) return rt.exitCode();
        }
        return status;
    }

private:
    AppOptions opt_;
};

}  // namespace

std::unique_ptr<FrontEnd> makeHeadlessFrontEnd(const AppOptions& opt) { return std::make_unique<HeadlessFrontEnd>(opt); }

}  // namespace plat::app
