// A graph is two clusters of the store: one whose members are its vertices,
// one whose members are its edges. This file and topology_io are the gateway:
// the only graph code that reads or creates entities. Here are the reads that
// turn the two clusters into the per-call GraphView (vertex list, coordinates,
// matcher, edge list with end points, adjacency) and the writes that make the
// entities and clusters of a new graph.
//
// The full view of a (graph, tolerance) is kept between calls (kept_view): a
// graph's clusters never change and vertices never move, so the view answers
// as a fresh read would until the store's revision moves (clear(), or a
// cell-complex merge rewriting edge ends), when it is read afresh.
// Reads take one table lock at a time, shared, in chunks; between chunks, with
// no lock held, long reads poll the cancellation hook.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/vec3.h"
#include "graph/graph.h"
#include "graph/view.h"
#include "topology/store/store.h"

namespace quorvelid::GraphUtil {

// ---- reading the clusters ----

// The graph vertex list: the Vertex members of the cluster in member order, each
// entity once (first occurrence kept; same id and row). Graph vertex clusters
// hold vertices only.
[[nodiscard]] std::vector<VertexHandle> vertex_list(const TopologyStore& store,
                                                    ClusterHandle cluster);
// The graph edge list: the Edge members, each once, in member order.
[[nodiscard]] std::vector<EdgeHandle> edge_list(const TopologyStore& store, ClusterHandle cluster);
// The graph vertex list and the graph edge list as member lists: the
// cluster's own list, shared, when it already is the graph list (entries of
// the kind only, known distinct), else the list above made into one.
[[nodiscard]] MemberList vertex_members(const TopologyStore& store, ClusterHandle cluster);
[[nodiscard]] MemberList edge_members(const TopologyStore& store, ClusterHandle cluster);
// Members as stored, repeats included (Order, Size, Density, IsComplete).
[[nodiscard]] std::size_t member_count(const TopologyStore& store, ClusterHandle cluster);
// The stale check of both clusters (StaleHandleError, the vertex cluster
// first) under one shared hold.
void check(const TopologyStore& store, GraphClusters graph);
// The member counts of both clusters, checked as check() does, in the same hold.
struct MemberCounts {
  std::size_t vertices;
  std::size_t edges;
};
[[nodiscard]] MemberCounts live_member_counts(const TopologyStore& store, GraphClusters graph);

// The coordinates of one vertex (any store vertex).
[[nodiscard]] Point3 point_of(const TopologyStore& store, VertexHandle vertex);
// The same after the stale check of the vertex, in the same hold.
[[nodiscard]] Point3 live_point_of(const TopologyStore& store, VertexHandle vertex);
// Coordinates of the given vertices, in order.
[[nodiscard]] std::vector<Point3> points_of(const TopologyStore& store,
                                            const std::vector<VertexHandle>& vertices);

// The stored ends of the edges and their coordinates.
[[nodiscard]] std::vector<EdgeEnds> ends_of(const TopologyStore& store,
                                            const std::vector<EdgeHandle>& edges);
// The ends of one edge after its stale check: one hold of the edge table, then
// one of the vertex table.
[[nodiscard]] EdgeEnds live_ends_of(const TopologyStore& store, EdgeHandle edge);

// ---- the per-call view ----

// The view of a graph with the call's tolerance. Cost O(n + m) reads and
// O(n + m) matcher queries.
[[nodiscard]] GraphView view(const TopologyStore& store, GraphClusters graph, double tolerance,
                             ViewParts parts = ViewParts::Adjacency);
// The full view of the graph with the tolerance, shared: the one kept from an
// earlier call while the store's revision has not moved, else view() read now
// and kept. At most kKeptViews views and kKeptBytes of them are kept, the most
// recently used; a larger view is read for the call alone. Safe from any
// thread; the view is never changed once built.
inline constexpr std::size_t kKeptViews = 8;
inline constexpr std::size_t kKeptBytes = std::size_t{256} << 20;
[[nodiscard]] std::shared_ptr<const GraphView> kept_view(const TopologyStore& store,
                                                         GraphClusters graph, double tolerance);
// The vertex side of the graph (ViewParts::Vertices: list and coordinates, no
// matcher grid), kept the same way for the queries that read no edge and have
// no tolerance of their own to key a view by: the nearest vertex, whether some
// vertex is within a tolerance (they answer through its nearest_index,
// graph_queries.h, whose room is counted when the view is kept). `kept`: the
// cache took it (false: too large, or no memory; it serves this call alone).
struct KeptVertices {
  std::shared_ptr<const GraphView> view;
  bool kept;
};
[[nodiscard]] KeptVertices kept_vertex_view(const TopologyStore& store, GraphClusters graph);
// Drops every kept view (clear_store(): the memory goes back at once).
void forget_views() noexcept;
// The number of views kept now.
[[nodiscard]] std::size_t kept_view_count() noexcept;

// The graph vertex a store vertex (inside the graph or not) matches: reads its
// coordinates.
[[nodiscard]] std::optional<std::uint32_t> match(const TopologyStore& store, const GraphView& view,
                                                 VertexHandle vertex);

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
// The adjacency lists of the graph with the call's tolerance (a copy of the
// kept view's).
[[nodiscard]] Adjacency adjacency_list(const TopologyStore& store, GraphClusters graph,
                                       double tolerance);

// ---- creation ----

// Graph creation: the vertex cluster (first, so it has the lower id), then the
// edge cluster, from the lists as they are (repeats and loose edges allowed).
GraphClusters create(TopologyStore& store, const std::vector<VertexHandle>& vertices,
                     const std::vector<EdgeHandle>& edges);

// A new cluster of the graph vertex list followed by the graph edge list.
ClusterHandle to_cluster(TopologyStore& store, GraphClusters graph);
// Graph creation of the member lists.
GraphClusters create(TopologyStore& store, const Members& members);
// Graph creation of two prepared member lists (an edit's, sharing its
// predecessor's entries).
GraphClusters create_shared(TopologyStore& store, MemberList vertices, MemberList edges);

// The graph on the given vertices with TopologyStore::add_edge(vertices[i],
// vertices[j]) for each pair (i, j) in order, then graph creation.
GraphClusters join(TopologyStore& store, const std::vector<VertexHandle>& vertices,
                   const std::vector<IndexPair>& pairs);
// New vertices at the positions, in order, then join: every new entity of a
// graph operation is made here. The vertex and edge rows are reserved before
// the first append (all-or-nothing); ids follow creation order.
GraphClusters add_graph(TopologyStore& store, const NewGraph& graph);

}  // namespace quorvelid::GraphUtil
