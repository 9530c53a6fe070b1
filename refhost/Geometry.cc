/*
 * Implements the plane geometry declared in the header: growing and testing boxes, the signed area
 * of a ring, path length, the nearest point on a segment and an even-odd point-in-ring test. Every
 * function reads only x and y, except NearestOnSegment, which also interpolates z.
 */
#include "refhost/Geometry.h"

#include <algorithm>
#include <cmath>

namespace paz::refhost {

void TBox::Add(double x, double y) {
  // The first point makes a zero-size box; without the valid flag the default zeros would pull the
  // origin in. Add(5,7) then Add(2,9) gives x1=2, x2=5, y1=7, y2=9.
  if (!valid) {
    x1 = x2 = x;
    y1 = y2 = y;
    valid = true;
    return;
  }
  x1 = std::min(x1, x);
  y1 = std::min(y1, y);
  x2 = std::max(x2, x);
  y2 = std::max(y2, y);
}

void TBox::Add(const TBox& other) {
  if (!other.valid) return;
  Add(other.x1, other.y1);
  Add(other.x2, other.y2);
}

bool TBox::Contains(double x, double y) const {
  return valid && x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

double RingSignedArea(std::span<const TVertex> ring) {
  if (ring.size() < 3) return 0;
  // Coordinates relative to the first vertex keep the sum exact enough for
  // national grids with coordinates in the millions.
  const double ox = ring[0].x, oy = ring[0].y;
  double sum = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const TVertex& a = ring[i];
    // The modulo wrap closes the ring, and a repeated last vertex only adds a zero term. For the
    // square (0,0),(1,0),(1,1),(0,1) the terms are 0, 1, 1 and 0, so the area is 2/2 = 1.
    const TVertex& b = ring[(i + 1) % ring.size()];
    sum += (a.x - ox) * (b.y - oy) - (b.x - ox) * (a.y - oy);
  }
  return sum / 2;
}

double Distance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

double PathLength(std::span<const TVertex> path, bool closed) {
  double length = 0;
  for (size_t i = 1; i < path.size(); ++i) {
    length += Distance(path[i - 1].x, path[i - 1].y, path[i].x, path[i].y);
  }
  if (closed && path.size() > 2) {
    length += Distance(path.back().x, path.back().y, path.front().x, path.front().y);
  }
  return length;
}

TVertex NearestOnSegment(const TVertex& a, const TVertex& b, double x, double y) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // t is the projection of the point onto the line through a and b, and a zero-length segment
  // gives a. With a=(0,0), b=(10,0): (4,3) gives t=0.4 and the point (4,0); (-2,1) is clamped to
  // t=0, which is a.
  double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return {a.x + t * dx, a.y + t * dy, a.z + t * (b.z - a.z)};
}

bool PointInRing(std::span<const TVertex> ring, double x, double y) {
  bool inside = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const TVertex& a = ring[i];
    const TVertex& b = ring[j];
    // Only edges that straddle the horizontal line through y count, so b.y never equals a.y in the
    // division. Each crossing to the right of x flips inside.
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
      inside = !inside;
    }
  }
  return inside;
}

}  // namespace paz::refhost
