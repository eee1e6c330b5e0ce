// Shared helpers of the runtime tests: a runtime on a virtual clock, boxes with exact bounds,
// timelines built in code.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime.h"

namespace plat::test {

struct RuntimeTest : ::testing::Test {
    VirtualClock* clock = nullptr;
    std::unique_ptr<Runtime> rt;
    void SetUp() override {
        auto c = std::make_unique<VirtualClock>();
        clock = c.get();
        rt = std::make_unique<Runtime>(std::move(c), ScreenInfo{});
        rt->launchBrowser = false;
    }
    void TearDown() override { rt.reset(); }
    Stage& stage() { return rt->stage(); }
};

// A text field is interactive content with an exact box.
inline std::shared_ptr<TextField> box(double x, double y, double w, double h, const std::string& name = "") {
    auto t = std::make_shared<TextField>();
    t->x = x;
    t->y = y;
    t->boxWidth = w;
    t->boxHeight = h;
    t->name = name;
    return t;
}

// A bitmap is passive content: a hit on it goes to its container.
inline std::shared_ptr<Bitmap> bitmap(double x, double y, int w, int h) {
    auto b = std::make_shared<Bitmap>();
    b->bitmapData = std::make_shared<BitmapData>();
    b->bitmapData->width = w;
    b->bitmapData->height = h;
    b->x = x;
    b->y = y;
    return b;
}

inline std::shared_ptr<Container> container(const std::string& name = "") {
    auto c = std::make_shared<Container>();
    c->name = name;
    return c;
}

// A timeline whose children are named boxes present on [first, last].
struct Span {
    std::string name;
    int first, last;
};
inline std::shared_ptr<MovieClip::Timeline> timeline(int frames, std::vector<Span> spans, std::vector<int> stops = {}) {
    auto tl = std::make_shared<MovieClip::Timeline>();
    tl->totalFrames = frames;
    tl->stopFrames = std::move(stops);
    for (const Span& s : spans) {
        MovieClip::TimelineChild c;
        c.firstFrame = s.first;
        c.lastFrame = s.last;
        c.make = [name = s.name] { return box(0, 0, 10, 10, name); };
        tl->children.push_back(std::move(c));
    }
    return tl;
}

inline std::vector<std::string> childNames(const Container& c) {
    std::vector<std::string> out;
    for (const auto& ch : c.children()) out.push_back(ch->name);
    return out;
}

}  // namespace plat::test
