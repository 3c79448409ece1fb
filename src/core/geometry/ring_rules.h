// The rules the phases of the triangulation share: when a tip is too straight
// to be an ear or a sliver that takes the side test, when an entry on a cut
// side blocks a tip, and the ring predicates the ear loop, the finish of a
// stalled ring and the plain reference loop of the tests all ask. Each rule is
// written here once, so the fast loop and the reference answer by the same
// rule. Notation as in polygon_triangulate.cpp.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/tolerances.h"
#include "base/vec3.h"
#include "geometry/triangulate_index.h"

namespace quorvelid::Polygon::detail {

// Rings shorter than this are scanned: building an index costs more.
constexpr std::size_t kIndexMinimum = 48;
// A corner whose squared sine at P lies below this is a sliver: the
// denominator ee ff - ef ef of its barycentric test, rounded to about 3u ee ff,
// then holds fewer than two correct digits and the test's answer near the
// triangle is noise (a fan across a ring 1e-6 thick has squared sines of
// 1e-20 and less). In rings of kIndexMinimum entries or more such corners take
// the side test about the normal (triangulate_index.h), which the run tree
// answers from a few boxes near the triangle; shorter rings, whose scan costs
// little whatever the test, keep the barycentric test throughout.
using tol::kSliverSine2;
// A corner whose squared sine lies below this is straight to within the
// rounding of its sides (a sine of some hundred ulps): its tip would cut a
// triangle of no area, so it is no ear, in rings that take the side test and
// in bridged rings (one listing a vertex twice). Three corners of holes on one
// line, met by bridges, are such corners; turned in the plane they turn left
// or right by rounding alone, and clipping the one that turns left by rounding
// would leave a ring that folds.
constexpr double kStraightSine2 = 1e-28;

// Twice the signed area of the plane triangle (a, b, c).
inline double orient(Vec2 a, Vec2 b, Vec2 c) {
  return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

// The squared sine of the corner's angle at P, or NaN for a zero side.
inline double squared_sine(const Corner& c) {
  const Point3 x = cross(c.e, c.f);
  return dot(x, x) / (c.ee * c.ff);
}

// On a bridged ring (one listing a vertex twice) an entry on the side that
// clipping a tip would cut (P N, ends excluded) also blocks the tip. The
// rounded barycentric test decides such an entry by the last bit of a + b, and
// rows of holes put hole corners on the sides cut between them: an ear taken
// across one leaves a ring that folds over the hole. Turned in the plane, those
// corners lie off the side by the rounding of their coordinates, so "on" means
// within kCutReach of |f| |g| (the rounding of the cross product's own terms,
// a few units of it) plus kCutReach of (|f| + |g|) times kCoordinateRounding
// times the corners' largest coordinate (their positions' own rounding, which
// dominates far from the origin): only entries that rounding alone keeps off
// the side count, and other rings keep the rounded answer; rings without holes
// are not asked.
constexpr double kCutReach = 8.0 * std::numeric_limits<double>::epsilon() / 2.0;
constexpr double kCoordinateRounding = 4.0;

inline double largest_coordinate(Point3 a) {
  return std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
}

// Inline: the ear loop asks it of every candidate entry of a bridged ring.
inline bool on_cut_side(const Corner& c, Point3 x) {
  const Point3 g = x - c.origin;
  const Point3 s = cross(c.f, g);
  const double f_len = std::sqrt(c.ff);
  const double g_len = length(g);
  const double scale = std::max(largest_coordinate(c.origin), largest_coordinate(x));
  const double linear = kCutReach * (f_len * g_len + kCoordinateRounding * (f_len + g_len) * scale);
  // Where the squared bound overflows or underflows only an exact zero counts.
  const double reach = linear * linear;
  const bool on_line =
      std::isnormal(reach) ? dot(s, s) <= reach : s.x == 0.0 && s.y == 0.0 && s.z == 0.0;
  if (!on_line) return false;
  const double along = dot(c.f, g);
  return along > 0.0 && along < c.ff;
}

// Whether some label occurs twice (a ring with hole bridges).
[[nodiscard]] bool lists_a_vertex_twice(const std::vector<std::uint32_t>& labels);

// Whether some entry of the ring (l, p) other than the corner's, and not the
// same vertex as one of them, lies in the closed triangle of the tip k (or, on
// a bridged ring, exactly on its cut side).
[[nodiscard]] bool holds_other_entry(const std::vector<std::uint32_t>& l,
                                     const std::vector<Point3>& p, std::size_t prev, std::size_t k,
                                     std::size_t next, bool bridged);

// Whether the ring's area about n stands clear of the rounding of its cross
// products (a ring on one line does not).
[[nodiscard]] bool bounds_area(const std::vector<Point3>& p, Point3 n);

}  // namespace quorvelid::Polygon::detail
