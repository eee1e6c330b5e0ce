// Course construction: a course number becomes a running ride (initiateGame), the prop anchors of
// the course art become props and checkpoints, the record list becomes ground, finish and the rest.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "code/Bike.h"
#include "code/DebugDraw.h"
#include "code/Main.h"
#include "code/Obiect.h"
#include "code/Viewport.h"
#include "code/ViewportScroll.h"
#include "code/bike_tuning.h"
#include "code/body_art.h"
#include "code/custom_contact_listener.h"
#include "code/whole_number.h"
#include "levels/LevelStore.h"
#include "platform/angles.h"
#include "platform/art_library.h"
#include "platform/runtime.h"

namespace {

// Positive y pulls down the screen: art positions are divided by world_scale with no change of
// sign, so the world's y axis points down like the stage's.
const b2Vec2 kGravity(0, 10);
constexpr float kRecordRestitution = 0.3f;
constexpr double kBoxHalfSize = 15;  // pixels

// Names drawn with a library symbol of the same name; draw_box gives other long names a blank
// display object that only carries the name.
bool isPickup(const std::string& name) {
    return name == "Key" || name == "Boost" || name == "Slow" || name == "Mina";
}

// Density written as two digits: "15" is 1.5.
double anchorDensity(const plat::Container& art, const std::string& anchor) {
    // Reads without a length test, so the name must reach past index 5; scanAnchors checks that
    // first. The explicit range test makes a letter in a digit's place an art error instead of a
    // meaningless density.
    auto digit = [&](size_t i) {
        const char c = anchor[i];
        if (c < '0' || c > '9')
            throw plat::ArtError("art symbol \"" + art.symbolName + "\": prop anchor \"" + anchor +
                                 "\" needs density digits at characters 4 and 5");
        return c - '0';
    };
    return digit(4) + digit(5) / 10.0;
}

}  // namespace

// Order matters here: the world and levelContainer exist before the anchors and records fill them,
// the bike before the viewport that follows it, and the frame listener comes after everything is
// in place. resetLevel removes the key and frame listeners added here.
void Main::initiateGame(double level) {
    // The flag is cleared along with the hide, since addAds ignores requests while it is set.
    if (adsExiste) {
        adsExiste = false;
        hideBanner();
    }
    currentLevel = level;

    dinamicObjects = {};
    levelContainer = std::make_shared<plat::Container>();
    CheckPointArray.clear();

    CourseBody::worldEnded();  // whatever a teardown left of the old world goes now
    _world = std::make_unique<b2World>(kGravity);
    _world->SetAllowSleeping(true);
    _world->SetContactListener(contact_listener.get());
    bodyArtKeep.clear();  // the previous world, the only reader of that art, is gone

    const std::string symbol = "Level" + wholeNumber(level);
    levelGraphics = addStage(symbol);
    levelGraphics->name = "graphics";
    levelContainer->addChild(levelGraphics);
    addChild(levelContainer);

    scanAnchors(symbol);
    // One factor for both axes fits the course's height to the stage without distortion: a
    // container 960 high on a stage of 640 gets 2/3. Positions inside the container, and the
    // bodies computed from them, stay in unscaled art pixels.
    const double scale = STAGEHEIGHT / levelContainer->height();
    levelContainer->scaleX = scale;
    levelContainer->scaleY = scale;
    // The course's art past its top and bottom edges, for screens taller than 4:3: it comes after
    // the measure, so that the course keeps its scale, and lies just above the background, whose
    // edge rows it covers.
    plat::ArtLibrary& library = plat::ArtLibrary::instance();
    // Index 1 is just above the bottom child; for a clip without children the minimum gives 0,
    // which is still a valid insertion index.
    if (library.has(symbol + "Edge"))
        levelGraphics->addChildAt(library.create(symbol + "Edge"), std::min(1, levelGraphics->numChildren()));

    // Runs after the measure, so pickup art that draw_box adds to levelContainer cannot change the
    // scale.
    constructLevel(_world.get());

    interfata = addStage("Interfata");
    wireButtons(*interfata);
    interfata->requiredChild("pauseBtn")->addEventListener(plat::EventType::CLICK, this, &Main::doPause);
    auto soundBtn = interfata->requiredChild<plat::MovieClip>("soundBtn");
    if (!soundOn) soundBtn->gotoAndStop(2);
    soundBtn->buttonMode = true;
    soundBtn->useHandCursor = true;
    soundBtn->addEventListener(plat::EventType::CLICK, this, &Main::processSound);

    addStage("ScreenControl");

    initiateEveryTime();

    auto start = levelGraphics->requiredChild("carPosition" + wholeNumber(fallNr));
    const b2Vec2 startPoint(static_cast<float>(start->x / world_scale), static_cast<float>(start->y / world_scale));

    masina = std::make_shared<Bike>(_world.get(), world_scale, levelContainer);
    const auto car = static_cast<size_t>(currentCar);
    // A bike number past the end of playerSpeed gets the default wheel speed.
    masina->setProperties(startPoint, "Motocicleta" + wholeNumber(currentCar), currentCar,
                          car < playerSpeed.size() ? playerSpeed[car] : bike_tuning::kDefaultWheelSpeed);
    playerCar = ::bodyArt(masina->bodyB)->shared_from_this();

    if (debug) {
        debugLayer = std::make_shared<plat::Container>();
        levelContainer->addChild(debugLayer);
        debugDraw = std::make_shared<DebugDraw>(*debugLayer, world_scale, 1.0, 1.0, 0.4);
        _world->SetDebugDraw(debugDraw.get());
    }

    viewport = std::make_shared<Viewport>(dreptunghi, world_scale, levelContainer, playerCar, STAGEWIDTH, STAGEHEIGHT);
    // Attached before the first update, so that a scroll raised by it already moves
    // levelContainer.
    viewport->addEventListener(ViewportScroll::ON_SCROLL, this, &Main::onScroll);
    viewport->updateViewport();

    if (debug) debugDraw->redraw(*_world);

    // Taken after the construction, so the time spent building the course lies before the starting
    // mark.
    initialTime = plat::Runtime::get().getTimer();
    gameTime = 0;

    plat::Stage& stage = plat::Runtime::get().stage();
    stage.focus = &stage;
    stage.addEventListener(plat::EventType::KEY_DOWN, this, &Main::keyPressed_handler);
    stage.addEventListener(plat::EventType::KEY_UP, this, &Main::keyReleased_handler);

    addEventListener(plat::EventType::ENTER_FRAME, this, &Main::Update);
    // The course, its overlays and its result screens are rasterised now, not during the ride.
    stage.prepareArt({"Pauza", "ExitPopup", "Win", "Lost", "Congratulations"});

    if (soundOn) {
        // onActivate restarts the idle loop only when this flag is set.
        idleSndIsPlaying = true;
        startIdle();
    }
}

// Props and checkpoints from a second, undisplayed instance of the course art: its direct
// children from the topmost down.
void Main::scanAnchors(const std::string& symbol) {
    auto scan = plat::ArtLibrary::instance().createClip(symbol);
    for (int i = scan->numChildren() - 1; i >= 0; --i) {
        const plat::DisplayPtr child = scan->getChildAt(i);
        const std::string& name = child->name;
        const b2Vec2 position(static_cast<float>(child->x / world_scale), static_cast<float>(child->y / world_scale));
        if (name == "checkPointPoz") {
            auto checkPoint = std::make_shared<Obiect>(_world.get(), world_scale, levelContainer);
            CheckPointArray.push_back(checkPoint);
            // The first ten characters of "checkPointPoz" give the name "checkPoint".
            checkPoint->setProperties(name.substr(0, 10), position, child->width(), child->height(), "D", "s", true);
        } else if (name.starts_with("poz")) {
            // Seven is "poz", one letter, two digits and at least one character of symbol name.
            // The test must precede anchorDensity, which indexes characters 4 and 5.
            if (name.size() < 7)
                throw plat::ArtError("art symbol \"" + symbol + "\": prop anchor \"" + name +
                                     "\" needs a shape letter, two density digits and a symbol name");
            obiect = std::make_shared<Obiect>(_world.get(), world_scale, levelContainer);
            // "pozD15Crate" gives symbol "Crate", shape letter "D" and density 1.5.
            obiect->setProperties(name.substr(6), position, child->width(), child->height(), name.substr(3, 1), "d",
                                  false, anchorDensity(*scan, name));
        }
    }
}

void Main::constructLevel(b2World* world) {
    const std::string listName = "level" + wholeNumber(currentLevel);
    const RecordList* records = LevelStore::named(listName);
    if (!records) throw std::runtime_error("no record list \"" + listName + "\"");
    buildRecords(world, *records);
}

void Main::buildRecords(b2World* world, const std::vector<LevelRecord>& records) {
    for (const LevelRecord& r : records) {
        if (r.type != "rectangle") continue;
        // The quarter turn makes a record's width run vertically at rotation 0; draw_box takes it
        // off again for pickup art.
        draw_box(world, r.x, r.y, r.width, r.height, r.rotation + std::numbers::pi / 2, std::string(r.name),
                 r.isSensor());
    }
}

// Takes position and size in world units, the size as half extents. The body itself stays at the
// world origin and its fixture carries the offset and angle, so the body's position does not tell
// where the box is. Returns null for "Box", which is built elsewhere.
b2Body* Main::draw_box(b2World* world, double x, double y, double width, double height, double angle,
                       const std::string& name, bool sensor) {
    b2BodyDef bd;
    if (name == "Box") {
        // Converts the centre to pixels, then steps back by the half size on both axes: at a
        // world_scale of 30, x = 10 becomes 285.
        create_brake_box(world, kBoxHalfSize, kBoxHalfSize, x * world_scale - kBoxHalfSize,
                         y * world_scale - kBoxHalfSize);
        return nullptr;
    }
    // Other names keep the definition's default, a static body.
    if (name == "d") bd.type = b2_dynamicBody;
    if (name.size() > 2) {
        plat::DisplayPtr art;
        if (isPickup(name)) {
            art = plat::ArtLibrary::instance().create(name);
            art->x = x * world_scale;
            art->y = y * world_scale;
            // Record rotation 0 arrives as 90 degrees and leaves the art upright at 0.
            art->rotation = plat::degrees(angle) - 90;
            art->name = name;
            levelContainer->addChild(art);
        } else {
            art = std::make_shared<plat::DisplayObject>();
            art->name = name;
        }
        // Must come before CreateBody, which reads the definition once.
        attachArt(bd, art);
    }

    b2PolygonShape box;
    box.SetAsBox(static_cast<float>(width), static_cast<float>(height),
                 b2Vec2(static_cast<float>(x), static_cast<float>(y)), static_cast<float>(angle));
    b2FixtureDef fd;
    fd.shape = &box;
    fd.restitution = kRecordRestitution;
    // A sensor reports contacts but does not push back.
    fd.isSensor = sensor;

    b2Body* body = world->CreateBody(&bd);
    // Box2D clones the shape here, so the local box may go out of scope.
    body->CreateFixture(&fd);
    return body;
}
