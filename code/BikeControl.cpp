// The bike's control: input to wheel spin, suspension, jump, lean and posture; flip messages;
// the rider's detachment after a crash.
#include <cmath>
#include <numbers>

#include "code/Bike.h"
#include "code/Main.h"
#include "code/bike_tuning.h"
#include "code/body_art.h"
#include "platform/angles.h"

using namespace bike_tuning;

// An angle in radians as degrees in [-180, 180).
double Bike::Rotation(double a) const {
    // fmod keeps the sign of a, so r lies strictly within one turn of zero and a single correction
    // is enough: 270 degrees becomes -90, -270 becomes 90, and exactly 180 becomes -180.
    double r = std::fmod(a, plat::kTwoPi);
    if (r >= 0) {
        if (r >= std::numbers::pi) r -= plat::kTwoPi;
    } else if (r < -std::numbers::pi) {
        r += plat::kTwoPi;
    }
    return plat::degrees(r);
}

// Direction from the torso's anchor to the frame's, less the frame's own angle, so tilting the
// whole bike leaves the result unchanged.
double Bike::postureAngle() const {
    b2Vec2 onFrame = distanceJoint->GetAnchorA();
    b2Vec2 onTorso = distanceJoint->GetAnchorB();
    return Rotation(std::atan2(onFrame.y - onTorso.y, onFrame.x - onTorso.x) - bodyB->GetAngle());
}

// The limits are wrapped like P, so they must not straddle the half-turn: a low limit above the
// high one would match nothing.
bool Bike::inLeanWindow(double P) const { return P > Rotation(kLeanWindowLow) && P < Rotation(kLeanWindowHigh); }
bool Bike::belowRest(double P) const { return P < Rotation(initialBodyAngle - kRestHalfBand); }
bool Bike::aboveRest(double P) const { return P > Rotation(initialBodyAngle + kRestHalfBand); }

// Moves the torso by step metres along the frame's own x axis, keeping its angle. The old joint
// goes first because its anchors belong to the old seat. The target is counted from torsoAt, not
// from the current position.
void Bike::reseat(double step, b2Vec2 torsoAt) {
    destroyJoint(omBicicletaJoint);
    double f = bodyB->GetAngle();
    b2Vec2 to = torsoAt + b2Vec2(float(step * std::cos(f)), float(step * std::sin(f)));
    corp->SetTransform(to, corp->GetAngle());
    plat::Point hip = bodyArt(corp)->props.getPoint("capat1");
    omBicicletaJoint = makeRevoluteJoint(bodyB, corp, b2Vec2(float(hip.x), float(hip.y)));
}

void Bike::getKeys(bool accelerate_, bool brake_, bool left, bool right, bool control_, bool jump, bool inAir) {
    // Nothing is stored while the big advert is up, so the keys, time and previousRot keep their
    // last values.
    if (Main::bigAdContainerOn) return;

    accelerate = accelerate_;
    brake = brake_;
    turnLeft = left;
    turnRight = right;
    control = control_;
    frana = jump;
    const plat::DisplayObject* frameArt = bodyArt(bodyB);
    life = frameArt->props.getNumber("life");
    finished = frameArt->props.getBool("finished");

    const b2Vec2 torsoAt = corp->GetPosition();
    const double P = postureAngle();

    jointRoataSpate->SetMaxMotorForce(kRearSuspensionForce);
    jointRoataSpate->SetMotorSpeed(kRearSuspensionSpeed);
    jointRoataFata->SetMaxMotorForce(kFrontSuspensionForce);
    jointRoataFata->SetMotorSpeed(kFrontSuspensionSpeed);

    if (brake) {
        frontWheel->SetAngularVelocity(float(-speed));
        backWheel->SetAngularVelocity(float(-speed));
    }
    // Comes after the brake, so it overwrites the wheel spin when both keys are held.
    if (accelerate) {
        frontWheel->SetAngularVelocity(float(speed));
        backWheel->SetAngularVelocity(float(speed));
    }
    // A motor with no maximum torque exerts nothing, so the wheels roll freely.
    if (!accelerate && !brake) {
        for (b2RevoluteJoint* axle : {motor1, motor2}) {
            axle->SetMotorSpeed(0);
            axle->SetMaxMotorTorque(0);
        }
    }

    // Replaces the frame's whole velocity, horizontal part included, instead of adding to it.
    if (frana && !inAir) bodyB->SetLinearVelocity(b2Vec2(kJumpVelocityX, kJumpVelocityY));

    const bool leaning = inLeanWindow(P);
    if (turnRight) {
        bodyB->ApplyTorque(kLeanTorque, true);
        if (leaning) bodyB->ApplyTorque(kLeanExtraTorque, true);
    }
    // With both keys held the torques cancel, yet the torso is still moved back inside the window.
    if (turnLeft) {
        bodyB->ApplyTorque(-kLeanTorque, true);
        if (leaning) {
            reseat(kLeanBackStep, torsoAt);
            bodyB->ApplyTorque(-kLeanExtraTorque, true);
        }
    }
    // Without a lean key, the torso moves one step per call until the posture is back within the
    // rest band.
    if (!turnLeft && !turnRight) {
        if (belowRest(P)) reseat(kRestStep, torsoAt);
        if (aboveRest(P)) reseat(-kRestStep, torsoAt);
    }

    // Flips: the frame passing upside-down between two control frames.
    const double R = Rotation(bodyB->GetAngle());
    // A jump from near 180 to near -180 is the wrap in Rotation, not a real swing back. After a
    // flip, time climbs from 0 by one per call, and no other flip counts until it equals maxtime
    // again.
    if (previousRot > kFlipEdge && R < -kFlipEdge && time == maxtime) {
        Main::showTextTrick(false);
        time = 0;
    }
    if (previousRot < -kFlipEdge && R > kFlipEdge && time == maxtime) {
        Main::showTextTrick(true);
        time = 0;
    }
    if (time != maxtime) time += 1;
    previousRot = R;
}

// Box2D forbids destroying joints while the world is stepping, so this only records the request
// for carryOutDetachment.
void Bike::detachBiker() { detachPending = true; }

void Bike::carryOutDetachment() {
    if (!detachPending) return;
    detachPending = false;
    destroyJoint(omBicicletaJoint);
    destroyJoint(manaJoint);
    destroyJoint(piciorJoint);
}
