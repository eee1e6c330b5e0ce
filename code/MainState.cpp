// The class-wide game state and the compiled-in constants.
#include "code/Main.h"

#include "code/Bike.h"
#include "code/custom_contact_listener.h"

std::vector<b2Body*> Main::dinamicObjects;
bool Main::gameOver = false;
bool Main::levelPass = false;
double Main::currentLevel = Main::NaN;
std::shared_ptr<custom_contact_listener> Main::contact_listener;
bool Main::isUp = false;
bool Main::isDown = false;
bool Main::isLeft = false;
bool Main::isRight = false;
std::shared_ptr<plat::MovieClip> Main::interfata;
bool Main::soundOn = false;
std::shared_ptr<Bike> Main::masina;
double Main::currentCar = Main::NaN;
bool Main::fall = false;
double Main::fallNr = Main::NaN;
bool Main::exitScreenPop = false;
std::shared_ptr<plat::MovieClip> Main::bigAdContainer;
bool Main::bigAdContainerOn = false;

const std::string Main::ANDROID_DEVICE = "android";
const std::string Main::iOS_DEVICE = "ios";
std::string Main::TYPE_DEVICE = Main::ANDROID_DEVICE;
const std::string Main::CATEGORY_0 = "strategy";
const std::string Main::CATEGORY_1 = "hunting-shooting";
const std::string Main::CATEGORY_2 = "car-bike";
const std::string Main::CATEGORY_3 = "platformer";
std::string Main::TYPE_CATEGORY = Main::CATEGORY_2;
std::string Main::gameName = "Brackwen";
const std::string Main::TRACK_ID = "65";
int32_t Main::STAGEWIDTH = 700;
int32_t Main::STAGEHEIGHT = 525;
int32_t Main::STAGEWIDTHScale = 700;
int32_t Main::STAGEHEIGHTScale = 525;
int32_t Main::STAGEOFFSETTO0 = 0;
double Main::rescaleRatio = 0;
const std::vector<std::string> Main::textArray = {"", "", "Excelent", "Good", "LOL", "You are the best", "Well done", "Awesome"};

std::vector<plat::DisplayPtr> Main::bodyArtKeep;
Main* Main::instance = nullptr;
