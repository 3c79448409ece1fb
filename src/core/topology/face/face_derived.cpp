#include "topology/face/face_derived.h"

#include <tsl/robin_map.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/numeric.h"
#include "base/tolerances.h"
#include "topology/face/face.h"
#include "topology/face/face_links.h"
#include "topology/face/face_measure.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"
#include "topology/wire/wire_offset.h"

namespace quorvelid::Face {

namespace {

constexpr int kMaxOffsetTrials = 50;
constexpr double kOffsetMiterThreshold = 2.0;

// The offset normal of a walked edge is its XY direction made unit; an edge
// whose XY projection has no length (or a non-finite one) has none.
bool has_xy_extent(const Wire::WalkSegment& s) {
  const Point3 u = normalize_or_zero(s.end - s.start);
  return std::isfinite(1.0 / std::sqrt(u.x * u.x + u.y * u.y));
}

// Twice the signed XY area of the walk: positive when it runs counter-clockwise
// seen from +z. Only its sign is used.
double signed_xy_area2(const std::vector<Wire::WalkSegment>& segments) {
  double sum = -0.0;
  for (const Wire::WalkSegment& s : segments) sum += s.start.x * s.end.y - s.end.x * s.start.y;
  return sum;
}

// Half the smaller world-axis extent of the points (NaN coordinates skipped),
// the inward distance at which an axis-aligned rectangle collapses.
double half_min_extent(const std::vector<Point3>& points) {
  double min_x = DBL_MAX, max_x = -DBL_MAX, min_y = DBL_MAX, max_y = -DBL_MAX;
  for (const Point3& p : points) {
    min_x = std::fmin(min_x, p.x);
    max_x = std::fmax(max_x, p.x);
    min_y = std::fmin(min_y, p.y);
    max_y = std::fmax(max_y, p.y);
  }
  return 0.5 * std::fmin(max_x - min_x, max_y - min_y);
}

}  // namespace

std::optional<FaceHandle> project(TopologyStore& store, FaceHandle face, FaceHandle target,
                                  Point3 direction) {
  const std::vector<WireHandle> wires = Face::wires(store, face);
  std::vector<std::optional<Wire::Projection>> projected;
  projected.reserve(wires.size());
  // All wires first: a short wire anywhere raises even when another wire has
  // already shown the direction to be parallel.
  for (const WireHandle& w : wires) {
    projected.push_back(Wire::projection(store, w, target, direction));
  }
  for (const auto& p : projected) {
    if (!p) return std::nullopt;
  }
  const WireHandle outer = Wire::build_projection(store, *projected.front());
  std::vector<WireHandle> holes;
  holes.reserve(projected.size() - 1);
  for (std::size_t k = 1; k < projected.size(); ++k) {
    holes.push_back(Wire::build_projection(store, *projected[k]));
  }
  return store.add_face(outer, std::move(holes));
}

FaceHandle scale_to_area(TopologyStore& store, FaceHandle face, double target_area) {
  // A negative target has no real scale factor, an infinite one no finite
  // coordinates: refuse both (and NaN) before anything exists.
  if (!(target_area >= 0.0) || !std::isfinite(target_area)) {
    throw DomainError(kScaleTargetInvalid);
  }
  const double a = area(store, face);
  if (tol::kDegenerate > a) return face;
  const Point3 c = center_of_mass(store, face);
  const std::vector<VertexHandle> distinct = vertices(store, face);
  const double s = std::sqrt(target_area / a);

  const std::vector<Point3> points = Vertex::points(store, distinct);
  tsl::robin_map<VertexHandle, VertexHandle, HandleHash> moved;
  moved.reserve(distinct.size());
  for (std::size_t k = 0; k < distinct.size(); ++k) {
    const Point3 p = points[k];
    moved.emplace(distinct[k], store.add_vertex((p.x - c.x) * s + c.x, (p.y - c.y) * s + c.y,
                                                (p.z - c.z) * s + c.z));
  }

  // Each wire keeps its own ring: merging the holes into the outer ring would
  // make one self-overlapping boundary.
  const std::vector<std::vector<VertexHandle>> rings = vertex_rings(store, face);
  std::vector<WireHandle> wires;
  wires.reserve(rings.size());
  for (std::size_t r = 0; r < rings.size(); ++r) {
    // The outer ring has at least 3 vertices (its area is positive); a hole
    // with fewer than 2 cannot be a wire and encloses nothing.
    if (r > 0 && rings[r].size() < 2) continue;
    std::vector<VertexHandle> ring;
    ring.reserve(rings[r].size());
    for (const VertexHandle& h : rings[r]) ring.push_back(moved.at(h));
    wires.push_back(Wire::by_vertices(store, std::move(ring), true));
  }
  const WireHandle outer = wires.front();
  wires.erase(wires.begin());
  return store.add_face(outer, std::move(wires));
}

std::optional<FaceHandle> by_offset_area(TopologyStore& store, FaceHandle face, double target_area,
                                         double tolerance) {
  const double a0 = area(store, face);
  const WireHandle outer = external_boundary(store, face);
  // Written so that a NaN area, target or tolerance goes on to the search.
  if (a0 <= target_area || target_area < tolerance) return std::nullopt;

  const std::vector<Wire::WalkSegment> segments = Wire::walk_segments(store, outer);
  for (const Wire::WalkSegment& s : segments) {
    if (!has_xy_extent(s)) return std::nullopt;
  }
  // The offset moves to the left of the walk: inward for a counter-clockwise
  // walk, outward for a clockwise one, so the latter takes negated distances.
  const bool ccw = signed_xy_area2(segments) > 0.0;
  const auto inward = [ccw](double d) { return ccw ? d : -d; };

  const std::vector<VertexHandle> distinct = vertices(store, face);
  double hi = distinct.size() < 3 ? 0.0 : half_min_extent(Vertex::points(store, distinct));
  double lo = 0.0;
  const double stop_width = tolerance / 10.0;

  // The trial area falls as the distance grows from 0 (the face) to hi.
  for (int trial = 0; trial < kMaxOffsetTrials; ++trial) {
    const double mid = (hi + lo) * 0.5;
    const WireHandle w = Wire::by_offset(store, outer, inward(mid), kOffsetMiterThreshold);
    const FaceHandle f = store.add_face(w, {});
    const double a = area(store, f);
    if (tolerance > std::fabs(a - target_area)) return f;
    if (a > target_area) {
      lo = mid;
    } else {
      hi = mid;
    }
    if (stop_width > std::fabs(hi - lo)) break;
  }
  const WireHandle w =
      Wire::by_offset(store, outer, inward((lo + hi) * 0.5), kOffsetMiterThreshold);
  return store.add_face(w, {});
}

VertexHandle vertex_by_parameters(TopologyStore& store, FaceHandle face, double u, double v) {
  const std::array<double, 6> box = bounding_box(store, face);
  const Point3 n = normal(store, face).value_or(Point3{0.0, 0.0, 1.0});
  const PlaneBasis basis = plane_basis(n);
  const Point3 c = center_of_mass(store, face);
  // World X extent scales U and world Y extent scales V, whichever way they
  // point.
  const double a = (box[3] - box[0]) * (u - 0.5);
  const double b = (box[4] - box[1]) * (v - 0.5);
  return store.add_vertex((c.x + a * basis.u.x) + b * basis.v.x,
                          (c.y + a * basis.u.y) + b * basis.v.y,
                          (c.z + a * basis.u.z) + b * basis.v.z);
}

VertexHandle internal_vertex(TopologyStore& store, FaceHandle face) {
  const Point3 c = center_of_mass(store, face);
  return store.add_vertex(c.x, c.y, c.z);
}

}  // namespace quorvelid::Face
