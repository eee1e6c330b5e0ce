// The app run headless up to the title, with the ride tests' own art symbols loaded on top of the
// game's library (tests/ride/data/ride_test.json includes art/library.json).
#pragma once

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "code/Bike.h"
#include "code/Main.h"
#include "code/body_art.h"
#include "platform/art_library.h"
#include "tests/harness/app_harness.h"

namespace ride_test {

inline const std::string kRideTestArt = BRACKWEN_SOURCE_DIR "/tests/ride/data/ride_test.json";

// Loads the ride tests' manifest while no art instance is alive (before a harness is made).
inline void useRideTestArt() {
    harness::loadArtOnce();  // the harness would load the plain library over ours otherwise
    if (!plat::ArtLibrary::instance().has("RideTestAnchors")) plat::ArtLibrary::instance().load(kRideTestArt);
}

class RideTest : public ::testing::Test {
protected:
    RideTest() {
        useRideTestArt();
        app = std::make_unique<harness::AppHarness>();
        app->toTitle();
        Main::seedRandom(7);
    }

    Main& main() { return app->main(); }
    void frames(int n = 1) { app->frames(n); }
    void startCourse(double n) { main().playGame(n); }
    bool rideRunning() { return main().hasEventListener(plat::EventType::ENTER_FRAME); }
    // Frames until the ride loop has shown its result; returns how many (0 if none within max).
    int framesToResult(int max) {
        for (int i = 1; i <= max; ++i) {
            frames(1);
            if (!rideRunning()) return i;
        }
        return 0;
    }
    plat::TextField& hudText(const std::string& name) {
        auto t = Main::interfata->child<plat::TextField>(name);
        if (!t) throw std::runtime_error("no heads-up text " + name);
        return *t;
    }

    std::unique_ptr<harness::AppHarness> app;
};

// Bounds of a body's shapes in world coordinates: polygon vertices and circles, without the
// engine's collision skin.
inline b2AABB worldBounds(b2Body* body) {
    b2AABB box;
    box.lowerBound.Set(1e9f, 1e9f);
    box.upperBound.Set(-1e9f, -1e9f);
    auto add = [&](b2Vec2 p) {
        box.lowerBound = b2Min(box.lowerBound, p);
        box.upperBound = b2Max(box.upperBound, p);
    };
    const b2Transform& xf = body->GetTransform();
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        if (auto* poly = dynamic_cast<b2PolygonShape*>(f->GetShape())) {
            for (int32 i = 0; i < poly->m_count; ++i) add(b2Mul(xf, poly->m_vertices[i]));
        } else if (auto* circle = dynamic_cast<b2CircleShape*>(f->GetShape())) {
            b2Vec2 c = b2Mul(xf, circle->m_p);
            add(c - b2Vec2(circle->m_radius, circle->m_radius));
            add(c + b2Vec2(circle->m_radius, circle->m_radius));
        }
    }
    return box;
}

}  // namespace ride_test
