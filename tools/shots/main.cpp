// brackwen-shots: headless screenshots of the courses, as the game shows them on a 1280 x 720
// screen. For each course: the start, the middle of the course and the finish.
//
//   brackwen-shots OUTDIR [N ...]           -> OUTDIR/levelN.png, levelN-mid.png, levelN-end.png
//   brackwen-shots --bike B OUTDIR [N ...]  -> the same ridden on bike B (0 to 2), levelN-bikeB*.png
//   brackwen-shots --screen WxH ...          -> the courses as a W x H screen shows them
//   brackwen-shots --select OUTDIR          -> the bike-selection screen showing each bike:
//                                              selectB.png (unlocked), selectB-locked.png, and
//                                              select0-4x3.png, select0-5x4.png
//
// The course is built by initiateGame on a virtual clock with silent sound; a few frames run so
// the art sync and the camera settle. For the middle and finish views the bike's bodies are
// moved there at rest and the camera catches up, as it does in a ride.
#include <box2d/box2d.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "code/Bike.h"
#include "code/Main.h"
#include "code/RideReplay.h"
#include "levels/LevelStore.h"
#include "platform/app_paths.h"
#include "platform/renderer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kSettleFrames = 4;

// Top of the solid static ground beneath (x, from y0 down), metres.
std::optional<double> groundTop(b2World& world, double x, double y0) {
    struct Hit : b2RayCastCallback {
        std::optional<double> y;
        float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2&, float fraction) override {
            if (f->IsSensor() || f->GetBody()->GetType() != b2_staticBody) return -1;
            y = p.y;
            return fraction;
        }
    } hit;
    world.RayCast(&hit, b2Vec2(static_cast<float>(x), static_cast<float>(y0)), b2Vec2(static_cast<float>(x), 20.f));
    return hit.y;
}

// The bike frame and every body jointed to it, directly or not.
std::vector<b2Body*> rigBodies(b2Body* frame) {
    std::vector<b2Body*> out{frame};
    std::set<b2Body*> seen{frame};
    for (size_t i = 0; i < out.size(); ++i)
        for (b2JointEdge* e = out[i]->GetJointList(); e; e = e->next)
            if (e->other->GetType() != b2_staticBody && seen.insert(e->other).second) out.push_back(e->other);
    return out;
}

// Moves the rig so that its frame stands at x, as high above the ground as at the start.
void moveBike(Main& app, double x, double heightAboveGround) {
    b2Body* frame = Main::masina->bodyB;
    auto ground = groundTop(*app._world, x, 0.6);
    if (!ground) return;
    b2Vec2 d(static_cast<float>(x) - frame->GetPosition().x,
             static_cast<float>(*ground - heightAboveGround) - frame->GetPosition().y);
    for (b2Body* b : rigBodies(frame)) {
        b->SetTransform(b->GetPosition() + d, b->GetAngle());
        b->SetLinearVelocity(b2Vec2_zero);
        b->SetAngularVelocity(0);
        b->SetAwake(true);
    }
}

double finishX(int course) {
    for (const LevelRecord& r : *LevelStore::named("level" + std::to_string(course)))
        if (r.name == "finish") return r.x;
    return 100;
}

bool shootAt(plat::Runtime& rt, const fs::path& file, int width, int height);
bool shoot(plat::Runtime& rt, const fs::path& file) {
    const plat::ScreenInfo& s = rt.screen;
    return shootAt(rt, file, s.width, s.height);
}

bool shootAt(plat::Runtime& rt, const fs::path& file, int width, int height) {
    plat::SurfaceTarget target(width, height);
    target.draw(rt.stage());
    std::string error;
    if (!target.savePng(file.string(), &error)) {
        std::fprintf(stderr, "brackwen-shots: %s\n", error.c_str());
        return false;
    }
    std::printf("%s\n", file.c_str());
    std::fflush(stdout);
    return true;
}

// The bike-selection screen opened with `unlocked` bikes, paged from the chosen bike 0 to `shown`
// with real clicks on the next arrow.
bool shootSelect(HeadlessRide& ride, const fs::path& out) {
    struct View {
        int shown;
        double unlocked;
        const char* file;
        int width, height;
    };
    const View views[] = {
        {0, 3, "select0.png", kWidth, kHeight},        {1, 3, "select1.png", kWidth, kHeight},
        {2, 3, "select2.png", kWidth, kHeight},        {1, 1, "select1-locked.png", kWidth, kHeight},
        {2, 2, "select2-locked.png", kWidth, kHeight}, {0, 3, "select0-4x3.png", 1024, 768},
        {1, 2, "select1-5x4.png", 1280, 1024},
    };
    Main& app = ride.app();
    for (const View& v : views) {
        app.removeAllChilds(app);
        Main::currentCar = 0;
        app.selectableCar = v.unlocked - 1;  // the opening unlocks one more
        app.currentLevel = 15;
        app.showSelect();
        ride.frame({});
        for (int i = 0; i < v.shown; ++i) {
            plat::DisplayObject* next = ride.runtime().findVisibleByName("nextBtn");
            if (!next) throw std::runtime_error("the selection screen shows no next arrow");
            const plat::Rect r = next->getBounds(&ride.runtime().stage());
            ride.runtime().click(r.x + r.width / 2, r.y + r.height / 2);
            ride.frame({});
        }
        if (!shootAt(ride.runtime(), out / v.file, v.width, v.height)) return false;
    }
    return true;
}

int usage() {
    std::fprintf(stderr,
                 "usage: brackwen-shots [--screen WxH] [--bike B] OUTDIR [COURSE ...]   (B 0 to 2; COURSE 1 to 15;\n"
                 "                                                                     default all)\n"
                 "       brackwen-shots --select OUTDIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    bool select = false;
    int bike = 0;
    plat::ScreenInfo screen{kWidth, kHeight};
    if (argc > 2 && std::strcmp(argv[1], "--screen") == 0) {
        char x = 0, rest = 0;
        if (std::sscanf(argv[2], "%d%c%d%c", &screen.width, &x, &screen.height, &rest) != 3 || x != 'x' ||
            screen.width < 64 || screen.height < 64 || screen.width > 8192 || screen.height > 8192)
            return usage();
        first = 3;
    }
    if (argc > first && std::strcmp(argv[first], "--select") == 0) {
        select = true;
        ++first;
        if (argc != first + 1 || first != 2) return usage();
    } else if (argc > first && std::strcmp(argv[first], "--bike") == 0) {
        if (argc < first + 3 || std::strlen(argv[first + 1]) != 1 || argv[first + 1][0] < '0' ||
            argv[first + 1][0] > '2')
            return usage();
        bike = argv[first + 1][0] - '0';
        first += 2;
    }
    if (argc <= first || argv[first][0] == '-') return usage();
    std::vector<int> courses;
    for (int i = first + 1; i < argc; ++i) {
        char* end = nullptr;
        long n = std::strtol(argv[i], &end, 10);
        if (!*argv[i] || *end || n < 1 || n > 15) {
            std::fprintf(stderr, "brackwen-shots: bad course \"%s\" (1 to 15)\n", argv[i]);
            return 2;
        }
        courses.push_back(static_cast<int>(n));
    }
    if (courses.empty())
        for (int n = 1; n <= 15; ++n) courses.push_back(n);

    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const fs::path out = argv[first];
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "brackwen-shots: %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    try {
        HeadlessRide ride(plat::requireArtLibrary(), screen);
        if (select) return shootSelect(ride, out) ? 0 : 1;
        Main::currentCar = bike;
        const RideInput still;
        for (int n : courses) {
            const std::string stem = "level" + std::to_string(n) + (bike ? "-bike" + std::to_string(bike) : "");
            ride.start(n, true);
            for (int i = 0; i < kSettleFrames; ++i) ride.frame(still);
            if (!shoot(ride.runtime(), out / (stem + ".png"))) return 1;

            b2Body* frame = Main::masina->bodyB;
            auto ground = groundTop(*ride.app()._world, frame->GetPosition().x, frame->GetPosition().y);
            double above = ground ? *ground - frame->GetPosition().y : 1.0;
            const double end = finishX(n);
            const std::pair<const char*, double> views[] = {{"-mid", end / 2}, {"-end", end - 3}};
            for (const auto& [suffix, x] : views) {
                moveBike(ride.app(), x, above);
                for (int i = 0; i < kSettleFrames; ++i) ride.frame(still);
                if (!shoot(ride.runtime(), out / (stem + suffix + ".png"))) return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brackwen-shots: %s\n", e.what());
        return 1;
    }
    return 0;
}
