// The ride loop: one frame of a ride, the course clock and the heads-up texts, the trick message.
#include <box2d/box2d.h>

#include <cmath>
#include <random>

#include "code/Bike.h"
#include "code/DebugDraw.h"
#include "code/Main.h"
#include "code/Viewport.h"
#include "code/body_art.h"
#include "code/custom_contact_listener.h"
#include "code/whole_number.h"
#include "platform/angles.h"
#include "platform/art_library.h"
#include "platform/runtime.h"

namespace {

std::mt19937_64& randomEngine() {
    static std::mt19937_64 engine{std::random_device{}()};
    return engine;
}

// Starts the trick message with a text. The clip is sent to frame 2 first, so that the text lands
// on the "trick" that the animation shows, whichever frame the clip stood on.
void playTrickMessage(const std::string& text) {
    auto anim = Main::interfata->requiredChild<plat::MovieClip>("trickanim");
    anim->gotoAndPlay(2);
    auto trick = anim->requiredChild<plat::Container>("trick");
    trick->requiredChild<plat::TextField>("trickname")->text = text;
}

}  // namespace

void Main::Update(plat::Event&) {
    const bool frozen = pauseGame || exitScreenPop || bigAdContainerOn;
    if (!frozen) {
        updateInterface();

        if (!gameOver && !levelPass && !fall) {
            if (!masina->finished) {
                masina->getKeys(isUp, isDown, isLeft, isRight, controlPress, spacePress, contact_listener->isInAir());
            } else {
                resetLevel();
                initiateGame(currentLevel);
            }
        }

        if (isUp && !isAcc && soundOn) {
            isAcc = true;
            startAcc();
        } else if (!isUp && isAcc) {
            isAcc = false;
            stopChannel(accCh);
        }

        // End of the countdown: the result screen, then the course-end interstitial and the
        // engine loops. The course is gone once showResults has run, so the frame ends there.
        auto endStep = [this] {
            const bool shown = canShowResults;
            if (canShowResults) {
                canShowResults = false;
                showResults();
                showInterstitial();
            }
            stopEngineLoops();
            return shown;
        };

        if (gameOver) {
            playTrickMessage("Lol NOOB");
            timeBeforEndScreen -= 1;
            if (timeBeforEndScreen == 0) {
                result = "lost";
                mesaj = "Try Again";
                if (endStep()) return;
            }
        }
        if (levelPass) {
            timeBeforEndScreen -= 1;
            if (timeBeforEndScreen == 0) {
                result = "win";
                if (endStep()) return;
            }
        }

        _world->Step(static_cast<float>(timeStep), static_cast<int32>(velocityIterations),
                     static_cast<int32>(positionIterations));
        _world->ClearForces();
        masina->carryOutDetachment();
        if (debug && debugDraw) debugDraw->redraw(*_world);

        adsExiste = false;
        hideBanner();
    }

    viewport->updateViewport();

    const size_t count = dinamicObjects.size();
    const double scale = world_scale;
    for (size_t i = 0; i < count; ++i) {
        b2Body* body = dinamicObjects[i];
        plat::DisplayObject* art = ::bodyArt(body);
        const b2Vec2& p = body->GetPosition();
        art->x = p.x * scale;
        art->y = p.y * scale;
        art->rotation = plat::degrees(body->GetAngle());
        if (art->name == "RoataF" || art->name == "RoataB") art->rotation += 0.01;
    }
}

void Main::updateInterface() {
    const double now = plat::Runtime::get().getTimer();
    gameTime += now - initialTime;
    initialTime = now;
    interfata->requiredChild<plat::TextField>("time")->text = "Time: " + raceTime(gameTime);
    interfata->requiredChild<plat::TextField>("level")->text = "Level: " + wholeNumber(currentLevel);
}

std::string Main::raceTime(double m) {
    milliseconds = m;
    const double s = std::floor(m / 1000);
    const double minutes = std::floor(s / 60);
    const double seconds = s - 60 * minutes;
    auto twoDigits = [](double v) {
        std::string digits = v < 10 ? "0" : "";
        return digits += wholeNumber(v);  // appended: GCC 12 sees an overlap in "0" + string
    };
    return twoDigits(minutes) + ":" + twoDigits(seconds);
}

void Main::destroyBody(b2Body* body) {
    if (const plat::DisplayObject* art = ::bodyArt(body)) {
        if (auto named = levelContainer->getChildByName(art->name)) levelContainer->removeChild(named.get());
    }
    _world->DestroyBody(body);
}

void Main::showTextTrick(bool back) {
    const auto i = static_cast<size_t>(randomNumber(0, static_cast<double>(textArray.size() - 1)));
    playTrickMessage(i <= 1 ? (back ? "backFlip" : "frontFlip") : textArray[i]);
}

double Main::randomNumber(double min, double max) {
    double r = std::generate_canonical<double, 53>(randomEngine());
    if (r >= 1) r = std::nextafter(1.0, 0.0);  // some library versions can round up to 1
    return std::floor(r * (1 + max - min)) + min;
}

void Main::seedRandom(uint64_t seed) { randomEngine().seed(seed); }
