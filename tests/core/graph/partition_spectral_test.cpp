// The Fiedler vector against the plain shifted power iteration it replaced:
// the same vector and split wherever that settles (simple and multiple
// lambda_2, several components), a residual at the tolerance, and the halves
// of long paths, which the power iteration could not finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "graph/fiedler.h"
#include "graph/partition.h"

namespace quorvelid {
namespace {

using GraphUtil::Adjacency;
using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The plain version, run long enough to settle where it can.
std::vector<double> power_iteration(const Adjacency& adj) {
  return GraphUtil::detail::fiedler_by_power_iteration(adj, 1000000);
}

// A path through every vertex (connected) plus random chords.
Adjacency random_connected(std::uint32_t n, std::uint32_t chords, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Pairs pairs;
  for (std::uint32_t i = 0; i + 1 < n; ++i) pairs.emplace_back(i, i + 1);
  std::uniform_int_distribution<std::uint32_t> pick(0, n - 1);
  while (chords > 0) {
    const std::uint32_t a = pick(rng), b = pick(rng);
    if (a == b) continue;
    pairs.emplace_back(a, b);
    --chords;
  }
  return Adjacency(n, pairs);
}

Adjacency grid(std::uint32_t rows, std::uint32_t cols) {
  Pairs pairs;
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < cols; ++c) {
      if (c + 1 < cols) pairs.emplace_back(r * cols + c, r * cols + c + 1);
      if (r + 1 < rows) pairs.emplace_back(r * cols + c, (r + 1) * cols + c);
    }
  }
  return Adjacency(rows * cols, pairs);
}

double residual(const Adjacency& adj, const std::vector<double>& x) {
  std::vector<double> lx(x.size());
  double rho = 0.0;
  for (std::uint32_t i = 0; i < adj.vertex_count(); ++i) {
    lx[i] = static_cast<double>(adj.degree(i)) * x[i];
    for (const std::uint32_t j : adj.neighbours(i)) lx[i] -= x[j];
    rho += x[i] * lx[i];
  }
  double sq = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) sq += (lx[i] - rho * x[i]) * (lx[i] - rho * x[i]);
  return std::sqrt(sq);
}

struct Case {
  const char* name;
  Adjacency adj;
};

// The spectral split rule applied to a vector: the sign for k < 3, runs of
// floor(n / k) along the stable ascending order otherwise.
std::vector<std::uint32_t> split_of(const std::vector<double>& x, std::uint64_t k) {
  std::vector<std::uint32_t> order(x.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return x[a] < x[b] || (x[a] == x[b] && a < b);
  });
  std::vector<std::uint32_t> labels(x.size());
  const std::uint64_t run = std::max<std::uint64_t>(x.size() / k, 1);
  for (std::uint32_t p = 0; p < order.size(); ++p) {
    labels[order[p]] = k < 3 ? (x[order[p]] < 0.0 ? 0 : 1)
                             : static_cast<std::uint32_t>(std::min<std::uint64_t>(p / run, k - 1));
  }
  return labels;
}

// How the vector is had: the entry point (the power iteration where it
// settles within its budget), the two search phases, the multilevel phase
// alone.
enum class Way { Entry, Search, Multilevel };

class FiedlerAgainstPowerIteration : public ::testing::TestWithParam<std::tuple<Case, Way>> {};

TEST_P(FiedlerAgainstPowerIteration, SameSplitsAndOrder) {
  const Adjacency& adj = std::get<0>(GetParam()).adj;
  const Way way = std::get<1>(GetParam());
  const std::vector<double> plain = power_iteration(adj);
  using GraphUtil::detail::SearchPhases;
  const std::vector<double> x =
      way == Way::Entry ? GraphUtil::fiedler_vector(adj)
      : way == Way::Search
          ? GraphUtil::detail::fiedler_by_search(adj, SearchPhases::All)
          : GraphUtil::detail::fiedler_by_search(adj, SearchPhases::MultilevelOnly);
  std::size_t max_degree = 0;
  for (std::uint32_t i = 0; i < adj.vertex_count(); ++i) {
    max_degree = std::max(max_degree, adj.degree(i));
  }
  EXPECT_LE(residual(adj, x), GraphUtil::kFiedlerTolerance * 2.0 * static_cast<double>(max_degree));
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], plain[i], 1e-6) << i;
  // Symmetric vertices have equal entries in exact arithmetic, which rounding
  // orders either way (before as now): runs along the order are compared only
  // where no two entries are that close.
  std::vector<double> sorted = plain;
  std::sort(sorted.begin(), sorted.end());
  bool distinct = true;
  for (std::size_t i = 1; i < sorted.size(); ++i)
    distinct = distinct && sorted[i] - sorted[i - 1] > 1e-6;
  for (const std::uint64_t k : {2, 3, 5}) {
    if (k >= 3 && !distinct) continue;
    const std::vector<std::uint32_t> expected = split_of(plain, k);
    std::vector<std::uint32_t> labels = split_of(x, k);
    if (way == Way::Entry) {
      EXPECT_EQ(GraphUtil::spectral_split(adj, k), labels) << "k = " << k;
    }
    // Entries zero in exact arithmetic (the middle column of a grid) are
    // rounding and unsettled modes in both vectors: they have no sign to match.
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (k < 3 && std::fabs(plain[i]) <= 1e-6) labels[i] = expected[i];
    }
    EXPECT_EQ(labels, expected) << "k = " << k;
  }
}

// Graphs on which the power iteration settles within its tolerance.
INSTANTIATE_TEST_SUITE_P(
    Graphs, FiedlerAgainstPowerIteration,
    ::testing::Combine(
        ::testing::Values(Case{"random_60", random_connected(60, 90, 1)},
                          Case{"random_200", random_connected(200, 400, 2)},
                          Case{"random_500_sparse", random_connected(500, 120, 3)},
                          // A hierarchy of several levels.
                          Case{"random_5000", random_connected(5000, 10000, 4)},
                          Case{"grid_5x9", grid(5, 9)},
                          // lambda_2 double: the start's projection.
                          Case{"grid_12x12", grid(12, 12)},
                          // Several components: lambda_2 = 0.
                          Case{"apart", Adjacency(7, {{0, 4}, {4, 2}, {1, 5}, {5, 3}, {3, 6}})},
                          Case{"grid_8x13", grid(8, 13)},
                          Case{"barbell", Adjacency(8, {{0, 1},
                                                        {1, 2},
                                                        {2, 3},
                                                        {3, 0},
                                                        {0, 2},
                                                        {3, 4},
                                                        {4, 5},
                                                        {5, 6},
                                                        {6, 7},
                                                        {7, 4},
                                                        {5, 7}})}),
        ::testing::Values(Way::Entry, Way::Search, Way::Multilevel)),
    [](const auto& p) {
      const Way way = std::get<1>(p.param);
      return std::string(std::get<0>(p.param).name) + (way == Way::Entry    ? ""
                                                       : way == Way::Search ? "_search"
                                                                            : "_multilevel");
    });

class LongShapes : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(LongShapes, PathsSplitIntoHalves) {
  // lambda_3 - lambda_2 = 3 pi^2 / n^2, past the reach of a search from the
  // start: the multilevel phase. Entries near the middle are about 1 / n of
  // the largest, below what the residual stop settles: a few vertices there
  // may fall on the other side.
  const std::uint32_t n = GetParam();
  Pairs pairs;
  for (std::uint32_t i = 0; i + 1 < n; ++i) pairs.emplace_back(i, i + 1);
  const std::vector<std::uint32_t> labels = GraphUtil::spectral_split(Adjacency(n, pairs), 2);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i + 4 >= n / 2 && i <= n / 2 + 4) continue;
    ASSERT_EQ(labels[i], i < n / 2 ? 0u : 1u) << i;
  }
}

TEST_P(LongShapes, GridsSplitAcrossTheLongSide) {
  // A 3 x n/3 strip: lambda_2 simple, its vector constant across the strip.
  const std::uint32_t cols = GetParam() / 3;
  const std::vector<std::uint32_t> labels = GraphUtil::spectral_split(grid(3, cols), 2);
  for (std::uint32_t r = 0; r < 3; ++r) {
    for (std::uint32_t c = 0; c < cols; ++c) {
      if (c + 4 >= cols / 2 && c <= cols / 2 + 4) continue;
      ASSERT_EQ(labels[r * cols + c], c < cols / 2 ? 0u : 1u) << r << " " << c;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LongShapes, ::testing::Values(3000u, 20000u, 60000u));

TEST(FiedlerVector, StarsAndDisconnectedGraphsGiveAFiniteUnitVector) {
  // A star's lambda_2 = 1 has multiplicity n - 2; apart components make 0
  // multiple: any unit vector of the eigenspace will do, but it must be one.
  Pairs star;
  for (std::uint32_t i = 1; i < 3000; ++i) star.emplace_back(0, i);
  for (const Adjacency& adj :
       {Adjacency(3000, star), Adjacency(6, {{0, 1}, {2, 3}, {4, 5}}), Adjacency(4, {{1, 2}})}) {
    const std::vector<double> x = GraphUtil::fiedler_vector(adj);
    double sum = 0.0, sq = 0.0;
    for (const double v : x) {
      ASSERT_TRUE(std::isfinite(v));
      sum += v;
      sq += v * v;
    }
    EXPECT_NEAR(sum, 0.0, 1e-9);
    EXPECT_NEAR(sq, 1.0, 1e-9);
    EXPECT_LE(residual(adj, x), GraphUtil::kFiedlerTolerance * 2.0 * 3000);
  }
}

}  // namespace
}  // namespace quorvelid
