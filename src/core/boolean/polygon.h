// Plain polygons for the Boolean kernel: a ring of points and the plane it
// lies in. Nothing here reads the store; the operands are copied into polygons
// once (boolean_operand.h) and every later phase works on these copies.
//
// Tolerance: a point is on a plane when its signed distance is within
// tol::kPlaneEpsilon (base/tolerances.h says why).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/tolerances.h"
#include "base/vec3.h"

namespace quorvelid::Boolean {

// The points p with dot(normal, p) == offset; normal has unit length.
struct Plane {
  Point3 normal;
  double offset = 0.0;
};

// A planar ring of at least 3 points (closed implicitly) and its plane, whose
// normal is the ring's Newell normal (counter-clockwise seen from its front).
struct Polygon {
  std::vector<Point3> points;
  Plane plane;
};

// Where a ring lies relative to a plane: Front (some point in front, none
// behind), Back, Spanning (points on both sides) or Coplanar (all on it).
enum class Side : std::uint8_t { Front, Back, Spanning, Coplanar };

[[nodiscard]] inline double signed_distance(const Plane& plane, Point3 p) {
  return dot(plane.normal, p) - plane.offset;
}

// The unit Newell normal of the ring and the mean distance of its points along
// it; nullopt for fewer than 3 points or a Newell vector shorter than 1e-12
// (a ring of no area).
[[nodiscard]] std::optional<Plane> ring_plane(std::span<const Point3> ring);

// The signed volume enclosed by rings that bound a solid (positive when they
// face outward): the sum of the fan tetrahedra from the origin. Exact for any
// closed set of planar rings, whatever their convexity.
[[nodiscard]] double signed_volume_term(const std::vector<Point3>& ring);

[[nodiscard]] Side classify(const Plane& plane, const std::vector<Point3>& ring);

// Whether unit normals a and b are within tol::kNearParallelSine of parallel,
// either way.
[[nodiscard]] bool near_parallel(Point3 a, Point3 b);

// classify() for a piece of a polygon whose plane has unit normal `normal`:
// a ring classify() finds spanning is Coplanar when its plane is nearly the
// node's (normals within tol::kNearParallelSine, either way) and every point
// lies within tol::kNearPlane of it. Such a cut would run where the two nearly
// equal planes cross, as ill-placed as their angle is small, and leave pieces
// on both sides of the other solid's face thinner than the weld can part.
[[nodiscard]] Side classify_piece(const Plane& plane, Point3 normal,
                                  const std::vector<Point3>& ring);

// The side of a point at signed distance d: -1 behind, 0 on, +1 in front.
[[nodiscard]] inline int side_of(double d) {
  return d > tol::kPlaneEpsilon ? 1 : (d < -tol::kPlaneEpsilon ? -1 : 0);
}

// The crossing of the segment from f (in front) to b (behind) with the plane:
// split_ring's crossing point, for walks that keep a ring in another form.
[[nodiscard]] Point3 crossing(const Plane& plane, Point3 f, Point3 b);

// Splits a ring by the plane into the part in front and the part behind
// (points on the plane go to both). A part with fewer than 3 points is left
// empty. Crossing points are computed from the point in front, so the same
// segment met by two polygons in either direction gives the same point.
void split_ring(const Plane& plane, const std::vector<Point3>& ring, std::vector<Point3>& front,
                std::vector<Point3>& back);

// The ring reversed (its plane faces the other way).
[[nodiscard]] Polygon flipped(const Polygon& polygon);

// Axis-aligned box {min x, min y, min z, max x, max y, max z}.
using Box = std::array<double, 6>;
[[nodiscard]] Box ring_box(const std::vector<Point3>& ring);
[[nodiscard]] bool boxes_meet(const Box& a, const Box& b);

}  // namespace quorvelid::Boolean
