// Plane geometry of the reference host: vertices, boxes, ring areas, path
// lengths and the nearest point on a segment.
#pragma once

#include <span>

namespace paz::refhost {

struct TVertex {
  double x = 0;
  double y = 0;
  double z = 0;

  friend bool operator==(const TVertex&, const TVertex&) = default;
};

// An axis-aligned box that starts empty and grows with every point added.
struct TBox {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool valid = false;

  void Add(double x, double y);
  void Add(const TBox& other);
  bool Contains(double x, double y) const;
};

// Shoelace sum: positive for a counter-clockwise ring (x right, y up). The
// ring is taken as closed whether or not its last vertex repeats the first.
double RingSignedArea(std::span<const TVertex> ring);

// Length of the path through the vertices; closed adds the segment from the
// last vertex back to the first (nothing when they already coincide).
double PathLength(std::span<const TVertex> path, bool closed);

// The point of segment a-b nearest to (x, y), Z interpolated along it.
TVertex NearestOnSegment(const TVertex& a, const TVertex& b, double x, double y);

double Distance(double x1, double y1, double x2, double y2);

// Whether (x, y) lies inside the ring (closed whether or not its last vertex
// repeats the first); points on the boundary may fall either way.
bool PointInRing(std::span<const TVertex> ring, double x, double y);

}  // namespace paz::refhost
