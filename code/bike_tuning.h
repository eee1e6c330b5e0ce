// The bike's tuning: every number of the rig and its control that is code. The rig's geometry
// (anchor positions, part sizes) is art: the bike template in art/bike.json (tests use
// tests/data/bike_rig.json). Units: metres, radians, seconds, y down.
//
// The committed winning replays depend on these values bit for bit: a change here is a change
// of the game's physics, and tests/replays/ must be recorded again (brackwen-rider --record).
#pragma once

#include <box2d/box2d.h>

namespace bike_tuning {

// ---- wheel speed ----
// Wheel spin in rad/s while the accelerator or brake is held, by bike number 0 to 3.
inline constexpr double kWheelSpeeds[] = {26, 28, 38, 38};
// The wheel speed of a bike number without an entry above.
inline constexpr double kDefaultWheelSpeed = 23;

// ---- rig bodies ----
inline constexpr int16 kRigGroup = -1;                // collision group: no two rig bodies collide
inline constexpr float kRigDensity = 1;               // every rig fixture
inline constexpr float kRigRestitution = 0;           // every rig fixture
inline constexpr float kWheelFriction = 2;
inline constexpr float kFrameFriction = 1;            // the frame and its second box
inline constexpr float kSegmentFriction = 0;          // rider parts, fork, swing arm, carriers
inline constexpr float kWheelAngularDamping = 1;
inline constexpr float kSegmentHalfThick = 0.05f;     // half thickness of a segment body, metres
inline constexpr double kMaxLife = 1;                 // the frame art's starting "life"

// ---- rig joints ----
inline constexpr float kSuspensionTravel = 0.1f;                      // each way along the axis, metres
inline constexpr float kSeatLower = -0.3f, kSeatUpper = 0.3f;         // seat joint, radians
inline constexpr float kNeckLower = -0.1f, kNeckUpper = 0.0f;
inline constexpr float kHandLower = -0.6f, kHandUpper = 0.1f;
inline constexpr float kFootLower = -0.1f, kFootUpper = 0.1f;
inline constexpr float kKneeLower = 0.0f, kKneeUpper = 0.5f;
inline constexpr float kRodStiffness = 0, kRodDamping = 0;           // the torso rod: rigid

// ---- control ----
inline constexpr float kRearSuspensionForce = 16, kRearSuspensionSpeed = 10;
inline constexpr float kFrontSuspensionForce = 9, kFrontSuspensionSpeed = 9;
inline constexpr float kJumpVelocityX = 2, kJumpVelocityY = -7;      // the frame's velocity on a jump, m/s
inline constexpr float kLeanTorque = 10;                               // per lean key and frame
inline constexpr float kLeanExtraTorque = 5;                           // added inside the lean window
inline constexpr double kLeanWindowLow = 0.7, kLeanWindowHigh = 1.5;   // posture angles, radians
inline constexpr double kRestHalfBand = 0.05;                          // around the rest posture, radians
inline constexpr double kLeanBackStep = -0.05, kRestStep = 0.03;       // torso moves along the frame, metres
inline constexpr double kFlipEdge = 160;                               // degrees either side of upside-down
inline constexpr double kFlipMessagePause = 40;                        // control frames between flip messages

}  // namespace bike_tuning
