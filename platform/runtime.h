// The runtime: one event thread, the frame cycle, the clock, timers, the queue by which worker
// threads hand results back, input delivery and the device services.
//
// Frame cycle (Runtime::tick), in this order:
//   1. due timers fire (TIMER events), then work posted from other threads runs;
//   2. playing clips on the display list advance their playhead by one frame;
//   3. the enter-frame event goes to every object that listens for it, in the order of adding;
//   4. pending frame scripts run (clips on the display list, parents before children), repeated
//      until none is pending, so clips made by a script run their first frame in the same tick.
// The front end (window or headless) draws after the tick and whenever an immediate redraw was
// requested. Input arrives between ticks. It asks frameDue() when to tick: frames follow the
// stage's frame rate on the runtime's clock (rate 0: no frames at all).
//
// A std::exception escaping a listener, a frame script or posted work is reported on stderr as
// "brackwen: error: <what>"; only that handler is cut short, the runtime goes on.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/decode_worker.h"
#include "platform/display.h"
#include "platform/http.h"

namespace plat {

// Milliseconds since the app started.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

class RealClock : public Clock {
public:
    RealClock();
    double now() const override;

private:
    double start_;
};

// Moves only when told to: the headless runs and the tests.
class VirtualClock : public Clock {
public:
    double now() const override { return now_; }
    void advance(double ms) { now_ += ms; }
    void set(double ms) { now_ = ms; }

private:
    double now_ = 0;
};

// A repeating timer: every delay milliseconds it sends a TIMER event, repeatCount times
// (0: for ever), then TIMER_COMPLETE. Driven by the runtime's clock at the start of each tick, at
// most once per tick (a delay of 0 fires in every tick); a timer that fell behind by more than a
// period is not caught up.
class Timer : public EventDispatcher {
public:
    explicit Timer(double delayMs, int repeatCount = 0);
    ~Timer() override;
    double delay;
    int repeatCount;
    int currentCount() const { return count_; }
    bool running() const { return running_; }
    void start();
    void stop();
    void reset();  // stop and set the count to 0

private:
    friend class Runtime;
    int count_ = 0;
    bool running_ = false;
    double due_ = 0;
};

struct ScreenInfo {
    int width = 1280, height = 720;  // the full-screen size in pixels
    double dpi = 96;
    // The largest view of the stage in this run, in pixels, when larger than width x height: the
    // desktop, to which a window can be maximised. 0: width x height.
    int largestWidth = 0, largestHeight = 0;
};

class Runtime {
public:
    // Only one may exist at a time (std::logic_error otherwise). The stage has the logical size.
    Runtime(std::unique_ptr<Clock> clock, ScreenInfo screen = {}, int stageWidth = 700, int stageHeight = 525);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The one runtime of the process (the app runner or a test made it); aborts if there is none.
    static Runtime& get();
    static bool exists();

    Stage& stage() { return *stage_; }
    Clock& clock() { return *clock_; }
    double getTimer() const;  // whole milliseconds since the app started
    ScreenInfo screen;

    // --- the frame cycle ---
    void tick();
    long frameCount() const { return frameCount_; }
    // True when the next frame is due by the clock at the stage's frame rate; a true answer
    // takes that frame (call tick()). Never true at frame rate 0. The first call after start or
    // after a rate change is due at once. Frames that come late are not caught up.
    bool frameDue();
    // Milliseconds until frameDue() will be true (0 when it is now), or -1 at frame rate 0.
    double msUntilNextFrame() const;

    // Thread-safe: queue work for the event thread; it runs at the start of the next tick
    // (or at runPosted).
    void post(std::function<void()> fn);
    void runPosted();

    // --- input, in stage coordinates; front ends and scripted input call these ---
    void pointerDown(double stageX, double stageY);  // MOUSE_DOWN at the target
    void pointerUp(double stageX, double stageY);    // MOUSE_UP, then CLICK if the target is the same
    void click(double stageX, double stageY) { pointerDown(stageX, stageY); pointerUp(stageX, stageY); }
    void keyDown(int keyCode);  // to nativeApplication, then (unless cancelled) the focus or stage
    void keyUp(int keyCode);
    void touchBegin(int id, double stageX, double stageY);  // TOUCH_BEGIN at the target, bubbling
    void touchEnd(int id, double stageX, double stageY);
    void activate();    // ACTIVATE to nativeApplication and every listening display object
    void deactivate();

    // Topmost visible, mouse-enabled object under the stage point (respecting mouseChildren), or
    // nullptr when only the stage is there.
    DisplayObject* hitTarget(double stageX, double stageY) const;
    // Topmost visible object on the display list with this name (for scripted clicks).
    DisplayObject* findVisibleByName(const std::string& name) const;

    // --- broadcasts: objects listening for these get them wherever they are ---
    void registerBroadcast(const std::string& type, EventDispatcher* d);
    void unregisterBroadcast(const std::string& type, EventDispatcher* d);

    // --- services ---
    EventDispatcher& nativeApplication() { return nativeApp_; }  // app-wide key-down, (de)activation
    EventDispatcher& loaderInfo() { return loaderInfo_; }        // progress of the app's own loading
    void exit(int code = 0) { exitRequested_ = true; exitCode_ = code; }
    bool exitRequested() const { return exitRequested_; }
    int exitCode() const { return exitCode_; }
    void keepAwake(bool on) { keepAwake_ = on; }
    bool keepingAwake() const { return keepAwake_; }
    std::string multitouchInputMode = "none";
    // HTTP GET off the event thread; replies come back through post(). Shut down first when the
    // runtime goes, so no reply handler runs afterwards.
    Http& http() { return *http_; }
    // Image decoding off the event thread; results come back through post(). Shut down with
    // http().
    DecodeWorker& decoder() { return *decoder_; }
    // The largest scale at which the stage is shown in this run (show-all on the largest view of
    // ScreenInfo): what a stage unit can cover in pixels.
    double largestStageScale() const;
    // Opens an http or https address (platform/web_address.h) in the system browser (xdg-open,
    // no shell, not waited for), as written. False for any other address, and when the browser
    // launcher cannot be started (said in one line on stderr).
    bool openURL(const std::string& url);
    std::vector<std::string> openedURLs;  // every address handed to the browser (tests read it)
    bool launchBrowser = true;            // false in headless runs and tests
    // The domain that the app runs from (LocalConnection::domain). A desktop program is served
    // from nowhere, so it is the machine itself.
    std::string localDomain = "localhost";
    // Immersive full-screen mode is an Android facility: absent here.
    bool immersiveModeAvailable() const { return false; }
    bool immersiveModeSupported() const { return false; }
    void enterImmersiveMode() {}
    int immersiveWidth() const { return screen.width; }
    int immersiveHeight() const { return screen.height; }

    // Timers are driven from here.
    void addTimer(Timer* t);
    void removeTimer(Timer* t);

private:
    void runTimers();
    void advanceClips();
    void runFrameScripts();
    void broadcast(const std::string& type);
    DisplayObject* keyTarget() const;
    void dispatchKey(const std::string& type, int keyCode);
    void dispatchTouch(const std::string& type, int id, double stageX, double stageY);
    std::unique_ptr<Clock> clock_;
    std::shared_ptr<Stage> stage_;
    long frameCount_ = 0;
    // frame schedule: frames fall at anchor + n * 1000 / rate
    bool scheduled_ = false;
    double scheduleRate_ = 0, scheduleAnchor_ = 0;
    long scheduleFrames_ = 0;
    std::mutex postMutex_;
    std::deque<std::function<void()>> posted_;
    std::vector<Timer*> timers_;
    struct BroadcastEntry {
        std::string type;
        EventDispatcher* target;
        std::shared_ptr<bool> alive;  // cleared on unregistering; a broadcast in progress skips it
    };
    std::vector<BroadcastEntry> broadcast_;
    std::weak_ptr<DisplayObject> pressTarget_;
    std::vector<int> touches_;  // touch points down, oldest first
    EventDispatcher nativeApp_;
    EventDispatcher loaderInfo_;
    bool exitRequested_ = false;
    int exitCode_ = 0;
    bool keepAwake_ = false;
    std::unique_ptr<Http> http_;
    std::unique_ptr<DecodeWorker> decoder_;
};

}  // namespace plat
