#include "topology/face/triangulate.h"

#include <tsl/robin_map.h>

#include <cstdint>
#include <numeric>
#include <optional>

#include "base/cancel.h"
#include "geometry/polygon_triangulate.h"
#include "topology/face/face.h"
#include "topology/face/face_measure.h"
#include "topology/vertex/vertex.h"

namespace quorvelid::Face {

namespace {

// Label l stands for vertices[l].
std::vector<Triangle> to_handles(const std::vector<Polygon::Triangle>& labelled,
                                 const std::vector<VertexHandle>& vertices) {
  std::vector<Triangle> out;
  out.reserve(labelled.size());
  CancelPoll poll;
  for (const Polygon::Triangle& t : labelled) {
    poll.tick();
    out.push_back({vertices[t[0]], vertices[t[1]], vertices[t[2]]});
  }
  return out;
}

}  // namespace

// Every phase of a long face takes tens of milliseconds: each one polls, and
// no table lock is held between them, so the hook may run at every poll.
std::vector<Triangle> triangulate(const TopologyStore& store, FaceHandle face) {
  const std::vector<std::vector<VertexHandle>> rings = vertex_rings(store, face);
  check_cancel();
  // Face::vertices, from the rings already read. A vertex's label is its
  // position there, so a vertex listed in several rings (holes may share
  // vertices with the outer ring or with each other) gets one label, as
  // handle equality decides.
  std::vector<VertexHandle> vertices = rings.empty() ? std::vector<VertexHandle>{} : rings[0];
  std::vector<std::vector<std::uint32_t>> labels;
  if (rings.size() > 1) {
    tsl::robin_map<VertexHandle, std::uint32_t, detail::HandleHash> label_of;
    label_of.reserve(vertices.size());
    labels.resize(rings.size());
    CancelPoll poll;
    for (const VertexHandle& v : rings[0]) {
      poll.tick();
      const auto label = static_cast<std::uint32_t>(labels[0].size());
      label_of.emplace(v, label);
      labels[0].push_back(label);
    }
    for (std::size_t w = 1; w < rings.size(); ++w) {
      labels[w].reserve(rings[w].size());
      for (const VertexHandle& v : rings[w]) {
        poll.tick();
        const auto [it, added] =
            label_of.try_emplace(v, static_cast<std::uint32_t>(vertices.size()));
        if (added) vertices.push_back(v);
        labels[w].push_back(it->second);
      }
    }
  }
  const std::size_t m = vertices.size();
  if (m < 3) return {};
  if (m == 3) return {{vertices[0], vertices[1], vertices[2]}};
  const std::optional<Point3> n = normal(store, face);
  if (!n) return {};
  check_cancel();
  const PlaneBasis basis = plane_basis(*n);
  const Polygon::Plane plane{*n, basis.u, basis.v};
  if (rings.size() == 1 || rings[0].size() < 3) {
    // Without holes (or without an outer ring to bridge them into) the ring is
    // Face::vertices itself, every vertex its own label.
    std::vector<std::uint32_t> ring(m);
    std::iota(ring.begin(), ring.end(), 0u);
    const std::vector<Point3> points = Vertex::points(store, vertices);
    check_cancel();
    return to_handles(Polygon::clip_ears(ring, points, plane), vertices);
  }
  std::vector<std::vector<Point3>> positions;
  positions.reserve(rings.size());
  for (const std::vector<VertexHandle>& r : rings) {
    positions.push_back(Vertex::points(store, r));
    check_cancel();
  }
  std::vector<std::uint32_t> ring;
  std::vector<Point3> points;
  Polygon::bridge_holes(labels, positions, plane, ring, points);
  return to_handles(Polygon::clip_ears(ring, points, plane), vertices);
}

}  // namespace quorvelid::Face
