/*
 * Builds wires from vertex walks or edge lists and reads them back; each wire is stored as edges,
 * one orientation flag per edge and a closed flag. by_vertices and by_edges derive the flags from
 * how each stored edge lies along the walk, reverse rebuilds a record backwards, and vertices
 * turns edges and flags back into the walk that center_of_mass averages.
 */
#include "topology/wire.h"

#include "topology/vertex.h"

namespace quorvelid::Wire {

WireHandle by_vertices(TopologyStore& store, std::vector<VertexHandle> vertices, bool close) {
  const std::size_t n = vertices.size();
  if (n < 2) throw DomainError(kWireTooShort);
  std::vector<EdgeHandle> edge_list;
  std::vector<bool> flags;
  edge_list.reserve(n);
  flags.reserve(n);
  auto append = [&](VertexHandle from, VertexHandle to) {
    // add_edge may return an edge already made for this pair and stored the other way round, so
    // the flag comes from the stored start: it is true only when that start is from.
    const EdgeHandle e = store.add_edge(from, to);
    const VertexHandle start = store.edges.read(e.index, [](const EdgeRecord& r) { return r.start; });
    edge_list.push_back(e);
    flags.push_back(start == from);
  };
  // Example: [a, b, c] with close gives edges a-b, b-c and c-a, three edges for three vertices.
  for (std::size_t i = 1; i < n; ++i) append(vertices[i - 1], vertices[i]);
  // With two vertices the closing edge would be the first edge again.
  if (close && n != 2) append(vertices[n - 1], vertices[0]);
  return store.add_wire(std::move(edge_list), std::move(flags), close);
}

WireHandle by_edges(TopologyStore& store, std::vector<EdgeHandle> edge_list) {
  const std::size_t n = edge_list.size();
  if (n == 0) return store.add_wire({}, {}, false);
  if (n == 1) return store.add_wire(std::move(edge_list), {true}, false);
  std::vector<std::pair<VertexHandle, VertexHandle>> ends;
  ends.reserve(n);
  {
    std::shared_lock lock(store.edges.mutex);
    for (const EdgeHandle& e : edge_list) {
      const EdgeRecord& r = store.edges.at_locked(e.index);
      ends.emplace_back(r.start, r.end);
    }
  }
  std::vector<bool> flags(n);
  // The first edge runs forward when its end touches either end of the second. Example: edges
  // (a,b), (c,b), (c,d) give flags true, false, true and a walk ending at d; it began at a, so
  // closed is false.
  const bool first_forward = ends[0].second == ends[1].first || ends[0].second == ends[1].second;
  flags[0] = first_forward;
  VertexHandle walk = first_forward ? ends[0].second : ends[0].first;
  for (std::size_t i = 1; i < n; ++i) {
    // Each later edge whose start is not the current walk end is flagged reverse, and the walk
    // moves on to that edge's start.
    if (ends[i].first == walk) {
      flags[i] = true;
      walk = ends[i].second;
    } else {
      flags[i] = false;
      walk = ends[i].first;
    }
  }
  const VertexHandle walk_start = first_forward ? ends[0].first : ends[0].second;
  const bool closed = walk_start == walk;
  return store.add_wire(std::move(edge_list), std::move(flags), closed);
}

WireHandle reverse(TopologyStore& store, std::uint32_t index) {
  std::vector<EdgeHandle> edge_list;
  std::vector<bool> flags;
  bool closed = false;
  store.wires.read(index, [&](const WireRecord& r) {
    edge_list.assign(r.edges.rbegin(), r.edges.rend());
    flags.reserve(r.orientations.size());
    // Walking the edges backwards turns each one around, so every flag is inverted as well as
    // reordered.
    for (auto it = r.orientations.rbegin(); it != r.orientations.rend(); ++it) flags.push_back(!*it);
    closed = r.closed;
  });
  return store.add_wire(std::move(edge_list), std::move(flags), closed);
}

std::vector<EdgeHandle> edges(const TopologyStore& store, std::uint32_t index) {
  return store.wires.read(index, [](const WireRecord& r) { return r.edges; });
}

std::vector<bool> orientations(const TopologyStore& store, std::uint32_t index) {
  return store.wires.read(index, [](const WireRecord& r) { return r.orientations; });
}

bool is_closed(const TopologyStore& store, std::uint32_t index) {
  return store.wires.read(index, [](const WireRecord& r) { return r.closed; });
}

std::vector<VertexHandle> vertices(const TopologyStore& store, std::uint32_t index) {
  std::shared_lock wire_lock(store.wires.mutex);
  const WireRecord& w = store.wires.at_locked(index);
  std::vector<VertexHandle> out;
  const std::size_t n = w.edges.size();
  out.reserve(n + 1);
  // The wire table is locked before the edge table, and both stay held while the walk is read.
  std::shared_lock edge_lock(store.edges.mutex);
  for (std::size_t i = 0; i < n; ++i) {
    const EdgeRecord& e = store.edges.at_locked(w.edges[i].index);
    // A flag list shorter than the edge list reads as forward.
    const bool forward = i < w.orientations.size() ? w.orientations[i] : true;
    out.push_back(forward ? e.start : e.end);
  }
  // A closed walk lists only each edge's first vertex, so its start is not repeated. An open walk
  // also adds the last edge's far end, so three edges give three vertices when closed and four
  // when open, and no edges give an empty list.
  if (!w.closed && n > 0) {
    const EdgeRecord& last = store.edges.at_locked(w.edges[n - 1].index);
    const bool forward = n - 1 < w.orientations.size() ? w.orientations[n - 1] : true;
    out.push_back(forward ? last.end : last.start);
  }
  return out;
}

std::vector<FaceHandle> faces(const TopologyStore& store, std::uint32_t index) {
  return store.wires.read(index, [](const WireRecord& r) {
    return std::vector<FaceHandle>(r.faces.begin(), r.faces.end());
  });
}

Point3 center_of_mass(const TopologyStore& store, std::uint32_t index) {
  const std::vector<VertexHandle> vs = vertices(store, index);
  if (vs.empty()) return {0.0, 0.0, 0.0};
  Point3 sum{0.0, 0.0, 0.0};
  for (const VertexHandle& v : vs) sum = sum + Vertex::point(store, v.index);
  const double n = static_cast<double>(vs.size());
  return {sum.x / n, sum.y / n, sum.z / n};
}

}  // namespace quorvelid::Wire
