/*
 * Per-vertex centrality scores. Betweenness sums BrandesPass dependencies over every source
 * vertex. Closeness scores each BreadthFirst depth map through per_matched_source. Degree
 * centrality divides degrees by n - 1. PageRank runs a power iteration over two rank buffers
 * swapped each round. The long loops tick a CancelPoll with work counted in list entries and
 * vertices.
 */
#include "graph/centrality.h"

#include <algorithm>
#include <cmath>

#include "base/cancel.h"
#include "graph/brandes.h"

namespace quorvelid::GraphUtil {

std::vector<double> betweenness(const Adjacency& adjacency, bool normalized) {
  const std::uint32_t n = adjacency.vertex_count();
  std::vector<double> cb(n, 0.0);
  if (n < 2) return cb;
  BrandesPass pass(n);
  CancelPoll poll(kSearchWorkPerPoll);
  for (std::uint32_t s = 0; s < n; ++s) {
    const std::size_t walked = pass.run(
        s, [&](std::uint32_t v) { return adjacency.neighbours(v); },
        [](std::uint32_t, std::size_t, double) {},
        [&](std::uint32_t w, double delta) {
          // The source's own dependency is left out.
          if (w != s) cb[w] += delta;
        });
    // The accumulation reads every list the search read once more.
    poll.tick(2 * walked + pass.order().size());
  }
  // Each unordered pair is counted once from each end, so the sums are halved.
  for (double& x : cb) x *= 0.5;
  // With n == 2 the pair count (n - 1)(n - 2) is 0, so scaling is skipped. For n = 4 the scale is
  // 2/6.
  if (normalized && n != 2) {
    // The product is taken in 64 bits so it cannot overflow 32 bits for large n.
    const std::uint64_t pairs = static_cast<std::uint64_t>(n - 1) * (n - 2);
    const double scale = 2.0 / static_cast<double>(pairs);
    for (double& x : cb) x *= scale;
  }
  return cb;
}

double closeness_of(const BreadthFirst& search, std::uint32_t n) {
  // 64-bit: on a path the sum grows as n^2 / 2.
  std::int64_t total = 0;
  for (const std::uint32_t w : search.order()) total += search.depth(w);
  // order() includes the source itself, so k counts only the other reached vertices.
  const std::size_t k = search.order().size() - 1;
  if (k == 0 || n < 2) return 0.0;
  const double kd = static_cast<double>(k);
  // A source that reaches two others at depths 1 and 2 among n = 5 vertices scores (2/3) * (2/4) =
  // 1/3.
  return (kd / static_cast<double>(total)) * (kd / static_cast<double>(n - 1));
}

std::vector<double> closeness(const GraphView& view) {
  const std::uint32_t n = view.vertex_count();
  if (n < 2) return std::vector<double>(n, 0.0);
  return per_matched_source<double>(view, 0.0,
                                    [n](const BreadthFirst& bfs) { return closeness_of(bfs, n); });
}

std::vector<double> degree_centrality(const Adjacency& adjacency) {
  const std::uint32_t n = adjacency.vertex_count();
  std::vector<double> out(n, 0.0);
  if (n < 2) return out;
  const double others = static_cast<double>(n - 1);
  for (std::uint32_t v = 0; v < n; ++v) {
    out[v] = static_cast<double>(adjacency.degree(v)) / others;
  }
  return out;
}

std::vector<double> pagerank(const Adjacency& adjacency, double damping,
                             std::uint64_t max_iterations, double convergence) {
  const std::uint32_t n = adjacency.vertex_count();
  if (n == 0) return {};
  const double big_n = static_cast<double>(n);
  std::vector<double> old_rank(n, 1.0 / big_n);
  if (max_iterations == 0) return old_rank;
  std::vector<double> new_rank(n);
  std::vector<double> degree(n);
  std::vector<std::uint8_t> dangling(n, 0);
  for (std::uint32_t j = 0; j < n; ++j) {
    degree[j] = static_cast<double>(adjacency.degree(j));
    dangling[j] = adjacency.degree(j) == 0;
  }
  CancelPoll poll(kSearchWorkPerPoll);
  const double base = (1.0 - damping) / big_n;
  std::uint64_t count = 0;
  for (;;) {
    std::fill(new_rank.begin(), new_rank.end(), base);
    for (std::uint32_t j = 0; j < n; ++j) {
      if (!dangling[j]) {
        const double add = old_rank[j] * damping / degree[j];
        for (const std::uint32_t w : adjacency.neighbours(j)) new_rank[w] += add;
      } else {
        // A vertex with no neighbours spreads its damped rank evenly over all n vertices.
        const double add = old_rank[j] * damping / big_n;
        for (double& r : new_rank) r += add;
        poll.tick(n);
      }
    }
    double change = 0.0;
    for (std::uint32_t v = 0; v < n; ++v) change += std::fabs(old_rank[v] - new_rank[v]);
    poll.tick(n + adjacency.entry_count());
    // The summed change is never negative, so a convergence of 0 or less never stops the loop
    // here.
    if (convergence > change) break;
    if (++count >= max_iterations) break;
    // After a break new_rank holds the latest iteration; otherwise the swap makes it next round's
    // input.
    old_rank.swap(new_rank);
  }
  return new_rank;
}

}  // namespace quorvelid::GraphUtil
