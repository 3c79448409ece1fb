#include "topology/cell/cell_shapes.h"

#include <tsl/robin_map.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "base/errors.h"
#include "base/memory_budget.h"
#include "topology/face/face.h"
#include "topology/face/face_measure.h"
#include "topology/shell/shell.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"
#include "topology/wire/wire_measure.h"
#include "topology/wire/wire_shapes.h"

namespace quorvelid::Shell {

ShellHandle box_shell(TopologyStore& store, Point3 o, double width, double length, double height) {
  // Each coordinate is the origin's plus the size or plus 0.0, so a -0.0
  // origin coordinate reads +0.0 in c1 .. c7.
  const std::array<Point3, 8> corners{{
      o,
      {o.x + width, o.y + 0.0, o.z + 0.0},
      {o.x + width, o.y + length, o.z + 0.0},
      {o.x + 0.0, o.y + length, o.z + 0.0},
      {o.x + 0.0, o.y + 0.0, o.z + height},
      {o.x + width, o.y + 0.0, o.z + height},
      {o.x + width, o.y + length, o.z + height},
      {o.x + 0.0, o.y + length, o.z + height},
  }};
  // Counter-clockwise seen from outside: bottom, top, -Y, +Y, -X, +X.
  constexpr std::array<std::array<int, 4>, 6> kFaces{{
      {0, 3, 2, 1},
      {4, 5, 6, 7},
      {0, 1, 5, 4},
      {2, 3, 7, 6},
      {0, 4, 7, 3},
      {1, 2, 6, 5},
  }};
  std::array<VertexHandle, 8> c;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    c[i] = store.add_vertex(corners[i].x, corners[i].y, corners[i].z);
  }
  std::vector<FaceHandle> faces;
  faces.reserve(kFaces.size());
  for (const std::array<int, 4>& q : kFaces) {
    const WireHandle w = Wire::by_vertices(store, {c[q[0]], c[q[1]], c[q[2]], c[q[3]]}, true);
    faces.push_back(store.add_face(w, {}));
  }
  return by_faces(store, std::move(faces));
}

}  // namespace quorvelid::Shell

namespace quorvelid::Cell {

namespace {

// Bytes of a prism's plan per base vertex, for the estimate of check_room.
constexpr std::uint64_t kPrismPlanBytes = 256;

// Everything a prism needs, computed before anything is created.
struct PrismPlan {
  std::vector<VertexHandle> base;  // Face::vertices: the distinct vertices of all wires
  std::vector<Point3> top;         // base positions plus the offset, in base order
  // Per wire (outer first) its ring as positions in base, in walking order.
  std::vector<std::vector<std::uint32_t>> rings;
};

PrismPlan plan_prism(const TopologyStore& store, FaceHandle face, double height) {
  const std::optional<Point3> n = Face::normal(store, face);
  const Point3 offset = n ? *n * height : Point3{0.0, 0.0, height};
  PrismPlan plan;
  plan.base = Face::vertices(store, face);
  const std::vector<std::vector<VertexHandle>> rings = Face::vertex_rings(store, face);
  for (const std::vector<VertexHandle>& ring : rings) {
    if (ring.size() < 2) throw DomainError(kWireTooShort);
  }
  tsl::robin_map<VertexHandle, std::uint32_t, HandleHash> position;
  position.reserve(plan.base.size());
  for (std::size_t i = 0; i < plan.base.size(); ++i) {
    position.emplace(plan.base[i], static_cast<std::uint32_t>(i));
  }
  const std::vector<WireHandle> wires = Face::wires(store, face);
  plan.rings.reserve(rings.size());
  for (std::size_t r = 0; r < rings.size(); ++r) {
    std::vector<std::uint32_t> ring;
    ring.reserve(rings[r].size());
    for (const VertexHandle& v : rings[r]) ring.push_back(position.at(v));
    if (r > 0 && n) {
      // A hole walked like the outer ring would give side quads facing into
      // the solid; walk it the other way, keeping its first vertex first.
      const std::optional<Point3> hn = Wire::normal(store, wires[r]);
      if (hn && dot(*hn, *n) > 0.0) std::reverse(ring.begin() + 1, ring.end());
    }
    plan.rings.push_back(std::move(ring));
  }
  const std::vector<Point3> points = Vertex::points(store, plan.base);
  plan.top.reserve(points.size());
  for (const Point3& p : points) plan.top.push_back(p + offset);
  return plan;
}

std::vector<VertexHandle> pick(const std::vector<VertexHandle>& from,
                               const std::vector<std::uint32_t>& ring) {
  std::vector<VertexHandle> out;
  out.reserve(ring.size());
  for (const std::uint32_t i : ring) out.push_back(from[i]);
  return out;
}

}  // namespace

CellHandle box_cell(TopologyStore& store, Point3 origin, double width, double length,
                    double height) {
  return store.add_cell(Shell::box_shell(store, origin, width, length, height), {});
}

CellHandle prism(TopologyStore& store, FaceHandle face, double height) {
  const PrismPlan plan = plan_prism(store, face, height);
  std::vector<VertexHandle> top;
  top.reserve(plan.top.size());
  for (const Point3& p : plan.top) top.push_back(store.add_vertex(p.x, p.y, p.z));
  std::vector<FaceHandle> faces;
  faces.push_back(Face::flip(store, face));
  const WireHandle top_outer = Wire::by_vertices(store, pick(top, plan.rings[0]), true);
  std::vector<WireHandle> top_holes;
  for (std::size_t r = 1; r < plan.rings.size(); ++r) {
    top_holes.push_back(Wire::by_vertices(store, pick(top, plan.rings[r]), true));
  }
  faces.push_back(store.add_face(top_outer, std::move(top_holes)));
  for (const std::vector<std::uint32_t>& ring : plan.rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const std::uint32_t a = ring[i];
      const std::uint32_t b = ring[i + 1 == ring.size() ? 0 : i + 1];
      const WireHandle w =
          Wire::by_vertices(store, {plan.base[a], plan.base[b], top[b], top[a]}, true);
      faces.push_back(store.add_face(w, {}));
    }
  }
  return store.add_cell(Shell::by_faces(store, std::move(faces)), {});
}

CellHandle cylinder(TopologyStore& store, Point3 centre, double radius, double height,
                    std::uint64_t segments) {
  // The whole cylinder is checked before its circle: two rings of n vertices,
  // 3 n edges, n sides, the base, its flip and the top, and the prism's plan
  // (positions, rings and a map of the base, some 256 bytes a vertex).
  const std::uint64_t n = segments < 3 ? 3 : segments;
  const std::uint64_t sides = saturated_add(n, 3);
  store.check_room(RowCounts{saturated_mul(n, 2), saturated_mul(n, 3), sides, sides, 1, 1},
                   saturated_mul(n, kPrismPlanBytes));
  const WireHandle circle = Wire::circle(store, centre, segments, radius);
  return prism(store, store.add_face(circle, {}), height);
}

}  // namespace quorvelid::Cell
