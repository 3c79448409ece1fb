// The line graph: one vertex per graph edge, at the edge's midpoint, and an
// edge between two of them when the edges touch: an end of one strictly within
// the tolerance of an end of the other. Only the graph edge list is read; the
// ends count by their own coordinates, not through the graph vertices.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "graph/view.h"

namespace quorvelid::GraphUtil {

// Edges i and j touch when one of the distances start-start, start-end,
// end-start, end-end is below the tolerance. The touching pairs (i, j), i < j,
// ascending by i, then j. The distinct end positions go into one
// VertexMatcher, each asked once, so the cost is O(m) plus the pairs found,
// not m(m - 1)/2 tests.
[[nodiscard]] std::vector<std::pair<std::uint32_t, std::uint32_t>> touching_edge_pairs(
    const std::vector<EdgeEnds>& ends, double tolerance);

// The line graph of the edges: midpoint vertices ((start + end) * 0.5 per
// coordinate) in edge order, then an edge (midpoint i, midpoint j) per touching
// pair in pair order. No edges: an empty graph.
[[nodiscard]] NewGraph line_graph_of(const std::vector<EdgeEnds>& ends, double tolerance);

}  // namespace quorvelid::GraphUtil
