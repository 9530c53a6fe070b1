// Conversion between the host map's coordinates and the coordinates stored in
// shapefiles, chosen by the map's coordinate-system kind (IMap.GetCoordSystem),
// and the four-decimal rounding of values read from files.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace paz {

// Coordinate-system kinds the module converts; every other kind is stored as
// the host keeps it.
constexpr int32_t kCoordNegated = 1;  // file = -host on both axes
constexpr int32_t kCoordConic = 3;    // file = geographic degrees
constexpr int32_t kCoordShifted = 5;  // file X = host X - 3,000,000

// Constants of the spherical equidistant conic plane of kind 3: one standard
// parallel (53 deg), central meridian 12 deg, false easting 3,000,000 m on X,
// false northing 5,000,000 m on Y, Earth radius 6,371,000 m.
struct TConicConstants {
  double n;     // sin of the standard parallel
  double rho0;  // R / tan of the standard parallel
};
// Computed once, on first use; the module calls it while loading.
const TConicConstants& InitCoordConstants();

struct TXY {
  double x;
  double y;
};

// Converts one map's coordinates in both directions. Cheap to copy.
class TCoordConv {
 public:
  explicit TCoordConv(int32_t kind);
  int32_t Kind() const { return kind_; }
  TXY ToFile(double hostX, double hostY) const {
    switch (kind_) {
      case kCoordNegated:
        return {-hostX, -hostY};
      case kCoordShifted:
        return {hostX - kShift, hostY};
      case kCoordConic:
        return ConicToFile(hostX, hostY);
      default:
        return {hostX, hostY};
    }
  }
  TXY ToHost(double fileX, double fileY) const {
    switch (kind_) {
      case kCoordNegated:
        return {-fileX, -fileY};
      case kCoordShifted:
        return {fileX + kShift, fileY};
      case kCoordConic:
        return ConicToHost(fileX, fileY);
      default:
        return {fileX, fileY};
    }
  }

 private:
  static constexpr double kShift = 3000000.0;
  TXY ConicToFile(double hostX, double hostY) const;
  TXY ConicToHost(double fileX, double fileY) const;

  int32_t kind_;
  TConicConstants c_;
};

// x brought to the nearest 0.0001: x * 10000 to the nearest integer, halves
// to even, divided by 10000. Non-finite values and values too large to carry
// four decimals pass unchanged.
// The rounding below needs sums rounded to double, not to a wider format.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must round to double");

inline double Round4(double x) {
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
