/*
 * Turns physics contacts into game state. Each callback first resolves the two fixtures to bodies
 * and art, then matches the art's tags; BeginContact tries its rules with the two sides in both
 * orders, because Box2D does not promise which fixture comes first. Results go to the in-air flags
 * here, to Main's static fields and to properties on the art. Only the in-air flags are turned
 * back when a contact ends.
 */
#include "code/custom_contact_listener.h"

#include <cmath>

#include "code/Bike.h"
#include "code/Main.h"
#include "code/body_art.h"
#include "platform/angles.h"

namespace {

// One side of a contact: the fixture, its body and the body's art.
struct Side {
    b2Fixture* fixture;
    b2Body* body;
    plat::DisplayObject* art;

    // Both tag tests follow art unchecked, so they may run only after sides() has returned true.
    bool is(const char* bodyTag) const { return art->name == bodyTag; }
    bool part(const char* partTag) const { return art->props.getString("nume") == partTag; }
};

// The frame ("Masina") counts as front and as back, so a frame lying on terrain clears both
// terrain flags at once.
bool frontContact(const Side& x) { return x.is("RoataF") || x.is("Masina"); }
bool backContact(const Side& x) { return x.is("RoataB") || x.is("Masina"); }
bool wheelOrFrame(const Side& x) { return x.part("Roata") || x.is("Masina"); }

// Where the mine stands: the centre of its fixture's shape (a record's body stays at the world
// origin with only its shape placed).
b2Vec2 mineCentre(const Side& mine) {
    const b2AABB& box = mine.fixture->GetAABB(0);
    return box.GetCenter();
}

void minePush(const Side& wheel, const Side& mine) {
    b2Vec2 from = wheel.body->GetPosition();
    b2Vec2 to = mineCentre(mine);
    double t = std::atan2(to.y - from.y, to.x - from.x);
    // The impulse has size 30 whatever the distance and acts at the wheel body's position. A mine
    // level with the wheel on its right gives t = 0 and so (0, -30), straight up.
    wheel.body->ApplyLinearImpulse(b2Vec2(float(-30 * std::sin(t)), float(-30 * std::cos(t))), from, true);
    wheel.art->props.set("mina", true);
    wheel.art->props.set("pozitie", plat::Point{mine.art->x, mine.art->y});
    wheel.art->props.set("rotatie", -plat::degrees(t));
}

// Sets the in-air flags that rules 2 to 5 give for (x, y); begin: false, end: true.
void groundRules(custom_contact_listener& l, const Side& x, const Side& y, bool value) {
    if (frontContact(x) && y.is("terrain")) l.inAirF = value;
    if (backContact(x) && y.is("terrain")) l.inAirB = value;
    if (frontContact(x) && y.is("object")) l.inAirOF = value;
    if (backContact(x) && y.is("object")) l.inAirOB = value;
}

bool sides(b2Contact* contact, Side& a, Side& b) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    a = {fa, fa->GetBody(), bodyArt(fa->GetBody())};
    b = {fb, fb->GetBody(), bodyArt(fb->GetBody())};
    // A body without art has no tags to match, so its contacts are ignored altogether.
    return a.art && b.art;
}

}  // namespace

custom_contact_listener::custom_contact_listener() : accSnd("Acc") {}

// A begin clears only the flag of its own kind, so a single wheel on a prop is enough to make this
// false.
bool custom_contact_listener::isInAir() const { return inAirF && inAirB && inAirOF && inAirOB; }

void custom_contact_listener::BeginContact(b2Contact* contact) {
    Side a, b;
    if (!sides(contact, a, b)) return;

    // Each rule once per order: (a, b), then (b, a).
    auto both = [&](auto&& rule) {
        rule(a, b);
        rule(b, a);
    };

    both([](const Side& x, const Side& y) {
        if (x.part("Corp") && (y.is("terrain") || y.is("object"))) {
            if (Main::masina) Main::masina->detachBiker();
            Main::gameOver = true;
        }
    });
    both([&](const Side& x, const Side& y) { groundRules(*this, x, y, false); });
    both([](const Side& x, const Side& y) {
        // The "hit" mark makes a checkpoint count once: when the back wheel follows the front one
        // through it, fallNr stays as it is.
        if (wheelOrFrame(x) && y.is("checkPoint") && !y.art->props.getBool("hit")) {
            y.art->props.set("hit", true);
            Main::fallNr += 1;
        }
    });
    both([](const Side& x, const Side& y) {
        if (wheelOrFrame(x) && y.is("death")) Main::gameOver = true;
    });
    both([](const Side& x, const Side& y) {
        if (x.is("Masina") && y.is("finish")) {
            Main::levelPass = true;
            x.art->props.set("finished", true);
        }
    });
    both([&](const Side& x, const Side& y) {
        // Visibility doubles as the "not yet taken" mark of a pickup. The body stays in the world
        // after the art is hidden, so later contacts still arrive and must fail this test.
        if (x.is("Masina") && y.is("Boost") && y.art->visible) {
            if (Main::soundOn) accCh = accSnd.play(0, 1);
            x.art->props.set("boost", true);
            y.art->visible = false;
        }
    });
    both([](const Side& x, const Side& y) {
        if (x.is("Masina") && y.is("Slow") && y.art->visible) {
            x.art->props.set("slow", true);
            y.art->visible = false;
        }
    });
    both([](const Side& x, const Side& y) {
        // Wheels alone set off a mine, and the first one to touch it uses it up.
        if (x.part("Roata") && y.is("Mina") && y.art->visible) {
            minePush(x, y);
            y.art->visible = false;
        }
    });
    both([](const Side& x, const Side& y) {
        if (x.is("Masina") && y.is("Key") && y.art->visible) {
            // Adds to what is there, so keys accumulate: a life of 1 becomes 11, then 21.
            x.art->props.set("life", x.art->props.getNumber("life") + 10);
            y.art->visible = false;
        }
    });
}

void custom_contact_listener::EndContact(b2Contact* contact) {
    Side a, b;
    if (!sides(contact, a, b)) return;
    // Box2D also reports an end when a touching body is destroyed, so the art must still be alive
    // at that moment.
    groundRules(*this, a, b, true);
    groundRules(*this, b, a, true);
}
