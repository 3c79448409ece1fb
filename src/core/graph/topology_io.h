// The graph operations on the store: with from_topology, the gateway of the
// graph code. Each reads what it needs through from_topology (or, for dual
// graphs, through the entity kinds' own readers), hands plain views to the
// algorithm files and makes its result through from_topology's creation
// (add_graph, join, create), so entity creation order, and with it every id,
// is decided in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graph/from_topology.h"
#include "graph/layout.h"

namespace quorvelid::GraphUtil {

// ---- dual graphs ----

// vertex_key_text of the vertex's coordinates.
[[nodiscard]] std::string vertex_geometry_key(const TopologyStore& store, VertexHandle vertex,
                                              double tolerance);
// edge_key_text of the edge's stored ends.
[[nodiscard]] std::string edge_geometry_key(const TopologyStore& store, EdgeHandle edge,
                                            double tolerance);

// The dual graph of any entity (a TopologyHandle of any kind):
//  - Vertex: the vertex itself as the one node (no vertex created);
//  - Edge: a node at the midpoint ((start + end) * 0.5 per coordinate);
//  - Face: a node at Face::center_of_mass; Cell: at Shell::center_of_mass of
//    its outer shell;
//  - Wire, Shell, CellComplex: a node per element (Wire::edges, Shell::faces,
//    CellComplex::cells) in element order, and, when `direct`, the dual edges;
//  - Cluster: an empty graph.
// An element listed twice gets two nodes; its dual edges go to the later one.
// Wire and shell dual edges come group by group (groups in the order their key
// is first met), pairs within a group in entry order, each pair of nodes once;
// complex dual edges come in cell-pair order. Every dual edge is
// TopologyStore::add_edge from the first node of the pair to the second.
// All nodes and dual edges are computed before the first is created; then the
// two clusters (nodes, dual edges).
GraphClusters by_topology(TopologyStore& store, TopologyHandle entity, bool direct,
                          double tolerance);

// ---- layouts, line graph, quotient ----

// The layout_graph of the graph's adjacency, the tree rooted at the graph
// vertex options.root matches (vertex 0 when it matches nothing or is not
// given). An empty graph gives an empty graph whatever the shape.
GraphClusters reshape(TopologyStore& store, GraphClusters graph, const LayoutOptions& options);
// The line_graph_of the graph edge list (the graph vertices play no part).
GraphClusters line_graph(TopologyStore& store, GraphClusters graph, double tolerance);
// The quotient_of the graph's view; a label above the number of graph vertices
// is refused (DomainError) before anything is created.
GraphClusters quotient(TopologyStore& store, GraphClusters graph,
                       std::span<const std::uint64_t> partition, double tolerance);

// ---- editing and set operations (orders follow the lists the entities come from) ----

// The edits share their predecessors' member lists. A removal finds what goes
// through grids of the lists' points handed down the chain of edits
// (slot_grid.h), so a loop of n edits costs O(log n) per edit: the first
// removal of a chain scans every member, as a lone edit would, the second
// makes the grids, later edits share them (the additions file their entry).
// A target or a tolerance the grids cannot hold goes to the scan.

// The graph vertex list followed by the vertex (appended even when present);
// the graph edge list.
GraphClusters add_vertex(TopologyStore& store, GraphClusters graph, VertexHandle vertex);
// The graph vertex list; the graph edge list followed by the edge.
GraphClusters add_edge(TopologyStore& store, GraphClusters graph, EdgeHandle edge);
// remove_vertex at the vertex's coordinates.
GraphClusters remove_vertex(TopologyStore& store, GraphClusters graph, VertexHandle vertex,
                            double tolerance);
// The graph vertex list; the graph edges that do not coincide with the edge.
GraphClusters remove_edge(TopologyStore& store, GraphClusters graph, EdgeHandle edge,
                          double tolerance);
// The graph of the matrix_pairs. Vertices: the given ones when exactly n (the
// number of rows) are given, else n new vertices at matrix_points, all made
// before the first edge.
GraphClusters by_adjacency_matrix(TopologyStore& store,
                                  const std::vector<std::vector<std::int32_t>>& rows,
                                  const std::optional<std::vector<VertexHandle>>& vertices);
// unite of the two operands.
GraphClusters unite(TopologyStore& store, GraphClusters graph1, GraphClusters graph2,
                    double tolerance);
// The vertices and edges of graph1 with a counterpart in graph2.
GraphClusters intersect(TopologyStore& store, GraphClusters graph1, GraphClusters graph2,
                        double tolerance);
// The vertices and edges of graph1 without a counterpart in graph2.
GraphClusters difference(TopologyStore& store, GraphClusters graph1, GraphClusters graph2,
                         double tolerance);
// unite(difference(g1, g2), difference(g2, g1)): six clusters, the last two the
// result's.
GraphClusters symmetric_difference(TopologyStore& store, GraphClusters graph1, GraphClusters graph2,
                                   double tolerance);

// ---- queries ----

// The graph vertex nearest to the target (nearest_point over the graph
// vertices). This and contains_vertex answer from the kept vertex side
// (kept_vertex_view): the first call on a graph walks it, the second builds
// its nearest index (O(n log n)), later calls cost O(log n) on spread-out
// vertices.
[[nodiscard]] std::optional<VertexHandle> nearest_vertex(const TopologyStore& store,
                                                         GraphClusters graph, VertexHandle target);
// Some graph vertex lies within tolerance of the vertex (first_within_linear
// over the graph vertices finds one).
[[nodiscard]] bool contains_vertex(const TopologyStore& store, GraphClusters graph,
                                   VertexHandle vertex, double tolerance);
// Some graph edge coincides with the edge (either direction), whether or not
// its ends match graph vertices. This and the next two check the entity
// argument (StaleHandleError) before anything else is read.
[[nodiscard]] bool contains_edge(const TopologyStore& store, GraphClusters graph, EdgeHandle edge,
                                 double tolerance);
// adjacent_to at the vertex's coordinates.
[[nodiscard]] std::vector<VertexHandle> adjacent_vertices(const TopologyStore& store,
                                                          GraphClusters graph, VertexHandle vertex,
                                                          double tolerance);
// The degree of the graph vertex the vertex matches; 0 when it matches none.
[[nodiscard]] std::size_t vertex_degree(const TopologyStore& store, GraphClusters graph,
                                        VertexHandle vertex, double tolerance);
// The depth map from the graph vertex the source (any store vertex) matches.
[[nodiscard]] std::vector<std::int32_t> depth_map(const TopologyStore& store, GraphClusters graph,
                                                  VertexHandle source, double tolerance);

}  // namespace quorvelid::GraphUtil
