/*
 * Builds clusters from handle lists and derives the vertex, edge, face and cell collections they
 * reach, plus measures over their vertices. Every constructor goes through one template that wraps
 * the handles in a MemberList and adds it to the store. Each collection runs collect<K>. It walks
 * the member list with an explicit stack of frames, asks reached<K> what each non-cluster member
 * yields, and feeds the results into a FirstSeen<K> that keeps first occurrences. center_of_mass
 * and bounding_box both rebuild vertices() and hand the points to PointBounds. highest_dimension
 * reads only the member kinds inside one cluster-table read.
 */
#include "topology/cluster/cluster.h"

#include <algorithm>
#include <utility>

#include "geometry/point_bounds.h"
#include "topology/cell/cell.h"
#include "topology/cell_complex/cell_complex.h"
#include "topology/edge/edge.h"
#include "topology/face/face.h"
#include "topology/shell/shell.h"
#include "topology/store/handle_set.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"

namespace quorvelid::Cluster {

namespace {

template <class H>
ClusterHandle by_handles(TopologyStore& store, const std::vector<H>& handles) {
  // Shared by the four by_* functions for any handle kind H; the member list keeps the vector's
  // order and repeats.
  return store.add_cluster(MemberList(handles));
}

// The entities of kind K that one member of a kind other than Cluster reaches,
// in its collector's order; only downwards (a kind below K reaches none).
template <TopologyKind K>
std::vector<Handle<K>> reached(const TopologyStore& store, TopologyHandle m) {
  using Out = std::vector<Handle<K>>;
  // Checked before any switch, so a face member for K = Face or a cell member for K = Cell yields
  // itself, although the switches list only higher kinds.
  if (m.kind == K) return Out{m.as<K>()};
  if constexpr (K == TopologyKind::Vertex) {
    switch (m.kind) {
      case TopologyKind::Edge: {
        // Start first, then end; a self-loop yields the same vertex twice, and FirstSeen in
        // collect keeps it once.
        const auto [s, e] = Edge::vertices(store, m.as<TopologyKind::Edge>());
        return Out{s, e};
      }
      case TopologyKind::Wire:
        return Wire::vertices(store, m.as<TopologyKind::Wire>());
      case TopologyKind::Face:
        return Face::vertices(store, m.as<TopologyKind::Face>());
      case TopologyKind::Shell:
        return Shell::vertices(store, m.as<TopologyKind::Shell>());
      case TopologyKind::Cell:
        return Cell::vertices(store, m.as<TopologyKind::Cell>());
      case TopologyKind::CellComplex:
        return CellComplex::vertices(store, m.as<TopologyKind::CellComplex>());
      // Kinds not listed yield nothing. A vertex member already returned above, and collect never
      // passes a cluster member here.
      default:
        return Out{};
    }
  } else if constexpr (K == TopologyKind::Edge) {
    switch (m.kind) {
      case TopologyKind::Wire:
        return Wire::edges(store, m.as<TopologyKind::Wire>());
      case TopologyKind::Face:
        return Face::edges(store, m.as<TopologyKind::Face>());
      case TopologyKind::Shell:
        return Shell::edges(store, m.as<TopologyKind::Shell>());
      case TopologyKind::Cell:
        return Cell::edges(store, m.as<TopologyKind::Cell>());
      case TopologyKind::CellComplex:
        return CellComplex::edges(store, m.as<TopologyKind::CellComplex>());
      default:
        return Out{};
    }
  } else if constexpr (K == TopologyKind::Face) {
    switch (m.kind) {
      case TopologyKind::Shell:
        return Shell::faces(store, m.as<TopologyKind::Shell>());
      case TopologyKind::Cell:
        return Cell::faces(store, m.as<TopologyKind::Cell>());
      case TopologyKind::CellComplex:
        return CellComplex::faces(store, m.as<TopologyKind::CellComplex>());
      default:
        return Out{};
    }
  } else {
    // Only the four kinds of the public collections are instantiated; any other K fails to compile
    // here.
    static_assert(K == TopologyKind::Cell);
    if (m.kind == TopologyKind::CellComplex) {
      return CellComplex::cells(store, m.as<TopologyKind::CellComplex>());
    }
    return Out{};
  }
}

// Walks the members depth first: a nested cluster's members take the place of
// its entry, which is the order of the concatenation of the members' lists.
// Keeping the first occurrence over the walk equals de-duplicating each nested
// list first and the concatenation after. A cluster met a second time is
// skipped: everything it reaches is already in `seen`.
template <TopologyKind K>
std::vector<Handle<K>> collect(const TopologyStore& store, ClusterHandle cluster) {
  struct Frame {
    std::vector<TopologyHandle> members;
    std::size_t next = 0;
  };
  FirstSeen<K> seen;
  // The root is marked walked from the start, so a cluster that holds itself, directly or through
  // a cycle of nesting, is walked once and the loop ends.
  HandleSet<TopologyKind::Cluster> walked{cluster};
  std::vector<Frame> stack;
  stack.push_back(Frame{members(store, cluster)});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.members.size()) {
      stack.pop_back();
      continue;
    }
    // next is advanced before any push, so when the nested frame is popped this frame resumes
    // after the cluster entry.
    const TopologyHandle m = top.members[top.next++];
    if (m.kind == TopologyKind::Cluster) {
      seen.tick();
      const ClusterHandle nested = m.as<TopologyKind::Cluster>();
      // `top` dangles once the stack grows: nothing reads it after this push.
      if (walked.insert(nested).second) stack.push_back(Frame{members(store, nested)});
      continue;
    }
    if constexpr (K == TopologyKind::Vertex || K == TopologyKind::Edge) {
      // The common hub: a member that is itself an entity of the kind.
      if (m.kind == K) {
        // Adding the single handle avoids building a one-element vector through reached.
        seen.add(m.as<K>());
        continue;
      }
    }
    // Example for K = Vertex with members [edge e(a, b), wire w over b, c]: e adds a and b, w adds
    // b and c, and the result is a, b, c.
    seen.add(reached<K>(store, m));
  }
  return seen.take();
}

}  // namespace

ClusterHandle by_vertices(TopologyStore& store, const std::vector<VertexHandle>& vertices) {
  return by_handles(store, vertices);
}

ClusterHandle by_edges(TopologyStore& store, const std::vector<EdgeHandle>& edges) {
  return by_handles(store, edges);
}

ClusterHandle by_faces(TopologyStore& store, const std::vector<FaceHandle>& faces) {
  return by_handles(store, faces);
}

ClusterHandle by_cells(TopologyStore& store, const std::vector<CellHandle>& cells) {
  return by_handles(store, cells);
}

std::vector<TopologyHandle> members(const TopologyStore& store, ClusterHandle cluster) {
  // The member list is copied inside the read and the copy is converted after the lambda returns.
  return store.clusters.read(cluster, [](const ClusterRecord& r) { return r.members; }).to_vector();
}

std::size_t size(const TopologyStore& store, ClusterHandle cluster) {
  // Repeats are counted, so a cluster built from [v, v] has size 2 while vertices() gives one
  // entry.
  return store.clusters.read(cluster, [](const ClusterRecord& r) { return r.members.size(); });
}

std::vector<VertexHandle> vertices(const TopologyStore& store, ClusterHandle cluster) {
  return collect<TopologyKind::Vertex>(store, cluster);
}

std::vector<EdgeHandle> edges(const TopologyStore& store, ClusterHandle cluster) {
  return collect<TopologyKind::Edge>(store, cluster);
}

std::vector<FaceHandle> faces(const TopologyStore& store, ClusterHandle cluster) {
  return collect<TopologyKind::Face>(store, cluster);
}

std::vector<CellHandle> cells(const TopologyStore& store, ClusterHandle cluster) {
  return collect<TopologyKind::Cell>(store, cluster);
}

Point3 center_of_mass(const TopologyStore& store, ClusterHandle cluster) {
  // Each distinct vertex counts once, however many members reach it.
  return PointBounds::mean_of(Vertex::points(store, vertices(store, cluster)));
}

std::array<double, 6> bounding_box(const TopologyStore& store, ClusterHandle cluster) {
  return PointBounds::bounds_of(Vertex::points(store, vertices(store, cluster)));
}

std::optional<int> highest_dimension(const TopologyStore& store, ClusterHandle cluster) {
  return store.clusters.read(cluster, [](const ClusterRecord& r) -> std::optional<int> {
    // An empty member list is the only case without a dimension.
    if (r.members.empty()) return std::nullopt;
    int d = 0;
    for (int k = 0; k < kKindCount; ++k) {
      // Bit k of kinds() marks a member of kind k. With an edge and a face as members, the result
      // is max(dimension(Edge), dimension(Face)), and nested members are not looked at.
      if ((r.members.kinds() >> k) & 1U) d = std::max(d, dimension(static_cast<TopologyKind>(k)));
    }
    return d;
  });
}

}  // namespace quorvelid::Cluster
