#pragma once
// The program's unit constants, each defined once. The values are the
// literals the program has always computed with, so results stay the same to
// the bit; the km/h and knot factors keep their seven decimals.

namespace kfx_units {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kRadiansPerDegree = 0.017453292519943295;
inline constexpr double kDegreesPerRadian = 57.29577951308232;

inline constexpr double kSquareMetresPerAcre = 4046.8564224;
inline constexpr double kSquareMetresPerHectare = 10000.0;
inline constexpr double kMetresPerFoot = 0.3048;
inline constexpr double kMetresPerInch = 0.0254;
inline constexpr double kMetresPerMile = 1609.344;

inline constexpr double kMetresPerSecondPerMph = 0.44704;
inline constexpr double kMetresPerSecondPerKph = 0.2777778;
inline constexpr double kMetresPerSecondPerKnot = 0.5144444;

// The angles are the nearest doubles to their exact values.
static_assert(kTwoPi == 2 * kPi && kHalfPi == kPi / 2);
static_assert(kRadiansPerDegree == kPi / 180 && kDegreesPerRadian == 180 / kPi);

}  // namespace kfx_units
