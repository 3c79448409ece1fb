// The Newell normal and the vector area of a closed ring of points: the normal
// and area of a wire, and so of a face (its outer wire's), wherever they are
// computed from positions.
//
// Measures read the ring about its first point: the sums then hold products of
// the ring's own extent, not of absolute coordinates, which cancel far from
// the origin (a unit square at 1e8 would otherwise lose its area entirely).
// A ring whose first point is the origin gives the same bits either way.
#pragma once

#include <cmath>
#include <optional>
#include <span>

#include "base/tolerances.h"
#include "base/vec3.h"

namespace quorvelid {

namespace detail {

// The unnormalised Newell vector of the ring read relative to o. Each component
// sums (a + b) (a - b) terms over the ring's edges in ring order. With o the
// origin every difference p - o is p itself, bit for bit.
[[nodiscard]] inline Point3 newell_vector(std::span<const Point3> p, Point3 o) noexcept {
  const std::size_t m = p.size();
  Point3 n{0.0, 0.0, 0.0};
  for (std::size_t i = 0; i < m; ++i) {
    const Point3 a = p[i] - o;
    const Point3 b = p[i + 1 == m ? 0 : i + 1] - o;
    n.x += (a.z + b.z) * (a.y - b.y);
    n.y += (a.x + b.x) * (a.z - b.z);
    n.z += (a.y + b.y) * (a.x - b.x);
  }
  return n;
}

// n / |n|, the length summing the squares z first; none below `least`.
[[nodiscard]] inline std::optional<Point3> unit_newell(Point3 n,
                                                       double least = tol::kDegenerate) noexcept {
  const double len = std::sqrt(n.z * n.z + (n.y * n.y + n.x * n.x));
  if (len < least) return std::nullopt;
  return Point3{n.x / len, n.y / len, n.z / len};
}

// The largest coordinate offset of the ring from o; NaN offsets are ignored.
[[nodiscard]] inline double reach_from(std::span<const Point3> p, Point3 o) noexcept {
  double reach = 0.0;
  for (const Point3& q : p) {
    const Point3 d = q - o;
    reach = std::fmax(reach, std::fmax(std::fabs(d.x), std::fmax(std::fabs(d.y), std::fabs(d.z))));
  }
  return reach;
}

}  // namespace detail

// The unit Newell normal from absolute coordinates. None below 3 points or for
// a Newell vector shorter than ring_normal's threshold (1e-10, less for a ring
// smaller than tol::kNormalExtent), so the Boolean operand's box test finds a
// normal wherever the face has one. Kept for that test, which reads the
// normal from absolute coordinates; measures use ring_normal.
[[nodiscard]] inline std::optional<Point3> newell_normal(std::span<const Point3> p) noexcept {
  if (p.size() < 3) return std::nullopt;
  return detail::unit_newell(detail::newell_vector(p, Point3{0.0, 0.0, 0.0}),
                             tol::degenerate_area(detail::reach_from(p, p[0])));
}

// The unit Newell normal of the ring read about its first point, so that it
// holds at any distance from the origin. None below 3 points or for a Newell
// vector shorter than 1e-10, or for a ring reaching less than
// tol::kNormalExtent from its first point, shorter than that share of 1e-10
// (tol::degenerate_area): a tiny face has the normal of its scaled-up copy.
[[nodiscard]] inline std::optional<Point3> ring_normal(std::span<const Point3> p) noexcept {
  if (p.size() < 3) return std::nullopt;
  return detail::unit_newell(detail::newell_vector(p, p[0]),
                             tol::degenerate_area(detail::reach_from(p, p[0])));
}

// ring_normal with the threshold fixed at 1e-10 whatever the ring's size. The
// weld fans every ring of a Boolean result that fails it: a small ring that
// fails only this test has a face normal and would triangulate, but its fan
// is a sound face too, and the weld's results keep their bits.
[[nodiscard]] inline std::optional<Point3> ring_normal_fixed(std::span<const Point3> p) noexcept {
  if (p.size() < 3) return std::nullopt;
  return detail::unit_newell(detail::newell_vector(p, p[0]));
}

// Twice the vector area of the ring about its first point: the sum, from -0.0
// in ring order, of the cross products of consecutive points relative to p[0].
// The enclosed area seen along a unit normal n is |0.5 n . ring_cross_sum|.
[[nodiscard]] inline Point3 ring_cross_sum(std::span<const Point3> p) noexcept {
  const std::size_t m = p.size();
  Point3 s{-0.0, -0.0, -0.0};
  if (m == 0) return s;
  const Point3 o = p[0];
  for (std::size_t i = 0; i < m; ++i) s = s + cross(p[i] - o, p[i + 1 == m ? 0 : i + 1] - o);
  return s;
}

}  // namespace quorvelid
