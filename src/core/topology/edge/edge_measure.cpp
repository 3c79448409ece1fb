// Edge measures and comparisons. Read-only: nothing here creates, changes or
// caches a record.
#include <cmath>

#include "base/tolerances.h"
#include "topology/edge/edge.h"
#include "topology/edge/edge_math.h"

namespace quorvelid::Edge {

namespace {

// Both end positions, read once per measure.
struct Ends {
  Point3 s;
  Point3 e;
};

// S then E, each through its own reader.
Ends ends(const TopologyStore& store, EdgeHandle edge) {
  const Point3 s = start_point(store, edge);
  const Point3 e = end_point(store, edge);
  return {s, e};
}

}  // namespace

// Squared length, with no square root: for ends (0,0,0) and (3,4,0) the difference is (3,4,0) and
// the result is 25.
double quadrance(const TopologyStore& store, EdgeHandle edge) {
  const Ends p = ends(store, edge);
  const Point3 d = p.e - p.s;
  return dot(d, d);
}

double length(const TopologyStore& store, EdgeHandle edge) {
  return std::sqrt(quadrance(store, edge));
}

Point3 direction(const TopologyStore& store, EdgeHandle edge) {
  const Ends p = ends(store, edge);
  return normalize_or_zero(p.e - p.s);
}

Point3 midpoint(const TopologyStore& store, EdgeHandle edge) {
  const Ends p = ends(store, edge);
  return {(p.s.x + p.e.x) * 0.5, (p.s.y + p.e.y) * 0.5, (p.s.z + p.e.z) * 0.5};
}

Point3 xy_normal(const TopologyStore& store, EdgeHandle edge) {
  return detail::xy_normal_of(direction(store, edge));
}

// t is not clamped: t = 2 on (0,0,0)-(3,4,0) gives (6,8,0), beyond the end.
Point3 evaluate(const TopologyStore& store, EdgeHandle edge, double t) {
  const Ends p = ends(store, edge);
  return detail::at_parameter(p.s, p.e, t);
}

// Projection parameter clamped to [0, 1]. On (0,0,0)-(4,0,0), the point (1,5,0) gives along 4 over
// q 16, so 0.25, and (5,0,0) gives along 20 ≥ 16, so 1. A zero-length edge returns 0 before any
// division.
double projection_parameter(const TopologyStore& store, EdgeHandle edge, Point3 point) {
  const Ends p = ends(store, edge);
  const Point3 d = p.e - p.s;
  const double along = dot(point - p.s, d);
  if (along <= 0.0) return 0.0;
  // A NaN projection fails both comparisons and comes out as NaN.
  const double q = dot(d, d);
  if (along >= q) return 1.0;
  return along / q;
}

Point3 closest_point(const TopologyStore& store, EdgeHandle edge, Point3 point) {
  const double t = projection_parameter(store, edge, point);
  return evaluate(store, edge, t);
}

// Measured to the clamped closest point, so a point beyond an end measures to that end.
double distance_to_point(const TopologyStore& store, EdgeHandle edge, Point3 point) {
  const Point3 c = closest_point(store, edge, point);
  const double dx = point.x - c.x;
  const double dy = point.y - c.y;
  const double dz = point.z - c.z;
  return std::sqrt(dz * dz + (dy * dy + dx * dx));
}

// Line a x + b y + c = 0 as (a, b, c) with (a, b) of unit length: ends (0,0) and (2,0) give (0,
// -1, 0).
Point3 equation_2d(const TopologyStore& store, EdgeHandle edge) {
  const Ends p = ends(store, edge);
  const double sx = p.s.x - p.e.x;
  const double ey = p.e.y - p.s.y;
  const double h = std::sqrt(sx * sx + ey * ey);
  // Vertical, zero-length and NaN edges have no XY line.
  if (!(h > tol::kDegenerate)) return {0.0, 0.0, 0.0};
  return {ey / h, sx / h, (p.e.x * p.s.y - p.s.x * p.e.y) / h};
}

// Degrees (the factor is 180 / pi), from 0 to 180; a zero direction makes c 0 and the angle 90.
double angle(const TopologyStore& store, EdgeHandle a, EdgeHandle b) {
  const Point3 ua = direction(store, a);
  const Point3 ub = direction(store, b);
  double c = dot(ua, ub);
  // Rounding can push |c| past 1; NaN must survive to acos.
  if (c < -1.0) c = -1.0;
  if (c > 1.0) c = 1.0;
  return std::acos(c) * 57.29577951308232;
}

// Squared sine of the angle: 0 for parallel of either sense, 1 for perpendicular.
double spread(const TopologyStore& store, EdgeHandle a, EdgeHandle b) {
  const Point3 c = cross(direction(store, a), direction(store, b));
  return dot(c, c);
}

// The tolerance bounds the sine of the angle; opposite directions count as parallel.
bool is_parallel(const TopologyStore& store, EdgeHandle a, EdgeHandle b, double tolerance) {
  const Point3 c = cross(direction(store, a), direction(store, b));
  return tolerance * tolerance > dot(c, c);
}

bool is_collinear(const TopologyStore& store, EdgeHandle a, EdgeHandle b, double tolerance) {
  if (!is_parallel(store, a, b, tolerance)) return false;
  // Distance from one edge's start to the other's infinite line, compared
  // squared like the parallel test. The line is a's unless a has length 0; two
  // zero-length edges are collinear when their starts lie within tolerance.
  const Point3 ua = direction(store, a);
  const Point3 ub = direction(store, b);
  const bool a_has_line = ua.x != 0.0 || ua.y != 0.0 || ua.z != 0.0;
  const Point3 u = a_has_line ? ua : ub;
  const Point3 w = a_has_line ? start_point(store, b) - start_point(store, a)
                              : start_point(store, a) - start_point(store, b);
  const Point3 off = cross(w, u);
  // u is zero only when both directions are; then the squared gap between the starts is used.
  const bool has_line = u.x != 0.0 || u.y != 0.0 || u.z != 0.0;
  const double d2 = has_line ? dot(off, off) : dot(w, w);
  return tolerance * tolerance > d2;
}

// Six times the volume of the tetrahedron on the four ends, not divided by any length, so it grows
// with the cube of the edge sizes.
bool is_coplanar(const TopologyStore& store, EdgeHandle a, EdgeHandle b, double tolerance) {
  const Ends p1 = ends(store, a);
  const Ends p2 = ends(store, b);
  const Point3 va = p1.e - p1.s;
  const Point3 vb = p2.s - p1.s;
  const Point3 vc = p2.e - p1.s;
  return tolerance > std::fabs(dot(va, cross(vb, vc)));
}

// Crossing in XY as t on a and u on b, each within [-tolerance, 1 + tolerance], with z taken from
// a at t. For a (0,0)-(2,0) and b (1,-1)-(1,1): den = 4 and t = u = 0.5, giving x = 1, y = 0.
std::optional<Point3> intersect_2d(const TopologyStore& store, EdgeHandle a, EdgeHandle b,
                                   double tolerance) {
  const Ends p1 = ends(store, a);
  const Ends p2 = ends(store, b);
  const double d1x = p1.e.x - p1.s.x;
  const double d1y = p1.e.y - p1.s.y;
  const double d2x = p2.e.x - p2.s.x;
  const double d2y = p2.e.y - p2.s.y;
  const double den = d2y * d1x - d2x * d1y;
  if (tolerance > std::fabs(den)) return std::nullopt;
  const double t = (d2x * (p1.s.y - p2.s.y) - d2y * (p1.s.x - p2.s.x)) / den;
  if (t < -tolerance || std::isnan(t)) return std::nullopt;
  const double u = (d1x * (p1.s.y - p2.s.y) - d1y * (p1.s.x - p2.s.x)) / den;
  if (std::isnan(u) || u > 1.0 + tolerance || t > 1.0 + tolerance || u < -tolerance) {
    return std::nullopt;
  }
  return Point3{p1.s.x + d1x * t, p1.s.y + d1y * t, (p1.e.z - p1.s.z) * t + p1.s.z};
}

}  // namespace quorvelid::Edge
