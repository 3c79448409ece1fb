// Bridges and cut vertices by depth-first search with discovery times and low
// values, on an explicit stack that visits in the order of the recursive
// search (adjacency lists in stored order, roots in vertex order), so a path of
// any length is searched without deep recursion.
//
// Notation: disc(u) and low(u) are unsigned 32-bit; one timer runs over all
// search trees of a call and is advanced before each use (the first vertex gets 1).
//
// Bridges skip the tree edge back to the parent by edge, not by vertex: a
// second edge to the parent is a way back, so two parallel edges are never a
// bridge. Cut vertices skip every entry that names the parent (a parallel edge
// cannot lower low(v) below disc(parent), so the test low(v) >= disc(u) is
// unchanged).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "graph/graph.h"
#include "graph/view.h"

namespace quorvelid::GraphUtil {

// Bridge pairs (lower index, higher index) in the order found: a deeper bridge
// before the bridges on the way back to its root, trees in root order. The
// graph is given by the matched ends of its edges (graph edge order; an edge
// with an unmatched end or both ends at one vertex joins nothing).
[[nodiscard]] std::vector<std::pair<std::uint32_t, std::uint32_t>> bridge_pairs(
    std::uint32_t n, std::span<const std::optional<std::uint32_t>> start_match,
    std::span<const std::optional<std::uint32_t>> end_match);

// Flagged cut vertices, ascending.
[[nodiscard]] std::vector<std::uint32_t> cut_vertices(const Adjacency& adjacency);

// The bridges as graph edges: for each pair (a, b) the first graph edge whose
// ends lie within tolerance of the coordinates of a and b (either direction),
// found through a list, per bridge end vertex, of the edges with an end within
// tolerance of it; the shorter of the two lists is scanned.
[[nodiscard]] std::vector<EdgeHandle> bridges(const GraphView& view);

}  // namespace quorvelid::GraphUtil
