#include <cmath>
#include <vector>

#include "base/tolerances.h"
#include "topology/face/face.h"
#include "topology/face/face_measure.h"
#include "topology/store/handle_set.h"
#include "topology/vertex/vertex.h"

namespace quorvelid::Face {

namespace {

// Rings of a face with the positions of their entries.
struct RingPoints {
  std::vector<std::vector<VertexHandle>> handles;
  std::vector<std::vector<Point3>> points;
};

RingPoints ring_points(const TopologyStore& store, FaceHandle face) {
  RingPoints r;
  r.handles = vertex_rings(store, face);
  r.points.reserve(r.handles.size());
  for (const std::vector<VertexHandle>& ring : r.handles) {
    r.points.push_back(Vertex::points(store, ring));
  }
  return r;
}

// center_of_mass() from the rings already read: the same vertices (each once,
// first occurrence) summed in the same order about the same first vertex.
Point3 center_of_rings(const RingPoints& r) {
  Point3 sum{0.0, 0.0, 0.0};
  std::size_t count = 0;
  Point3 o{0.0, 0.0, 0.0};
  // Each ring is already free of repeats; only later rings can repeat
  // vertices of earlier ones.
  HandleSet<TopologyKind::Vertex> seen;
  for (std::size_t w = 0; w < r.handles.size(); ++w) {
    for (std::size_t i = 0; i < r.handles[w].size(); ++i) {
      if (w > 0 && seen.contains(r.handles[w][i])) continue;
      if (count == 0) o = r.points[w][i];
      sum = sum + (r.points[w][i] - o);
      ++count;
    }
    if (w + 1 < r.handles.size()) seen.insert(r.handles[w].begin(), r.handles[w].end());
  }
  if (count == 0) return {0.0, 0.0, 0.0};
  const double n = static_cast<double>(count);
  return Point3{sum.x / n, sum.y / n, sum.z / n} + o;
}

}  // namespace

PlaneBasis plane_basis(Point3 n) {
  // r is chosen away from n (a NaN n.x picks (0, 1, 0)), so r x n is never zero
  // for a unit n.
  const Point3 r = std::fabs(n.x) < 0.9 ? Point3{1.0, 0.0, 0.0} : Point3{0.0, 1.0, 0.0};
  Point3 u = cross(r, n);
  u = u * (1.0 / std::sqrt(dot(u, u)));
  return {u, cross(n, u)};
}

bool contains_point(const TopologyStore& store, FaceHandle face, Point3 p) {
  const std::optional<Point3> n = normal(store, face);
  if (!n) return false;
  const RingPoints rings = ring_points(store, face);
  const Point3 c = center_of_rings(rings);
  const double s = dot(p - c, *n);
  // Written as a negated comparison so that a NaN distance goes on.
  if (std::fabs(s) > tol::kDegenerate) return false;
  const PlaneBasis basis = plane_basis(*n);
  const double px = dot(p - c, basis.u);
  const double py = dot(p - c, basis.v);
  // One flag for all rings: flipping it on every crossing of every ring is the
  // parity of the per-ring answers, so a hole cuts its area out of the outer
  // ring's and a face without holes reads its boundary as one polygon.
  bool inside = false;
  std::vector<double> xs;
  std::vector<double> ys;
  for (const std::vector<Point3>& q : rings.points) {
    const std::size_t m = q.size();
    xs.resize(m);
    ys.resize(m);
    for (std::size_t i = 0; i < m; ++i) {
      xs[i] = dot(q[i] - c, basis.u);
      ys[i] = dot(q[i] - c, basis.v);
    }
    for (std::size_t i = 0; i < m; ++i) {
      const std::size_t j = i + 1 == m ? 0 : i + 1;
      if ((py < ys[i]) != (py < ys[j]) &&
          px < (py - ys[i]) * (xs[j] - xs[i]) / (ys[j] - ys[i]) + xs[i]) {
        inside = !inside;
      }
    }
  }
  return inside;
}

}  // namespace quorvelid::Face
