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
  if (d >= c_.rho0) return {kCentralMeridian, 90.0};
  const double f = hostX - kFalseEasting;
  const double theta = std::atan(f / (c_.rho0 - d));
  const double rho = theta != 0.0 ? f / std::sin(theta) : c_.rho0 - d;
  const double lat = (c_.rho0 - rho) / kEarthRadius * kRadToDeg + kStandardParallel;
  double lon = theta / c_.n * kRadToDeg + kCentralMeridian;
  if (lon < 0) lon += 360.0;
  return {lon, lat};
}

TXY TCoordConv::ConicToHost(double fileX, double fileY) const {
  const double lon = fileX > 180.0 ? fileX - 360.0 : fileX;
  const double theta = c_.n * (lon - kCentralMeridian) * kDegToRad;
  const double rho = c_.rho0 - (fileY - kStandardParallel) * kEarthRadius * kDegToRad;
  return {rho * std::sin(theta) + kFalseEasting, c_.rho0 - rho * std::cos(theta) + kFalseNorthing};
}

double Round4(double x) {
  constexpr double kTwo52 = 4503599627370496.0;
  const double t = x * 10000.0;
  // From 2^52 on every double is a whole number: x has no finer digits to
  // drop, and dividing back could only move it by a unit in the last place.
  if (!(std::fabs(t) < kTwo52)) return x;
  // Adding and taking away 2^52 leaves no room for a fraction, so the sum is
  // rounded by the hardware's default mode: to nearest, halves to even.
  const double big = std::copysign(kTwo52, t);
  return ((t + big) - big) / 10000.0;
}

}  // namespace paz
