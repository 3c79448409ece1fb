#include "topology/face/face_measure.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>

#include "base/numeric.h"
#include "base/tolerances.h"
#include "geometry/point_bounds.h"
#include "topology/face/face.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"
#include "topology/wire/wire_measure.h"

namespace quorvelid::Face {

namespace {

constexpr double kDegrees = 57.29577951308232;
constexpr double kFourPi = 12.566370614359172;

}  // namespace

double area(const TopologyStore& store, FaceHandle face) {
  // One read of the face, which is also the stale check; a face without holes
  // copies no list.
  WireHandle outer;
  std::vector<WireHandle> inner;
  store.faces.read_live(face, [&](const FaceRecord& r) {
    outer = r.external_boundary;
    if (!r.internal_boundaries.empty()) inner = r.internal_boundaries;
  });
  const double a = Wire::area(store, outer);
  double holes = -0.0;
  for (const WireHandle& h : inner) holes += Wire::area(store, h);
  return a - holes;
}

std::optional<Point3> normal(const TopologyStore& store, FaceHandle face) {
  const std::optional<Point3> cached =
      store.faces.read(face, [](const FaceRecord& r) { return r.cached_normal; });
  if (cached) return cached;
  const WireHandle outer = external_boundary(store, face);
  const std::optional<Point3> n = Wire::normal(store, outer);
  if (!n) return std::nullopt;
  // The cache is the one field a query writes. Racing callers compute the same
  // value; the last store wins and readers never see a partial value.
  store.faces.write_cache(face, [&](const FaceRecord& r) { r.cached_normal = n; });
  return n;
}

Point3 center_of_mass(const TopologyStore& store, FaceHandle face) {
  const std::vector<Point3> ps = Vertex::points(store, vertices(store, face));
  if (ps.empty()) return {0.0, 0.0, 0.0};
  // Summed about the first vertex: the offsets stay as small as the face, so
  // the mean holds to the last bit of its position wherever the face lies.
  const Point3 o = ps[0];
  Point3 sum{0.0, 0.0, 0.0};
  for (const Point3& p : ps) sum = sum + (p - o);
  const double n = static_cast<double>(ps.size());
  return Point3{sum.x / n, sum.y / n, sum.z / n} + o;
}

std::array<double, 6> bounding_box(const TopologyStore& store, FaceHandle face) {
  return PointBounds::bounds_of(Vertex::points(store, vertices(store, face)));
}

double perimeter(const TopologyStore& store, FaceHandle face) {
  double sum = -0.0;
  for (const WireHandle& w : wires(store, face)) sum += Wire::length(store, w);
  return sum;
}

double compactness(const TopologyStore& store, FaceHandle face) {
  const double a = area(store, face);
  const double p = perimeter(store, face);
  if (p < tol::kDegenerate) return 0.0;
  return (a * kFourPi) / (p * p);
}

std::optional<std::array<double, 4>> plane_equation(const TopologyStore& store, FaceHandle face) {
  const std::optional<Point3> n = normal(store, face);
  if (!n) return std::nullopt;
  const Point3 c = center_of_mass(store, face);
  const double d = -((c.x * n->x + c.y * n->y) + c.z * n->z);
  return std::array<double, 4>{n->x, n->y, n->z, d};
}

std::optional<double> angle(const TopologyStore& store, FaceHandle a, FaceHandle b) {
  const std::optional<Point3> p = normal(store, a);
  if (!p) return std::nullopt;
  const std::optional<Point3> q = normal(store, b);
  if (!q) return std::nullopt;
  // Clamped by comparisons so that a NaN stays NaN.
  double t = dot(*p, *q);
  if (t < -1.0) t = -1.0;
  if (t > 1.0) t = 1.0;
  return std::acos(t) * kDegrees;
}

std::optional<double> compass_angle(const TopologyStore& store, FaceHandle face) {
  const std::optional<Point3> n = normal(store, face);
  if (!n) return std::nullopt;
  // x first: the bearing is measured from +Y towards +X.
  const double a = std::atan2(n->x, n->y) * kDegrees;
  return a < 0.0 ? 360.0 + a : a;
}

bool facing_toward(const TopologyStore& store, FaceHandle face, Point3 p) {
  const std::optional<Point3> n = normal(store, face);
  if (!n) return false;
  const Point3 c = center_of_mass(store, face);
  const Point3 u = normalize_or_zero(p - c);
  return dot(*n, u) > 0.0;
}

bool is_coplanar(const TopologyStore& store, FaceHandle a, FaceHandle b, double tolerance) {
  const std::optional<Point3> p = normal(store, a);
  const std::optional<Point3> q = normal(store, b);
  if (!p || !q) return false;
  const Point3 k = cross(*p, *q);
  if (dot(k, k) > tolerance * tolerance) return false;
  const Point3 c1 = center_of_mass(store, a);
  const Point3 c2 = center_of_mass(store, b);
  return std::fabs(dot(*p, c2 - c1)) < tolerance;
}

bool is_convex(const TopologyStore& store, FaceHandle face) {
  const std::vector<WireHandle> ws = wires(store, face);  // outer first, then holes
  if (ws.size() > 1) return false;
  const std::vector<Wire::WalkSegment> walk = Wire::walk_segments(store, ws[0]);
  const std::size_t m = walk.size();
  if (m < 3) return true;
  const std::optional<Point3> n = normal(store, face);
  if (!n) return true;
  // Turns are judged along the walk (each edge from its walk start to its walk
  // end), so an edge shared with a neighbouring face and walked against its
  // stored direction does not read as a reflex corner.
  std::vector<Point3> d;
  d.reserve(m);
  for (const Wire::WalkSegment& s : walk) d.push_back(normalize_or_zero(s.end - s.start));
  for (std::size_t i = 0; i < m; ++i) {
    const Point3 c = cross(d[i], d[i + 1 == m ? 0 : i + 1]);
    if (dot(*n, c) < -tol::kFlatSine) return false;
  }
  return true;
}

}  // namespace quorvelid::Face
