// Partitions of a graph's vertices by a method chosen by name: a spectral split
// along the Fiedler vector, Girvan-Newman edge removal and label propagation.
// All work on the adjacency lists alone (graph vertex indices; parallel edges
// repeat a neighbour) and return one label per graph vertex.
//
// Tie rules (the orders below are fixed, the same in every run):
// - label propagation counts the labels of a vertex's neighbours in the order
//   each label is first met in its adjacency list; of equal counts the label
//   met last in that order wins;
// - Girvan-Newman walks the remaining vertex pairs (lower, higher) in ascending
//   order; of equal betweenness the pair met last wins.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "graph/fiedler.h"
#include "graph/graph.h"

namespace quorvelid::GraphUtil {

enum class PartitionMethod { Spectral, GirvanNewman, LabelPropagation };

// The method a lower-cased name selects: "spectral" or "fiedler",
// "girvan-newman" or "betweenness"; any other name is label propagation.
[[nodiscard]] PartitionMethod partition_method(std::string_view lowered) noexcept;

// The requested number of parts when none is given.
inline constexpr std::uint64_t kDefaultPartCount = 2;

// Labels 0, 1, 2, ... in the order in which a walk by index first meets each
// value; per vertex the number of its value.
[[nodiscard]] std::vector<std::uint32_t> renumber_by_first_appearance(
    std::span<const std::uint32_t> values);

// The spectral split into k parts. n <= k: [0, 1, ..., n - 1]. Otherwise with
// x the Fiedler vector: for k <= 2 label 0 where x_i < 0, else 1 (-0.0 counts
// as not negative); for k >= 3 the vertices sorted by x ascending (stable) and
// cut into runs of s = max(floor(n / k), 1), the last part taking the rest.
[[nodiscard]] std::vector<std::uint32_t> spectral_split(const Adjacency& adj, std::uint64_t k);

// Girvan-Newman: removes the vertex pair of largest edge betweenness (summed
// from both directions, all parallel edges of the pair at once) until the graph
// has at least k connected components (k <= 1: none removed; at least one
// removal otherwise while an edge remains). Labels: components numbered in the
// order of their lowest vertex. Cost O(m * n * m) for m vertex pairs.
[[nodiscard]] std::vector<std::uint32_t> girvan_newman(const Adjacency& adj, std::uint64_t k);

// Label propagation: at most 100 sweeps in index order, each vertex taking at
// once the most frequent label among its adjacency entries (a vertex without
// neighbours keeps its own); stops after a sweep without change. Renumbered
// by first appearance.
[[nodiscard]] std::vector<std::uint32_t> partition_label_propagation(const Adjacency& adj);
inline constexpr int kLabelPropagationSweeps = 100;

// Dispatch; k is read by the spectral split and Girvan-Newman only (default 2).
// An empty graph gives [].
[[nodiscard]] std::vector<std::uint32_t> partition(const Adjacency& adj, PartitionMethod method,
                                                   std::optional<std::uint64_t> k);

}  // namespace quorvelid::GraphUtil
