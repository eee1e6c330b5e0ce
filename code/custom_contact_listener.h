// The contact rules: crashes, the ground contact the jump needs, checkpoints, the finish, deadly
// bodies and pickups, recognised by the tags on the bodies' art ("name" and "nume").
//
// The callbacks run inside the world step: they only set flags and art fields, play the boost
// sound and apply the mine's impulse. The crash's detachment is only asked for (Bike::detachBiker).
#pragma once

#include <box2d/box2d.h>

#include <memory>

#include "platform/sound.h"

class custom_contact_listener : public b2ContactListener {
public:
    custom_contact_listener();

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;

    // True only when no wheel (nor the frame) stands on ground or on a prop.
    bool isInAir() const;

    std::shared_ptr<plat::SoundChannel> accCh;
    // In-air flags: the last begin or end of their kind decides; never reset.
    bool inAirB = true;   // back wheel on ground
    bool inAirF = true;   // front wheel on ground
    bool inAirOB = true;  // back wheel on props
    bool inAirOF = true;  // front wheel on props
    plat::Sound accSnd;
};
