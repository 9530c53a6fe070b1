#include <gtest/gtest.h>

#include <cmath>

#include "phenomena/CoordConv.h"

namespace paz {
namespace {

TEST(CoordConv, KnownValuesBothWays) {
  const double rho0 = InitCoordConstants().rho0;
  struct Case {
    int32_t kind;
    TXY host;
    TXY file;
  };
  const Case cases[] = {
      {kCoordNegated, {100.0, 200.0}, {-100.0, -200.0}},
      {kCoordNegated, {-3.5, 0.0}, {3.5, -0.0}},
      {kCoordShifted, {3512345.6, 1234.5}, {512345.6, 1234.5}},
      {kCoordConic, {3000000.0, 5000000.0}, {12.0, 53.0}},
      {0, {3512345.6, -7.25}, {3512345.6, -7.25}},
      {2, {1.0, 2.0}, {1.0, 2.0}},
      {7, {1.0, 2.0}, {1.0, 2.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "kind " << c.kind << " host " << c.host.x << "," << c.host.y);
    TCoordConv conv(c.kind);
    TXY f = conv.ToFile(c.host.x, c.host.y);
    EXPECT_NEAR(f.x, c.file.x, 1e-9);
    EXPECT_NEAR(f.y, c.file.y, 1e-9);
    TXY h = conv.ToHost(c.file.x, c.file.y);
    EXPECT_NEAR(h.x, c.host.x, 1e-6);
    EXPECT_NEAR(h.y, c.host.y, 1e-6);
  }
  // At and beyond the apex of the cone the inverse gives the pole.
  TCoordConv conic(kCoordConic);
  for (double y : {rho0 + 5000000.0, rho0 + 6000000.0}) {
    TXY f = conic.ToFile(3100000.0, y);
    EXPECT_EQ(f.x, 12.0);
    EXPECT_EQ(f.y, 90.0);
  }
}

// Kind 3 against values computed apart from this code, from the projection's
// definition (R 6,371 km, standard parallel 53, central meridian 12, false
// easting 3,000 km, false northing 5,000 km): a wrong constant used both
// ways would still pass the round trips below. Host values are given to the
// micrometre, so they are met within 1e-6 m; degrees within 1e-9 (0.1 mm).
TEST(CoordConv, ConicAgainstIndependentValues) {
  struct Case {
    TXY lonLat;
    TXY host;
  };
  const Case cases[] = {
      {{14.42, 50.08}, {3172863.051893, 4678226.593933}},
      {{20.0, 60.0}, {3447625.342704, 5803347.854907}},
      {{5.5, 45.25}, {2487652.056768, 4161465.166008}},
      {{30.0, 35.0}, {4688863.958587, 3211476.707375}},
      {{358.0, 49.0}, {1982825.889897, 4654783.892621}},  // 2 deg west of Greenwich
  };
  TCoordConv conic(kCoordConic);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lonLat.x << "," << c.lonLat.y);
    const TXY h = conic.ToHost(c.lonLat.x, c.lonLat.y);
    EXPECT_NEAR(h.x, c.host.x, 1e-6);
    EXPECT_NEAR(h.y, c.host.y, 1e-6);
    const TXY f = conic.ToFile(c.host.x, c.host.y);
    EXPECT_NEAR(f.x, c.lonLat.x, 1e-9);
    EXPECT_NEAR(f.y, c.lonLat.y, 1e-9);
  }
}

// Points across the plane survive a round trip host -> degrees -> host, also
// west of the central meridian where the longitude wraps below zero.
TEST(CoordConv, ConicRoundTrip) {
  TCoordConv conic(kCoordConic);
  const TXY hosts[] = {{2500000.0, 4200000.0},
                       {3700000.0, 5800000.0},
                       {1200000.0, 4500000.0},
                       {-2000000.0, 3000000.0},
                       {3000000.0, 1000000.0}};
  for (const TXY& h : hosts) {
    SCOPED_TRACE(testing::Message() << h.x << "," << h.y);
    TXY f = conic.ToFile(h.x, h.y);
    EXPECT_GE(f.x, 0.0);
    EXPECT_LT(f.x, 360.0);
    EXPECT_LE(f.y, 90.0);
    TXY back = conic.ToHost(f.x, f.y);
    EXPECT_NEAR(back.x, h.x, 1e-5);
    EXPECT_NEAR(back.y, h.y, 1e-5);
  }
  // 10 deg west of the central meridian is stored as longitude 2, and
  // longitude 358 is 2 deg west of Greenwich.
  TXY west = conic.ToHost(2.0, 53.0);
  EXPECT_LT(west.x, 3000000.0);
  TXY wrapped = conic.ToHost(358.0, 53.0);
  TXY negative = conic.ToHost(-2.0, 53.0);
  EXPECT_NEAR(wrapped.x, negative.x, 1e-6);
  EXPECT_NEAR(wrapped.y, negative.y, 1e-6);
}

TEST(CoordConv, Round4HalvesToEven) {
  struct Case {
    double in, out;
  };
  // 1.03125 and 1.09375 are exact binary halves of the fourth decimal.
  const Case cases[] = {{12.345678, 12.3457}, {-12.345678, -12.3457},       {1.03125, 1.0312},
                        {1.09375, 1.0938},    {-1.03125, -1.0312},          {2.00004999, 2.0},
                        {0.0, 0.0},           {3512345.61234, 3512345.6123}};
  for (const Case& c : cases) EXPECT_EQ(Round4(c.in), c.out) << c.in;
  EXPECT_TRUE(std::isnan(Round4(NAN)));
  EXPECT_DOUBLE_EQ(Round4(1e300), 1e300);
}

}  // namespace
}  // namespace paz
