// Read-only questions a graph answers about its own make-up: membership by
// position, degrees, neighbours, the adjacency matrix, density and completeness,
// and the nearest vertex. Nothing here writes the store.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "graph/from_topology.h"

namespace quorvelid::GraphUtil {

// The graph vertex nearest to the target (first of equals in graph vertex
// order), however far; nullopt for an empty graph or when every distance is NaN
// or infinite. No tolerance takes part.
[[nodiscard]] std::optional<VertexHandle> nearest_vertex(const TopologyStore& store,
                                                         GraphClusters graph, VertexHandle target);

// Some graph vertex lies within tolerance of the vertex.
[[nodiscard]] bool contains_vertex(const TopologyStore& store, GraphClusters graph,
                                   VertexHandle vertex, double tolerance);
// Some graph edge coincides with the edge (either direction), whether or not
// its ends match graph vertices.
[[nodiscard]] bool contains_edge(const TopologyStore& store, GraphClusters graph, EdgeHandle edge,
                                 double tolerance);

// For each graph edge with one end within tolerance of the vertex (the start
// tested first): the graph vertex the other end matches, when it matches one.
// Repeats kept, in graph edge order.
[[nodiscard]] std::vector<VertexHandle> adjacent_vertices(const TopologyStore& store,
                                                          GraphClusters graph, VertexHandle vertex,
                                                          double tolerance);

// The degree of the graph vertex the vertex matches; 0 when it matches none.
[[nodiscard]] std::size_t vertex_degree(const TopologyStore& store, GraphClusters graph,
                                        VertexHandle vertex, double tolerance);

// Degrees sorted from largest to smallest.
[[nodiscard]] std::vector<std::size_t> degree_sequence(const Adjacency& adjacency);
// The largest and smallest degree; 0 for no vertices.
[[nodiscard]] std::size_t maximum_degree(const Adjacency& adjacency);
[[nodiscard]] std::size_t minimum_degree(const Adjacency& adjacency);
// Graph vertex indices of degree 0, ascending.
[[nodiscard]] std::vector<std::uint32_t> isolated(const Adjacency& adjacency);
// n rows of n entries: 1 where j occurs in list i. Cost O(n^2) entries.
[[nodiscard]] std::vector<std::vector<std::uint8_t>> adjacency_matrix(const Adjacency& adjacency);

// m / (n (n - 1) / 2) on member counts, 0.0 for n < 2; not capped at 1.
[[nodiscard]] double density(std::size_t vertex_members, std::size_t edge_members) noexcept;
// n < 2, or m equals n (n - 1) / 2: only the counts are compared.
[[nodiscard]] bool is_complete(std::size_t vertex_members, std::size_t edge_members) noexcept;

}  // namespace quorvelid::GraphUtil
