// The unit Newell normal of a closed ring of points: the normal of a wire, and
// so of a face (its outer wire's), wherever it is computed from positions.
#pragma once

#include <cmath>
#include <optional>
#include <span>

#include "base/vec3.h"

namespace quorvelid {

// None below 3 points or for a Newell vector shorter than 1e-10. Each
// component sums (a + b) (a - b) terms over the ring's edges in ring order;
// the length sums the squares z first.
[[nodiscard]] inline std::optional<Point3> newell_normal(std::span<const Point3> p) noexcept {
  const std::size_t m = p.size();
  if (m < 3) return std::nullopt;
  Point3 n{0.0, 0.0, 0.0};
  for (std::size_t i = 0; i < m; ++i) {
    const Point3& a = p[i];
    const Point3& b = p[i + 1 == m ? 0 : i + 1];
    n.x += (a.z + b.z) * (a.y - b.y);
    n.y += (a.x + b.x) * (a.z - b.z);
    n.z += (a.y + b.y) * (a.x - b.x);
  }
  const double len = std::sqrt(n.z * n.z + (n.y * n.y + n.x * n.x));
  if (len < 1e-10) return std::nullopt;
  return Point3{n.x / len, n.y / len, n.z / len};
}

}  // namespace quorvelid
