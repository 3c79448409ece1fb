// Editing and combining graphs. No graph changes: each function computes a new
// vertex list and edge list from existing entities and makes a new graph on two
// new clusters (graph creation). Only by_adjacency_matrix creates vertices and
// edges. Removal and the set operations work by position, with the strict
// tolerance rule, not by entity identity.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "graph/from_topology.h"

namespace quorvelid::GraphUtil {

// The graph vertex list followed by the vertex (appended even when present);
// the graph edge list.
GraphClusters add_vertex(TopologyStore& store, GraphClusters graph, VertexHandle vertex);
// The graph vertex list; the graph edge list followed by the edge.
GraphClusters add_edge(TopologyStore& store, GraphClusters graph, EdgeHandle edge);
// Keeps the graph vertices, and the graph edges with both ends, at a distance
// d >= tolerance from the vertex (a NaN distance removes).
GraphClusters remove_vertex(TopologyStore& store, GraphClusters graph, VertexHandle vertex,
                            double tolerance);
// Drops every graph edge that coincides with the edge, either direction.
GraphClusters remove_edge(TopologyStore& store, GraphClusters graph, EdgeHandle edge,
                          double tolerance);

// The graph of the entries above the diagonal (n = number of rows; entries at
// n or beyond, the diagonal and below are ignored; a short row counts as 0).
// Vertices: the given ones when exactly n are given, else n new vertices at
// (i mod 10, i div 10, 0). Edges: add_edge for each non-zero entry, row by row.
GraphClusters by_adjacency_matrix(TopologyStore& store,
                                  const std::vector<std::vector<std::int32_t>>& rows,
                                  const std::optional<std::vector<VertexHandle>>& vertices);

// Set operations. A vertex has a counterpart in a list when some vertex of it
// lies within tolerance; an edge when some edge of the list coincides with it.
// Orders follow the lists the entities come from.
//
// All of graph1, then the vertices and edges of graph2 without a counterpart
// in graph1 (tested against graph1 only).
GraphClusters unite(TopologyStore& store, GraphClusters graph1, GraphClusters graph2,
                    double tolerance);
// The vertices and edges of graph1 with a counterpart in graph2.
GraphClusters intersect(TopologyStore& store, GraphClusters graph1, GraphClusters graph2,
                        double tolerance);
// The vertices and edges of graph1 without a counterpart in graph2 (filtered
// independently: an edge may stay while its ends go).
GraphClusters difference(TopologyStore& store, GraphClusters graph1, GraphClusters graph2,
                         double tolerance);
// unite(difference(g1, g2), difference(g2, g1)): six clusters, the last two the
// result's.
GraphClusters symmetric_difference(TopologyStore& store, GraphClusters graph1, GraphClusters graph2,
                                   double tolerance);

}  // namespace quorvelid::GraphUtil
