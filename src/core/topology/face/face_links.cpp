/*
 * Builds an edge along a face's normal and projects a wire onto a face's plane. Projection runs in
 * two steps. projection() computes every landing point from the store without creating anything,
 * and build_projection() then makes the vertices and the wire. project() chains the two, so a none
 * or a throw from the first step leaves the store untouched.
 */
#include "topology/face/face_links.h"

#include <cmath>
#include <vector>

#include "base/errors.h"
#include "base/tolerances.h"
#include "topology/edge/edge.h"
#include "topology/face/face_measure.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"

namespace quorvelid {

std::optional<EdgeHandle> Edge::by_face_normal(TopologyStore& store, FaceHandle face,
                                               double length) {
  // The centre is only read, so the none return below creates nothing. Only
  // by_origin_direction_length makes the two vertices and the edge.
  const Point3 c = Face::center_of_mass(store, face);
  const std::optional<Point3> n = Face::normal(store, face);
  if (!n) return std::nullopt;
  return Edge::by_origin_direction_length(store, c, *n, length);
}

std::optional<Wire::Projection> Wire::projection(const TopologyStore& store, WireHandle wire,
                                                 FaceHandle face, Point3 direction) {
  const std::vector<VertexHandle> v = Wire::vertices(store, wire);
  if (v.size() < 2) throw DomainError(kWireTooShort);
  Projection out;
  out.closed = Wire::is_closed(store, wire);
  const Point3 n = Face::normal(store, face).value_or(Point3{0.0, 0.0, 1.0});
  const Point3 c = Face::center_of_mass(store, face);
  const double d2 =
      (direction.x * direction.x + direction.y * direction.y) + direction.z * direction.z;
  Point3 dir = n;
  // Below the threshold the given direction counts as unset, so the projection runs along the unit
  // normal and den becomes 1.
  if (d2 >= tol::kShortDirectionSquared) {
    const double len = std::sqrt(d2);
    dir = {direction.x / len, direction.y / len, direction.z / len};
  }
  const double den = dot(n, dir);
  // Every landing point is computed before anything is created: a direction
  // parallel to the plane (den zero, or so small that a finite point lands at
  // infinity) yields none rather than vertices at non-finite coordinates.
  out.points.reserve(v.size());
  for (const VertexHandle& h : v) {
    const Point3 p = Vertex::point(store, h);
    // t is the signed step along dir to the plane. With n = dir = (0, 0, 1), the centre at the
    // origin and p = (1, 0, 5), t is -5 and q is (1, 0, 0).
    const double t = dot(c - p, n) / den;
    const Point3 q{p.x + t * dir.x, p.y + t * dir.y, p.z + t * dir.z};
    if (finite(p) && !finite(q)) return std::nullopt;
    out.points.push_back(q);
  }
  // A zero den whose points were all non-finite passes the loop's check, so this still returns
  // none for it.
  if (den == 0.0) return std::nullopt;
  return out;
}

WireHandle Wire::build_projection(TopologyStore& store, const Projection& projected) {
  std::vector<VertexHandle> created;
  created.reserve(projected.points.size());
  // One new vertex per landing point, in walk order, joined by by_vertices with the source wire's
  // closed flag.
  for (const Point3& q : projected.points) created.push_back(store.add_vertex(q.x, q.y, q.z));
  return Wire::by_vertices(store, std::move(created), projected.closed);
}

std::optional<WireHandle> Wire::project(TopologyStore& store, WireHandle wire, FaceHandle face,
                                        Point3 direction) {
  const std::optional<Projection> projected = projection(store, wire, face, direction);
  if (!projected) return std::nullopt;
  return build_projection(store, *projected);
}

}  // namespace quorvelid
