// The line graph: one vertex per graph edge, at the edge's midpoint, and an
// edge between two of them when the edges touch: an end of one strictly within
// the tolerance of an end of the other. Only the graph edge list is read; the
// ends count by their own coordinates, not through the graph vertices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "graph/view.h"

namespace quorvelid::GraphUtil {

// Edges i and j touch when one of the distances start-start, start-end,
// end-start, end-end is below the tolerance. The touching pairs (i, j), i < j,
// ascending by i, then j. The distinct end positions are found once each (ends
// of one vertex row by the row) and matched to each other by one sweep over a
// grid of cells twice the tolerance (a VertexMatcher past the grid's range),
// so the cost is O(m log m) plus the pairs found, not m(m - 1)/2 tests. The
// pairs of each piece of `edges_per_piece` edges are found on the worker pool
// (one piece: on this thread) and joined in order, so the list never depends
// on the pieces or the threads; a test cuts a small input into many.
inline constexpr std::size_t kEdgesPerPiece = 4096;
[[nodiscard]] std::vector<std::pair<std::uint32_t, std::uint32_t>> touching_edge_pairs(
    const std::vector<EdgeEnds>& ends, double tolerance,
    std::size_t edges_per_piece = kEdgesPerPiece);

// The line graph of the edges: midpoint vertices ((start + end) * 0.5 per
// coordinate) in edge order, then an edge (midpoint i, midpoint j) per touching
// pair in pair order. No edges: an empty graph.
[[nodiscard]] NewGraph line_graph_of(const std::vector<EdgeEnds>& ends, double tolerance);

}  // namespace quorvelid::GraphUtil
