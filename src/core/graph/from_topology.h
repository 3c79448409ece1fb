// A graph is two clusters of the store: one whose members are its vertices,
// one whose members are its edges. This file is the only graph code that reads
// the store: it turns the two clusters into the per-call GraphView (vertex
// list, coordinates, matcher, edge list with end points, adjacency) and makes
// the two clusters of a new graph.
//
// Nothing is cached across calls: a cell-complex merge can rewrite the end
// vertices of an edge, so every call reads the clusters and edge ends afresh.
// Reads take one table lock at a time, shared, in chunks; between chunks, with
// no lock held, long reads poll the cancellation hook.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/vec3.h"
#include "graph/graph.h"
#include "topology/store/store.h"

namespace quorvelid {

// The two clusters of a graph; the vertex cluster is always made first.
struct GraphClusters {
  ClusterHandle vertices;
  ClusterHandle edges;
};

}  // namespace quorvelid

namespace quorvelid::GraphUtil {

// ---- reading the clusters ----

// The graph vertex list: the Vertex members of the cluster in member order, each
// entity once (first occurrence kept; same id and row). Graph vertex clusters
// hold vertices only.
[[nodiscard]] std::vector<VertexHandle> vertex_list(const TopologyStore& store,
                                                    ClusterHandle cluster);
// The graph edge list: the Edge members, each once, in member order.
[[nodiscard]] std::vector<EdgeHandle> edge_list(const TopologyStore& store, ClusterHandle cluster);
// Members as stored, repeats included (Order, Size, Density, IsComplete).
[[nodiscard]] std::size_t member_count(const TopologyStore& store, ClusterHandle cluster);

// Coordinates of the given vertices, in order.
[[nodiscard]] std::vector<Point3> points_of(const TopologyStore& store,
                                            const std::vector<VertexHandle>& vertices);

// An edge's stored start and end vertices and their coordinates.
struct EdgeEnds {
  VertexHandle start;
  VertexHandle end;
  Point3 a;  // start
  Point3 b;  // end
};
[[nodiscard]] std::vector<EdgeEnds> ends_of(const TopologyStore& store,
                                            const std::vector<EdgeHandle>& edges);

// The ContainsEdge / RemoveEdge / set-operation test: the edges join the same
// two places in either direction, each end strictly within tolerance.
[[nodiscard]] inline bool coincide(const EdgeEnds& e, const EdgeEnds& f,
                                   double tolerance) noexcept {
  return (within(e.a, f.a, tolerance) && within(e.b, f.b, tolerance)) ||
         (within(e.a, f.b, tolerance) && within(e.b, f.a, tolerance));
}

// ---- the per-call view ----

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
  // The same for a store vertex (inside the graph or not): reads its coordinates.
  [[nodiscard]] std::optional<std::uint32_t> match(const TopologyStore& store,
                                                   VertexHandle vertex) const;
};

// The view of a graph with the call's tolerance. Cost O(n + m) reads and
// O(n + m) matcher queries.
[[nodiscard]] GraphView view(const TopologyStore& store, GraphClusters graph, double tolerance,
                             ViewParts parts = ViewParts::Adjacency);

// ---- the named matching functions ----

// Position of the first candidate within tolerance of the query vertex (not
// the nearest, despite the name); nullopt when none is. One linear scan.
[[nodiscard]] std::optional<std::uint32_t> find_nearest_vertex_idx(
    const TopologyStore& store, const std::vector<VertexHandle>& candidates, VertexHandle query,
    double tolerance);
// The candidate find_nearest_vertex_idx chooses.
[[nodiscard]] std::optional<VertexHandle> find_nearest_vertex(
    const TopologyStore& store, const std::vector<VertexHandle>& candidates, VertexHandle query,
    double tolerance);
// The adjacency lists of the graph with the call's tolerance.
[[nodiscard]] Adjacency adjacency_list(const TopologyStore& store, GraphClusters graph,
                                       double tolerance);

// ---- creation ----

// Graph creation: the vertex cluster (first, so it has the lower id), then the
// edge cluster, from the lists as they are (repeats and loose edges allowed).
GraphClusters create(TopologyStore& store, const std::vector<VertexHandle>& vertices,
                     const std::vector<EdgeHandle>& edges);

// A new cluster of the graph vertex list followed by the graph edge list.
ClusterHandle to_cluster(TopologyStore& store, GraphClusters graph);

}  // namespace quorvelid::GraphUtil
