// Bridges and cut vertices: the explicit-stack searches against plain
// recursive ones on random multigraphs, the tables of small graphs, parallel
// edges, and a path far longer than a recursive search could follow.
#include "graph/bridges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace quorvelid {
namespace {

using GraphUtil::Adjacency;
using List = std::vector<std::uint32_t>;
using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Match = std::vector<std::optional<std::uint32_t>>;

// bridge_pairs takes parallel lists of optional start and end vertices, edge k being (s[k], e[k]).
Pairs bridges_of(std::uint32_t n, const Pairs& edges) {
  Match s;
  Match e;
  for (const auto& [i, j] : edges) {
    s.emplace_back(i);
    e.emplace_back(j);
  }
  return GraphUtil::bridge_pairs(n, s, e);
}

// The plain recursive searches, skipping the parent edge by edge (bridges) and
// every entry naming the parent (cut vertices).
struct Reference {
  std::uint32_t n;
  // Each entry pairs a neighbour with the edge index, and the index tells parallel edges apart.
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> lists;  // (v, edge)
  // disc 0 marks a vertex as unvisited, so the timer is pre-incremented and starts at 1.
  std::vector<std::uint32_t> disc, low, parent;
  std::vector<std::uint8_t> cut;
  std::uint32_t timer = 0;
  Pairs found;

  Reference(std::uint32_t count, const Pairs& edges)
      : n(count),
        lists(count),
        disc(count, 0),
        low(count, 0),
        parent(count, UINT32_MAX),
        cut(count, 0) {
    for (std::uint32_t k = 0; k < edges.size(); ++k) {
      lists[edges[k].first].emplace_back(edges[k].second, k);
      lists[edges[k].second].emplace_back(edges[k].first, k);
    }
  }
  // Skipping only the arriving edge, by index, lets a parallel edge back to the parent count as a
  // back edge, so doubled edges never become bridges. A bridge is appended after its child
  // returns, so deeper bridges come first.
  void bridge_dfs(std::uint32_t u, std::uint32_t parent_edge) {
    disc[u] = low[u] = ++timer;
    for (const auto& [v, k] : lists[u]) {
      if (k == parent_edge) continue;
      if (disc[v] != 0) {
        low[u] = std::min(low[u], disc[v]);
      } else {
        bridge_dfs(v, k);
        low[u] = std::min(low[u], low[v]);
        if (low[v] > disc[u]) found.emplace_back(std::min(u, v), std::max(u, v));
      }
    }
  }
  // Skipping every entry that names the parent is enough here, since parallel edges never change
  // which vertices are cut vertices.
  void cut_dfs(std::uint32_t u) {
    disc[u] = low[u] = ++timer;
    std::uint32_t children = 0;
    for (const auto& [v, k] : lists[u]) {
      if (disc[v] != 0) {
        if (parent[u] == UINT32_MAX || v != parent[u]) low[u] = std::min(low[u], disc[v]);
      } else {
        parent[v] = u;
        cut_dfs(v);
        low[u] = std::min(low[u], low[v]);
        // A root is cut once a second child starts a tree of its own, as children counts only the
        // earlier ones.
        if (parent[u] == UINT32_MAX && children >= 1) {
          cut[u] = 1;
        } else if (parent[u] != UINT32_MAX && low[v] >= disc[u]) {
          cut[u] = 1;
        }
        ++children;
      }
    }
  }
};

Pairs reference_bridges(std::uint32_t n, const Pairs& edges) {
  Reference r(n, edges);
  // Roots are taken in vertex order, which gives the component order the table expects.
  for (std::uint32_t v = 0; v < n; ++v) {
    if (r.disc[v] == 0) r.bridge_dfs(v, UINT32_MAX);
  }
  return r.found;
}

List reference_cuts(std::uint32_t n, const Pairs& edges) {
  Reference r(n, edges);
  for (std::uint32_t v = 0; v < n; ++v) {
    if (r.disc[v] == 0) r.cut_dfs(v);
  }
  List out;
  for (std::uint32_t v = 0; v < n; ++v) {
    if (r.cut[v]) out.push_back(v);
  }
  return out;
}

TEST(Bridges, AgreeWithTheRecursiveSearchOnRandomMultigraphs) {
  // A fixed seed makes failures replay, and each assertion streams its trial number.
  std::mt19937 rng(22);
  for (int trial = 0; trial < 300; ++trial) {
    // 2 to 31 vertices and up to 2n - 1 edges, loops skipped; one edge in five is doubled, which
    // can overshoot m by one.
    const auto n = static_cast<std::uint32_t>(2 + rng() % 30);
    const auto m = static_cast<std::uint32_t>(rng() % (2 * n));
    Pairs edges;
    while (edges.size() < m) {
      const auto i = static_cast<std::uint32_t>(rng() % n);
      const auto j = static_cast<std::uint32_t>(rng() % n);
      if (i == j) continue;
      edges.emplace_back(i, j);
      if (rng() % 5 == 0) edges.emplace_back(j, i);  // a parallel edge
    }
    ASSERT_EQ(bridges_of(n, edges), reference_bridges(n, edges)) << trial;
    ASSERT_EQ(GraphUtil::cut_vertices(Adjacency(n, edges)), reference_cuts(n, edges)) << trial;
  }
}

// One table row: vertex count, edges, the bridges in the order found, and the cut vertices.
struct Case {
  std::uint32_t n;
  Pairs edges;
  Pairs bridges;
  List cuts;
};

class BridgeTable : public ::testing::TestWithParam<Case> {};

TEST_P(BridgeTable, GivesBridgesInOrderFoundAndCutVertices) {
  const Case& c = GetParam();
  EXPECT_EQ(bridges_of(c.n, c.edges), c.bridges);
  EXPECT_EQ(GraphUtil::cut_vertices(Adjacency(c.n, c.edges)), c.cuts);
}

INSTANTIATE_TEST_SUITE_P(
    Small, BridgeTable,
    ::testing::Values(Case{0, {}, {}, {}}, Case{3, {}, {}, {}}, Case{2, {{0, 1}}, {{0, 1}}, {}},
                      // The deeper bridge first.
                      Case{3, {{0, 1}, {1, 2}}, {{1, 2}, {0, 1}}, {1}},
                      Case{3, {{0, 1}, {1, 2}, {2, 0}}, {}, {}},
                      Case{5, {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 4}, {4, 0}}, {}, {0}},
                      Case{4, {{0, 1}, {0, 2}, {0, 3}}, {{0, 1}, {0, 2}, {0, 3}}, {0}},
                      // Two parallel edges are a cycle, not a bridge.
                      Case{2, {{0, 1}, {1, 0}}, {}, {}},
                      Case{3, {{0, 1}, {1, 2}, {2, 1}}, {{0, 1}}, {1}},
                      // Components in the order of their roots.
                      Case{6, {{4, 5}, {0, 1}, {2, 3}}, {{0, 1}, {2, 3}, {4, 5}}, {}}));

TEST(Bridges, UnmatchedAndLoopEdgesJoinNothing) {
  // Entry 1 has no start and entry 2 is the loop 1-1, so only entry 0 joins two vertices.
  const Match s{0u, std::nullopt, 1u};
  const Match e{1u, 1u, 1u};
  EXPECT_EQ(GraphUtil::bridge_pairs(2, s, e), (Pairs{{0, 1}}));
}

TEST(Bridges, LongPathOnTheExplicitStack) {
  constexpr std::uint32_t n = 200000;
  Pairs edges;
  for (std::uint32_t k = 0; k + 1 < n; ++k) edges.emplace_back(k, k + 1);
  const Pairs found = bridges_of(n, edges);
  ASSERT_EQ(found.size(), n - 1);
  // The deepest bridge is found first and the one at the root last; every inner vertex is a cut
  // vertex.
  EXPECT_EQ(found.front(), std::make_pair(n - 2, n - 1));
  EXPECT_EQ(found.back(), std::make_pair(0u, 1u));
  EXPECT_EQ(GraphUtil::cut_vertices(Adjacency(n, edges)).size(), n - 2);
}

}  // namespace
}  // namespace quorvelid
