// Input as a ride has it: the course start's key listeners on the stage and a pedal layer made
// with addStage, on the real app at its title.
#pragma once

#include "screens/ScreenControl.h"
#include "tests/harness/app_harness.h"

namespace inputtest {

class RideInput {
public:
    explicit RideInput(harness::Options options = {}) : app(options) { app.toTitle(); }

    // What the course start does for input: the per-course reset, the pedal layer, the focus on
    // the stage and the two key listeners; then one frame, in which the layer sets itself up.
    void startCourse() {
        Main& m = app.main();
        m.initiateEveryTime();
        layer = std::dynamic_pointer_cast<ScreenControl>(m.addStage("ScreenControl"));
        plat::Stage& stage = app.stage();
        stage.focus = &stage;
        stage.addEventListener(plat::EventType::KEY_DOWN, &m, &Main::keyPressed_handler);
        stage.addEventListener(plat::EventType::KEY_UP, &m, &Main::keyReleased_handler);
        app.frames(1);
    }
    // The teardown: key listeners off, every child of the app removed.
    void endCourse() {
        Main& m = app.main();
        app.stage().removeEventListener(plat::EventType::KEY_DOWN, &m, &Main::keyPressed_handler);
        app.stage().removeEventListener(plat::EventType::KEY_UP, &m, &Main::keyReleased_handler);
        m.removeAllChilds(m);
        layer.reset();
    }

    plat::MovieClip& pedal(const std::string& name) {
        auto p = layer->child<plat::MovieClip>(name);
        if (!p) throw std::runtime_error("no pedal " + name);
        return *p;
    }
    plat::Point centre(const std::string& name) { return app.centreOf(pedal(name)); }
    void press(int id, const std::string& name) {
        plat::Point p = centre(name);
        app.touchBegin(id, p.x, p.y);
    }
    void lift(int id, const std::string& name) {
        plat::Point p = centre(name);
        app.touchEnd(id, p.x, p.y);
    }

    harness::AppHarness app;
    std::shared_ptr<ScreenControl> layer;
};

}  // namespace inputtest
