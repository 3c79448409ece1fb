/*
 * Reads a face's wires, edges, vertices and parent lists, and builds new faces through
 * store.add_face while leaving any given face as it was. Each read copies record fields inside
 * store.faces.read, and only afterwards walks the wires through the Wire functions. vertices,
 * vertex_rings and adjacent_faces drop repeats through append_unseen, which scans the output
 * directly until it holds 16 entries and then switches to a hash set that mirrors it. flip and
 * add_internal_boundaries read the face before creating anything.
 */
#include "topology/face/face.h"

#include <algorithm>
#include <shared_mutex>

#include "base/cancel.h"
#include "topology/edge/edge.h"
#include "topology/store/handle_set.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"

namespace quorvelid::Face {

namespace {

// Below this many entries a linear search beats building a hash set.
constexpr std::size_t kLinearDedup = 16;

// Appends the items of `from` not yet in `out` (or in `seen`, which mirrors out
// once out has grown past kLinearDedup), skipping `except`. Out keeps the order
// of first appearance; a hub of n results costs O(n), not O(n^2). No lock is
// held here, so the polls of a long list may run the hook.
template <TopologyKind K>
void append_unseen(std::vector<Handle<K>>& out, HandleSet<K>& seen,
                   const std::vector<Handle<K>>& from, const Handle<K>* except = nullptr) {
  CancelPoll poll;
  for (const Handle<K>& v : from) {
    poll.tick();
    if (except != nullptr && v == *except) continue;
    // Linear path while out is short and seen was never filled; once seen holds entries, later
    // calls sharing it (vertices across wires, adjacent_faces across edges) stay on the hash path.
    if (out.size() < kLinearDedup && seen.empty()) {
      bool found = false;
      for (const Handle<K>& w : out) {
        if (w == v) {
          found = true;
          break;
        }
      }
      if (found) continue;
      out.push_back(v);
      // Filled exactly when out reaches 16, so the 17th item's lookup in seen covers every earlier
      // result.
      if (out.size() == kLinearDedup) seen.insert(out.begin(), out.end());
    } else if (seen.insert(v).second) {
      out.push_back(v);
    }
  }
}

// Repeats dropped, first occurrence kept: [a, b, c, a] gives [a, b, c].
std::vector<VertexHandle> distinct(const std::vector<VertexHandle>& from) {
  std::vector<VertexHandle> out;
  out.reserve(from.size());
  HandleSet<TopologyKind::Vertex> seen;
  // Sized once: growing the set of a long ring rehashes it whole, between polls.
  if (from.size() > kLinearDedup) seen.reserve(from.size());
  append_unseen(out, seen, from);
  return out;
}

}  // namespace

WireHandle external_boundary(const TopologyStore& store, FaceHandle face) {
  return store.faces.read(face, [](const FaceRecord& r) { return r.external_boundary; });
}

std::vector<WireHandle> internal_boundaries(const TopologyStore& store, FaceHandle face) {
  return store.faces.read(face, [](const FaceRecord& r) { return r.internal_boundaries; });
}

std::vector<WireHandle> wires(const TopologyStore& store, FaceHandle face) {
  return store.faces.read(face, [](const FaceRecord& r) {
    std::vector<WireHandle> out;
    out.reserve(r.internal_boundaries.size() + 1);
    out.push_back(r.external_boundary);
    out.insert(out.end(), r.internal_boundaries.begin(), r.internal_boundaries.end());
    return out;
  });
}

// wires() hands back a copy, so each Wire::edges call runs after the face read has finished.
std::vector<EdgeHandle> edges(const TopologyStore& store, FaceHandle face) {
  std::vector<EdgeHandle> out;
  for (const WireHandle& w : wires(store, face)) {
    const std::vector<EdgeHandle> part = Wire::edges(store, w);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

std::vector<VertexHandle> vertices(const TopologyStore& store, FaceHandle face) {
  const std::vector<WireHandle> ws = wires(store, face);
  // One wire gives the same list as the loop below; distinct only sizes the set up front.
  if (ws.size() == 1) return distinct(Wire::vertices(store, ws[0]));
  std::vector<VertexHandle> out;
  HandleSet<TopologyKind::Vertex> seen;
  for (const WireHandle& w : ws) append_unseen(out, seen, Wire::vertices(store, w));
  return out;
}

// Each ring is deduplicated on its own, so a vertex shared by the outer wire and a hole stays in
// both.
std::vector<std::vector<VertexHandle>> vertex_rings(const TopologyStore& store, FaceHandle face) {
  std::vector<std::vector<VertexHandle>> out;
  for (const WireHandle& w : wires(store, face)) {
    out.push_back(distinct(Wire::vertices(store, w)));
  }
  return out;
}

std::vector<Walk> walks(const TopologyStore& store, FaceHandle face) {
  std::vector<Walk> out;
  // A face of many small holes reads for a while: polled between wires, by
  // the vertices read.
  CancelPoll poll;
  for (const WireHandle& w : wires(store, face)) {
    Walk walk;
    walk.vertices = Wire::vertices(store, w, walk.points);
    poll.tick(walk.vertices.size() + 1);
    std::vector<VertexHandle>& vs = walk.vertices;
    // Walks rarely stay on a vertex: entries move only from the first repeat.
    std::size_t kept = 1;
    while (kept < vs.size() && !(vs[kept - 1] == vs[kept])) ++kept;
    // Trace for [a, b, b, c, a]: the scan stops with kept = 2 at the repeated b, this loop skips
    // the second b and moves c and a down to [a, b, c, a], and the trailing a, equal to the first,
    // is then dropped, leaving [a, b, c]. points moves in step with vertices.
    for (std::size_t i = kept; i < vs.size(); ++i) {
      if (vs[kept - 1] == vs[i]) continue;
      vs[kept] = vs[i];
      walk.points[kept] = walk.points[i];
      ++kept;
    }
    // kept starts at 1, so an empty walk needs this to come back to 0.
    kept = std::min(kept, vs.size());
    while (kept > 1 && vs[kept - 1] == vs[0]) --kept;
    vs.resize(kept);
    walk.points.resize(kept);
    out.push_back(std::move(walk));
  }
  return out;
}

std::vector<ShellHandle> shells(const TopologyStore& store, FaceHandle face) {
  return store.parents_of(face, &FaceRecord::shells);
}

std::vector<CellHandle> cells(const TopologyStore& store, FaceHandle face) {
  return store.parents_of(face, &FaceRecord::cells);
}

FaceHandle flip(TopologyStore& store, FaceHandle face) {
  const WireHandle outer = external_boundary(store, face);
  const std::vector<WireHandle> holes = internal_boundaries(store, face);
  // The reversed outer wire first, so its id is the smallest of the new wires.
  const WireHandle reversed_outer = Wire::reverse(store, outer);
  std::vector<WireHandle> reversed_holes;
  reversed_holes.reserve(holes.size());
  for (const WireHandle& h : holes) reversed_holes.push_back(Wire::reverse(store, h));
  return store.add_face(reversed_outer, std::move(reversed_holes));
}

// seen is shared across edges, so a face meeting several edges appears once; passing &face keeps
// this face out.
std::vector<FaceHandle> adjacent_faces(const TopologyStore& store, FaceHandle face) {
  std::vector<FaceHandle> out;
  HandleSet<TopologyKind::Face> seen;
  for (const EdgeHandle& e : edges(store, face)) {
    append_unseen(out, seen, Edge::faces(store, e), &face);
  }
  return out;
}

std::vector<EdgeHandle> shared_edges(const TopologyStore& store, FaceHandle a, FaceHandle b) {
  const std::vector<EdgeHandle> list_a = edges(store, a);
  const std::vector<EdgeHandle> list_b = edges(store, b);
  // The sets drop edges repeated in a face's list; lookups run over the smaller set.
  const HandleSet<TopologyKind::Edge> set_a(list_a.begin(), list_a.end());
  const HandleSet<TopologyKind::Edge> set_b(list_b.begin(), list_b.end());
  const bool a_smaller = set_a.size() <= set_b.size();
  const HandleSet<TopologyKind::Edge>& walk = a_smaller ? set_a : set_b;
  const HandleSet<TopologyKind::Edge>& other = a_smaller ? set_b : set_a;
  std::vector<EdgeHandle> out;
  for (const EdgeHandle& e : walk) {
    if (other.contains(e)) out.push_back(e);
  }
  return out;
}

bool is_manifold(const TopologyStore& store, FaceHandle face) {
  for (const EdgeHandle& e : edges(store, face)) {
    // Counts the edge's face list through store.edges.read; an edge repeated in edges() is checked
    // again, and a face without edges returns true.
    const bool two = store.edges.read(e, [](const EdgeRecord& r) { return r.faces.size() == 2; });
    if (!two) return false;
  }
  return true;
}

FaceHandle by_wire(TopologyStore& store, WireHandle outer) { return store.add_face(outer, {}); }

// The first wire becomes the outer one; erasing it shifts the rest, in order, into the hole list.
FaceHandle by_wires(TopologyStore& store, std::vector<WireHandle> wires) {
  if (wires.empty()) throw DomainError("At least one wire required");
  const WireHandle outer = wires.front();
  wires.erase(wires.begin());
  return store.add_face(outer, std::move(wires));
}

FaceHandle by_external_internal_boundaries(TopologyStore& store, WireHandle outer,
                                           std::vector<WireHandle> holes) {
  return store.add_face(outer, std::move(holes));
}

FaceHandle by_vertices(TopologyStore& store, std::vector<VertexHandle> vertices) {
  const WireHandle outer = Wire::by_vertices(store, std::move(vertices), true);
  return store.add_face(outer, {});
}

// Existing holes first, then the given ones, on the same outer wire.
FaceHandle add_internal_boundaries(TopologyStore& store, FaceHandle face,
                                   const std::vector<WireHandle>& holes) {
  const WireHandle outer = external_boundary(store, face);
  std::vector<WireHandle> all = internal_boundaries(store, face);
  all.insert(all.end(), holes.begin(), holes.end());
  return store.add_face(outer, std::move(all));
}

}  // namespace quorvelid::Face
