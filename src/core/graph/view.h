// What one call knows about a graph, as plain data: the two cluster handles,
// the vertex list with coordinates and matcher, the edge list with the ends'
// coordinates, the adjacency; and the description of a graph to be made
// (positions and index pairs). The algorithm files work on these; only the
// gateway (from_topology, topology_io) reads them from the store or turns a
// description into entities.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "base/vec3.h"
#include "graph/graph.h"
#include "topology/store/handles.h"

namespace quorvelid {

// The two clusters of a graph; the vertex cluster is always made first.
struct GraphClusters {
  ClusterHandle vertices;
  ClusterHandle edges;
};

}  // namespace quorvelid

namespace quorvelid::GraphUtil {

// An edge's stored start and end vertices and their coordinates.
struct EdgeEnds {
  VertexHandle start;
  VertexHandle end;
  Point3 a;  // start
  Point3 b;  // end
};

// The ContainsEdge / RemoveEdge / set-operation test: the edges join the same
// two places in either direction, each end strictly within tolerance.
[[nodiscard]] inline bool coincide(const EdgeEnds& e, const EdgeEnds& f,
                                   double tolerance) noexcept {
  return (within(e.a, f.a, tolerance) && within(e.b, f.b, tolerance)) ||
         (within(e.a, f.b, tolerance) && within(e.b, f.a, tolerance));
}

// A part of a view built by the first query that needs it and kept with the
// view (threads that race may each build one; the first published is kept).
template <class T>
struct OnDemand {
  std::mutex mutex;                // held only to read or publish `value`, never while it is built
  std::shared_ptr<const T> value;  // set once, never replaced
  // The same value once published, for a reader that holds the view (which
  // owns it): one load instead of the mutex and a counted copy.
  std::atomic<const T*> published{nullptr};
};

// The slot's value, made by make() at the first call. make() runs with no lock
// held: it may poll the cancellation hook, which may run Python code that
// queries the same view.
template <class T, class Make>
std::shared_ptr<const T> on_demand(OnDemand<T>& slot, Make&& make) {
  {
    std::lock_guard lock(slot.mutex);
    if (slot.value) return slot.value;
  }
  std::shared_ptr<const T> fresh = make();
  std::lock_guard lock(slot.mutex);
  if (!slot.value) {
    slot.value = std::move(fresh);
    slot.published.store(slot.value.get(), std::memory_order_release);
  }
  return slot.value;
}

// The same for a caller that holds the view: after the first build, one load.
template <class T, class Make>
const T& on_demand_ref(OnDemand<T>& slot, Make&& make) {
  const T* value = slot.published.load(std::memory_order_acquire);
  return value != nullptr ? *value : *on_demand(slot, std::forward<Make>(make));
}

// The indexes that look graph edges up by the positions of their ends
// (graph_queries.h) and the nearest-vertex index (nearest_index.h), built by
// the first query that needs them.
struct EdgeIndex;
using EdgeIndexSlot = OnDemand<EdgeIndex>;
class NearestIndex;
// The nearest index waits for a second query: one query on a graph costs one
// walk, no more, and an index pays for itself only over several.
struct NearestSlot : OnDemand<NearestIndex> {
  std::atomic<std::uint32_t> queries{0};
};

// Which parts a GraphView reads: the vertex side (list, coordinates, matcher)
// always; the edge side (list and ends) and the adjacency on request.
enum class ViewParts { Vertices, VerticesEdges, Adjacency };

// What one call knows about a graph, built once at its start. Movable, not
// copyable (the matcher borrows the coordinates).
struct GraphView {
  std::vector<VertexHandle> vertices;  // graph vertex list
  std::vector<Point3> points;          // by graph vertex index
  std::vector<EdgeHandle> edges;       // graph edge list
  std::vector<EdgeEnds> ends;          // by graph edge position
  // The graph vertex index each edge end matches (nullopt: none), by graph edge
  // position; filled with the adjacency.
  std::vector<std::optional<std::uint32_t>> start_match;
  std::vector<std::optional<std::uint32_t>> end_match;
  Adjacency adjacency;
  VertexMatcher matcher;
  // Filled on demand by edge_index() (graph_queries.h); a view kept between
  // calls builds it once.
  std::unique_ptr<EdgeIndexSlot> edge_slot = std::make_unique<EdgeIndexSlot>();
  // Filled on demand by nearest_index() (graph_queries.h).
  std::unique_ptr<NearestSlot> nearest_slot = std::make_unique<NearestSlot>();

  GraphView(std::vector<VertexHandle> vs, std::vector<Point3> ps, double tolerance)
      : vertices(std::move(vs)), points(std::move(ps)), matcher(points, tolerance) {}
  GraphView(GraphView&&) noexcept = default;
  GraphView(const GraphView&) = delete;
  GraphView& operator=(const GraphView&) = delete;

  [[nodiscard]] std::uint32_t vertex_count() const noexcept {
    return static_cast<std::uint32_t>(vertices.size());
  }
  [[nodiscard]] double tolerance() const noexcept { return matcher.tolerance(); }
  // The first graph vertex within tolerance of p.
  [[nodiscard]] std::optional<std::uint32_t> match(Point3 p) const {
    return matcher.first_within(p);
  }
};

using IndexPair = std::pair<std::uint32_t, std::uint32_t>;

// A graph to be made on new vertices: one at each position, in order, then one
// edge per pair (first, second) of positions, in order.
struct NewGraph {
  std::vector<Point3> points;
  std::vector<IndexPair> pairs;
};

// A graph to be made of existing entities: its vertex and edge lists.
struct Members {
  std::vector<VertexHandle> vertices;
  std::vector<EdgeHandle> edges;
};

}  // namespace quorvelid::GraphUtil
