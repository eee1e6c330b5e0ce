#include "screens/Select.h"

#include <cmath>
#include <string>

#include "code/Main.h"
#include "platform/art_library.h"

PLAT_REGISTER_ART_CLASS(Select);

namespace {

// The chosen bike as a card number; anything outside the cards shows the first.
int32_t chosenBike() {
    const double car = Main::currentCar;
    return car >= 0 && car < Select::kBikes ? static_cast<int32_t>(car) : 0;
}

}  // namespace

Select::Select() { addFrameScript(1, [this] { frame1(); }); }

std::shared_ptr<plat::MovieClip> Select::truck(int32_t n) const {
    return requiredChild<plat::MovieClip>("truck" + std::to_string(n));
}

std::shared_ptr<plat::DisplayObject> Select::button(const char* name) const { return requiredChild(name); }

void Select::frame1() {
    modifyTrucks();
    visibleCar = chosenBike();
    Update();
    button("prevBtn")->addEventListener(plat::EventType::CLICK, this, &Select::prevClick);
    button("nextBtn")->addEventListener(plat::EventType::CLICK, this, &Select::nextClick);
}

void Select::modifyTrucks() {
    for (int32_t n = 0; n < kBikes; ++n) {
        auto card = truck(n);
        card->requiredChild<plat::MovieClip>("lacat")->gotoAndStop(n + 1);
        card->gotoAndStop(n + 1);
        card->x = 161;
        card->y = 167;
        card->visible = false;
    }
    // Bikes 0 up to selectableCar - 1 are unlocked; the app keeps it within 1..3.
    const Main* app = dynamic_cast<const Main*>(root());
    const double unlocked = app ? app->selectableCar : 1;
    for (int32_t n = 0; n < kBikes && n < unlocked; ++n) {
        auto card = truck(n);
        card->requiredChild<plat::MovieClip>("lacat")->visible = false;
        card->mouseChildren = false;
        card->buttonMode = true;
        card->useHandCursor = true;
        card->addEventListener(plat::EventType::CLICK, this, &Select::truckClicked);
    }
    truck(chosenBike())->visible = true;
}

void Select::Update() {
    button("prevBtn")->visible = visibleCar != 0;
    button("nextBtn")->visible = visibleCar != kBikes - 1;
}

// The bike number is the digit after "truck" in the name of the card that carries the listener.
void Select::truckClicked(plat::MouseEvent& e) {
    auto* card = dynamic_cast<plat::DisplayObject*>(e.currentTarget);
    if (!card || card->name.size() < 6) return;
    const char digit = card->name[5];
    if (digit < '0' || digit >= '0' + kBikes) return;
    truckClick(digit - '0');
}

void Select::truckClick(int32_t n) {
    Main::currentCar = n;
    if (auto* app = dynamic_cast<Main*>(root()); app && n >= 0 && static_cast<size_t>(n) < app->ownedCars.size())
        app->ownedCars[static_cast<size_t>(n)] = 1;
}

void Select::prevClick(plat::MouseEvent&) { page(-1); }
void Select::nextClick(plat::MouseEvent&) { page(+1); }

// Shows the neighbouring bike; an unlocked one (its card takes clicks) becomes the choice, a
// locked one is shown under its lock and the choice stays. The arrows are hidden at either end.
void Select::page(int32_t step) {
    const int32_t to = visibleCar + step;
    if (to < 0 || to >= kBikes) return;
    truck(visibleCar)->visible = false;
    auto card = truck(to);
    card->visible = true;
    visibleCar = to;
    if (card->hasEventListener(plat::EventType::CLICK)) truckClick(visibleCar);
    Update();
}
