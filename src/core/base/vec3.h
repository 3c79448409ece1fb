// Plain 3-vector used for every point, direction, normal and centre.
#pragma once

#include <cmath>

namespace quorvelid {

struct Point3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

inline Point3 operator+(Point3 a, Point3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point3 operator-(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point3 operator*(Point3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }

// Dot products are summed as (x + y) + z throughout the kernel.
inline double dot(Point3 a, Point3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
inline Point3 cross(Point3 a, Point3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Point3 a) { return std::sqrt(dot(a, a)); }

// Every coordinate finite: a point with a NaN or an infinity is at a NaN or
// infinite distance from every other and coincides with nothing.
[[nodiscard]] inline bool finite(Point3 p) noexcept {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace quorvelid
