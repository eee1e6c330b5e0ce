// A small physics world for the bike tests: the real art library, ground and ramps of static
// boxes tagged like a course's, the bike built as a course start builds it, and frames run the
// way the ride loop runs them (control, step, clear forces, held detachment, art sync).
#pragma once

#include <box2d/box2d.h>

#include <cmath>
#include <memory>
#include <string>

#include "code/Bike.h"
#include "code/Main.h"
#include "code/body_art.h"
#include "code/custom_contact_listener.h"
#include "platform/art_library.h"

namespace bike_test {

// The heads-up display's trick message: "trickanim" (two frames) > "trick" > "trickname".
inline std::shared_ptr<plat::TextField> installTrickMessage() {
    auto text = std::make_shared<plat::TextField>();
    text->name = "trickname";
    auto timeline = std::make_shared<plat::MovieClip::Timeline>();
    timeline->totalFrames = 2;
    timeline->stopFrames = {1};
    timeline->children.push_back({1, 2, [text] {
                                      auto trick = std::make_shared<plat::Container>();
                                      trick->name = "trick";
                                      trick->addChild(text);
                                      return trick;
                                  }});
    auto anim = std::make_shared<plat::MovieClip>();
    anim->name = "trickanim";
    anim->setTimeline(timeline);
    Main::interfata = std::make_shared<plat::MovieClip>();
    Main::interfata->addChild(anim);
    return text;
}

inline const std::string kBikeArt = BRACKWEN_ART_DIR "/bike.json";
inline const std::string kTestRigArt = BRACKWEN_TEST_DATA_DIR "/bike_rig.json";

// Loads a manifest into the library unless it is the one loaded last.
inline void useArt(const std::string& manifest) {
    static std::string loaded;
    if (loaded == manifest) return;
    plat::ArtLibrary::instance().load(manifest);
    loaded = manifest;
}

// The class-wide state that the rig and the rules touch, as a course start leaves it.
inline void resetGameState() {
    Main::dinamicObjects.clear();
    Main::gameOver = false;
    Main::levelPass = false;
    Main::fallNr = 1;
    Main::soundOn = false;
    Main::bigAdContainerOn = false;
    Main::masina.reset();
}

struct Input {
    bool up = false, down = false, left = false, right = false, jump = false;
};

class RigWorld {
public:
    explicit RigWorld(const std::string& manifest = kBikeArt) {
        useArt(manifest);
        resetGameState();
        world = std::make_unique<b2World>(b2Vec2(0, 10));
        world->SetAllowSleeping(true);
        world->SetContactListener(&listener);
        container = std::make_shared<plat::Container>();
    }
    ~RigWorld() {
        Main::masina.reset();
        world.reset();
        Main::bodyArtKeep.clear();
        Main::dinamicObjects.clear();
    }

    // The bike with its template origin at start (metres), as the course start makes it.
    Bike& build(b2Vec2 start, double number = 0, double wheelSpeed = 26) {
        bike = std::make_shared<Bike>(world.get(), 30, container);
        Main::masina = bike;
        bike->setProperties(start, "Motocicleta" + std::to_string(int(number)), number, wheelSpeed);
        return *bike;
    }

    // A static box tagged like a record of that name: centre, half-extents, angle (metres, radians).
    b2Body* box(b2Vec2 centre, float halfW, float halfH, float angle = 0, const std::string& tag = "terrain") {
        auto art = std::make_shared<plat::DisplayObject>();
        art->name = tag;
        b2BodyDef bd;
        attachArt(bd, art);
        b2Body* body = world->CreateBody(&bd);
        b2PolygonShape shape;
        shape.SetAsBox(halfW, halfH, centre, angle);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.restitution = 0.3f;  // as the course's ground records
        body->CreateFixture(&fd);
        return body;
    }

    // Flat ground whose top surface runs at y from x0 to x1.
    b2Body* flat(float x0, float x1, float y) { return box({(x0 + x1) / 2, y + 0.1f}, (x1 - x0) / 2, 0.1f); }

    // A straight slope from (x0, y0) rising at `degrees` for `length` metres (top surface).
    b2Vec2 slope(float x0, float y0, float degrees, float length) {
        float a = -degrees * b2_pi / 180;  // rising toward +x is a negative angle (y down)
        b2Vec2 dir(std::cos(a), std::sin(a)), normal(-dir.y, dir.x);  // normal points down
        b2Vec2 mid = b2Vec2(x0, y0) + 0.5f * length * dir + 0.1f * normal;
        box(mid, length / 2, 0.1f, a);
        return b2Vec2(x0, y0) + length * dir;
    }

    // One frame of the ride loop: control (while the ride runs), step, forces cleared, the
    // held detachment carried out, art moved onto the bodies.
    void frame(const Input& in = {}) {
        if (!Main::gameOver && !Main::levelPass && !bike->finished)
            bike->getKeys(in.up, in.down, in.left, in.right, false, in.jump, listener.isInAir());
        world->Step(1.0f / 30, 8, 3);
        world->ClearForces();
        bike->carryOutDetachment();
        syncArt();
    }
    void frames(int n, const Input& in = {}) {
        for (int i = 0; i < n; ++i) frame(in);
    }

    void syncArt() {
        for (b2Body* body : Main::dinamicObjects) {
            plat::DisplayObject* art = bodyArt(body);
            art->x = body->GetPosition().x * 30;
            art->y = body->GetPosition().y * 30;
            art->rotation = body->GetAngle() * 180 / b2_pi;
            if (art->name == "RoataF" || art->name == "RoataB") art->rotation += 0.01;
        }
    }

    // Lowest point of the rig's wheels (metres, y down).
    float wheelBottom() const {
        float r = bike->frontWheel->GetFixtureList()->GetShape()->m_radius;
        return std::max(bike->frontWheel->GetPosition().y, bike->backWheel->GetPosition().y) + r;
    }

    custom_contact_listener listener;
    std::unique_ptr<b2World> world;
    std::shared_ptr<plat::Container> container;
    std::shared_ptr<Bike> bike;
};

}  // namespace bike_test
