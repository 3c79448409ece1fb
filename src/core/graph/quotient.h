// The quotient graph: the vertices that share a part label contract into one
// new vertex each, and two new vertices are joined by one new edge when some
// edge of the graph runs between their parts. Creates new store entities only;
// the given graph is left as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "graph/view.h"

namespace quorvelid::GraphUtil {

// One new vertex per label value 0, 1, ..., L - 1 (L = largest label + 1), at
// the mean position of its members, or at (label, 0, 0) for a label without
// members; then one edge per unordered pair of labels joined by an adjacency
// entry, in the order of the first such entry (graph vertex index, then list
// order), starting at the part of that entry's vertex; then graph creation.
//
// An empty graph, or a partition of another length than the graph vertex
// list, gives a new graph without vertices or edges. A label above the number
// of graph vertices is refused (DomainError, quotient_label_message) before
// anything is created, so a stray large label cannot ask for billions of
// vertices. The gateway makes it all-or-nothing (rows reserved first).
[[nodiscard]] NewGraph quotient_of(const GraphView& view, std::span<const std::uint64_t> partition);

// "Graph.Quotient - Error: partition label {label} is beyond the number of
// graph vertices ({n})."
[[nodiscard]] std::string quotient_label_message(std::uint64_t label, std::size_t n);

}  // namespace quorvelid::GraphUtil
