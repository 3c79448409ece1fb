// Breadth-first metrics of a graph: depth maps, distance and shortest path,
// eccentricity with radius, diameter, centre and periphery, connectivity,
// components and the bipartite test. Every edge is one hop.
//
// Every search uses a first-in first-out queue, marks a vertex when it is
// enqueued (never twice) and scans a dequeued vertex's adjacency list in its
// stored order, so ties (which parent a vertex gets, which path is returned)
// follow graph edge order. Metrics that start "from a graph vertex" match that
// vertex by coordinates like any other source: a graph vertex within tolerance
// of an earlier one is measured from the earlier one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/cancel.h"
#include "graph/graph.h"
#include "graph/view.h"

namespace quorvelid::GraphUtil {

// Work between cancellation polls of a run of searches, counted in reached
// vertices and list entries read: a few milliseconds. A search of a large
// component reads millions of entries, so counting vertices alone would poll
// only every few dozen searches.
inline constexpr std::uint32_t kSearchWorkPerPoll = 1u << 18;

// One breadth-first search at a time on reusable arrays: run() resets only
// what the previous search reached, so n searches cost O(n (n + m)) without
// n fresh allocations.
class BreadthFirst {
 public:
  explicit BreadthFirst(const Adjacency& adjacency);

  // Searches from source; afterwards depth(v) is the hop count (-1 unreached)
  // and order() lists the reached vertices in dequeue order (source first).
  // Returns the number of list entries the search read (its work, for polls).
  std::size_t run(std::uint32_t source);
  [[nodiscard]] std::int32_t depth(std::uint32_t v) const noexcept { return depth_[v]; }
  [[nodiscard]] std::span<const std::uint32_t> order() const noexcept { return order_; }
  [[nodiscard]] const std::vector<std::int32_t>& depths() const noexcept { return depth_; }

 private:
  const Adjacency& adjacency_;
  std::vector<std::int32_t> depth_;
  std::vector<std::uint32_t> order_;  // doubles as the queue
};

// Per graph vertex, measure(search) of the search from the graph vertex it
// matches, or `unmatched` for a vertex that matches none (tolerance not
// positive, NaN coordinates). Vertices that match the same graph vertex share
// one search and its measure.
template <class T, class Measure>
[[nodiscard]] std::vector<T> per_matched_source(const GraphView& view, T unmatched,
                                                Measure&& measure) {
  const std::uint32_t n = view.vertex_count();
  std::vector<T> out(n, unmatched);
  std::vector<std::optional<T>> by_source(n);
  BreadthFirst bfs(view.adjacency);
  CancelPoll poll(kSearchWorkPerPoll);
  for (std::uint32_t v = 0; v < n; ++v) {
    const std::optional<std::uint32_t> s = view.match(view.points[v]);
    if (!s) continue;
    if (!by_source[*s]) {
      const std::size_t read = bfs.run(*s);
      by_source[*s] = measure(static_cast<const BreadthFirst&>(bfs));
      poll.tick(read + bfs.order().size());
    }
    out[v] = *by_source[*s];
  }
  return out;
}

// Depths from the source (a graph vertex index), -1 where unreached; all -1
// when there is no source.
[[nodiscard]] std::vector<std::int32_t> depth_map(const Adjacency& adjacency,
                                                  std::optional<std::uint32_t> source);

// Per graph vertex, the largest depth from the graph vertex it matches; -1 for
// a vertex that matches none (tolerance not positive, NaN coordinates). Vertices
// that match the same graph vertex share one search. Cost O(n (n + m)).
[[nodiscard]] std::vector<std::int32_t> eccentricity(const GraphView& view);
// The smallest non-negative eccentricity; -1 when there is none.
[[nodiscard]] std::int32_t radius(std::span<const std::int32_t> eccentricities) noexcept;
// The largest depth met from any graph vertex: the largest eccentricity, 0 at least.
[[nodiscard]] std::int32_t diameter(std::span<const std::int32_t> eccentricities) noexcept;
// Graph vertex indices whose eccentricity equals the radius, ascending.
[[nodiscard]] std::vector<std::uint32_t> center(std::span<const std::int32_t> eccentricities);
// Graph vertex indices whose eccentricity equals the largest one, ascending.
[[nodiscard]] std::vector<std::uint32_t> periphery(std::span<const std::int32_t> eccentricities);

// 0 or 1 vertices; otherwise every vertex is reached from the match of the
// first graph vertex (an unmatched first vertex reaches nothing).
[[nodiscard]] bool is_connected(const GraphView& view);
// Components in the order of their lowest vertex index, each in breadth-first
// order from that vertex. No matching: searches start at the indices.
[[nodiscard]] std::vector<std::vector<std::uint32_t>> connected_components(
    const Adjacency& adjacency);
// Two-colourability of every component, tested in vertex order.
[[nodiscard]] bool is_bipartite(const Adjacency& adjacency);
// The vertices s ... t of the shortest path the parent links give (the first
// discoverer of each vertex); nullopt when t is unreached. The search stops
// once t is dequeued. s == t gives {s}.
[[nodiscard]] std::optional<std::vector<std::uint32_t>> shortest_path(const Adjacency& adjacency,
                                                                      std::uint32_t s,
                                                                      std::uint32_t t);

}  // namespace quorvelid::GraphUtil
