#include "view/view.h"

#include <array>
#include <cmath>
#include <span>
#include <utility>

#include "base/cancel.h"
#include "base/errors.h"
#include "geometry/point_grid.h"
#include "mesh/mesh_generator.h"
#include "topology/cell/cell.h"
#include "topology/edge/edge.h"
#include "topology/face/face.h"
#include "topology/shell/shell.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"

namespace quorvelid::View {

namespace {

// What the walk over the entity gathers before the arrays are built.
struct Gathered {
  std::vector<Point3> points;  // one per collected vertex occurrence
  Coordinates segments;
  Coordinates mesh;
};

// The stored ends of each edge as one segment, read under one hold of each
// table; with_points also lists both ends as points (joints twice).
void gather_edges(const TopologyStore& store, const std::vector<EdgeHandle>& edges,
                  bool with_points, Gathered& g) {
  std::vector<VertexHandle> ends;
  ends.reserve(2 * edges.size());
  {
    const SharedHold<TopologyKind::Edge, TopologyKind::Vertex> hold(store);
    for (const EdgeHandle& e : edges) {
      const EdgeRecord& r = hold.at<TopologyKind::Edge>(e);
      ends.push_back(hold.handle_at<TopologyKind::Vertex>(r.start));
      ends.push_back(hold.handle_at<TopologyKind::Vertex>(r.end));
    }
  }
  const std::vector<Point3> at = Vertex::points(store, ends);
  for (std::size_t k = 0; k + 1 < at.size(); k += 2) {
    g.segments.push_back(at[k]);
    g.segments.push_back(at[k + 1]);
    if (with_points) {
      g.points.push_back(at[k]);
      g.points.push_back(at[k + 1]);
    }
  }
}

// One face: its edges as segments, its distinct vertices as points, the
// corners of its mesh triangles.
void gather_face(const TopologyStore& store, FaceHandle face, Gathered& g) {
  gather_edges(store, Face::edges(store, face), false, g);
  for (const Point3& p : Vertex::points(store, Face::vertices(store, face))) g.points.push_back(p);
  const TriangleMesh mesh = MeshGenerator::from_face(store, face);
  for (const std::array<std::uint32_t, 3>& t : mesh.triangles) {
    for (const std::uint32_t c : t) g.mesh.push_back(mesh.vertices[c]);
  }
}

void gather_faces(const TopologyStore& store, const std::vector<FaceHandle>& faces, Gathered& g) {
  CancelPoll poll(64);
  for (const FaceHandle& f : faces) {
    poll.tick();
    gather_face(store, f, g);
  }
}

// The walk by kind; the stale check comes before any other read.
Gathered gather(const TopologyStore& store, TopologyHandle h) {
  Gathered g;
  switch (h.kind) {
    case TopologyKind::Vertex:
      store.check(h);
      g.points.push_back(Vertex::point(store, h.as<TopologyKind::Vertex>()));
      break;
    case TopologyKind::Edge:
      store.check(h);
      gather_edges(store, {h.as<TopologyKind::Edge>()}, true, g);
      break;
    case TopologyKind::Wire:
      store.check(h);
      gather_edges(store, Wire::edges(store, h.as<TopologyKind::Wire>()), true, g);
      break;
    case TopologyKind::Face:
      store.check(h);
      gather_face(store, h.as<TopologyKind::Face>(), g);
      break;
    case TopologyKind::Shell:
      store.check(h);
      gather_faces(store, Shell::faces(store, h.as<TopologyKind::Shell>()), g);
      break;
    case TopologyKind::Cell:
      store.check(h);
      gather_faces(store, Cell::faces(store, h.as<TopologyKind::Cell>()), g);
      break;
    default:
      throw DomainError(kUnsupported);
  }
  return g;
}

bool same(Point3 a, Point3 b) {
  return std::fabs(a.x - b.x) < kSamePoint && std::fabs(a.y - b.y) < kSamePoint &&
         std::fabs(a.z - b.z) < kSamePoint;
}

}  // namespace

// The finite points go into a grid of cells w = 2 kSamePoint wide from the
// origin; point i is dropped when a kept point j < i of the 27 cells around
// it matches. A match lies in the same or a neighbouring cell: a matching
// pair is less than half a cell apart on each axis, and each rounded c / w is
// off by at most a quarter cell while |c / w| < 2^52 (at most half an ulp of
// the quotient), so the floors differ by at most one. From 2^52 cells on the
// rounded quotients are whole numbers, each off by at most half a cell, so
// their difference is below 1.5 and again at most one; from 2^53 cells on
// (|c| beyond about 1.8e7) distinct doubles differ by more than kSamePoint and
// only equal coordinates match, which share a cell (saturated indices too).
std::vector<Point3> distinct_points(const std::vector<Point3>& points) {
  constexpr double kCell = 2.0 * kSamePoint;
  constexpr Point3 kOrigin{0.0, 0.0, 0.0};
  std::vector<std::pair<PointGrid::CellKey, std::uint32_t>> keyed;
  keyed.reserve(points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    if (finite(points[k])) {
      keyed.push_back(
          {PointGrid::cell_of(points[k], kOrigin, kCell), static_cast<std::uint32_t>(k)});
    }
  }
  const PointGrid::Grid grid(keyed);
  std::vector<char> kept(points.size(), 0);
  std::vector<Point3> out;
  CancelPoll poll;
  std::size_t next = 0;  // the next entry of keyed: the next finite point
  for (std::size_t k = 0; k < points.size(); ++k) {
    poll.tick();
    const Point3 p = points[k];
    if (!finite(p)) {
      out.push_back(p);  // matches nothing and is matched by nothing
      continue;
    }
    const auto i = static_cast<std::uint32_t>(k);
    const PointGrid::CellKey home = keyed[next++].first;
    const bool matched =
        grid.for_each_neighbour_cell(home, [&](std::span<const std::uint32_t> cell) {
          for (const std::uint32_t j : cell) {
            if (j >= i) break;  // ascending: only earlier points count
            if (kept[j] && same(points[j], p)) return true;
          }
          return false;
        });
    if (matched) continue;
    kept[k] = 1;
    out.push_back(p);
  }
  return out;
}

Geometry collect(const TopologyStore& store, TopologyHandle entity, bool with_markers) {
  Gathered g = gather(store, entity);
  Geometry out;
  const std::size_t triangles = g.mesh.size() / 3;
  out.i.reserve(triangles);
  out.j.reserve(triangles);
  out.k.reserve(triangles);
  for (std::uint64_t t = 0; t < triangles; ++t) {
    out.i.push_back(3 * t);
    out.j.push_back(3 * t + 1);
    out.k.push_back(3 * t + 2);
  }
  out.mesh = std::move(g.mesh);
  out.segments = std::move(g.segments);
  if (with_markers) {
    for (const Point3& p : distinct_points(g.points)) out.markers.push_back(p);
  }
  return out;
}

}  // namespace quorvelid::View
