// Main: the end of a course (teardown, result screens, unlock), saved progress, and the screen
// flow (the button dispatcher, pause, the exit prompt, deactivation and activation).
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "code/Main.h"
#include "code/Settings.h"
#include "platform/ads.h"
#include "platform/art_library.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "promo/AddCoins.h"

namespace {

plat::Stage& theStage() { return plat::Runtime::get().stage(); }

// Saved integers: 4 bytes, signed, most significant first.
plat::EncryptedLocalStore::Bytes encodeInt(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
            static_cast<uint8_t>(u)};
}

int32_t decodeInt(const plat::EncryptedLocalStore::Bytes& b) {
    const uint32_t u = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
    return static_cast<int32_t>(u);
}

constexpr std::string_view kStoreButton = "moreg";

// The dispatcher's buttons of each screen, by the screen's symbol: wired when the screen is made,
// unwired by the button that leaves it. The heads-up display's go with their screen.
struct ScreenButtons {
    std::string_view screen;
    std::vector<std::string_view> buttons;
};
const ScreenButtons kScreenButtons[] = {
    {"TitleScreen", {"playTitle", kStoreButton}},
    {"Instructions", {"playInstr", kStoreButton}},
    {"SelectLevel", {"playSelectLvl", kStoreButton}},
    {"Select", {"playSelect", kStoreButton}},
    {"Win", {"nextLevel", kStoreButton}},
    {"Lost", {"restart", kStoreButton}},
    {"Congratulations", {"playAgain", kStoreButton}},
    {"ExitPopup", {"yesBtn", "noBtn"}},
    {"Interfata", {kStoreButton, "reset"}},
};

const std::vector<std::string_view>& buttonsOf(const plat::MovieClip& screen) {
    for (const ScreenButtons& s : kScreenButtons)
        if (s.screen == screen.symbolName) return s.buttons;
    throw std::logic_error("screen \"" + screen.symbolName + "\" has no dispatcher buttons");
}

// The store page of the build's device type.
void openStorePage() {
    const Settings& settings = Settings::current();
    plat::Runtime::get().openURL(Main::TYPE_DEVICE == Main::ANDROID_DEVICE ? settings.androidStoreUrl
                                                                           : settings.iosStoreUrl);
}

// A synthetic click on pausedRecipient, whose handler asks for an immediate redraw.
void forceRedraw(Main& app) {
    plat::MouseEvent click(plat::EventType::CLICK);
    app.pausedRecipient->dispatchEvent(click);
}

}  // namespace

// ---- end of course ----

// The teardown of a ride: listeners, screens and bodies go; the world itself is replaced at the
// next course start.
void Main::resetLevel() {
    theStage().setFrameRate(30);
    pauseGame = true;
    theStage().removeEventListener(plat::EventType::KEY_DOWN, this, &Main::keyPressed_handler);
    theStage().removeEventListener(plat::EventType::KEY_UP, this, &Main::keyReleased_handler);
    removeEventListener(plat::EventType::ENTER_FRAME, this, &Main::Update);
    removeAllChilds(*this);
    if (_world) removeAllBodies(_world.get());
}

void Main::removeAllBodies(b2World* world) {
    b2Body* body = world->GetBodyList();
    while (body) {
        b2Body* next = body->GetNext();  // taken before the body is gone
        world->DestroyBody(body);
        body = next;
    }
    CourseBody::worldEnded();
}

void Main::showResults() {
    resetLevel();
    if (result == "win") {
        if (sendHighScore) {
            // Whole seconds under the base, cut toward zero; never below 0. Nothing waits for it.
            const double score = std::max(0.0, std::trunc(highS - gameTime / 1000));
            AddCoins::sendMessagetoURL(currentLevel, score, HIGHSCORE_ID);
        }
        if (currentLevel == totalLevels) {
            congraScreen = addStage("Congratulations");
            wireButtons(*congraScreen);
        } else {
            winScreen = addStage("Win");
            wireButtons(*winScreen);
            winScreen->requiredChild<plat::TextField>("time")->text = "Time: " + raceTime(gameTime);
            if (currentLevel == selectableLevel && selectableLevel < totalLevels) selectableLevel += 1;
        }
        Save();
        if (adService->isSupported()) {
            if (adService->isInterstitialReady())
                adService->showInterstitial();
            else
                adService->cacheInterstitial();
        }
        interstitialTime = 0;
    } else {
        lostScreen = addStage("Lost");
        wireButtons(*lostScreen);
        lostScreen->requiredChild<plat::TextField>("mesaj")->text = mesaj;
        // Every seventh loss since the last request asks for an interstitial.
        if (adService->isSupported()) {
            if (interstitialTime > 5) {
                interstitialTime = 0;
                if (adService->isInterstitialReady())
                    adService->showInterstitial();
                else
                    adService->cacheInterstitial();
            } else {
                interstitialTime += 1;
            }
        }
    }
}

// ---- saved progress ----

// Both entries go in one replacement of the store's file, so that a kill during the save leaves
// the old pair or the new one, never a mix.
void Main::Save() {
    std::vector<std::pair<std::string, plat::EncryptedLocalStore::Bytes>> entries;
    for (const std::string& key : saveData) {
        const double value = key == "currentLevel" ? currentLevel : selectableLevel;
        entries.emplace_back(key, encodeInt(static_cast<int32_t>(value)));
    }
    plat::EncryptedLocalStore::setItems(entries);
}

// Entries shorter than four bytes count as missing; bytes after the fourth are ignored.
// The game only ever writes 1 <= currentLevel <= selectableLevel <= 15. Values outside that
// (a file from elsewhere) are brought back into it: selectableLevel is clamped into 1..15, then
// currentLevel into 1..selectableLevel.
void Main::Load() {
    for (const std::string& key : saveData) {
        const auto stored = plat::EncryptedLocalStore::getItem(key);
        if (!stored || stored->size() < 4) continue;
        const double value = decodeInt(*stored);
        if (key == "currentLevel")
            currentLevel = value;
        else if (key == "selectableLevel")
            selectableLevel = value;
    }
    selectableLevel = std::clamp(selectableLevel, 1.0, totalLevels);
    currentLevel = std::clamp(currentLevel, 1.0, selectableLevel);
}

// ---- screen flow ----

void Main::wireButtons(plat::MovieClip& screen) {
    for (std::string_view name : buttonsOf(screen))
        screen.requiredChild(std::string(name))->addEventListener(plat::EventType::CLICK, this, &Main::buttonClick);
}

void Main::unwireButtons(const std::shared_ptr<plat::MovieClip>& screen) {
    if (!screen) return;
    for (std::string_view name : buttonsOf(*screen))
        if (auto button = screen->getChildByName(std::string(name)))
            button->removeEventListener(plat::EventType::CLICK, this, &Main::buttonClick);
}

// The button dispatcher, by the name of the button that carries the listener (whichever of its
// parts was hit).
void Main::buttonClick(plat::MouseEvent& e) {
    auto* button = dynamic_cast<plat::DisplayObject*>(e.currentTarget);
    if (!button) return;
    const plat::DisplayPtr keep = button->shared_from_this();  // survives its screen's removal
    const std::string name = button->name;

    if (name == "playTitle") {
        unwireButtons(titleScreen);
        removeAllChilds(*this);
        showInstructions();
    } else if (name == "playInstr") {
        unwireButtons(instructionScreen);
        removeAllChilds(*this);
        selectLevel();
    } else if (name == "playSelect") {
        unwireButtons(selectScreen);
        removeAllChilds(*this);
        selectLevel();
    } else if (name == "playSelectLvl") {
        unwireButtons(selectLevelScreen);
        playGame(currentLevel);
    } else if (name == "restart") {
        unwireButtons(lostScreen);
        playGame(currentLevel);
    } else if (name == "nextLevel") {
        if (currentLevel < totalLevels) currentLevel += 1;
        unwireButtons(winScreen);
        removeAllChilds(*this);
        selectLevel();
    } else if (name == "playAgain") {
        unwireButtons(congraScreen);
        removeAllChilds(*this);
        plat::SoundMixer::stopAll();
        frame3(false);
    } else if (name == kStoreButton) {
        openStorePage();
    } else if (name == "yesBtn") {
        unwireButtons(exitScreen);
        if (soundOn) plat::SoundMixer::stopAll();
        plat::Runtime::get().exit();
    } else if (name == "noBtn") {
        if (!adsExiste) hideBanner();
        theStage().setFrameRate(30);
        exitScreenPop = false;
        initialTime = plat::Runtime::get().getTimer();
        unwireButtons(exitScreen);
        if (exitScreen) removeChild(exitScreen.get());
        theStage().focus = &theStage();
    } else if (name == "reset") {
        stopEngineLoops();
        resetLevel();
        initiateGame(currentLevel);
    }
}

void Main::showInstructions() {
    instructionScreen = addStage("Instructions");
    wireButtons(*instructionScreen);
}

void Main::selectLevel() {
    addAds();
    selectLevelScreen = addStage("SelectLevel");
    wireButtons(*selectLevelScreen);
}

// The bike-selection screen. Each opening unlocks at most one more bike: the next one once the
// current course has reached that bike's course in pretMasini.
void Main::showSelect() {
    if (selectableCar >= 0 && selectableCar < 3) {
        const auto next = static_cast<size_t>(selectableCar);
        if (next < pretMasini.size() && currentLevel >= pretMasini[next]) selectableCar += 1;
    }
    selectScreen = addStage("Select");
    wireButtons(*selectScreen);
}

void Main::playGame(double level) {
    removeAllChilds(*this);
    initiateGame(level);
}

// Pause while the ride runs; resume from the pause screen. A set pauseGame without the pause
// screen up (a deactivation, a torn-down course) is not a pause to resume.
void Main::doPause(plat::MouseEvent&) {
    if (!pauseGame) {
        addAds();
        pauseGame = true;
        pauseScreen = addStage("Pauza");
        pauseScreen->addEventListener(plat::EventType::CLICK, this, &Main::doPause);
        if (soundOn) plat::SoundMixer::stopAll();
        forceRedraw(*this);
        return;
    }
    if (!pauseScreen || pauseScreen->parent() != this) return;
    const plat::DisplayPtr keep = pauseScreen;  // its own click is being handled
    theStage().setFrameRate(30);
    pauseScreen->removeEventListener(plat::EventType::CLICK, this, &Main::doPause);
    initialTime = plat::Runtime::get().getTimer();
    pauseGame = false;
    if (adsExiste) {
        adsExiste = false;
        hideBanner();
    }
    if (soundOn) {
        startMusic();
        startIdle();
        if (isAcc) startAcc();
    }
    removeChild(pauseScreen.get());
}

// The device's back key (Escape on the desktop) opens the exit prompt, once.
void Main::onBackBtn(plat::KeyboardEvent& e) {
    if (e.keyCode != plat::Keyboard::BACK) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (exitScreenPop) return;
    if (adService->isSupported() && !adsExiste)
        adService->showBanner(plat::BannerSize::Smart, plat::BannerPosition::BottomCenter);
    exitScreenPop = true;
    exitScreen = addStage("ExitPopup");
    wireButtons(*exitScreen);
    theStage().focus = &theStage();
    forceRedraw(*this);
}

// Deactivation acts only while the app has focus and nothing is paused: on the screens before the
// first ride and during a ride.
void Main::onDeactivate(plat::Event&) {
    if (!stageFocus || pauseGame) return;
    stageFocus = false;
    pauseGame = true;
    if (soundOn) plat::SoundMixer::stopAll();
    theStage().setFrameRate(0);
    forceRedraw(*this);
}

// Activation undoes only a deactivation that acted. The idle and acceleration loops come back
// only where they were playing: during a ride (outside one idleSndIsPlaying and isAcc are clear).
void Main::onActivate(plat::Event&) {
    if (stageFocus || !pauseGame) return;
    theStage().setFrameRate(30);
    stageFocus = true;
    theStage().focus = &theStage();
    pauseGame = false;
    initialTime = plat::Runtime::get().getTimer();
    if (soundOn) {
        startMusic();
        if (idleSndIsPlaying) startIdle();
        if (isAcc) startAcc();
    }
}

// ---- device size ----

namespace {
double screenDiagonalInches() {
    const plat::ScreenInfo& s = plat::Runtime::get().screen;
    const double w = s.width / s.dpi, h = s.height / s.dpi;
    return std::sqrt(w * w + h * h);
}
}  // namespace

bool Main::isTablet() { return screenDiagonalInches() >= 7; }
bool Main::isSmallScreen() { return screenDiagonalInches() <= 4; }
