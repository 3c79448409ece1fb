// Point formulas shared by the edge measures and the derived edges. Each keeps
// the one operation order the results are compared against bit for bit.
#pragma once

#include "base/numeric.h"
#include "base/vec3.h"

namespace quorvelid::Edge::detail {

// S + t (E - S), per coordinate as (E_c - S_c) * t + S_c.
inline Point3 at_parameter(Point3 s, Point3 e, double t) {
  return {(e.x - s.x) * t + s.x, (e.y - s.y) * t + s.y, (e.z - s.z) * t + s.z};
}

// Clamp to [0, 1] that keeps NaN: raised to 0 first, then lowered to 1.
inline double clamp_unit(double t) {
  if (t < 0.0) t = 0.0;
  if (t > 1.0) t = 1.0;
  return t;
}

// The XY normal of a unit direction u: ((-uy) w, ux w, 0) with w = 1 / |(ux, uy)|,
// or the zero vector when w is not finite and positive (vertical or zero u).
inline Point3 xy_normal_of(Point3 u) {
  const double w = 1.0 / std::sqrt(u.x * u.x + u.y * u.y);
  if (std::isfinite(w) && w > 0.0) return {(-u.y) * w, u.x * w, 0.0};
  return {0.0, 0.0, 0.0};
}

}  // namespace quorvelid::Edge::detail
