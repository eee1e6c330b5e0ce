// Main: the app object, root of the display tree, and the game state.
//
// Class-wide state is static: one copy for the app's life, read and written in place by the other
// classes. Fields of the app object belong to the one Main instance (the display root).
// Unset 64-bit reals are NaN (every comparison with them is false); 32-bit fields cut toward zero.
//
// The operations are spread over files by concern:
//   MainState.cpp   class-wide game state, its launch values and their reset, constants
//   Main.cpp        game state defaults, construction, stage geometry, preloader, title, screens
//   MainRide.cpp    ride loop, course clock
//   MainCourse.cpp  course construction (initiateGame, constructLevel, draw_box)
//   MainInput.cpp   keys, camera scroll
//   MainFlow.cpp    end of course, saved progress, screen flow
//   MainSound.cpp   sound starts and stops, the sound button
//   MainAds.cpp     adverts
//   BreakableBox.cpp  the breakable box
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "code/course_body.h"
#include "platform/display.h"
#include "platform/sound.h"

class b2World;
class b2Body;
class b2Fixture;
class Bike;
class Obiect;
class custom_contact_listener;
class Viewport;
class ViewportScroll;
class DebugDraw;

namespace plat {
class MovieClip;
class AdService;
}

// Breakable box: the two names of a tile's art (tag, symbol), one row of the box table, and what
// create_fixture hands back (defined in code/BreakableBox.h).
struct BoxArtPair {
    std::string tag;
    std::string symbol;
};
struct BoxTileRow {
    CourseBody body;  // null once the course that built it is gone
    double left = 0, top = 0, extra = 0;
};
struct TileFixture;
struct LevelRecord;

class Main : public plat::MovieClip {
public:
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

    Main();
    ~Main() override;

    // Puts every class-wide field back to its value at launch (the app object does so when it is
    // made; tests and the headless rider between runs). Defined with the fields in MainState.cpp.
    static void resetClassWideState();

    // ---- class-wide game state, in declaration order ----
    static std::vector<b2Body*> dinamicObjects;  // bodies whose art follows them
    static bool gameOver;
    static bool levelPass;
    static double currentLevel;
    static std::shared_ptr<custom_contact_listener> contact_listener;
    static bool isUp;
    static bool isDown;
    static bool isLeft;
    static bool isRight;
    static std::shared_ptr<plat::MovieClip> interfata;
    static bool soundOn;
    static std::shared_ptr<Bike> masina;
    static double currentCar;
    static bool fall;
    static double fallNr;
    static bool exitScreenPop;
    static std::shared_ptr<plat::MovieClip> bigAdContainer;
    static bool bigAdContainerOn;

    // ---- compiled-in settings and constants (class-wide) ----
    static const std::string ANDROID_DEVICE;  // "android"
    static const std::string iOS_DEVICE;      // "ios"
    static std::string TYPE_DEVICE;
    static const std::string CATEGORY_0, CATEGORY_1, CATEGORY_2, CATEGORY_3;
    static std::string TYPE_CATEGORY;
    static std::string gameName;
    static const std::string TRACK_ID;
    static int32_t STAGEWIDTH, STAGEHEIGHT;
    static int32_t STAGEWIDTHScale, STAGEHEIGHTScale, STAGEOFFSETTO0;
    static double rescaleRatio;
    static const std::vector<std::string> textArray;

    // Art of every body of the current world, kept alive as long as the world can reach it.
    // (A body's user data points at its art; the art must outlive the body.)
    static std::vector<plat::DisplayPtr> bodyArtKeep;

    // ---- fields of the app object shared by several operations ----
    int32_t world_scale = 30;
    std::unique_ptr<b2World> _world;
    std::shared_ptr<plat::Container> levelContainer;
    bool spacePress = false;
    bool controlPress = false;
    std::shared_ptr<Viewport> viewport;
    std::shared_ptr<plat::Rect> dreptunghi;
    double timeStep = NaN;
    double velocityIterations = NaN;
    double positionIterations = NaN;
    double totalLevels = NaN;
    double selectableLevel = NaN;
    std::string result;
    std::vector<std::string> saveData;
    double timeBeforEndScreen = NaN;
    bool debug = false;
    std::string mesaj;
    std::vector<double> playerSpeed;
    bool pauseGame = false;
    double initialTime = NaN;
    double gameTime = NaN;
    bool isAcc = false;
    bool idleSndIsPlaying = false;
    bool adsExiste = false;
    double interstitialTime = NaN;
    bool canShowInterstitial = false;
    bool canShowResults = false;
    plat::DisplayPtr pausedRecipient;

    const double HIGHSCORE_ID = 6927;
    bool sendHighScore = false;
    double highS = 1000;

    // ---- fields that one Part uses ----
    // preloader and title
    std::shared_ptr<plat::MovieClip> preloaderScreen;
    double timeP = NaN, fpsP = NaN, loadingTime = NaN, percent = NaN;
    std::shared_ptr<plat::MovieClip> titleScreen;
    // ride loop
    double milliseconds = NaN;
    // course construction
    std::shared_ptr<plat::MovieClip> levelGraphics;
    std::vector<std::shared_ptr<Obiect>> CheckPointArray;
    std::shared_ptr<Obiect> obiect;
    plat::DisplayPtr playerCar;
    std::shared_ptr<plat::Container> debugLayer;
    std::shared_ptr<DebugDraw> debugDraw;  // the world's debug drawing onto debugLayer
    // screens
    std::shared_ptr<plat::MovieClip> instructionScreen, winScreen, lostScreen, congraScreen, pauseScreen,
        selectScreen, selectLevelScreen, exitScreen;
    bool stageFocus = false;
    // sound
    std::unique_ptr<plat::Sound> musicSnd, idleSnd, accSnd;
    std::shared_ptr<plat::SoundChannel> musicCh, idleCh, accCh;
    // adverts
    plat::AdService* adService = nullptr;
    bool showInterstitialAfterLoad = false;
    // breakable box
    double boxes = -1;
    static std::vector<std::vector<BoxTileRow>> boxes_bodies;  // by box number, never emptied
    // bike selection
    double selectableCar = NaN;
    std::vector<double> pretMasini;
    std::vector<double> ownedCars;

    // ---- start-up, stage geometry, preloader, title, screens ----
    void resize();
    void frame1();                          // script of timeline frame 1: the preloader
    void frame3(bool firstArrival = true);  // script of timeline frame 3: the title
    void updatePreloader(plat::Event& e);
    void onProgress(plat::ProgressEvent& e);
    void Adjust(plat::DisplayObject& obj, bool horizontally, bool vertically);
    void initiateOnce();
    void initiateEveryTime();
    std::shared_ptr<plat::MovieClip> addStage(const std::string& symbol);
    void removeAllChilds(plat::Container& container);
    void uae(plat::MouseEvent& e);

    // ---- ride loop and course clock ----
    void Update(plat::Event& e);
    void updateInterface();
    std::string raceTime(double m);
    void destroyBody(b2Body* body);
    static void showTextTrick(bool back);
    static double randomNumber(double min = 1, double max = 21);
    static void seedRandom(uint64_t seed);  // tests make the flip texts deterministic

    // ---- course construction ----
    void initiateGame(double level);
    void scanAnchors(const std::string& levelSymbol);  // props and checkpoints from the prop anchors
    void constructLevel(b2World* world);
    void buildRecords(b2World* world, const std::vector<LevelRecord>& records);  // draw_box per rectangle
    b2Body* draw_box(b2World* world, double x, double y, double width, double height, double angle,
                     const std::string& name, bool sensor);

    // ---- breakable box (sizes in pixels) ----
    void create_brake_box(b2World* world, double halfW, double halfH, double left, double top);
    b2Body* create_poly(b2World* world, const BoxArtPair& art, double halfW, double halfH, double offsetX,
                        double offsetY, double baseX, double baseY, double angle, bool sensor = false,
                        double widthDivisor = 2.6, double heightDivisor = 2.4, bool awake = false);
    TileFixture create_fixture(const BoxArtPair& art, double halfW, double halfH, double offsetX, double offsetY,
                               double angle, double attached = 0, double widthDivisor = 2.6,
                               double heightDivisor = 2.4);
    void attach_fixture(b2Body* body, const BoxArtPair& art, double halfW, double halfH, double offsetX,
                        double offsetY, double angle);

    // ---- keys and camera ----
    void keyPressed_handler(plat::KeyboardEvent& e);
    void keyReleased_handler(plat::KeyboardEvent& e);
    void resetKeys();
    void onScroll(ViewportScroll& e);
    void modifyDreptunghi(double targetX, double targetY);

    // ---- end of course, saved progress, screen flow ----
    void resetLevel();
    void removeAllBodies(b2World* world);
    void showResults();
    void Save();
    void Load();
    void buttonClick(plat::MouseEvent& e);
    // The dispatcher's buttons of a screen (one list per screen symbol, MainFlow.cpp) on and off.
    void wireButtons(plat::MovieClip& screen);
    void unwireButtons(const std::shared_ptr<plat::MovieClip>& screen);
    void showInstructions();
    void selectLevel();
    void playGame(double level);
    void doPause(plat::MouseEvent& e);
    void onBackBtn(plat::KeyboardEvent& e);
    void onDeactivate(plat::Event& e);
    void onActivate(plat::Event& e);
    bool isTablet();
    bool isSmallScreen();
    void showSelect();

    // ---- sound ----
    void processSound(plat::MouseEvent& e);
    void startMusic();       // "Music" from 0 ms, 999999 loops, volume 0.4
    void startIdle();        // "Idle" from 80 ms, 99999 loops, volume 0.6
    void startAcc();         // "Acc" from 80 ms, 99999 loops, volume 0.8
    void stopChannel(std::shared_ptr<plat::SoundChannel>& ch);
    void stopEngineLoops();  // the idle and acceleration loops, each by its own flag

    // ---- adverts ----
    void setUpAds();  // first step of initiateOnce: identifiers, event handlers, first preload
    void addAds();
    void showInterstitial();
    void hideBanner();
    void onAdReceived(plat::Event& e);
    void onLeave(plat::Event& e);
    void onInterstitialOnScreen(plat::Event& e);
    void onInterstitialClosed(plat::Event& e);

    // The one app object (the display root); null before it is made.
    static Main* instance;
};
