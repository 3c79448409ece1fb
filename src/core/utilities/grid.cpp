/*
 * Lays out grid geometry on a face in a basis built from its first three vertices. u runs along
 * the first edge, and v is perpendicular to it in the face's plane. Grid lines are placed by
 * parameters normalized to the face's extent in that basis, or by plain distances from chosen
 * origins. Each grid line gets two fresh vertices and a new edge, and each point gets a new
 * vertex; every result is collected into a cluster.
 */
#include "utilities/grid.h"

#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "base/cancel.h"
#include "base/numeric.h"
#include "topology/cluster/cluster.h"
#include "topology/face/face.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire_shapes.h"

namespace quorvelid::GridUtil {

namespace {

// The basis from the positions of the face's vertices in Face::vertices order;
// only the first three count.
FaceBasis basis_of(const std::vector<Point3>& p) {
  // Fewer than three positions yield a default-constructed basis.
  if (p.size() < 3) return FaceBasis{};
  const Point3 e1 = p[1] - p[0];
  // If the first three points are collinear, n is zero, and so is the v derived from it.
  const Point3 n = normalize_or_zero(cross(e1, p[2] - p[0]));
  const Point3 u = normalize_or_zero(e1);
  // n × u completes the in-plane pair, so v is perpendicular to u within the face's plane.
  return FaceBasis{p[0], u, normalize_or_zero(cross(n, u))};
}

// The first three entries are all the basis needs.
std::vector<Point3> leading_positions(const TopologyStore& store, FaceHandle face) {
  std::vector<VertexHandle> vs = Face::vertices(store, face);
  // Trimming to three avoids fetching positions the basis never reads.
  if (vs.size() > 3) vs.resize(3);
  return Vertex::points(store, vs);
}

// (base + a u) + b v, the one order in which every grid position is formed.
Point3 at(Point3 base, Point3 u, double a, Point3 v, double b) { return (base + u * a) + v * b; }

// Two new vertices and the edge from the first to the second.
EdgeHandle line(TopologyStore& store, Point3 from, Point3 to) {
  // Every call creates its own vertices, so crossing or touching grid lines never share a vertex.
  const VertexHandle a = store.add_vertex(from.x, from.y, from.z);
  const VertexHandle b = store.add_vertex(to.x, to.y, to.z);
  return store.add_edge(a, b);
}

}  // namespace

FaceBasis compute_face_basis(const TopologyStore& store, FaceHandle face) {
  return basis_of(leading_positions(store, face));
}

FaceHandle unit_square(TopologyStore& store) {
  const WireHandle outline = Wire::rectangle(store, {0.0, 0.0, 0.0}, 1.0, 1.0);
  return store.add_face(outline, {});
}

ClusterHandle edges_by_parameters(TopologyStore& store, FaceHandle face,
                                  const std::vector<double>& u_parameters,
                                  const std::vector<double>& v_parameters) {
  const std::vector<VertexHandle> vs = Face::vertices(store, face);
  // A face with fewer than three vertices gives an empty cluster here, while the distance variants
  // go ahead with whatever basis they get.
  if (vs.size() < 3) return Cluster::by_edges(store, {});
  const std::vector<Point3> positions = Vertex::points(store, vs);
  const FaceBasis basis = basis_of(positions);
  // The extent in the basis; fmin and fmax skip NaN coordinates.
  constexpr double kMax = std::numeric_limits<double>::max();
  // These start at the opposite extremes so that the first finite coordinate replaces both bounds.
  double u_min = kMax;
  double u_max = -kMax;
  double v_min = kMax;
  double v_max = -kMax;
  for (const Point3& p : positions) {
    const Point3 d = p - basis.origin;
    const double s = dot(d, basis.u);
    const double t = dot(d, basis.v);
    u_min = std::fmin(u_min, s);
    u_max = std::fmax(u_max, s);
    v_min = std::fmin(v_min, t);
    v_max = std::fmax(v_max, t);
  }
  std::vector<EdgeHandle> edges;
  edges.reserve(u_parameters.size() + v_parameters.size());
  CancelPoll poll;
  for (const double q : u_parameters) {
    poll.tick();
    // q maps the u extent linearly. For an extent of 0..4, q = 0.25 gives h = 1; values outside
    // 0..1 land beyond the face.
    const double h = u_min + q * (u_max - u_min);
    edges.push_back(line(store, at(basis.origin, basis.u, h, basis.v, v_min),
                         at(basis.origin, basis.u, h, basis.v, v_max)));
  }
  for (const double r : v_parameters) {
    poll.tick();
    // The same mapping along v: r = 0 lies on v_min and r = 1 on v_max.
    const double g = v_min + r * (v_max - v_min);
    edges.push_back(line(store, at(basis.origin, basis.u, u_min, basis.v, g),
                         at(basis.origin, basis.u, u_max, basis.v, g)));
  }
  return Cluster::by_edges(store, edges);
}

ClusterHandle edges_by_distances(TopologyStore& store, FaceHandle face,
                                 std::optional<Point3> u_origin, std::optional<Point3> v_origin,
                                 const std::vector<double>& u_distances,
                                 const std::vector<double>& v_distances) {
  const FaceBasis basis = compute_face_basis(store, face);
  const Point3 ou = u_origin.value_or(basis.origin);
  const Point3 ov = v_origin.value_or(basis.origin);
  // Only the first and last values of a list span the other family's lines.
  const double v_first = v_distances.empty() ? -10.0 : v_distances.front();
  const double v_last = v_distances.empty() ? 10.0 : v_distances.back();
  const double u_first = u_distances.empty() ? -10.0 : u_distances.front();
  const double u_last = u_distances.empty() ? 10.0 : u_distances.back();
  std::vector<EdgeHandle> edges;
  edges.reserve(u_distances.size() + v_distances.size());
  CancelPoll poll;
  // Each u-line sits at distance a from ou along u; v-lines are measured from ov, which may
  // differ.
  for (const double a : u_distances) {
    poll.tick();
    edges.push_back(
        line(store, at(ou, basis.u, a, basis.v, v_first), at(ou, basis.u, a, basis.v, v_last)));
  }
  for (const double b : v_distances) {
    poll.tick();
    edges.push_back(
        line(store, at(ov, basis.u, u_first, basis.v, b), at(ov, basis.u, u_last, basis.v, b)));
  }
  return Cluster::by_edges(store, edges);
}

ClusterHandle vertices_by_distances(TopologyStore& store, FaceHandle face,
                                    std::optional<Point3> origin,
                                    const std::vector<double>& u_distances,
                                    const std::vector<double>& v_distances) {
  const FaceBasis basis = compute_face_basis(store, face);
  const Point3 o = origin.value_or(basis.origin);
  // The whole count is checked before the first vertex is made: a product the
  // vertex table cannot hold fails without creating anything.
  const std::uint64_t nu = u_distances.size();
  const std::uint64_t nv = v_distances.size();
  // Dividing the maximum by nu detects a wrapping product nu * nv without computing it. An empty u
  // list skips the test, since its product is 0.
  if (nu != 0 && nv > std::numeric_limits<std::uint64_t>::max() / nu) {
    throw OutOfMemory("cannot allocate " + std::to_string(nu) + " x " + std::to_string(nv) +
                      " vertices");
  }
  std::vector<VertexHandle> vertices = Wire::reserve_points(store, nu * nv);
  CancelPoll poll;
  // Vertices are created with u in the outer loop, so the point for u index i and v index j ends
  // up at position i * nv + j.
  for (const double a : u_distances) {
    for (const double b : v_distances) {
      poll.tick();
      const Point3 p = at(o, basis.u, a, basis.v, b);
      vertices.push_back(store.add_vertex(p.x, p.y, p.z));
    }
  }
  return Cluster::by_vertices(store, vertices);
}

}  // namespace quorvelid::GridUtil
