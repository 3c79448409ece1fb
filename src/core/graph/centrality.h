// Per-vertex scores of a graph, in graph vertex order, unweighted, with every
// parallel edge counted as an edge of its own: betweenness (Brandes'
// accumulation), closeness (from depth maps), degree centrality and PageRank
// (power iteration).
#pragma once

#include <cstdint>
#include <vector>

#include "graph/bfs_metrics.h"
#include "graph/view.h"

namespace quorvelid::GraphUtil {

// Brandes' betweenness, one breadth-first search per source s = 0 .. n-1 (no
// matching), halved, and with `normalized` (and n != 2) scaled by
// 2 / ((n - 1) (n - 2)). Shortest-path counts add per adjacency entry, so a
// parallel edge doubles the paths through it. n < 2 gives n zeros.
// Cost O(n (n + m)).
[[nodiscard]] std::vector<double> betweenness(const Adjacency& adjacency, bool normalized);

// Closeness for graphs that may be disconnected: (k / T) * (k / (n - 1)) with
// k the number of other vertices the depth map reaches and T the 64-bit sum of
// their depths; 0 when k is 0 and for n < 2. Each vertex is scored from the
// graph vertex it matches (a vertex within tolerance of an earlier one shares
// its score). Cost O(n (n + m)).
[[nodiscard]] std::vector<double> closeness(const GraphView& view);
// The closeness score of the source of the search just run, among n vertices.
[[nodiscard]] double closeness_of(const BreadthFirst& search, std::uint32_t n);

// deg(v) / (n - 1); [0.0] for one vertex.
[[nodiscard]] std::vector<double> degree_centrality(const Adjacency& adjacency);

// PageRank with damping d: ranks start at 1/n; an iteration sets every rank to
// (1 - d)/n, then for each vertex j in order adds old(j) * d / deg(j) to each
// entry of j's list, or, for a vertex without neighbours, old(j) * d / n to
// every vertex. Stops when convergence > the summed absolute change, or after
// max_iterations iterations (0: the starting ranks). No renormalisation.
// Cost O(m + n * (dangling vertices)) per iteration: the dangling share is
// added vertex by vertex to keep the summation order.
[[nodiscard]] std::vector<double> pagerank(const Adjacency& adjacency, double damping,
                                           std::uint64_t max_iterations, double convergence);

}  // namespace quorvelid::GraphUtil
