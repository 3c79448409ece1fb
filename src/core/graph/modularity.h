// Modularity of a partition and Louvain community detection (one level), on
// the adjacency lists alone.
//
// Notation: k_i = degree of vertex i (its adjacency entries, parallel edges
// counted) as a float; m = (k_0 + ... + k_(n-1)) * 0.5, summed in index order:
// the number of edges joining two different vertices. For a community c:
// L_c = the number of edges inside c, d_c = the sum of k_i over its vertices.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "graph/graph.h"

namespace quorvelid::GraphUtil {

// The sum of k_i in index order, halved. 0.0 for an empty graph.
[[nodiscard]] double edge_weight(const Adjacency& adj);

// Newman's modularity: Q = sum over communities c of
// (L_c / m - resolution * (d_c / (2m))^2), the communities taken in the order
// of their first vertex. Labels are only compared for equality. 0.0 for an
// empty graph, a partition of another length than the vertex count, or m < 1.
[[nodiscard]] double modularity(const Adjacency& adj, std::span<const std::uint64_t> partition,
                                double resolution = 1.0);

// One level of Louvain local moves. Every vertex starts in a community of its
// own (community i); sweeps visit the vertices in index order, and each vertex
// moves at once (later vertices see the move) to the neighbouring community of
// the largest modularity gain when that gain is strictly positive:
//
//   gain(c) = (L[c] - L[own]) / m - resolution * k_i * (T[c] - (T[own] - k_i)) / (2 m^2)
//
// with L[c] the number of i's adjacency entries in community c and T[c] the sum
// of k_v over the vertices v of c (i counted in its own). Candidates are the
// communities of i's neighbours, in the order of their first entry in i's list;
// of equal gains the first wins, and a NaN gain never wins. Sweeps repeat while
// a vertex moved, at most max_iterations of them. Communities are never merged
// into super-vertices. Labels are numbered by first appearance.
//
// Degenerate input: [] for no vertex; [0, 1, ..., n - 1] for m < 1 or
// max_iterations 0. T is kept up to date move by move; its values are sums of
// integers below 2^53, so they equal a recount over all vertices bit for bit.
// Cost per sweep O(n + number of adjacency entries).
[[nodiscard]] std::vector<std::uint32_t> louvain(const Adjacency& adj, double resolution,
                                                 std::uint64_t max_iterations);

}  // namespace quorvelid::GraphUtil
