// The promotion holder made as the title makes it, fed by a real HTTP server on 127.0.0.1 that
// serves catalogues and images; frames run as the headless runner plays them (loads in flight
// finish before each frame).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/Main.h"
#include "code/Settings.h"
#include "platform/renderer.h"
#include "promo/BigAdContainerHolder_92.h"
#include "tests/harness/app_harness.h"
#include "tests/harness/loopback_server.h"
#include "tests/harness/test_images.h"

namespace promo_test {

using Route = ::test::LoopbackServer::Route;

// Catalogue pieces.
inline std::string img(const std::string& id, const std::string& url, const std::string& link) {
    return "<image ID=\"" + id + "\" URL=\"" + url + "\" LINK=\"" + link + "\"/>";
}
inline std::string cat(const std::string& images, const std::string& name = "car-bike") {
    return "<cat NAME=\"" + name + "\">" + images + "</cat>";
}
inline std::string entry(const std::string& cats, const std::string& extra = "") {
    return "<ad TYPE=\"android\" ACTIVE=\"true\"" + extra + ">" + cats + "</ad>";
}
inline std::string catalogue(const std::string& ads, const std::string& miniads = "") {
    return "<?xml version=\"1.0\"?><games><ads>" + ads + "</ads><miniads>" + miniads + "</miniads></games>";
}

class PromoTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::current().promoCatalogueHost = server.base();
        Main::seedRandom(7);
        // The stage geometry of the harness's 1280 x 720 screen, which no Main computes here.
        Main::STAGEWIDTHScale = 933;
        Main::STAGEOFFSETTO0 = -116;
        Main::rescaleRatio = 1280.0 / 720;
    }
    void TearDown() override { Settings::current() = Settings::defaults(); }

    // Serves the catalogue and n panel images /p0.png … and m small images /m0.png ….
    void serve(const std::string& xml) { server.route(BigAdContainerHolder_92::kCataloguePath, xml, "text/xml"); }
    std::string image(const std::string& path, int w = 45, int h = 35) {
        server.route(path, test_images::png(w, h), "image/png");
        return server.url(path);
    }
    // n panel images with ids 1.. and links http://l/0 …
    std::string panelImages(int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += img(std::to_string(i + 1), image("/p" + std::to_string(i) + ".png"), "https://l.example/" + std::to_string(i));
        return out;
    }
    std::string miniImages(int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += img(std::to_string(i + 1), image("/m" + std::to_string(i) + ".png", 25, 19),
                       "https://m.example/" + std::to_string(i));
        return out;
    }

    // The holder on the stage, as the first title makes it.
    void makeHolder() {
        Main::bigAdContainer = plat::ArtLibrary::instance().createClip("mobileBigAd");
        app.stage().addChild(Main::bigAdContainer);
        panel = Main::bigAdContainer->child<BigAdContainerHolder_92>("container");
        ASSERT_TRUE(panel);
    }
    void settle(int frames = 4) { app.netFrames(frames); }

    plat::DisplayObject& child(const char* name) { return *panel->requiredChild(name); }
    // The stage x of the screen's left edge, where the parked panel puts its open button's origin.
    static double screenLeft() { return plat::ShowAll::fit(700, 525, 1280, 720).toStage({0, 0}).x; }
    double parked() { return screenLeft() - child("openBtn").x; }
    plat::MovieClip& ad() { return *panel->requiredChild<plat::MovieClip>("container")->requiredChild<plat::MovieClip>("ad"); }
    std::vector<std::string> imageRequests() {
        std::vector<std::string> out;
        for (const std::string& r : server.requests())
            if (r.find(BigAdContainerHolder_92::kCataloguePath) != 0) out.push_back(r);
        return out;
    }

    ::test::LoopbackServer server;
    harness::AppHarness app{{.screenWidth = 1280, .screenHeight = 720, .makeApp = false}};
    std::shared_ptr<BigAdContainerHolder_92> panel;
};

}  // namespace promo_test
