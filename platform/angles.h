// Angle conversions: physics works in radians, display rotations are in degrees.
#pragma once

#include <numbers>

namespace plat {

inline constexpr double kTwoPi = 2 * std::numbers::pi;

inline constexpr double degrees(double radians) { return radians * 180 / std::numbers::pi; }
inline constexpr double radians(double degrees) { return degrees * std::numbers::pi / 180; }

}  // namespace plat
