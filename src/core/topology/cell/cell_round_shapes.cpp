/*
 * Builds the faceted round solids and the pyramid roof. Each builder works out its counts,
 * reserves room for the whole solid before the first vertex, and appends the vertices ring by ring
 * into one vector. It then makes faces by indexing that vector through a small lambda that wraps
 * the last index back to the first, joins the faces into a shell with Shell::by_faces and makes a
 * cell from it. The cone checks room for all of its parts, then builds a circle face and hands it
 * to pyramid_roof. A CancelPoll is ticked once per vertex or face in each long loop.
 */
#include "topology/cell/cell_round_shapes.h"

#include <cmath>

#include "base/cancel.h"
#include "base/memory_budget.h"
#include "topology/cell/cell_roof_base.h"
#include "topology/face/face.h"
#include "topology/shell/shell.h"
#include "topology/wire/wire.h"
#include "topology/wire/wire_shapes.h"

namespace quorvelid::Cell {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
// Below this |n.z| the torus frame starts from +Z, else from +X.
constexpr double kAxisNearZ = 0.9;

// a * b + c, saturated: a count past 64 bits is refused by check_room.
std::uint64_t count_of(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  return saturated_add(saturated_mul(a, b), c);
}

// Room for the vertices, edges and faces (and as many wires) of a solid and
// its shell and cell, before its first vertex.
std::vector<VertexHandle> reserve_solid(TopologyStore& store, std::uint64_t vertices,
                                        std::uint64_t edges, std::uint64_t faces) {
  return Wire::reserve_points(store, RowCounts{vertices, edges, faces, faces, 1, 1, 0, 0});
}

// Divides each component by the length with no guard, so a zero vector yields NaN components.
Point3 unit(Point3 v) {
  const double l = length(v);
  return {v.x / l, v.y / l, v.z / l};
}

}  // namespace

CellHandle sphere(TopologyStore& store, Point3 c, double r, std::uint64_t u_segments,
                  std::uint64_t v_segments) {
  // The segment counts are clamped rather than refused; for example, u_segments = 3 becomes u = 4.
  const std::uint64_t u = u_segments < 4 ? 4 : u_segments;
  const std::uint64_t v = v_segments < 2 ? 2 : v_segments;
  // Euler: edges = vertices + faces - 2.
  const std::uint64_t vertex_count = count_of(u, v - 1, 2);
  const std::uint64_t face_count = count_of(u, v, 0);
  // The edge count passed here is vertices + faces, two above Euler's figure. For u = 4 and v = 2
  // this gives 6 vertices, 8 faces and 14 edges reserved.
  std::vector<VertexHandle> vs =
      reserve_solid(store, vertex_count, saturated_add(vertex_count, face_count), face_count);
  CancelPoll poll;
  // The south pole goes first, so it sits at index 0 and vs.front() finds it; the north pole is
  // pushed last and is vs.back().
  vs.push_back(store.add_vertex(c.x, c.y, c.z - r));
  for (std::uint64_t k = 1; k < v; ++k) {
    // phi runs from pi / v to (v - 1) pi / v, so z rises from south to north. With v = 2 the
    // single ring has phi = pi / 2, so z = c.z and rho = r: the equator.
    const double phi = (static_cast<double>(k) * kPi) / static_cast<double>(v);
    const double z = c.z - std::cos(phi) * r;
    const double rho = std::sin(phi) * r;
    for (std::uint64_t j = 0; j < u; ++j) {
      poll.tick();
      const double theta = (static_cast<double>(j) * kTwoPi) / static_cast<double>(u);
      vs.push_back(store.add_vertex(rho * std::cos(theta) + c.x, rho * std::sin(theta) + c.y, z));
    }
  }
  vs.push_back(store.add_vertex(c.x, c.y, c.z + r));
  const VertexHandle south = vs.front();
  const VertexHandle north = vs.back();
  // Ring k (1-based) starts at 1 + (k - 1) u.
  const auto ring = [&](std::uint64_t k, std::uint64_t j) {
    // j == u wraps to the ring's first vertex, so the last triangle or quad of each ring closes
    // it. With u = 4, ring(1, 4) is vs[1].
    return vs[1 + (k - 1) * u + (j == u ? 0 : j)];
  };
  std::vector<FaceHandle> faces;
  faces.reserve(static_cast<std::size_t>(u * v));
  for (std::uint64_t j = 0; j < u; ++j) {
    poll.tick();
    faces.push_back(closed_face(store, {south, ring(1, j), ring(1, j + 1)}));
  }
  // Builds the v - 2 bands between rings k and k + 1; with v = 2 there is no band and the two caps
  // meet at the single ring.
  for (std::uint64_t k = 1; k + 1 < v; ++k) {
    for (std::uint64_t j = 0; j < u; ++j) {
      poll.tick();
      faces.push_back(
          closed_face(store, {ring(k, j), ring(k + 1, j), ring(k + 1, j + 1), ring(k, j + 1)}));
    }
  }
  for (std::uint64_t j = 0; j < u; ++j) {
    poll.tick();
    faces.push_back(closed_face(store, {ring(v - 1, j), north, ring(v - 1, j + 1)}));
  }
  return store.add_cell(Shell::by_faces(store, std::move(faces)), {});
}

CellHandle torus(TopologyStore& store, Point3 c, double major_radius, double minor_radius,
                 std::uint64_t u_segments, std::uint64_t v_segments,
                 const std::optional<std::vector<double>>& direction) {
  const std::uint64_t u = u_segments < 4 ? 4 : u_segments;
  const std::uint64_t v = v_segments < 4 ? 4 : v_segments;
  Point3 d{0.0, 0.0, 1.0};
  if (direction && !direction->empty()) {
    const std::vector<double>& x = *direction;
    d = {x[0], x.size() > 1 ? x[1] : 0.0, x.size() > 2 ? x[2] : 1.0};
  }
  const Point3 n = unit(d);
  // Picks a helper axis far from n, so that cross(n, h) is never near zero. For n = +Z, |n.z| = 1,
  // so h = +X, giving U = (0, 1, 0) and W = (-1, 0, 0).
  const Point3 h = std::fabs(n.z) < kAxisNearZ ? Point3{0.0, 0.0, 1.0} : Point3{1.0, 0.0, 0.0};
  const Point3 U = unit(cross(n, h));
  const Point3 W = unit(cross(n, U));
  std::vector<VertexHandle> vs =
      reserve_solid(store, count_of(u, v, 0), count_of(u, v, 2), count_of(u, v, 0));
  CancelPoll poll;
  for (std::uint64_t i = 0; i < u; ++i) {
    const double theta = (static_cast<double>(i) * kTwoPi) / static_cast<double>(u);
    const double ct = std::cos(theta);
    const double st = std::sin(theta);
    // tube is the point at angle theta on the major circle in the U–W plane, and e is the unit
    // radial direction there. Each ring vertex is tube + e r cos(phi) + n r sin(phi).
    const Point3 tube = (c + U * (major_radius * ct)) + W * (major_radius * st);
    const Point3 e = unit(U * ct + W * st);
    for (std::uint64_t j = 0; j < v; ++j) {
      poll.tick();
      const double phi = (static_cast<double>(j) * kTwoPi) / static_cast<double>(v);
      const Point3 p =
          (tube + e * (minor_radius * std::cos(phi))) + n * (minor_radius * std::sin(phi));
      vs.push_back(store.add_vertex(p.x, p.y, p.z));
    }
  }
  const auto at = [&](std::uint64_t i, std::uint64_t j) {
    // The vertex index is i v + j, and both indices wrap, so the last tube ring joins the first
    // and each ring closes on itself.
    return vs[(i == u ? 0 : i) * v + (j == v ? 0 : j)];
  };
  std::vector<FaceHandle> faces;
  faces.reserve(static_cast<std::size_t>(u * v));
  for (std::uint64_t i = 0; i < u; ++i) {
    for (std::uint64_t j = 0; j < v; ++j) {
      poll.tick();
      faces.push_back(closed_face(store, {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}));
    }
  }
  return store.add_cell(Shell::by_faces(store, std::move(faces)), {});
}

CellHandle pyramid_roof(TopologyStore& store, FaceHandle base, double height) {
  // Only the outer ring's vertices (b.vertices) are used, so holes never take part in the
  // triangles or in the apex mean.
  const RoofBase b = roof_base(store, base);
  const Point3 m = b.mean();
  const VertexHandle apex = store.add_vertex(m.x, m.y, m.z + height);
  std::vector<FaceHandle> faces;
  faces.reserve(b.vertices.size() + 1);
  faces.push_back(flip_outer(store, base, b));
  const std::size_t k = b.vertices.size();
  CancelPoll poll(256);
  // i % k sends the last triangle back to b_0; when k = 0 the loop does not run.
  for (std::size_t i = 1; i <= k; ++i) {
    poll.tick();
    faces.push_back(closed_face(store, {b.vertices[i - 1], b.vertices[i % k], apex}));
  }
  return store.add_cell(Shell::by_faces(store, std::move(faces)), {});
}

CellHandle cone(TopologyStore& store, Point3 centre, std::uint64_t segments, double radius,
                double height) {
  // The whole cone is checked before its circle: the base circle and face,
  // the flipped base, n triangles, n + 1 vertices and 2 n edges.
  const std::uint64_t n = segments < 3 ? 3 : segments;
  store.check_room(
      RowCounts{count_of(n, 1, 1), count_of(n, 2, 0), count_of(n, 1, 2), count_of(n, 1, 2), 1, 1});
  const WireHandle circle = Wire::circle(store, centre, segments, radius);
  // The circle face is added to the store but only its flipped copy joins the cell's shell.
  return pyramid_roof(store, store.add_face(circle, {}), height);
}

}  // namespace quorvelid::Cell
