#include "screens/containerNivele_13.h"

#include <algorithm>
#include <string>

#include "code/Main.h"
#include "platform/art_library.h"

PLAT_REGISTER_ART_CLASS(containerNivele_13);

containerNivele_13::containerNivele_13() { addFrameScript(1, [this] { modifyLevels(); }); }

void containerNivele_13::modifyLevels() {
    Main* app = dynamic_cast<Main*>(root());
    if (!app) return;  // only under the app object is there anything to show
    const int total = static_cast<int>(app->totalLevels);
    // The app keeps selectableLevel in 1..totalLevels; anything else shows the nearest of those.
    const int unlocked = static_cast<int>(std::clamp(app->selectableLevel, 1.0, app->totalLevels));

    for (int n = 1; n <= total; ++n) {
        auto button = requiredChild<plat::MovieClip>("level" + std::to_string(n));
        button->gotoAndStop(n);
        button->requiredChild<plat::MovieClip>("lacat")->gotoAndStop(n);
    }
    for (int n = 1; n <= unlocked; ++n) {
        auto button = requiredChild<plat::MovieClip>("level" + std::to_string(n));
        button->requiredChild<plat::MovieClip>("lacat")->visible = false;
        button->buttonMode = true;
        button->addEventListener(plat::EventType::CLICK, this, &containerNivele_13::buttonClicked);
    }
}

// The course number comes from the name of the button that carries the listener ("level12": 12),
// whichever of its parts was hit.
void containerNivele_13::buttonClicked(plat::MouseEvent& e) {
    auto* button = dynamic_cast<plat::DisplayObject*>(e.currentTarget);
    Main* app = dynamic_cast<Main*>(root());
    if (!button || !app) return;
    const std::string digits = button->name.size() > 5 ? button->name.substr(5, 2) : "";
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    const plat::DisplayPtr keep = shared_from_this();  // playGame removes the grid with its screen
    app->playGame(std::stod(digits));
}
