// Shared set-up of the screen-flow tests: the real app, headless, brought to a screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/store.h"
#include "tests/harness/app_harness.h"
#include "tests/harness/recording_ads.h"

namespace flow {

using Bytes = plat::EncryptedLocalStore::Bytes;

inline Bytes be32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
            static_cast<uint8_t>(u)};
}

// The screen on top of the app's children, by name ("" when there is none).
inline std::string topScreen(Main& m) {
    return m.numChildren() ? m.getChildAt(m.numChildren() - 1)->name : "";
}

inline bool hasScreen(Main& m, const std::string& name) { return m.getChildByName(name) != nullptr; }

// Whether the object under the stage point is, or lies inside, the given object.
inline bool hitLandsIn(plat::Runtime& rt, double x, double y, const plat::DisplayObject* inside) {
    for (plat::DisplayObject* o = rt.hitTarget(x, y); o; o = o->parent())
        if (o == inside) return true;
    return false;
}

inline int soundCalls(plat::RecordingSoundBackend& rec, plat::SoundCall::Kind kind, const std::string& symbol = "") {
    return static_cast<int>(std::count_if(rec.calls().begin(), rec.calls().end(), [&](const plat::SoundCall& c) {
        return c.kind == kind && (symbol.empty() || c.symbol == symbol);
    }));
}

class FlowTest : public ::testing::Test {
protected:
    // Brings the app to the title, with the given progress stored beforehand.
    void launch(std::optional<int32_t> current = std::nullopt, std::optional<int32_t> selectable = std::nullopt) {
        if (current) plat::EncryptedLocalStore::setItem("currentLevel", be32(*current));
        if (selectable) plat::EncryptedLocalStore::setItem("selectableLevel", be32(*selectable));
        app.toTitle();
    }
    // Title, instructions, level selection; one frame for the grid's own first frame.
    void toLevelSelection() {
        ASSERT_TRUE(app.click("playTitle"));
        ASSERT_TRUE(app.click("playInstr"));
        app.frames(1);
        ASSERT_TRUE(hasScreen(m(), "SelectLevel"));
    }
    // A course running from the level-selection screen's play button.
    void startRide(double level) {
        m().currentLevel = level;
        toLevelSelection();
        ASSERT_TRUE(app.click("playSelectLvl"));
        app.frames(1);
        ASSERT_TRUE(m().interfata);
    }
    // The end of a course as the ride loop hands it over.
    void endCourse(double level, const std::string& result, double gameTimeMs = 30000) {
        m().currentLevel = level;
        m().result = result;
        m().mesaj = "Try Again";
        m().gameTime = gameTimeMs;
        m().showResults();
    }
    std::optional<Bytes> stored(const std::string& key) { return plat::EncryptedLocalStore::getItem(key); }
    Main& m() { return app.main(); }

    harness::AppHarness app;
};

}  // namespace flow
