// Modularity and one-level Louvain on plain adjacency lists: Newman's Q on the
// small fixtures, the standard gain, the tie order, the degenerate cases, and
// the running community totals against a plain loop that recounts them for
// every visited vertex.
#include "graph/modularity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "graph/partition.h"

namespace quorvelid {
namespace {

using GraphUtil::Adjacency;
using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Labels = std::vector<std::uint32_t>;

// Builds a cycle by joining each vertex i to (i + 1) % n, so ring(6) ends with the pair (5, 0) and
// every vertex has degree 2 when n is at least 3.
Adjacency ring(std::uint32_t n) {
  Pairs pairs;
  for (std::uint32_t i = 0; i < n; ++i) pairs.emplace_back(i, (i + 1) % n);
  return Adjacency(n, pairs);
}

const Adjacency kEdge(2, {{0, 1}});
const Adjacency kTriangle(3, {{0, 1}, {1, 2}, {2, 0}});
// Triangles {0, 1, 2} and {3, 4, 5} joined by the edge 2-3.
const Adjacency kTwoTriangles(6, {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}, {2, 3}});
// Three vertices and no edges give m = 0, the case where Q falls back to 0.
const Adjacency kNoEdge(3, {});
// A default-constructed adjacency with no vertices, paired with an empty partition.
const Adjacency kNoVertex;

// One fixture and partition with its expected Q; adj points at one of the file-level constants,
// which outlive every test.
struct QCase {
  const char* name;
  const Adjacency* adj;
  std::vector<std::uint64_t> partition;
  double expected;
};

class ModularityCases : public ::testing::TestWithParam<QCase> {};

TEST_P(ModularityCases, IsNewmansQ) {
  const QCase& c = GetParam();
  // The tolerance of 1e-15 allows only the last bits of rounding in the sums.
  EXPECT_NEAR(GraphUtil::modularity(*c.adj, c.partition), c.expected, 1e-15) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ModularityCases,
                         ::testing::Values(
                             // One community scores 0: L/m - (2m/2m)^2.
                             QCase{"edge together", &kEdge, {0, 0}, 0.0},
                             QCase{"edge apart", &kEdge, {0, 1}, -0.5},
                             QCase{"triangle together", &kTriangle, {5, 5, 5}, 0.0},
                             QCase{"triangle apart", &kTriangle, {0, 1, 2}, -1.0 / 3.0},
                             // Each side: 3/7 - (7/14)^2; labels only compared for equality.
                             QCase{"two triangles",
                                   &kTwoTriangles,
                                   {9, 9, 9, UINT64_MAX, UINT64_MAX, UINT64_MAX},
                                   2.0 * (3.0 / 7.0 - 0.25)},
                             QCase{"wrong length", &kEdge, {0}, 0.0},
                             QCase{"no edge", &kNoEdge, {0, 0, 1}, 0.0},
                             QCase{"no vertex", &kNoVertex, {}, 0.0}),
                         [](const auto& p) {
                           // Parameter names become part of gtest test names, which take only
                           // letters, digits and underscores, so each space is replaced.
                           std::string s = p.param.name;
                           for (char& ch : s) ch = (ch == ' ') ? '_' : ch;
                           return s;
                         });

TEST(Modularity, ResolutionWeighsTheDegreeTerm) {
  // Q = sum (L_c / m - r (d_c / 2m)^2): with r = 0 only the inner edges count.
  EXPECT_DOUBLE_EQ(GraphUtil::modularity(kTwoTriangles, {{0, 0, 0, 1, 1, 1}}, 0.0), 6.0 / 7.0);
  EXPECT_DOUBLE_EQ(GraphUtil::modularity(kTwoTriangles, {{0, 0, 0, 1, 1, 1}}, 2.0),
                   6.0 / 7.0 - 2.0 * 0.5);
}

// The Louvain sweep as first written: T recounted over all vertices at every
// visit. The kernel keeps T move by move and must agree bit for bit.
Labels louvain_recounting_totals(const Adjacency& adj, double resolution,
                                 std::uint64_t max_iterations) {
  const std::uint32_t n = adj.vertex_count();
  Labels community(n);
  // Every vertex starts in a community of its own, labelled by its index.
  std::iota(community.begin(), community.end(), 0U);
  double m = 0.0;
  for (std::uint32_t i = 0; i < n; ++i) m += static_cast<double>(adj.degree(i));
  // Half the degree sum is the edge count, with each parallel edge counted.
  m *= 0.5;
  // The identity labels are returned without renumbering; they are already in first-appearance
  // order.
  if (n == 0 || m < 1.0 || max_iterations == 0) return community;
  std::uint64_t sweeps = 0;
  bool moved = true;
  while (moved && sweeps < max_iterations) {
    moved = false;
    ++sweeps;
    for (std::uint32_t i = 0; i < n; ++i) {
      // Vertices are visited in index order, and a move made earlier in the sweep is already seen
      // by later vertices.
      const std::uint32_t own = community[i];
      const double k = static_cast<double>(adj.degree(i));
      std::vector<double> links(n, 0.0);
      Labels met;
      for (const std::uint32_t j : adj.neighbours(i)) {
        // met keeps the communities in the order first seen in the neighbour list, which sets the
        // tie order, since only a strictly larger gain replaces the best.
        if (links[community[j]] == 0.0) met.push_back(community[j]);
        links[community[j]] += 1.0;
      }
      // The community degree totals are rebuilt from scratch at every visit; this is the value the
      // kernel must keep move by move.
      std::vector<double> total(n, 0.0);
      for (std::uint32_t v = 0; v < n; ++v)
        total[community[v]] += static_cast<double>(adj.degree(v));
      std::uint32_t best = own;
      // Starting at 0 means only a positive gain moves a vertex, and any comparison with a NaN
      // gain is false.
      double best_gain = 0.0;
      for (const std::uint32_t c : met) {
        if (c == own) continue;
        // Gain of moving i from own into c, with i's degree first taken out of own's total. For
        // the single edge: (1 - 0) / 1 - 1 * 1 * (1 - 0) / 2 = 0.5.
        const double gain = (links[c] - links[own]) / m -
                            resolution * k * (total[c] - (total[own] - k)) / (2.0 * m * m);
        if (gain > best_gain) {
          best = c;
          best_gain = gain;
        }
      }
      if (best != own) {
        community[i] = best;
        moved = true;
      }
    }
  }
  return GraphUtil::renumber_by_first_appearance(community);
}

TEST(Louvain, RunningTotalsMatchTheRecountingLoop) {
  // A fixed seed makes the 40 random graphs the same on every run.
  std::mt19937_64 rng(23);
  for (int trial = 0; trial < 40; ++trial) {
    const std::uint32_t n = 2 + static_cast<std::uint32_t>(rng() % 60);
    Pairs pairs;
    const std::size_t m = rng() % (3 * n);
    for (std::size_t e = 0; e < m; ++e) {
      const auto a = static_cast<std::uint32_t>(rng() % n);
      const auto b = static_cast<std::uint32_t>(rng() % n);
      // Self-loops are dropped; repeated pairs stay as parallel edges.
      if (a != b) pairs.emplace_back(a, b);  // parallel edges allowed
    }
    const Adjacency adj(n, pairs);
    for (const double r : {0.0, 0.5, 1.0, 3.0}) {
      // Limits of 1 and 2 sweeps compare partial runs, so the totals must match after each sweep
      // and not only at convergence.
      for (const std::uint64_t sweeps : {1, 2, 100}) {
        EXPECT_EQ(GraphUtil::louvain(adj, r, sweeps), louvain_recounting_totals(adj, r, sweeps))
            << "trial " << trial << " resolution " << r << " sweeps " << sweeps;
      }
    }
  }
}

TEST(Louvain, StandardGainJoinsSmallCliques) {
  // Edge: gain 1/1 - 1 * 1 * (1 - 0) / 2 = 1/2. Triangle: 1/3 - 2 * 2 / 18 = 1/9.
  EXPECT_EQ(GraphUtil::louvain(kEdge, 1.0, 100), (Labels{0, 0}));
  EXPECT_EQ(GraphUtil::louvain(kTriangle, 1.0, 100), (Labels{0, 0, 0}));
  EXPECT_EQ(GraphUtil::louvain(kTwoTriangles, 1.0, 100), (Labels{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(GraphUtil::louvain(ring(6), 1.0, 100), (Labels{0, 0, 1, 1, 2, 2}));
}

TEST(Louvain, LargerResolutionGivesNoFewerCommunities) {
  // Resolution on the degree term: a large one keeps every vertex apart.
  EXPECT_EQ(GraphUtil::louvain(kTriangle, 10.0, 100), (Labels{0, 1, 2}));
  std::uint32_t previous = 0;
  for (const double r : {0.0, 0.5, 1.0, 2.0, 4.0, 100.0}) {
    const Labels labels = GraphUtil::louvain(ring(30), r, 100);
    // The labels are renumbered to run from 0 without gaps, so the largest label plus one is the
    // community count.
    const std::uint32_t count = *std::max_element(labels.begin(), labels.end()) + 1;
    EXPECT_GE(count, previous) << r;
    previous = count;
  }
  // At resolution 100 no move gains, so all 30 ring vertices stay apart.
  EXPECT_EQ(previous, 30u);
}

TEST(Louvain, EqualGainsGoToTheCommunityMetFirstInTheList) {
  // Ring of six: vertex 0's two candidates gain alike; its list order decides.
  EXPECT_EQ(
      GraphUtil::louvain(Adjacency(6, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}}), 1.0, 100),
      (Labels{0, 0, 1, 1, 2, 2}));
  // Listing (5, 0) first puts vertex 5's community ahead in vertex 0's list, so vertex 0 joins 5
  // instead of 1.
  EXPECT_EQ(
      GraphUtil::louvain(Adjacency(6, {{0, 5}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}), 1.0, 100),
      (Labels{0, 1, 1, 2, 2, 0}));
}

TEST(Louvain, DegenerateInput) {
  EXPECT_TRUE(GraphUtil::louvain(Adjacency(), 1.0, 100).empty());
  EXPECT_EQ(GraphUtil::louvain(Adjacency(3, {}), 1.0, 100), (Labels{0, 1, 2}));
  // A limit of zero sweeps returns the starting identity labels.
  EXPECT_EQ(GraphUtil::louvain(kTriangle, 1.0, 0), (Labels{0, 1, 2}));
  // A NaN gain never wins; an isolated vertex keeps its community.
  EXPECT_EQ(GraphUtil::louvain(kTriangle, std::numeric_limits<double>::quiet_NaN(), 100),
            (Labels{0, 1, 2}));
  // Vertex 2 has no neighbours, so it has no candidate community to move to.
  EXPECT_EQ(GraphUtil::louvain(Adjacency(3, {{0, 1}}), 1.0, 100), (Labels{0, 0, 1}));
}

TEST(Louvain, LongPathRunsWithoutRecursion) {
  constexpr std::uint32_t n = 200000;
  Pairs pairs;
  for (std::uint32_t i = 0; i + 1 < n; ++i) pairs.emplace_back(i, i + 1);
  const Adjacency path(n, pairs);
  const Labels labels = GraphUtil::louvain(path, 1.0, 100);
  ASSERT_EQ(labels.size(), n);
  EXPECT_EQ(labels.front(), 0u);
  std::vector<std::uint64_t> partition(labels.begin(), labels.end());
  // A long path cut into short runs keeps Q well above 0.45.
  EXPECT_GT(GraphUtil::modularity(path, partition), 0.45);
}

}  // namespace
}  // namespace quorvelid
