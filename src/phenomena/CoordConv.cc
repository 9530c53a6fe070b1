/*
 * Implements the spherical equidistant conic conversion of kind 3 for TCoordConv.
 * InitCoordConstants builds n and rho0 once in a function-local static, and each converter copies
 * them when it is constructed. ConicToFile and ConicToHost invert each other, so host (3,000,000,
 * 5,000,000) gives file (12, 53) and back.
 */
#include "phenomena/CoordConv.h"

#include <cmath>
#include <numbers>

namespace paz {

namespace {

constexpr double kEarthRadius = 6371000.0;
constexpr double kStandardParallel = 53.0;
constexpr double kCentralMeridian = 12.0;
constexpr double kFalseEasting = 3000000.0;
constexpr double kFalseNorthing = 5000000.0;
constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;

}  // namespace

const TConicConstants& InitCoordConstants() {
  static const TConicConstants constants{std::sin(kStandardParallel * kDegToRad),
                                         kEarthRadius / std::tan(kStandardParallel * kDegToRad)};
  return constants;
}

TCoordConv::TCoordConv(int32_t kind) : kind_(kind), c_(InitCoordConstants()) {}

TXY TCoordConv::ConicToFile(double hostX, double hostY) const {
  const double d = hostY - kFalseNorthing;
  // At or beyond the cone's apex (d >= rho0) there is no angle to take, so the pole on the central
  // meridian is returned.
  if (d >= c_.rho0) return {kCentralMeridian, 90.0};
  const double f = hostX - kFalseEasting;
  const double theta = std::atan(f / (c_.rho0 - d));
  // When theta is zero its sine is zero, and rho is then just the straight distance rho0 - d.
  const double rho = theta != 0.0 ? f / std::sin(theta) : c_.rho0 - d;
  const double lat = (c_.rho0 - rho) / kEarthRadius * kRadToDeg + kStandardParallel;
  double lon = theta / c_.n * kRadToDeg + kCentralMeridian;
  // File longitudes run from 0 to 360, so -5 is stored as 355.
  if (lon < 0) lon += 360.0;
  return {lon, lat};
}

TXY TCoordConv::ConicToHost(double fileX, double fileY) const {
  // This undoes the wrap in ConicToFile, so 355 becomes -5 before the angle is formed.
  const double lon = fileX > 180.0 ? fileX - 360.0 : fileX;
  const double theta = c_.n * (lon - kCentralMeridian) * kDegToRad;
  const double rho = c_.rho0 - (fileY - kStandardParallel) * kEarthRadius * kDegToRad;
  return {rho * std::sin(theta) + kFalseEasting, c_.rho0 - rho * std::cos(theta) + kFalseNorthing};
}

}  // namespace paz
