// Entities derived from an edge. The given edge never changes: results are new
// vertices (add_vertex, never merged by position) joined by add_edge, which
// always makes a new edge since at least one end is new. When two vertices are
// made, the future start vertex is made first: ids and rows follow that order.
#include <cmath>

#include "base/tolerances.h"
#include "topology/edge/edge.h"
#include "topology/edge/edge_math.h"

namespace quorvelid::Edge {

namespace {

VertexHandle add_vertex_at(TopologyStore& store, Point3 p) {
  return store.add_vertex(p.x, p.y, p.z);
}

// New vertices at p then q, and the edge p -> q.
EdgeHandle new_edge(TopologyStore& store, Point3 p, Point3 q) {
  const VertexHandle a = add_vertex_at(store, p);
  const VertexHandle b = add_vertex_at(store, q);
  return store.add_edge(a, b);
}

// The edge from the kept start vertex to a new vertex at p.
EdgeHandle edge_from_start(TopologyStore& store, EdgeHandle edge, Point3 p) {
  const VertexHandle start = vertices(store, edge).first;
  const VertexHandle v = add_vertex_at(store, p);
  return store.add_edge(start, v);
}

}  // namespace

EdgeHandle normalized(TopologyStore& store, EdgeHandle edge) {
  const Point3 s = start_point(store, edge);
  const Point3 u = direction(store, edge);
  return new_edge(store, s, s + u);
}

EdgeHandle with_length(TopologyStore& store, EdgeHandle edge, double new_length) {
  const Point3 s = start_point(store, edge);
  const Point3 u = direction(store, edge);
  return new_edge(store, s,
                  {u.x * new_length + s.x, u.y * new_length + s.y, u.z * new_length + s.z});
}

EdgeHandle align_2d(TopologyStore& store, EdgeHandle edge) {
  const Point3 s = start_point(store, edge);
  const Point3 e = end_point(store, edge);
  return new_edge(store, {s.x, s.y, 0.0}, {e.x, e.y, 0.0});
}

EdgeHandle extend(TopologyStore& store, EdgeHandle edge, double distance, bool both_sides) {
  const Point3 u = direction(store, edge);
  const double a = std::fabs(distance);
  Point3 p = start_point(store, edge);
  Point3 q = end_point(store, edge);
  if (both_sides) {
    p = p - u * a;
    q = q + u * a;
  } else if (distance < 0.0) {
    p = p - u * a;
  } else if (distance > 0.0) {
    q = q + u * distance;
  }
  // A zero or NaN distance moves neither end; the copy is still made.
  return new_edge(store, p, q);
}

EdgeHandle trim(TopologyStore& store, EdgeHandle edge, double t1, double t2) {
  const double c1 = detail::clamp_unit(t1);
  const double c2 = detail::clamp_unit(t2);
  const Point3 s = start_point(store, edge);
  const Point3 e = end_point(store, edge);
  return new_edge(store, detail::at_parameter(s, e, c1), detail::at_parameter(s, e, c2));
}

EdgeHandle offset_2d(TopologyStore& store, EdgeHandle edge, double offset) {
  const Point3 n = xy_normal(store, edge);
  const Point3 s = start_point(store, edge);
  const Point3 e = end_point(store, edge);
  // n.z is 0, so z gains offset * 0 (NaN for an infinite or NaN offset).
  return new_edge(store, s + n * offset, e + n * offset);
}

EdgeHandle reverse(TopologyStore& store, EdgeHandle edge) {
  const auto [start, end] = vertices(store, edge);
  return store.add_edge_no_share(end, start);
}

std::pair<EdgeHandle, EdgeHandle> split_at(TopologyStore& store, EdgeHandle edge, double t) {
  const auto [start, end] = vertices(store, edge);
  const VertexHandle m = add_vertex_at(store, evaluate(store, edge, t));
  const EdgeHandle first = store.add_edge(start, m);
  const EdgeHandle second = store.add_edge(m, end);
  return {first, second};
}

std::optional<EdgeHandle> extend_to_edge(TopologyStore& store, EdgeHandle edge, EdgeHandle other,
                                         double tolerance) {
  const Point3 s0 = start_point(store, edge);
  const Point3 e0 = end_point(store, edge);
  const Point3 s1 = start_point(store, other);
  const Point3 e1 = end_point(store, other);
  const double d0x = e0.x - s0.x;
  const double d0y = e0.y - s0.y;
  const double d1x = e1.x - s1.x;
  const double d1y = e1.y - s1.y;
  const double den = d1y * d0x - d1x * d0y;
  // Exactly parallel directions (den == 0) have no crossing whatever the
  // tolerance: a tolerance of 0 or below must not divide by zero and place a
  // vertex at infinity.
  if (tolerance > std::fabs(den) || den == 0.0) return std::nullopt;
  // No range test: the crossing may lie before, on or beyond this edge.
  const double t = (d1x * (s0.y - s1.y) - d1y * (s0.x - s1.x)) / den;
  const Point3 p{s0.x + d0x * t, s0.y + d0y * t, s0.z + t * (e0.z - s0.z)};
  return edge_from_start(store, edge, p);
}

std::optional<EdgeHandle> trim_by_edge(TopologyStore& store, EdgeHandle edge, EdgeHandle cutter,
                                       double tolerance) {
  const std::optional<Point3> p = intersect_2d(store, edge, cutter, tolerance);
  if (!p) return std::nullopt;
  return edge_from_start(store, edge, *p);
}

VertexHandle vertex_by_distance(TopologyStore& store, EdgeHandle edge, double distance) {
  const double len = length(store, edge);
  const double k = len > tol::kDegenerate ? detail::clamp_unit(distance / len) : 0.0;
  const Point3 s = start_point(store, edge);
  const Point3 e = end_point(store, edge);
  return add_vertex_at(store, detail::at_parameter(s, e, k));
}

VertexHandle vertex_by_parameter(TopologyStore& store, EdgeHandle edge, double t) {
  return add_vertex_at(store, evaluate(store, edge, detail::clamp_unit(t)));
}

VertexHandle bisect(TopologyStore& store, EdgeHandle edge, double t) {
  return add_vertex_at(store, evaluate(store, edge, t));
}

}  // namespace quorvelid::Edge
