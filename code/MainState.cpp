// The class-wide game state and the compiled-in constants.
#include "code/Main.h"

#include "code/Bike.h"
#include "code/custom_contact_listener.h"

const std::string Main::ANDROID_DEVICE = "android";
const std::string Main::iOS_DEVICE = "ios";
const std::string Main::CATEGORY_0 = "strategy";
const std::string Main::CATEGORY_1 = "hunting-shooting";
const std::string Main::CATEGORY_2 = "car-bike";
const std::string Main::CATEGORY_3 = "platformer";
const std::string Main::TRACK_ID = "65";
// showTextTrick draws an index from 0 to 7 and puts the flip's own name in place of entries 0 and
// 1, so 2 draws in 8 name the flip. A new text belongs after those two.
const std::vector<std::string> Main::textArray = {"", "", "Excelent", "Good", "LOL", "You are the best", "Well done", "Awesome"};

// Not a row of the list below, so resetClassWideState leaves it as it is.
Main* Main::instance = nullptr;

// Every class-wide field with its value at launch. The one list both defines the fields and
// puts them back (resetClassWideState), so a new field is added here once.
#define BRACKWEN_CLASS_WIDE_STATE(X)   \
    X(dinamicObjects, {})              \
    X(gameOver, false)                 \
    X(levelPass, false)                \
    X(currentLevel, NaN)               \
    X(contact_listener, {})            \
    X(isUp, false)                     \
    X(isDown, false)                   \
    X(isLeft, false)                   \
    X(isRight, false)                  \
    X(interfata, {})                   \
    X(soundOn, false)                  \
    X(masina, {})                      \
    X(currentCar, NaN)                 \
    X(fall, false)                     \
    X(fallNr, NaN)                     \
    X(exitScreenPop, false)            \
    X(bigAdContainer, {})              \
    X(bigAdContainerOn, false)         \
    X(TYPE_DEVICE, ANDROID_DEVICE)     \
    X(TYPE_CATEGORY, CATEGORY_2)       \
    X(gameName, "Brackwen")            \
    X(STAGEWIDTH, 700)                 \
    X(STAGEHEIGHT, 525)                \
    X(STAGEWIDTHScale, 700)            \
    X(STAGEHEIGHTScale, 525)           \
    X(STAGEOFFSETTO0, 0)               \
    X(rescaleRatio, 0)                 \
    X(bodyArtKeep, {})                 \
    X(boxes_bodies, {})

// The type comes from the declaration in the class, so a row gives only name and launch value.
// Rows that copy a constant, such as TYPE_DEVICE from ANDROID_DEVICE, need it defined above them
// in this file.
#define BRACKWEN_DEFINE(field, launch) decltype(Main::field) Main::field = launch;
BRACKWEN_CLASS_WIDE_STATE(BRACKWEN_DEFINE)
#undef BRACKWEN_DEFINE

void Main::resetClassWideState() {
// Here the launch value is assigned, not used as an initialiser, so it must work as both: {}
// empties the body list and drops this hold on the contact listener.
#define BRACKWEN_RESET(field, launch) field = launch;
    BRACKWEN_CLASS_WIDE_STATE(BRACKWEN_RESET)
#undef BRACKWEN_RESET
}
