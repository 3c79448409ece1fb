// Wire generators: planar outlines (regular, curved and structural profiles),
// a straight line and a rising spiral.
//
// Every generator computes its points in a fixed order, creates one new vertex
// per point (never reusing a vertex at the same position) and joins them with
// Wire::by_vertices, so every edge is new and runs forward along the wire.
// Outlines lie in the plane z = origin.z. No size, radius or angle is checked:
// zero, negative and non-finite values reach the coordinates unchanged.
//
// Point counts are checked before anything is created: a count whose
// arithmetic wraps 64 bits throws OverflowError (kPointCountOverflow), and a
// count the tables or the memory cannot hold throws OutOfMemory ("cannot
// allocate {count} vertices", TopologyStore::check_room).
//
// Floating-point formulas are evaluated exactly in the order written in the
// implementation (results are compared bit for bit); angles in radians unless
// named otherwise.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::Wire {

inline constexpr const char* kPointCountOverflow = "Wire point count does not fit in 64 bits";

// ---- regular and curved outlines ----

// Closed 4-point wire: corner, corner + (w, 0, 0), corner + (w, l, 0), corner + (0, l, 0).
WireHandle rectangle(TopologyStore& store, Point3 corner, double width, double length);

// The lower-left corner of a width x length outline placed at p: p itself, or
// p - (width * 0.5, length * 0.5, 0) when `centred`. Halving by 0.5 is exact,
// so a centred outline is symmetric about p bit for bit.
[[nodiscard]] Point3 placed_corner(Point3 p, double width, double length, bool centred);

// The rectangle placed at p: centred on it, or with its lower-left corner there.
WireHandle rectangle(TopologyStore& store, Point3 p, double width, double length, bool centred);

// A size x size square placed like the rectangle.
WireHandle square(TopologyStore& store, Point3 p, double size, bool centred);

// Closed regular polygon of max(sides, 3) points on a circle around centre,
// the first on +x, counter-clockwise for a positive radius.
WireHandle circle(TopologyStore& store, Point3 centre, std::uint64_t sides, double radius);

// Points on the ellipse with semi-axes width / 2 (x) and length / 2 (y) from
// from_angle to to_angle (degrees): n + 1 samples for n = max(sides, 3), or n when
// close is set and the sweep is a full turn (|to - from| >= 359.9999999999 degrees),
// so that a closed full ellipse does not repeat its first point.
WireHandle ellipse(TopologyStore& store, Point3 centre, std::uint64_t sides, bool close,
                   double width, double length, double from_angle, double to_angle);

// Closed star of 2 max(rays, 3) points alternating between radius_a (even points,
// the first straight below the centre) and radius_b.
WireHandle star(TopologyStore& store, Point3 centre, std::uint64_t rays, double radius_a,
                double radius_b);

// Closed super-ellipse of max(sides, 4) points: radius (sgn(c) |c|^e, sgn(s) |s|^e)
// around centre with e = 2 / exponent; exponent 2 gives a circle.
WireHandle squircle(TopologyStore& store, Point3 centre, std::uint64_t sides, double radius,
                    double exponent);

// The squircle of two exponents: only their mean (a + b) * 0.5 shapes it.
WireHandle squircle(TopologyStore& store, Point3 centre, std::uint64_t sides, double radius,
                    double exponent_a, double exponent_b);

// Open wire of one edge from origin to origin + length * unit(direction); a zero
// (or overflowing) direction gives two vertices at origin.
WireHandle line(TopologyStore& store, Point3 origin, double length, Point3 direction);

// A line's direction given as a list of components: x, y and z in order, a
// missing x taken as 1 and a missing y or z as 0 (an empty list is +x);
// components past the third are ignored.
[[nodiscard]] Point3 line_direction(std::span<const double> components);

// Open wire of sides * turns edges rising from origin.z to origin.z + height while
// the radius grows from radius_a to radius_b over `turns` revolutions. Throws
// OverflowError when sides * turns + 1 wraps and DomainError "Wire requires at least
// 2 vertices" when sides * turns is zero.
WireHandle spiral(TopologyStore& store, Point3 origin, std::uint64_t sides, std::uint64_t turns,
                  double radius_a, double radius_b, double height, bool clockwise);

// ---- structural profiles ----
// Closed outlines whose own (0, 0) is the origin (never centred on it); x runs
// along the width, y along the length. Counter-clockwise seen from +z when the
// sizes are positive and each thickness is smaller than what it cuts.

// 4 points: bottom side of width_a from offset_a, top side of width_b from offset_b at
// height length.
WireHandle trapezoid(TopologyStore& store, Point3 origin, double width_a, double width_b,
                     double offset_a, double offset_b, double length);
// 6 points: leg of thickness a on the left, arm of thickness b along the top.
WireHandle l_shape(TopologyStore& store, Point3 origin, double width, double length, double a,
                   double b);
// 8 points: stem of thickness a centred on x = width / 2 under a top bar of thickness b.
WireHandle t_shape(TopologyStore& store, Point3 origin, double width, double length, double a,
                   double b);
// 8 points: back of thickness a on the left, two flanges of thickness c; opens to +x.
WireHandle c_shape(TopologyStore& store, Point3 origin, double width, double length, double a,
                   double c);
// 12 points: bottom flange b, top flange c, centred web of thickness a.
WireHandle i_shape(TopologyStore& store, Point3 origin, double width, double length, double a,
                   double b, double c);
// 12 points: vertical bar of width a centred on x = width / 2 crossing a horizontal
// bar of height b centred on y = length / 2.
WireHandle cross_shape(TopologyStore& store, Point3 origin, double width, double length, double a,
                       double b);

// ---- shared by the generators ----

// The rows of a wire through `points` new vertices: as many vertices, as many
// edges (one more than an open wire needs) and the wire.
[[nodiscard]] constexpr RowCounts wire_rows(std::uint64_t points) noexcept {
  return {points, points, 1, 0, 0, 0, 0, 0};
}

// An empty handle list with room for rows[vertex] points, after
// store.reserve(rows, working_bytes): a creation that cannot fit fails here,
// before its first vertex, with OutOfMemory ("cannot allocate {count}
// vertices" when the vertices come first).
[[nodiscard]] std::vector<VertexHandle> reserve_points(TopologyStore& store, const RowCounts& rows,
                                                       std::uint64_t working_bytes = 0);
// The same for `count` vertices alone.
[[nodiscard]] std::vector<VertexHandle> reserve_points(TopologyStore& store, std::uint64_t count);

}  // namespace quorvelid::Wire
