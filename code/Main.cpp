// Main: construction, stage geometry, preloader, title, the one-time and per-course defaults, and
// the making and clearing of screens.
#include "code/Main.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "code/bike_tuning.h"
#include "code/custom_contact_listener.h"
#include "platform/ads.h"
#include "platform/art_library.h"
#include "platform/runtime.h"

Main::Main() {
    resetClassWideState();
    instance = this;
    adService = &plat::adService();
    pausedRecipient = std::make_shared<plat::DisplayObject>();
    // The document's background: deep earth, so that the strip a course's props leave under its
    // scaled art reads as ground rather than a black bar.
    plat::Runtime::get().stage().color = 0x4e3a2b;

    addFrameScript(1, [this] { frame1(); });
    plat::Runtime& rt = plat::Runtime::get();
    rt.stage().scaleMode = "showAll";
    resize();
    addFrameScript(3, [this] { frame3(true); });
    rt.keepAwake(true);
}

Main::~Main() {
    if (instance == this) instance = nullptr;
}

// The stage geometry from the screen's size, computed once: the 525-unit stage height fills the
// screen, the width in stage units and the stage x of the screen's left edge follow.
void Main::resize() {
    plat::Runtime& rt = plat::Runtime::get();
    int32_t W = std::max(rt.screen.width, rt.screen.height);
    int32_t H = std::min(rt.screen.width, rt.screen.height);
    if (rt.immersiveModeAvailable() && TYPE_DEVICE == ANDROID_DEVICE && rt.immersiveModeSupported()) {
        rt.enterImmersiveMode();
        W = std::max(rt.immersiveWidth(), rt.immersiveHeight());
        H = std::min(rt.immersiveWidth(), rt.immersiveHeight());
    }

    STAGEWIDTHScale = W;
    STAGEHEIGHTScale = H;
    rescaleRatio = static_cast<double>(W) / H;
    STAGEWIDTHScale = static_cast<int32_t>(525 * rescaleRatio);
    STAGEOFFSETTO0 = static_cast<int32_t>(-(STAGEWIDTHScale - 700) / 2.0);
}

// ---- preloader ----

void Main::frame1() {
    stop();
    timeP = 3;
    fpsP = 30;
    loadingTime = 0;
    preloaderScreen = requiredChild<plat::MovieClip>("preloaderScreen");
    Adjust(*preloaderScreen, true, true);
    plat::Runtime::get().loaderInfo().addEventListener(plat::EventType::PROGRESS, this, &Main::onProgress);
    addEventListener(plat::EventType::ENTER_FRAME, this, &Main::updatePreloader);
}

void Main::Adjust(plat::DisplayObject& obj, bool horizontally, bool vertically) {
    const plat::Stage& stage = plat::Runtime::get().stage();
    if (horizontally) obj.x = stage.stageWidth / 2.0 - obj.width() / 2;
    if (vertically) obj.y = stage.stageHeight / 2.0 - obj.height() / 2;
}

void Main::onProgress(plat::ProgressEvent& e) {
    // Nearest whole per cent, halves up; nothing to compare with when the total is unknown.
    percent = e.bytesTotal == 0 ? NaN : std::floor(e.bytesLoaded / e.bytesTotal * 100 + 0.5);
}

// The bar follows the loaded percentage, but never runs ahead of a clock that reaches 100 in
// timeP seconds; when it stands at 99 the timeline plays on to the title.
void Main::updatePreloader(plat::Event&) {
    loadingTime += 100 / (timeP * fpsP);
    auto bar = preloaderScreen->requiredChild<plat::MovieClip>("preloaderBar");
    const double frame = percent < loadingTime ? percent : std::ceil(loadingTime);
    // A hidden bar: a requested frame 0 shows as frame 1, one past the end as the last.
    bar->gotoAndStop(static_cast<int>(std::clamp(frame, 1.0, static_cast<double>(bar->totalFrames()))));
    if (bar->currentFrame() >= 99) {
        removeEventListener(plat::EventType::ENTER_FRAME, this, &Main::updatePreloader);
        plat::Runtime::get().loaderInfo().removeEventListener(plat::EventType::PROGRESS, this, &Main::onProgress);
        play();
    }
}

// ---- title ----

void Main::frame3(bool firstArrival) {
    stop();
    titleScreen = addStage("TitleScreen");
    if (firstArrival) {
        plat::Runtime& rt = plat::Runtime::get();
        bigAdContainer = plat::ArtLibrary::instance().createClip("mobileBigAd");
        rt.stage().addChild(bigAdContainer);
        initiateOnce();
        if (soundOn) startMusic();
        addEventListener(plat::EventType::ACTIVATE, this, &Main::onActivate);
        addEventListener(plat::EventType::DEACTIVATE, this, &Main::onDeactivate);
        pausedRecipient->addEventListener(plat::EventType::CLICK, this, &Main::uae);
        rt.nativeApplication().addEventListener(plat::EventType::KEY_DOWN, this, &Main::onBackBtn);
    }
    addAds();
    wireButtons(*titleScreen);
}

// ---- game state defaults ----

void Main::initiateOnce() {
    setUpAds();
    saveData = {"currentLevel", "selectableLevel"};
    result = "undef";
    debug = false;
    soundOn = true;
    stageFocus = true;
    exitScreenPop = false;
    pauseGame = false;
    musicSnd = std::make_unique<plat::Sound>("Music");
    idleSnd = std::make_unique<plat::Sound>("Idle");
    accSnd = std::make_unique<plat::Sound>("Acc");
    contact_listener = std::make_shared<custom_contact_listener>();
    currentLevel = 1;
    selectableLevel = 1;
    totalLevels = 15;
    timeStep = 1.0 / 30;
    velocityIterations = 8;
    positionIterations = 3;
    currentCar = 0;
    selectableCar = 1;
    CheckPointArray.clear();
    playerSpeed.assign(std::begin(bike_tuning::kWheelSpeeds), std::end(bike_tuning::kWheelSpeeds));
    pretMasini = {0, 3, 6, 9};
    ownedCars = {1, 0, 0, 0};
    interstitialTime = 0;
    Load();
}

void Main::initiateEveryTime() {
    resetKeys();
    initialTime = plat::Runtime::get().getTimer();
    gameTime = 0;
    pauseGame = false;
    dreptunghi = std::make_shared<plat::Rect>(plat::Rect{350, 262, 1, 1});
    gameOver = false;
    timeBeforEndScreen = 20;
    levelPass = false;
    fall = false;
    fallNr = 1;
    idleSndIsPlaying = false;
    // A rebuild from the ride loop's restart branch can find the acceleration loop still held:
    // stop it rather than leave it playing unheld.
    if (isAcc) stopChannel(accCh);
    isAcc = false;
    canShowInterstitial = true;
    canShowResults = true;
}

// ---- screens ----

std::shared_ptr<plat::MovieClip> Main::addStage(const std::string& symbol) {
    auto screen = plat::ArtLibrary::instance().createClip(symbol);  // ArtError for an unknown symbol
    screen->name = symbol;
    if (symbol == "ScreenControl") screen->y = 525;
    addChild(screen);
    plat::Stage& stage = plat::Runtime::get().stage();
    stage.focus = &stage;
    return screen;
}

void Main::removeAllChilds(plat::Container& container) {
    while (container.numChildren() > 0) container.removeChildAt(0);
}

void Main::uae(plat::MouseEvent&) { plat::Runtime::get().stage().invalidate(); }
