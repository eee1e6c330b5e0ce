// The two front ends of the app runner: a window with a real-time frame loop, and a headless
// run on a virtual clock that draws to a software surface.
#pragma once

#include <memory>
#include <string>

#include "platform/app.h"
#include "platform/runtime.h"

namespace plat {

class ArtLibrary;
class InputScript;

namespace app {

class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    virtual ScreenInfo screen() const = 0;
    // Runs frames until the app exits, the frame count is reached or a fault stops it; returns
    // the exit status.
    virtual int run(Runtime& rt, InputScript* script, ArtLibrary& lib) = 0;
};

// Null, with *error saying why, when no window can be shown. The window's run stops on SIGTERM
// and SIGINT (status 128 + the signal), which stopSignal() then names; 0 before any.
std::unique_ptr<FrontEnd> makeWindowFrontEnd(const AppOptions& opt, std::string* error);
int stopSignal();
std::unique_ptr<FrontEnd> makeHeadlessFrontEnd(const AppOptions& opt);

// Checks after each frame: a failure of background loading stops the run (status 1).
bool loadFailed(const ArtLibrary& lib, int* status);
// Writes the stage as the screenshot file; false (status 1) when it cannot.
bool writeScreenshot(const Stage& stage, int width, int height, const std::string& path, int* status);

}  // namespace app
}  // namespace plat
