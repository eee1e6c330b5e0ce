#include "platform/runtime.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/quote.h"
#include "platform/web_address.h"

namespace plat {

namespace {

Runtime* theRuntime = nullptr;

// Clock readings that should be equal may differ by rounding (a virtual clock advanced by
// 1000/30 ms per frame, say); this much earlier still counts as on time.
constexpr double kClockSlackMs = 1e-6;
// Frames and timers: a frame due within this fraction of its interval counts as due.
constexpr double kFrameSlack = 1e-3;
// Frame scripts may make clips whose scripts run in the same tick; past this many rounds a
// script loop is cut off.
constexpr int kMaxScriptRounds = 100;

// Clips on the display list, parents before children.
void collectClips(const Container& c, std::vector<std::shared_ptr<MovieClip>>& out) {
    for (const DisplayPtr& child : c.children()) {
        if (auto* cc = dynamic_cast<Container*>(child.get())) {
            if (auto* mc = dynamic_cast<MovieClip*>(cc)) out.emplace_back(child, mc);
            collectClips(*cc, out);
        }
    }
}

}  // namespace

// ---- clocks ----

namespace {
double steadyMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

RealClock::RealClock() : start_(steadyMs()) {}
double RealClock::now() const { return steadyMs() - start_; }

// ---- timers ----

Timer::Timer(double delayMs, int repeatCount) : delay(delayMs), repeatCount(repeatCount) {}

Timer::~Timer() {
    if (Runtime::exists()) Runtime::get().removeTimer(this);
}

void Timer::start() {
    if (running_) return;
    running_ = true;
    if (!Runtime::exists()) return;
    Runtime& rt = Runtime::get();
    due_ = rt.clock().now() + std::max(0.0, delay);
    rt.addTimer(this);
}

void Timer::stop() {
    running_ = false;
    if (Runtime::exists()) Runtime::get().removeTimer(this);
}

void Timer::reset() {
    stop();
    count_ = 0;
}

void Runtime::addTimer(Timer* t) {
    if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) timers_.push_back(t);
}

void Runtime::removeTimer(Timer* t) { timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end()); }

void Runtime::runTimers() {
    double now = clock_->now();
    auto isLive = [this](Timer* t) { return std::find(timers_.begin(), timers_.end(), t) != timers_.end(); };
    std::vector<Timer*> due;
    for (Timer* t : timers_)
        if (t->running_ && now + kClockSlackMs >= t->due_) due.push_back(t);
    for (Timer* t : due) {
        if (!isLive(t) || !t->running_) continue;  // stopped or destroyed by an earlier handler
        double period = std::max(0.0, t->delay);
        t->due_ += period;
        if (t->due_ + kClockSlackMs < now || period == 0) t->due_ = now + period;
        ++t->count_;
        Event e(EventType::TIMER);
        t->dispatchEvent(e);
        if (isLive(t) && t->running_ && t->repeatCount > 0 && t->count_ >= t->repeatCount) {
            t->stop();
            Event done(EventType::TIMER_COMPLETE);
            t->dispatchEvent(done);
        }
    }
}

// ---- the runtime ----

Runtime::Runtime(std::unique_ptr<Clock> clock, ScreenInfo screen, int stageWidth, int stageHeight)
    : screen(screen), clock_(std::move(clock)), stage_(std::make_shared<Stage>(stageWidth, stageHeight)) {
    if (theRuntime) throw std::logic_error("a Runtime already exists");
    if (!clock_) clock_ = std::make_unique<RealClock>();
    http_ = std::make_unique<Http>([this](std::function<void()> fn) { post(std::move(fn)); });
    decoder_ = std::make_unique<DecodeWorker>([this](std::function<void()> fn) { post(std::move(fn)); });
    theRuntime = this;
}

Runtime::~Runtime() {
    // Joins the network worker, then the decode worker: nothing posts or answers from here on.
    http_->shutdown();
    decoder_->shutdown();
    theRuntime = nullptr;  // what dies from here on has no runtime to tell
}

Runtime& Runtime::get() {
    if (!theRuntime) {
        std::fprintf(stderr, "brackwen: error: no runtime\n");
        std::abort();
    }
    return *theRuntime;
}

bool Runtime::exists() { return theRuntime != nullptr; }

double Runtime::getTimer() const { return std::floor(clock_->now() + kClockSlackMs); }

bool Runtime::frameDue() {
    double rate = stage_->frameRate();
    if (!(rate > 0)) {
        scheduled_ = false;
        return false;
    }
    double now = clock_->now();
    if (!scheduled_ || rate != scheduleRate_) {
        scheduled_ = true;
        scheduleRate_ = rate;
        scheduleAnchor_ = now;
        scheduleFrames_ = 0;
        return true;
    }
    double interval = 1000 / rate;
    double due = scheduleAnchor_ + static_cast<double>(scheduleFrames_ + 1) * interval;
    if (now + interval * kFrameSlack < due) return false;
    ++scheduleFrames_;
    if (now - due >= interval) {  // a frame or more behind: start afresh instead of catching up
        scheduleAnchor_ = now;
        scheduleFrames_ = 0;
    }
    return true;
}

double Runtime::msUntilNextFrame() const {
    double rate = stage_->frameRate();
    if (!(rate > 0)) return -1;
    if (!scheduled_ || rate != scheduleRate_) return 0;
    double due = scheduleAnchor_ + static_cast<double>(scheduleFrames_ + 1) * (1000 / rate);
    return std::max(0.0, due - clock_->now());
}

void Runtime::tick() {
    ++frameCount_;
    runTimers();
    runPosted();
    advanceClips();
    broadcast(EventType::ENTER_FRAME);
    runFrameScripts();
}

void Runtime::advanceClips() {
    std::vector<std::shared_ptr<MovieClip>> clips;
    collectClips(*stage_, clips);
    for (const auto& clip : clips) {
        if (clip->stage()) runGuarded([&] { clip->advanceFrame(); });
    }
}

void Runtime::runFrameScripts() {
    std::vector<std::shared_ptr<MovieClip>> clips;
    for (int round = 0; round < kMaxScriptRounds; ++round) {
        clips.clear();
        collectClips(*stage_, clips);
        bool any = false;
        for (const auto& clip : clips) {
            if (!clip->hasPendingScript() || !clip->stage()) continue;
            any = true;
            clip->runPendingScript();
        }
        if (!any) return;
    }
    reportUncaught("frame scripts still pending after " + std::to_string(kMaxScriptRounds) + " rounds in one frame");
}

// ---- broadcasts ----

void Runtime::registerBroadcast(const std::string& type, EventDispatcher* d) {
    for (const auto& e : broadcast_)
        if (e.target == d && e.type == type) return;
    broadcast_.push_back({type, d, std::make_shared<bool>(true)});
}

void Runtime::unregisterBroadcast(const std::string& type, EventDispatcher* d) {
    auto it = std::find_if(broadcast_.begin(), broadcast_.end(),
                           [&](const BroadcastEntry& e) { return e.target == d && e.type == type; });
    if (it == broadcast_.end()) return;
    *it->alive = false;
    broadcast_.erase(it);
}

void Runtime::broadcast(const std::string& type) {
    std::vector<BroadcastEntry> receivers;
    for (const auto& e : broadcast_)
        if (e.type == type) receivers.push_back(e);
    for (const auto& r : receivers) {
        if (!*r.alive) continue;  // stopped listening, or died, during this broadcast
        Event e(type);
        r.target->dispatchEvent(e);
    }
}

void Runtime::activate() { broadcast(EventType::ACTIVATE); }
void Runtime::deactivate() { broadcast(EventType::DEACTIVATE); }

// ---- the screen ----

double Runtime::largestStageScale() const {
    const double w = std::max(screen.width, screen.largestWidth), h = std::max(screen.height, screen.largestHeight);
    if (w <= 0 || h <= 0 || stage_->stageWidth <= 0 || stage_->stageHeight <= 0) return 1;
    return std::min(w / stage_->stageWidth, h / stage_->stageHeight);
}

// ---- work from other threads ----

void Runtime::post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(postMutex_);
    posted_.push_back(std::move(fn));
}

void Runtime::runPosted() {
    std::deque<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        work.swap(posted_);
    }
    for (auto& fn : work)
        if (fn) runGuarded(fn);
}

// ---- the system browser ----

namespace {

// Starts the program without a shell and without waiting for it: a short-lived child forks
// the program's process and exits, so nothing is left to reap. Whether the program could be
// started is known at once: its process writes the exec's errno into a close-on-exec pipe, and a
// successful exec closes the pipe unwritten. False with *error set when it could not start.
bool launchDetached(const std::string& program, const std::string& arg, std::string* error) {
    std::string prog = program, a = arg;
    char* argv[] = {prog.data(), a.data(), nullptr};
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    pid_t child = fork();
    if (child < 0) {
        *error = std::strerror(errno);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        pid_t grandchild = fork();
        if (grandchild == 0) {
            setsid();
            execvp(argv[0], argv);
            const int err = errno;
            ssize_t ignored = ::write(pipeFds[1], &err, sizeof err);
            (void)ignored;
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    ::close(pipeFds[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int execErrno = 0;
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], &execErrno, sizeof execErrno)) < 0 && errno == EINTR) {
    }
    ::close(pipeFds[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "could not fork";
        return false;
    }
    if (n == static_cast<ssize_t>(sizeof execErrno)) {
        *error = std::strerror(execErrno);
        return false;
    }
    return true;
}

}  // namespace

bool Runtime::openURL(const std::string& url) {
    if (!isWebAddress(url)) return false;  // platform/web_address.h
    openedURLs.push_back(url);
    if (!launchBrowser) return true;
    std::string error;
    if (launchDetached("xdg-open", url, &error)) return true;
    std::fprintf(stderr, "brackwen: cannot open %s: no browser launcher could be started (xdg-open: %s)\n",
                 quoteForMessage(url, 200).c_str(), error.c_str());
    return false;
}

}  // namespace plat
