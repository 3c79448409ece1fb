/*
 * Breadth-first metrics over an Adjacency. BreadthFirst keeps a depth array and a visit order that
 * also serves as the queue, and is reused for every search. Depth maps, eccentricity and
 * connectivity run it from a matched source. Radius, diameter, centre and periphery only reduce an
 * eccentricity array. Components, the bipartite test and shortest paths run their own queue loops
 * over a marked or colour array, and the multi-root loops tick a CancelPoll with the work done.
 */
#include "graph/bfs_metrics.h"

#include <algorithm>
#include <limits>

#include "base/cancel.h"

namespace quorvelid::GraphUtil {

BreadthFirst::BreadthFirst(const Adjacency& adjacency)
    : adjacency_(adjacency), depth_(adjacency.vertex_count(), -1) {
  // Each vertex is enqueued at most once, so order_ never outgrows this reservation and push_back
  // in run() does not reallocate.
  order_.reserve(adjacency.vertex_count());
}

std::size_t BreadthFirst::run(std::uint32_t source) {
  // Only vertices the previous search reached are written back to -1. For example, after a search
  // that reached 3 of 1000 vertices, this loop writes 3 entries.
  for (const std::uint32_t v : order_) depth_[v] = -1;
  order_.clear();
  depth_[source] = 0;
  order_.push_back(source);
  std::size_t read = 0;
  // order_ grows while it is scanned and head is the dequeue position, so the loop ends once no
  // newly reached vertex remains.
  for (std::size_t head = 0; head < order_.size(); ++head) {
    const std::uint32_t u = order_[head];
    const std::int32_t next = depth_[u] + 1;
    for (const std::uint32_t w : adjacency_.neighbours(u)) {
      // Every entry is counted, including entries for reached vertices and repeated ones, so the
      // return value measures the work done for polling.
      ++read;
      // Setting the depth on enqueue also marks the vertex, so it gets its depth and queue slot
      // from its first discoverer only.
      if (depth_[w] < 0) {
        depth_[w] = next;
        order_.push_back(w);
      }
    }
  }
  return read;
}

std::vector<std::int32_t> depth_map(const Adjacency& adjacency,
                                    std::optional<std::uint32_t> source) {
  if (!source) return std::vector<std::int32_t>(adjacency.vertex_count(), -1);
  BreadthFirst bfs(adjacency);
  bfs.run(*source);
  return bfs.depths();
}

// The source always reaches itself, so order() is never empty; an isolated vertex gets
// eccentricity 0.
std::vector<std::int32_t> eccentricity(const GraphView& view) {
  // The last vertex dequeued is the deepest.
  return per_matched_source<std::int32_t>(
      view, -1, [](const BreadthFirst& bfs) { return bfs.depth(bfs.order().back()); });
}

std::int32_t radius(std::span<const std::int32_t> eccentricities) noexcept {
  std::int32_t best = -1;
  for (const std::int32_t e : eccentricities) {
    // Negative entries, which belong to unmatched vertices, are skipped; {-1, 3, 2} gives 2.
    if (e >= 0 && (best < 0 || e < best)) best = e;
  }
  return best;
}

std::int32_t diameter(std::span<const std::int32_t> eccentricities) noexcept {
  // Starting at 0 makes an empty span, or one of all -1, give 0.
  std::int32_t best = 0;
  for (const std::int32_t e : eccentricities) best = std::max(best, e);
  return best;
}

namespace {

std::vector<std::uint32_t> equal_to(std::span<const std::int32_t> values, std::int32_t x) {
  std::vector<std::uint32_t> out;
  for (std::size_t v = 0; v < values.size(); ++v) {
    if (values[v] == x) out.push_back(static_cast<std::uint32_t>(v));
  }
  return out;
}

}  // namespace

std::vector<std::uint32_t> center(std::span<const std::int32_t> eccentricities) {
  return equal_to(eccentricities, radius(eccentricities));
}

std::vector<std::uint32_t> periphery(std::span<const std::int32_t> eccentricities) {
  // Unlike diameter this starts at -1, so when every entry is -1 every index is returned; {2, -1,
  // 2} gives {0, 2}.
  std::int32_t most = -1;
  for (const std::int32_t e : eccentricities) most = std::max(most, e);
  return equal_to(eccentricities, most);
}

bool is_connected(const GraphView& view) {
  const std::uint32_t n = view.vertex_count();
  if (n < 2) return true;
  // The search starts at the match of points[0], which can be another graph vertex within
  // tolerance; an unmatched first point gives false.
  const std::optional<std::uint32_t> s = view.match(view.points[0]);
  if (!s) return false;
  BreadthFirst bfs(view.adjacency);
  bfs.run(*s);
  return bfs.order().size() == n;
}

std::vector<std::vector<std::uint32_t>> connected_components(const Adjacency& adjacency) {
  const std::uint32_t n = adjacency.vertex_count();
  std::vector<std::vector<std::uint32_t>> out;
  // marked is shared across all roots, so each vertex lands in exactly one component, the one
  // found from the lowest unmarked index.
  std::vector<std::uint8_t> marked(n, 0);
  CancelPoll poll(kSearchWorkPerPoll);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (marked[i]) continue;
    std::vector<std::uint32_t> component{i};
    marked[i] = 1;
    for (std::size_t head = 0; head < component.size(); ++head) {
      for (const std::uint32_t w : adjacency.neighbours(component[head])) {
        if (!marked[w]) {
          marked[w] = 1;
          component.push_back(w);
        }
      }
    }
    poll.tick(component.size());
    out.push_back(std::move(component));
  }
  return out;
}

bool is_bipartite(const Adjacency& adjacency) {
  const std::uint32_t n = adjacency.vertex_count();
  // -1 means uncoloured; 0 and 1 are the two sides.
  std::vector<std::int8_t> colour(n, -1);
  std::vector<std::uint32_t> queue;
  queue.reserve(n);
  CancelPoll poll(kSearchWorkPerPoll);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (colour[i] >= 0) continue;
    colour[i] = 0;
    queue.assign(1, i);
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const std::uint32_t u = queue[head];
      for (const std::uint32_t w : adjacency.neighbours(u)) {
        if (colour[w] < 0) {
          // 1 - colour swaps 0 and 1, so each neighbour gets the side opposite its discoverer.
          colour[w] = static_cast<std::int8_t>(1 - colour[u]);
          queue.push_back(w);
        } else if (colour[w] == colour[u]) {
          return false;
        }
      }
    }
    poll.tick(queue.size());
  }
  return true;
}

std::optional<std::vector<std::uint32_t>> shortest_path(const Adjacency& adjacency, std::uint32_t s,
                                                        std::uint32_t t) {
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  const std::uint32_t n = adjacency.vertex_count();
  std::vector<std::uint32_t> parent(n, kNone);
  std::vector<std::uint8_t> marked(n, 0);
  std::vector<std::uint32_t> queue{s};
  marked[s] = 1;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const std::uint32_t u = queue[head];
    // t already got its parent link when it was enqueued, so the search can stop here. When s == t
    // this happens at once.
    if (u == t) break;
    for (const std::uint32_t w : adjacency.neighbours(u)) {
      if (!marked[w]) {
        marked[w] = 1;
        parent[w] = u;
        queue.push_back(w);
      }
    }
  }
  if (!marked[t]) return std::nullopt;
  std::vector<std::uint32_t> path;
  // Each parent link goes one hop nearer s. For example, with parent[2] = 1 and parent[1] = 0, t =
  // 2 collects [2, 1], then s gives [2, 1, 0], reversed to [0, 1, 2].
  for (std::uint32_t v = t; v != s; v = parent[v]) path.push_back(v);
  path.push_back(s);
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace quorvelid::GraphUtil
