// Drives the real app headless: a runtime on a virtual clock with a chosen screen size, the real
// art library (loaded once per process), a store in a fresh temporary directory, the recording
// sound backend, and Main as the display root with the "Main" timeline.
//
//   harness::AppHarness app({.screenWidth = 1280, .screenHeight = 720});
//   app.frames(1);            // one frame: clock + 1000/30 ms, then Runtime::tick
//   app.toTitle();            // frames until the timeline stands on the title (frame 3)
//   app.click("playTitle");   // a real pointer press and release at the centre of that object
//   app.keyDown(plat::Keyboard::UP);
//   app.touchBegin(1, 650, 480);
//   app.main().currentLevel;  // the game state, read in place
//   app.sound().log();        // every sound call
//   std::cout << app.tree();  // the display tree, one object per line
//
// Class-wide state of Main is put back to its launch values when a harness is made, so tests in
// one process do not see each other's state. Make at most one harness at a time. An advertising
// service installed before the harness (recording_ads.h) is the one the app uses.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "code/Main.h"
#include "platform/art_library.h"
#include "platform/runtime.h"
#include "platform/sound_recording.h"
#include "platform/store.h"

namespace harness {

// The art library of the tree, loaded on first use.
inline void loadArtOnce() {
    static bool loaded = false;
    if (loaded) return;
    plat::ArtLibrary::instance().load(BRACKWEN_ART_DIR "/library.json");
    loaded = true;
}

struct Options {
    int screenWidth = 1024;  // the full-screen size in pixels
    int screenHeight = 768;
    bool makeApp = true;     // false: only the runtime, art, store and sound (make Main yourself)
};

class AppHarness {
public:
    explicit AppHarness(Options options = {}) {
        static std::atomic<int> serial{0};
        dataDir_ = std::filesystem::temp_directory_path() /
                   ("brackwen-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(dataDir_);
        std::filesystem::create_directories(dataDir_);
        plat::EncryptedLocalStore::setDirectory(dataDir_);

        auto clock = std::make_unique<plat::VirtualClock>();
        clock_ = clock.get();
        plat::ScreenInfo screen;
        screen.width = options.screenWidth;
        screen.height = options.screenHeight;
        runtime_ = std::make_unique<plat::Runtime>(std::move(clock), screen);
        runtime_->launchBrowser = false;
        sound_ = &plat::installRecordingSoundBackend();
        loadArtOnce();
        Main::resetClassWideState();
        if (options.makeApp) makeApp();
    }

    ~AppHarness() {
        if (main_) {
            if (auto* parent = main_->parent()) parent->removeChild(main_.get());
            Main::resetClassWideState();  // the bike and body list go before the app's world
            main_.reset();
        }
        Main::resetClassWideState();
        runtime_.reset();
        plat::setSoundBackend(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }

    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    // Makes Main, gives it the "Main" timeline and puts it on the stage, as the app runner does.
    void makeApp() {
        main_ = std::make_shared<Main>();
        main_->setTimeline(plat::ArtLibrary::instance().timeline("Main"));
        runtime_->stage().addChild(main_);
    }

    plat::Runtime& runtime() { return *runtime_; }
    plat::Stage& stage() { return runtime_->stage(); }
    plat::VirtualClock& clock() { return *clock_; }
    Main& main() { return *main_; }
    std::shared_ptr<Main> mainPtr() { return main_; }
    plat::RecordingSoundBackend& sound() { return *sound_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    // n frames: each moves the clock on by 1000/30 ms and runs one frame of the runtime.
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock_->advance(1000.0 / 30);
            runtime_->tick();
        }
    }

    // n frames as the headless runner plays them with the network in play: before each frame the
    // HTTP loads in flight finish and the images handed to the decoder are decoded, so their
    // results are handled in that frame.
    void netFrames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            runtime_->http().waitIdle();
            runtime_->decoder().waitIdle();
            frames(1);
        }
    }

    // Frames until the app's timeline stands stopped on the title (frame 3); fails the test
    // after maxFrames. Returns the number of frames run.
    int toTitle(int maxFrames = 400) {
        for (int i = 1; i <= maxFrames; ++i) {
            frames(1);
            if (main_->currentFrame() == 3 && !main_->isPlaying() && main_->titleScreen) return i;
        }
        ADD_FAILURE() << "the app did not reach the title in " << maxFrames << " frames";
        return maxFrames;
    }

    // The topmost visible object of that name on the display list, or nullptr.
    plat::DisplayObject* find(const std::string& name) const { return runtime_->findVisibleByName(name); }

    // The centre of an object's bounds on the stage.
    plat::Point centreOf(const plat::DisplayObject& obj) const {
        plat::Rect r = obj.getBounds(&runtime_->stage());
        return {r.x + r.width / 2, r.y + r.height / 2};
    }

    // A press and release at the centre of the named visible object. Fails the test (and
    // returns false) when there is none, or when something else lies on top at that point.
    bool click(const std::string& name) {
        plat::DisplayObject* obj = find(name);
        if (!obj) {
            ADD_FAILURE() << "no visible object named \"" << name << "\"\n" << tree();
            return false;
        }
        plat::Point p = centreOf(*obj);
        plat::DisplayObject* hit = runtime_->hitTarget(p.x, p.y);
        bool reaches = false;
        for (plat::DisplayObject* o = hit; o; o = o->parent()) reaches = reaches || o == obj;
        if (!reaches) {
            ADD_FAILURE() << "\"" << name << "\" is covered at " << p.x << ", " << p.y << " by \""
                          << (hit ? hit->name : std::string("the stage")) << "\"";
            return false;
        }
        runtime_->click(p.x, p.y);
        return true;
    }
    void clickAt(double stageX, double stageY) { runtime_->click(stageX, stageY); }

    void keyDown(int keyCode) { runtime_->keyDown(keyCode); }
    void keyUp(int keyCode) { runtime_->keyUp(keyCode); }
    void touchBegin(int id, double stageX, double stageY) { runtime_->touchBegin(id, stageX, stageY); }
    void touchEnd(int id, double stageX, double stageY) { runtime_->touchEnd(id, stageX, stageY); }

    // A progress report of the app's own loading, as the art loader sends it.
    void reportProgress(double loaded, double total) {
        plat::ProgressEvent e(plat::EventType::PROGRESS, loaded, total);
        runtime_->loaderInfo().dispatchEvent(e);
    }

    // The display tree from the stage: one line per object, indented by depth:
    //   name [symbol] x,y frame/total (hidden)
    std::string tree() const {
        std::ostringstream out;
        describe(out, runtime_->stage(), 0);
        return out.str();
    }

private:
    static void describe(std::ostringstream& out, const plat::DisplayObject& obj, int depth) {
        out << std::string(depth * 2, ' ') << (obj.name.empty() ? "-" : obj.name);
        if (!obj.symbolName.empty()) out << " [" << obj.symbolName << "]";
        out << " " << obj.x << "," << obj.y;
        if (auto* clip = dynamic_cast<const plat::MovieClip*>(&obj))
            out << " " << clip->currentFrame() << "/" << clip->totalFrames();
        if (!obj.visible) out << " (hidden)";
        out << "\n";
        if (auto* c = dynamic_cast<const plat::Container*>(&obj))
            for (const plat::DisplayPtr& child : c->children()) describe(out, *child, depth + 1);
    }

    std::filesystem::path dataDir_;
    plat::VirtualClock* clock_ = nullptr;
    std::unique_ptr<plat::Runtime> runtime_;
    plat::RecordingSoundBackend* sound_ = nullptr;
    std::shared_ptr<Main> main_;
};

}  // namespace harness
