// Keys of a ride, and the camera's scroll of the course container.
#include "code/Main.h"

#include "code/ViewportScroll.h"

namespace {

// The flag that a key holds down; nullptr for keys the ride ignores.
bool* keyFlag(Main& main, int keyCode) {
    switch (keyCode) {
        case plat::Keyboard::UP: return &Main::isUp;
        case plat::Keyboard::DOWN: return &Main::isDown;
        case plat::Keyboard::LEFT: return &Main::isLeft;
        case plat::Keyboard::RIGHT: return &Main::isRight;
        case plat::Keyboard::SPACE: return &main.spacePress;
        case plat::Keyboard::CONTROL: return &main.controlPress;
        default: return nullptr;
    }
}

}  // namespace

void Main::keyPressed_handler(plat::KeyboardEvent& e) {
    if (bool* flag = keyFlag(*this, e.keyCode)) *flag = true;
}

void Main::keyReleased_handler(plat::KeyboardEvent& e) {
    if (bool* flag = keyFlag(*this, e.keyCode)) *flag = false;
}

void Main::resetKeys() {
    isUp = false;
    isDown = false;
    isLeft = false;
    isRight = false;
    spacePress = false;
}

void Main::onScroll(ViewportScroll& e) {
    levelContainer->x += e.x;
    levelContainer->y += e.y;
}

// Moves the dead zone's corner one unit toward the target on each axis.
void Main::modifyDreptunghi(double targetX, double targetY) {
    plat::Rect& zone = *dreptunghi;
    if (zone.x > targetX) zone.x -= 1;
    if (zone.x < targetX) zone.x += 1;
    if (zone.y > targetY) zone.y -= 1;
    if (zone.y < targetY) zone.y += 1;
}
