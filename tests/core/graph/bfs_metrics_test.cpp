// Breadth-first metrics on plain adjacency lists: depth maps, the derived
// eccentricity figures, components, the bipartite test and shortest paths.
#include "graph/bfs_metrics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quorvelid {
namespace {

using GraphUtil::Adjacency;
using List = std::vector<std::uint32_t>;
using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Edges (k, k + 1) of an n-vertex path; the test k + 1 < n keeps n = 0 from wrapping the unsigned
// n - 1.
Pairs path_pairs(std::uint32_t n) {
  Pairs out;
  for (std::uint32_t k = 0; k + 1 < n; ++k) out.emplace_back(k, k + 1);
  return out;
}

TEST(BfsMetrics, TwoComponents) {
  // a-b-c and d-e.
  const Adjacency adj(5, {{0, 1}, {1, 2}, {3, 4}});
  // Unreached vertices get -1, and a missing source leaves every entry -1.
  EXPECT_EQ(GraphUtil::depth_map(adj, 0u), (std::vector<std::int32_t>{0, 1, 2, -1, -1}));
  EXPECT_EQ(GraphUtil::depth_map(adj, std::nullopt), (std::vector<std::int32_t>(5, -1)));
  // A hand-written eccentricity list, not computed from adj: center takes the entries equal to the
  // minimum 1, periphery those equal to the maximum 2.
  const std::vector<std::int32_t> ecc{2, 1, 2, 1, 1};
  EXPECT_EQ(GraphUtil::radius(ecc), 1);
  EXPECT_EQ(GraphUtil::diameter(ecc), 2);
  EXPECT_EQ(GraphUtil::center(ecc), (List{1, 3, 4}));
  EXPECT_EQ(GraphUtil::periphery(ecc), (List{0, 2}));
  EXPECT_EQ(GraphUtil::connected_components(adj), (std::vector<List>{{0, 1, 2}, {3, 4}}));
}

TEST(BfsMetrics, FiguresOfUnmatchedAndEmptyLists) {
  const std::vector<std::int32_t> none{-1, -1};
  // With every entry -1 the radius is -1 and the diameter 0, yet center and periphery list every
  // vertex; an empty list gives the same radius and diameter.
  EXPECT_EQ(GraphUtil::radius(none), -1);
  EXPECT_EQ(GraphUtil::diameter(none), 0);
  EXPECT_EQ(GraphUtil::center(none), (List{0, 1}));
  EXPECT_EQ(GraphUtil::periphery(none), (List{0, 1}));
  EXPECT_EQ(GraphUtil::radius({}), -1);
  EXPECT_EQ(GraphUtil::diameter({}), 0);
}

TEST(BfsMetrics, ShortestPathTiesFollowListOrder) {
  // Square 0-1-2-3-0: listed forwards the path to 2 runs through 1, backwards through 3.
  EXPECT_EQ(GraphUtil::shortest_path(Adjacency(4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}), 0, 2),
            (List{0, 1, 2}));
  EXPECT_EQ(GraphUtil::shortest_path(Adjacency(4, {{3, 0}, {2, 3}, {1, 2}, {0, 1}}), 0, 2),
            (List{0, 3, 2}));
  // No path gives nullopt, and a path from a vertex to itself is that vertex alone.
  EXPECT_EQ(GraphUtil::shortest_path(Adjacency(3, {{0, 1}}), 0, 2), std::nullopt);
  EXPECT_EQ(GraphUtil::shortest_path(Adjacency(3, {{0, 1}}), 1, 1), (List{1}));
}

TEST(BfsMetrics, Bipartite) {
  EXPECT_FALSE(GraphUtil::is_bipartite(Adjacency(3, {{0, 1}, {1, 2}, {2, 0}})));
  EXPECT_TRUE(GraphUtil::is_bipartite(Adjacency(4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}})));
  // The odd cycle 1-2-3 is found even though vertex 0 is isolated.
  EXPECT_FALSE(GraphUtil::is_bipartite(Adjacency(4, {{1, 2}, {2, 3}, {3, 1}})));
  EXPECT_TRUE(GraphUtil::is_bipartite(Adjacency(3, {})));
}

TEST(BfsMetrics, SearchesReuseTheirArrays) {
  // A second run from another source forgets the first.
  const Adjacency adj(5, {{0, 1}, {1, 2}, {3, 4}});
  GraphUtil::BreadthFirst bfs(adj);
  bfs.run(0);
  bfs.run(3);
  // run(3) clears the depths left by run(0), and order holds only the two vertices it reached.
  EXPECT_EQ(bfs.depths(), (std::vector<std::int32_t>{-1, -1, -1, 0, 1}));
  EXPECT_EQ(bfs.order().size(), 2u);
}

TEST(BfsMetrics, LongPath) {
  constexpr std::uint32_t n = 200000;
  const Adjacency adj(n, path_pairs(n));
  // On a 200,000-vertex path the last vertex sits at depth n - 1.
  EXPECT_EQ(GraphUtil::depth_map(adj, 0u).back(), static_cast<std::int32_t>(n - 1));
  EXPECT_EQ(GraphUtil::connected_components(adj).size(), 1u);
  EXPECT_EQ(GraphUtil::shortest_path(adj, 0, n - 1)->size(), n);
}

}  // namespace
}  // namespace quorvelid
