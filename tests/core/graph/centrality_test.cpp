// Centralities and PageRank on plain adjacency lists: the tables of small
// graphs, betweenness against the accumulation over explicit predecessor lists,
// closeness beyond 32-bit depth sums, PageRank's stopping rules.
#include "graph/centrality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace quorvelid {
namespace {

using GraphUtil::Adjacency;
using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Scores = std::vector<double>;

// Edges (k, k + 1) of an n-vertex path.
Pairs path_pairs(std::uint32_t n) {
  Pairs out;
  for (std::uint32_t k = 0; k + 1 < n; ++k) out.emplace_back(k, k + 1);
  return out;
}

// Brandes' accumulation as written: fresh arrays per source, predecessor lists
// with repeats, delta pushed to predecessors in list order.
Scores reference_betweenness(const Adjacency& adj, bool normalized) {
  // For each source the forward pass counts shortest paths in sigma, and the backward pass gathers
  // dependencies in delta.
  const std::uint32_t n = adj.vertex_count();
  Scores cb(n, 0.0);
  if (n < 2) return cb;
  for (std::uint32_t s = 0; s < n; ++s) {
    Scores sigma(n, 0.0);
    Scores delta(n, 0.0);
    std::vector<std::int32_t> dist(n, -1);
    std::vector<std::vector<std::uint32_t>> pred(n);
    std::vector<std::uint32_t> queue{s};
    sigma[s] = 1.0;
    dist[s] = 0;
    for (std::size_t h = 0; h < queue.size(); ++h) {
      const std::uint32_t v = queue[h];
      for (const std::uint32_t w : adj.neighbours(v)) {
        if (dist[w] < 0) {
          dist[w] = dist[v] + 1;
          queue.push_back(w);
        }
        // This is also checked right after discovery, so each parallel edge adds sigma[v] again
        // and repeats v in pred[w].
        if (dist[w] == dist[v] + 1) {
          sigma[w] += sigma[v];
          pred[w].push_back(v);
        }
      }
    }
    // Reverse queue order finishes every delta[w] before it is pushed to the predecessors of w.
    for (std::size_t k = queue.size(); k-- > 0;) {
      const std::uint32_t w = queue[k];
      for (const std::uint32_t v : pred[w]) delta[v] += (delta[w] + 1) * (sigma[v] / sigma[w]);
      if (w != s) cb[w] += delta[w];
    }
  }
  // Each unordered pair was counted once from each end.
  for (double& x : cb) x *= 0.5;
  // Normalisation multiplies by 2 / ((n - 1)(n - 2)) with the product taken in 64 bits; n = 2 is
  // skipped because that product is 0.
  if (normalized && n != 2) {
    for (double& x : cb) {
      x *= 2 / static_cast<double>(static_cast<std::uint64_t>(n - 1) * (n - 2));
    }
  }
  return cb;
}

TEST(Centrality, BetweennessBitForBitAgainstPredecessorLists) {
  std::mt19937 rng(108);
  for (int trial = 0; trial < 60; ++trial) {
    const auto n = static_cast<std::uint32_t>(2 + rng() % 40);
    Pairs pairs;
    for (auto k = static_cast<std::uint32_t>(rng() % (3 * n)); k > 0; --k) {
      const auto i = static_cast<std::uint32_t>(rng() % n);
      const auto j = static_cast<std::uint32_t>(rng() % n);
      if (i != j) pairs.emplace_back(i, j);
      if (i != j && rng() % 4 == 0) pairs.emplace_back(i, j);
    }
    const Adjacency adj(n, pairs);
    for (const bool normalized : {true, false}) {
      // Exact equality of double vectors, so the library has to add in the same order as the
      // reference.
      ASSERT_EQ(GraphUtil::betweenness(adj, normalized), reference_betweenness(adj, normalized))
          << trial;
    }
  }
}

TEST(Centrality, BetweennessAndDegreeTables) {
  const Adjacency path4(4, path_pairs(4));
  // Vertex 1 lies inside pairs (0, 2) and (0, 3), vertex 2 inside (0, 3) and (1, 3); normalised, 2
  // · 2 / (3 · 2) = 2/3.
  EXPECT_EQ(GraphUtil::betweenness(path4, false), (Scores{0.0, 2.0, 2.0, 0.0}));
  EXPECT_EQ(GraphUtil::betweenness(path4, true), (Scores{0.0, 2.0 / 3, 2.0 / 3, 0.0}));
  EXPECT_EQ(GraphUtil::betweenness(Adjacency(2, {{0, 1}}), true), (Scores{0.0, 0.0}));
  EXPECT_EQ(GraphUtil::betweenness(Adjacency(1, {}), true), (Scores{0.0}));
  // Degree is divided by n - 1, giving 1/2, 2/2 and 1/2; a doubled edge counts twice, giving 2 /
  // 1.
  EXPECT_EQ(GraphUtil::degree_centrality(Adjacency(3, path_pairs(3))), (Scores{0.5, 1.0, 0.5}));
  EXPECT_EQ(GraphUtil::degree_centrality(Adjacency(2, {{0, 1}, {1, 0}})), (Scores{2.0, 2.0}));
  EXPECT_EQ(GraphUtil::degree_centrality(Adjacency(1, {})), (Scores{0.0}));
  EXPECT_TRUE(GraphUtil::degree_centrality(Adjacency()).empty());
}

TEST(Centrality, ClosenessCountsReachedVerticesAndSumsDepthsIn64Bits) {
  // Path a-b-c: k = 2 for every vertex.
  const Adjacency path3(3, path_pairs(3));
  GraphUtil::BreadthFirst bfs(path3);
  bfs.run(0);
  // From vertex 0 the depths 1 and 2 sum to 3, so the score is (2 / 3) · (2 / 2).
  EXPECT_EQ(GraphUtil::closeness_of(bfs, 3), 2.0 / 3);
  bfs.run(1);
  // From the middle the depths sum to 2, so the score is (2 / 2) · (2 / 2) = 1.
  EXPECT_EQ(GraphUtil::closeness_of(bfs, 3), 1.0);
  // A two-vertex component among four: k = 1, T = 1.
  const Adjacency apart(4, {{0, 1}});
  GraphUtil::BreadthFirst b2(apart);
  b2.run(0);
  EXPECT_EQ(GraphUtil::closeness_of(b2, 4), 1.0 * (1.0 / 3));
  b2.run(2);
  // A source with no neighbours reaches nobody and scores 0.
  EXPECT_EQ(GraphUtil::closeness_of(b2, 4), 0.0);
  // From the end of a 70,000-vertex path the depths sum past 2^31.
  constexpr std::uint32_t n = 70000;
  const Adjacency long_path(n, path_pairs(n));
  GraphUtil::BreadthFirst b3(long_path);
  b3.run(0);
  const double k = n - 1;
  // (n - 1) n / 2 is about 2.45e9, computed in 64 bits before the conversion to double.
  const double total = static_cast<double>(std::int64_t{n - 1} * n / 2);
  ASSERT_GT(total, 2147483647.0);
  EXPECT_EQ(GraphUtil::closeness_of(b3, n), (k / total) * (k / (n - 1)));
}

TEST(Centrality, PageRank) {
  EXPECT_TRUE(GraphUtil::pagerank(Adjacency(), 0.85, 100, 1e-4).empty());
  EXPECT_EQ(GraphUtil::pagerank(Adjacency(1, {}), 0.85, 100, 1e-4), (Scores{1.0}));
  // Two joined vertices split the rank evenly.
  EXPECT_EQ(GraphUtil::pagerank(Adjacency(2, {{0, 1}}), 0.85, 100, 1e-4), (Scores{0.5, 0.5}));
  // Two isolated (dangling) vertices keep their ranks.
  EXPECT_EQ(GraphUtil::pagerank(Adjacency(2, {}), 0.85, 100, 1e-4), (Scores{0.5, 0.5}));
  const Adjacency path3(3, path_pairs(3));
  // With no iterations the ranks stay at the uniform start of 1/n.
  EXPECT_EQ(GraphUtil::pagerank(path3, 0.85, 0, 1e-4), Scores(3, 1.0 / 3));
  // Convergence 0 never stops early: the limit decides.
  const Scores seven = GraphUtil::pagerank(path3, 0.85, 7, 0.0);
  const Scores eight = GraphUtil::pagerank(path3, 0.85, 8, 0.0);
  // Eight iterations still differ from seven, while the ranks keep summing to 1.
  EXPECT_NE(seven, eight);
  double sum = 0.0;
  for (const double r : eight) sum += r;
  EXPECT_NEAR(sum, 1.0, 1e-12);
}

}  // namespace
}  // namespace quorvelid
