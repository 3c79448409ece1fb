/*
 * Computes the per-axis mean and the axis-aligned bounding box of a point list, each giving all
 * zeros for an empty list.
 */
#include "geometry/point_bounds.h"

#include <cmath>

namespace quorvelid::PointBounds {

Point3 mean_of(const std::vector<Point3>& ps) {
  if (ps.empty()) return {0.0, 0.0, 0.0};
  double sx = 0.0, sy = 0.0, sz = 0.0;
  for (const Point3& p : ps) {
    sx += p.x;
    sy += p.y;
    sz += p.z;
  }
  // The count is converted once: for x values 1, 2 and 6, sx is 9 and the mean x is 3.
  const double n = static_cast<double>(ps.size());
  return {sx / n, sy / n, sz / n};
}

std::array<double, 6> bounds_of(const std::vector<Point3>& ps) {
  if (ps.empty()) return {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  Point3 lo = ps[0];
  Point3 hi = ps[0];
  for (std::size_t i = 1; i < ps.size(); ++i) {
    const Point3& q = ps[i];
    lo = {std::fmin(lo.x, q.x), std::fmin(lo.y, q.y), std::fmin(lo.z, q.z)};
    hi = {std::fmax(hi.x, q.x), std::fmax(hi.y, q.y), std::fmax(hi.z, q.z)};
  }
  return {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
}

}  // namespace quorvelid::PointBounds
