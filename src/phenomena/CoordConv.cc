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
constexpr double kShift = 3000000.0;
constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;

}  // namespace

const TConicConstants& InitCoordConstants() {
  static const TConicConstants constants{
      std::sin(kStandardParallel * kDegToRad),
      kEarthRadius / std::tan(kStandardParallel * kDegToRad)};
  return constants;
}

TCoordConv::TCoordConv(int32_t kind) : kind_(kind), c_(InitCoordConstants()) {}

TXY TCoordConv::ToFile(double hostX, double hostY) const {
  switch (kind_) {
    case kCoordNegated:
      return {-hostX, -hostY};
    case kCoordShifted:
      return {hostX - kShift, hostY};
    case kCoordConic: {
      double d = hostY - kFalseNorthing;
      if (d >= c_.rho0) return {kCentralMeridian, 90.0};
      double f = hostX - kFalseEasting;
      double theta = std::atan(f / (c_.rho0 - d));
      double rho = theta != 0.0 ? f / std::sin(theta) : c_.rho0 - d;
      double lat = (c_.rho0 - rho) / kEarthRadius * kRadToDeg + kStandardParallel;
      double lon = theta / c_.n * kRadToDeg + kCentralMeridian;
      if (lon < 0) lon += 360.0;
      return {lon, lat};
    }
    default:
      return {hostX, hostY};
  }
}

TXY TCoordConv::ToHost(double fileX, double fileY) const {
  switch (kind_) {
    case kCoordNegated:
      return {-fileX, -fileY};
    case kCoordShifted:
      return {fileX + kShift, fileY};
    case kCoordConic: {
      double lon = fileX > 180.0 ? fileX - 360.0 : fileX;
      double theta = c_.n * (lon - kCentralMeridian) * kDegToRad;
      double rho = c_.rho0 - (fileY - kStandardParallel) * kEarthRadius * kDegToRad;
      return {rho * std::sin(theta) + kFalseEasting, c_.rho0 - rho * std::cos(theta) + kFalseNorthing};
    }
    default:
      return {fileX, fileY};
  }
}

double Round4(double x) {
  double t = x * 10000.0;
  // From 2^52 on every double is a whole number: x has no finer digits to
  // drop, and dividing back could only move it by a unit in the last place.
  if (!(std::fabs(t) < 4503599627370496.0)) return x;
  double r = std::round(t);  // halves away from zero
  if (std::fabs(t - std::trunc(t)) == 0.5) r = 2.0 * std::round(t / 2.0);
  return r / 10000.0;
}

}  // namespace paz
