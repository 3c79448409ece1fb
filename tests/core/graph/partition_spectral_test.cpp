// The Fiedler search against the plain shifted power iteration it replaced:
// same sign split and the same order of the vector on graphs whose Fiedler
// value is simple, a residual at the tolerance, and bounded work on graphs the
// power iteration could not finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "graph/partition.h"

namespace quorvelid {
namespace {

using GraphUtil::Adjacency;
using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The plain version: power iteration on (2 * max degree + 1) * I - L from the
// same start, deflated and normalised each step, until no component moves by
// more than 1e-10.
std::vector<double> power_iteration(const Adjacency& adj) {
  const std::uint32_t n = adj.vertex_count();
  std::size_t max_degree = 0;
  for (std::uint32_t i = 0; i < n; ++i) max_degree = std::max(max_degree, adj.degree(i));
  const double c = 2.0 * static_cast<double>(max_degree) + 1.0;
  std::vector<double> x(n), y(n);
  const auto centre_and_scale = [n](std::vector<double>& v) {
    double sum = 0.0;
    for (const double a : v) sum += a;
    for (double& a : v) a -= sum / n;
    double sq = 0.0;
    for (const double a : v) sq += a * a;
    for (double& a : v) a /= std::sqrt(sq);
  };
  for (std::uint32_t i = 0; i < n; ++i) x[i] = (i - 0.5 * n) / n;
  centre_and_scale(x);
  for (int step = 0; step < 1000000; ++step) {
    for (std::uint32_t i = 0; i < n; ++i) {
      double s = (c - static_cast<double>(adj.degree(i))) * x[i];
      for (const std::uint32_t j : adj.neighbours(i)) s += x[j];
      y[i] = s;
    }
    centre_and_scale(y);
    double moved = 0.0;
    for (std::uint32_t i = 0; i < n; ++i) moved = std::max(moved, std::fabs(y[i] - x[i]));
    x.swap(y);
    if (moved <= 1e-10) break;
  }
  return x;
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

class FiedlerAgainstPowerIteration : public ::testing::TestWithParam<Case> {};

TEST_P(FiedlerAgainstPowerIteration, SameSplitsAndOrder) {
  const Adjacency& adj = GetParam().adj;
  const std::vector<double> plain = power_iteration(adj);
  const std::vector<double> x = GraphUtil::fiedler_vector(adj);
  std::size_t max_degree = 0;
  for (std::uint32_t i = 0; i < adj.vertex_count(); ++i) {
    max_degree = std::max(max_degree, adj.degree(i));
  }
  EXPECT_LE(residual(adj, x), GraphUtil::kFiedlerTolerance * 2.0 * max_degree);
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
    // The plain split, taken the same way from the plain vector.
    std::vector<std::uint32_t> order(x.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return plain[a] < plain[b] || (plain[a] == plain[b] && a < b);
    });
    std::vector<std::uint32_t> expected(x.size());
    const std::uint64_t run = std::max<std::uint64_t>(x.size() / k, 1);
    for (std::uint32_t p = 0; p < order.size(); ++p) {
      expected[order[p]] =
          k < 3 ? (plain[order[p]] < 0.0 ? 0 : 1)
                : static_cast<std::uint32_t>(std::min<std::uint64_t>(p / run, k - 1));
    }
    EXPECT_EQ(GraphUtil::spectral_split(adj, k), expected) << "k = " << k;
  }
}

// Fiedler values with a clear gap to lambda_3 (the rectangular grids are not
// square, where lambda_2 is double).
INSTANTIATE_TEST_SUITE_P(Graphs, FiedlerAgainstPowerIteration,
                         ::testing::Values(Case{"random_60", random_connected(60, 90, 1)},
                                           Case{"random_200", random_connected(200, 400, 2)},
                                           Case{"random_500_sparse", random_connected(500, 120, 3)},
                                           Case{"grid_5x9", grid(5, 9)},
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
                         [](const auto& p) { return std::string(p.param.name); });

TEST(FiedlerVector, LongPathsStopAtTheStepCapWithTheHalves) {
  // lambda_3 - lambda_2 = 3 pi^2 / n^2: far below the tolerance's reach in the
  // step cap; the vector keeps the halves of the start.
  const std::uint32_t n = 40000;
  Pairs pairs;
  for (std::uint32_t i = 0; i + 1 < n; ++i) pairs.emplace_back(i, i + 1);
  const std::vector<std::uint32_t> labels = GraphUtil::spectral_split(Adjacency(n, pairs), 2);
  for (std::uint32_t i = 0; i < n; ++i) ASSERT_EQ(labels[i], i < n / 2 ? 0u : 1u) << i;
}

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
