/*
 * Reads, builds and navigates edges through handles. Readers hold the edge and vertex tables
 * together under a SharedHold and copy values out before it ends. Constructors add two fresh
 * vertices and then the edge between them. adjacent_edges and shared_vertices first resolve end
 * vertices through vertices(), whose hold ends on return, and only then query further.
 */
#include "topology/edge/edge.h"

#include <tsl/robin_set.h>

#include <algorithm>

#include "base/hash.h"
#include "base/numeric.h"
#include "topology/vertex/vertex.h"

namespace quorvelid::Edge {

std::pair<VertexHandle, VertexHandle> vertices(const TopologyStore& store, EdgeHandle edge) {
  // Both tables are held, so the stored start and end rows resolve to handles within one hold.
  const SharedHold<TopologyKind::Edge, TopologyKind::Vertex> hold(store);
  const EdgeRecord& r = hold.at<TopologyKind::Edge>(edge);
  return {hold.handle_at<TopologyKind::Vertex>(r.start),
          hold.handle_at<TopologyKind::Vertex>(r.end)};
}

namespace {
// The position of the vertex in one of the edge's end rows.
template <class End>
Point3 end_position(const TopologyStore& store, EdgeHandle edge, End end_of) {
  const SharedHold<TopologyKind::Edge, TopologyKind::Vertex> hold(store);
  // end_of picks the start or end row from the edge record; the coordinates are copied before the
  // hold ends.
  const VertexRecord& v = hold.at<TopologyKind::Vertex>(end_of(hold.at<TopologyKind::Edge>(edge)));
  return {v.x, v.y, v.z};
}
}  // namespace

Point3 start_point(const TopologyStore& store, EdgeHandle edge) {
  return end_position(store, edge, [](const EdgeRecord& r) { return r.start; });
}

Point3 end_point(const TopologyStore& store, EdgeHandle edge) {
  return end_position(store, edge, [](const EdgeRecord& r) { return r.end; });
}

EdgeHandle by_origin_direction_length(TopologyStore& store, Point3 origin, Point3 direction,
                                      double length) {
  // Example: direction (0, 0, 2) and length 3 give u = (0, 0, 1), so b lies at origin + (0, 0, 3);
  // a zero direction puts b on a.
  const Point3 u = normalize_or_zero(direction);
  const VertexHandle a = store.add_vertex(origin.x, origin.y, origin.z);
  const VertexHandle b =
      store.add_vertex(u.x * length + origin.x, u.y * length + origin.y, u.z * length + origin.z);
  return store.add_edge(a, b);
}

EdgeHandle by_origin_direction_length(TopologyStore& store, VertexHandle origin, Point3 direction,
                                      double length) {
  // The existing vertex only supplies its position; a new vertex is added there.
  return by_origin_direction_length(store, Vertex::point(store, origin), direction, length);
}

EdgeHandle by_coordinates(TopologyStore& store, Point3 start, Point3 end) {
  const VertexHandle a = store.add_vertex(start.x, start.y, start.z);
  const VertexHandle b = store.add_vertex(end.x, end.y, end.z);
  return store.add_edge(a, b);
}

double parameter_at_vertex(const TopologyStore& store, EdgeHandle edge, VertexHandle vertex) {
  return projection_parameter(store, edge, Vertex::point(store, vertex));
}

std::vector<WireHandle> wires(const TopologyStore& store, EdgeHandle edge) {
  return store.parents_of(edge, &EdgeRecord::wires);
}

std::vector<FaceHandle> faces(const TopologyStore& store, EdgeHandle edge) {
  return store.parents_of(edge, &EdgeRecord::faces);
}

std::vector<EdgeHandle> adjacent_edges(const TopologyStore& store, EdgeHandle edge) {
  const auto [start, end] = vertices(store, edge);
  std::vector<EdgeHandle> result;
  // Up to this many results a scan of them is cheapest; past it the results
  // seen so far go into a hash set, so a hub of n edges costs O(n), not O(n^2).
  constexpr std::size_t kScanLimit = 32;
  struct EdgeHash {
    std::size_t operator()(const EdgeHandle& h) const noexcept {
      // Id and index both feed the hash, matching the id-and-row comparison of handles.
      return mix64(h.id ^ (std::uint64_t{h.index} << 32));
    }
  };
  tsl::robin_set<EdgeHandle, EdgeHash> seen;
  auto listed = [&](const EdgeHandle& h) {
    // Once seen is filled it holds every result, so it answers alone; before that the short result
    // list is scanned.
    if (!seen.empty()) return seen.contains(h);
    return std::find(result.begin(), result.end(), h) != result.end();
  };
  // Vertex::edges takes the vertex table lock itself; the edge table lock was
  // released above, so the two are never held together.
  for (const VertexHandle v : {start, end}) {
    for (const EdgeHandle& h : Vertex::edges(store, v)) {
      // An edge joining both end vertices is met at each of them and kept once.
      if (h == edge || listed(h)) continue;
      result.push_back(h);
      if (!seen.empty()) {
        seen.insert(h);
      } else if (result.size() > kScanLimit) {
        seen.reserve(result.size() * 2);
        seen.insert(result.begin(), result.end());
      }
    }
  }
  return result;
}

std::vector<VertexHandle> shared_vertices(const TopologyStore& store, EdgeHandle a, EdgeHandle b) {
  const auto [s1, e1] = vertices(store, a);
  const auto [s2, e2] = vertices(store, b);
  std::vector<VertexHandle> result;
  // Example: a = (p, q) and b = (q, p) give [p, q]. A self-loop a = (p, p) with b = (p, r) gives
  // [p].
  const bool start_shared = s1 == s2 || s1 == e2;
  if (start_shared) result.push_back(s1);
  // A self-loop a shares its one vertex once, not twice.
  if ((e1 == s2 || e1 == e2) && !(start_shared && e1 == s1)) result.push_back(e1);
  return result;
}

bool is_manifold(const TopologyStore& store, EdgeHandle edge) {
  // An edge used by one face or by three faces both give false.
  return store.edges.read(edge, [](const EdgeRecord& r) { return r.faces.size() == 2; });
}

}  // namespace quorvelid::Edge
