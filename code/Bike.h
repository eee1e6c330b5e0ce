// Bike: the motorbike and its jointed rider in the course's physics world, and their control.
//
// The rig (Bike.cpp) is laid out from the bike template "Motocicleta<n>": fourteen dynamic bodies
// and eighteen joints, every fixture in collision group -1. The control (BikeControl.cpp) turns
// the ride loop's input into wheel spin, suspension motors, torques and the rider's posture, and
// announces flips through Main::showTextTrick.
//
// Units: metres and radians, y down, positive angles clockwise on screen; template anchors are in
// template pixels and divided by world_scale.
#pragma once

#include <box2d/box2d.h>

#include <memory>
#include <optional>
#include <string>

#include "code/bike_tuning.h"
#include "platform/display.h"

class Bike : public plat::MovieClip {
public:
    Bike(b2World* world, double worldScale, std::shared_ptr<plat::Container> levelContainer);

    // ---- rig ----
    double maxLife = bike_tuning::kMaxLife;
    b2RevoluteJoint* motor1 = nullptr;  // rear axle
    b2RevoluteJoint* motor2 = nullptr;  // front axle
    b2Body* backWheel = nullptr;
    b2Body* frontWheel = nullptr;
    b2PrismaticJoint* jointRoataFata = nullptr;   // front suspension
    b2PrismaticJoint* jointRoataSpate = nullptr;  // rear suspension
    b2Vec2 POSITION{0, 0};                        // start point, metres
    std::shared_ptr<plat::MovieClip> poz;         // the template instance, never displayed
    b2RevoluteJoint* omBicicletaJoint = nullptr;  // seat joint
    b2Body* corp = nullptr;                       // torso
    b2RevoluteJoint* manaJoint = nullptr;         // hand joint
    b2RevoluteJoint* piciorJoint = nullptr;       // foot joint
    double initialBodyAngle = 0;                  // rest posture angle, radians
    b2DistanceJoint* distanceJoint = nullptr;     // torso rod
    double type = 0;                              // bike number
    b2World* _world = nullptr;
    double world_scale = 30;
    std::shared_ptr<plat::Container> levelContainer;
    b2Body* bodyB = nullptr;   // bike frame
    b2Body* bodyB2 = nullptr;  // second frame box
    std::string tip;
    double speed = bike_tuning::kDefaultWheelSpeed;  // wheel speed, rad/s

    // ---- control ----
    double life = 1;
    bool accelerate = false;
    bool brake = false;
    bool turnRight = false;
    bool turnLeft = false;
    bool control = false;
    bool frana = false;
    bool finished = false;
    double previousRot = 0;
    double time = 0;
    double maxtime = bike_tuning::kFlipMessagePause;

    // A detachment asked for inside a physics step, waiting for carryOutDetachment.
    bool detachPending = false;

    void setProperties(b2Vec2 start, std::string templateName, double bikeNumber,
                       double wheelSpeed = bike_tuning::kDefaultWheelSpeed);
    void setupCar();
    b2Body* getRearWheel() const { return backWheel; }

    // A wheel from its art: a circle as wide as the art, tagged bodyTag / "Roata".
    b2Body* makeWheel(const std::string& symbol, const std::string& bodyTag);
    // A segment body from first end a to second end b (template pixels).
    b2Body* makeBody(const std::string& symbol, plat::Point a, plat::Point b);
    // Anchor: the bike frame's position plus offset (not turned with the frame); without an
    // offset, the second body's art "capat1". No joint when a body is missing.
    b2RevoluteJoint* makeRevoluteJoint(b2Body* first, b2Body* second, std::optional<b2Vec2> offset = std::nullopt);
    b2WeldJoint* makeWeldJoint(b2Body* first, b2Body* second, std::optional<b2Vec2> offset = std::nullopt);
    void makeSuspensiiF();
    void makeSuspensiiS();
    void makeBiker();
    void destroyJoint(b2RevoluteJoint*& slot);

    // Unit vector from marker p toward wheel centre w (template pixels); (0, 1) when they coincide.
    static b2Vec2 suspensionAxis(plat::Point p, plat::Point w);

    // ---- control (BikeControl.cpp) ----
    void getKeys(bool accelerate, bool brake, bool left, bool right, bool control, bool jump, bool inAir);
    // Asks for the rider to be let go; held until carryOutDetachment, since it is called while
    // the world is stepping.
    void detachBiker();
    // Right after the step: destroys the seat, hand and foot joints (each once).
    void carryOutDetachment();
    double Rotation(double a) const;
    // Posture angle P in degrees: direction from the torso's rod anchor to the frame's.
    double postureAngle() const;
    // P strictly between Rotation(0.7) and Rotation(1.5): leaning adds to the torque.
    bool inLeanWindow(double P) const;
    // P outside the rest band Rotation(initialBodyAngle -/+ 0.05), bounds included in the band.
    bool belowRest(double P) const;
    bool aboveRest(double P) const;

private:
    plat::Point anchor(const std::string& name) const;  // template pixels
    b2Vec2 offsetOf(const std::string& name) const;     // template offset, metres
    b2PrismaticJoint* makeSlide(b2Body* second, const std::string& marker, const std::string& wheel);
    void reseat(double step, b2Vec2 torsoAt);
    std::string numbered(const std::string& stem) const;
};
