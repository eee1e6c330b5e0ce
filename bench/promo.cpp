// The promotion pieces: reading and filtering a catalogue of 1,000 images, refusing a 1 MiB one
// whose entities expand without end, and what a parked panel and two small adverts add to a
// frame (tick and draw at 1280 x 720) beside the same screen without them. The images are
// decoded once and shared by every display that shows them.
#include <benchmark/benchmark.h>

#include <string>

#include "code/Main.h"
#include "code/Settings.h"
#include "platform/art_library.h"
#include "platform/image_decode.h"
#include "platform/renderer.h"
#include "platform/runtime.h"
#include "promo/BigAdContainerHolder_92.h"
#include "promo/PromoCatalogue.h"
#include "promo/_mobileSmallAd_25.h"
#include "tests/harness/test_images.h"

namespace {

std::string catalogueOf(int images) {
    std::string xml = "<?xml version=\"1.0\"?><games><ads>";
    xml += "<ad TYPE=\"ios\" ACTIVE=\"true\"><cat NAME=\"car-bike\"><image ID=\"1\" URL=\"u\" LINK=\"l\"/></cat></ad>";
    xml += "<ad TYPE=\"android\" ACTIVE=\"true\"><cat NAME=\"strategy\"><image ID=\"2\" URL=\"u\"/></cat><cat NAME=\"car-bike\">";
    for (int i = 0; i < images; ++i) {
        const std::string id = std::to_string(i % 97 == 0 ? 65 : 100 + i);
        xml += "<image ID=\"" + id + "\" URL=\"https://promo.brackwen.example/img/" + std::to_string(i) +
               ".png\" LINK=\"https://brackwen.example/games/" + std::to_string(i) + "\"/>";
    }
    xml += "</cat></ad></ads><miniads><ad TYPE=\"android\" ACTIVE=\"true\" DELAY=\"5\"><cat NAME=\"car-bike\">";
    xml += "<image ID=\"3\" URL=\"https://promo.brackwen.example/m.png\" LINK=\"l\"/></cat></ad></miniads></games>";
    return xml;
}

void BM_ReadCatalogue(benchmark::State& state) {
    const std::string xml = catalogueOf(static_cast<int>(state.range(0)));
    const PromoFilter filter{"android", "car-bike", "65"};
    size_t kept = 0;
    for (auto _ : state) {
        auto read = readPromoCatalogue(xml, filter);
        kept = read ? read->images.size() : 0;
        benchmark::DoNotOptimize(read);
    }
    state.counters["images_kept"] = static_cast<double>(kept);
    state.counters["bytes"] = static_cast<double>(xml.size());
}
BENCHMARK(BM_ReadCatalogue)->Arg(1000)->Unit(benchmark::kMillisecond);

// The worst a reply of 1 MiB can ask of the reader: its own bytes, then a reference to an entity
// of nine levels of ten references each, expanded until the parser refuses the document.
void BM_RefuseAmplifiedCatalogue(benchmark::State& state) {
    std::string dtd = "<!ENTITY e0 \"laugh\">";
    for (int level = 1; level <= 9; ++level) {
        dtd += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) dtd += "&e" + std::to_string(level - 1) + ";";
        dtd += "\">";
    }
    const std::string xml = "<!DOCTYPE games [" + dtd + "]><games><!--" + std::string((1 << 20) - 1024, 'x') +
                            "--><x>&e9;</x></games>";
    const PromoFilter filter{"android", "car-bike", "65"};
    bool refused = false;
    for (auto _ : state) {
        auto read = readPromoCatalogue(xml, filter);
        refused = !read;
        benchmark::DoNotOptimize(read);
    }
    state.counters["refused"] = refused;
    state.counters["bytes"] = static_cast<double>(xml.size());
}
BENCHMARK(BM_RefuseAmplifiedCatalogue)->Unit(benchmark::kMillisecond);

// A result screen on the stage; with promo, the holder with its parked panel above it and two
// small adverts on the screen, showing images loaded as the catalogue would load them.
struct Scene {
    plat::Runtime rt{std::make_unique<plat::VirtualClock>(), plat::ScreenInfo{1280, 720}};
    std::shared_ptr<plat::MovieClip> screen;
    std::shared_ptr<BigAdContainerHolder_92> panel;

    explicit Scene(bool promo) {
        static bool loaded = false;
        if (!loaded) {
            plat::ArtLibrary::instance().load(BRACKWEN_ART_DIR "/library.json");
            loaded = true;
        }
        Main::resetClassWideState();
        Main::STAGEWIDTHScale = 933;
        Main::STAGEOFFSETTO0 = -116;
        Main::rescaleRatio = 1280.0 / 720;
        Settings::current().promoCatalogueHost = "http://127.0.0.1:9";  // refused at once: nothing is fetched
        screen = plat::ArtLibrary::instance().createClip("Lost");
        rt.stage().addChild(screen);
        if (promo) {
            Main::bigAdContainer = plat::ArtLibrary::instance().createClip("mobileBigAd");
            rt.stage().addChild(Main::bigAdContainer);
            panel = Main::bigAdContainer->child<BigAdContainerHolder_92>("container");
            frame();  // the panel's first frame
            rt.http().waitIdle();
            frame();
            auto big = plat::decodeImage(test_images::png(450, 350));
            auto small = plat::decodeImage(test_images::png(254, 194, 0xff219ebc));
            panel->_images = {PromoImage{"1", "u", "l"}, PromoImage{"2", "u", "l"}};
            panel->_total = 2;
            panel->_loaders = {big, big};
            panel->SetupImage();
            panel->mMiniAdsActive = panel->mMiniAdsReady = true;
            panel->_delayMiniAds = 5;
            panel->_imagesMiniAd = {PromoImage{"3", "u", "l"}, PromoImage{"4", "u", "l"}};
            panel->_totalMiniAd = 2;
            panel->_loadersMiniAd = {small, small};
            for (double y : {120.0, 300.0}) {
                auto ad = plat::ArtLibrary::instance().createClip("_mobileSmallAd_25");
                ad->x = 28;
                ad->y = y;
                ad->scaleX = ad->scaleY = 0.36;
                screen->addChild(ad);
            }
            frame();
        }
    }
    ~Scene() {
        while (rt.stage().numChildren() > 0) rt.stage().removeChildAt(0);
        Main::resetClassWideState();
        Settings::current() = Settings::defaults();
    }
    void frame() {
        static_cast<plat::VirtualClock&>(rt.clock()).advance(1000.0 / 30);
        rt.tick();
    }
};

void BM_FrameWithPromo(benchmark::State& state) {
    Scene scene(state.range(0) != 0);
    plat::SurfaceTarget target(1280, 720);
    target.draw(scene.rt.stage());  // rasterise once
    for (auto _ : state) {
        scene.frame();
        target.draw(scene.rt.stage());
    }
}
BENCHMARK(BM_FrameWithPromo)->ArgName("promo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
