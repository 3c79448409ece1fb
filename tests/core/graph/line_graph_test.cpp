// The line graph's touching pairs: the star, and the matcher-based search
// against the plain loop over all pairs of edges.
#include "graph/line_graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace quorvelid {
namespace {

using GraphUtil::EdgeEnds;
using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

EdgeEnds segment(Point3 a, Point3 b) { return EdgeEnds{{}, {}, a, b}; }

// The definition: every pair i < j, the four end distances in turn.
Pairs plain_pairs(const std::vector<EdgeEnds>& e, double tolerance) {
  Pairs out;
  for (std::uint32_t i = 0; i < e.size(); ++i) {
    for (std::uint32_t j = i + 1; j < e.size(); ++j) {
      using GraphUtil::within;
      if (within(e[j].a, e[i].a, tolerance) || within(e[j].b, e[i].a, tolerance) ||
          within(e[j].a, e[i].b, tolerance) || within(e[j].b, e[i].b, tolerance)) {
        out.emplace_back(i, j);
      }
    }
  }
  return out;
}

TEST(LineGraph, StarPathAndTheToleranceEdge) {
  const Point3 c{0, 0, 0};
  EXPECT_EQ(GraphUtil::touching_edge_pairs(
                {segment({1, 0, 0}, c), segment(c, {0, 1, 0}), segment({0, 0, 1}, c)}, 0.001),
            (Pairs{{0, 1}, {0, 2}, {1, 2}}));
  EXPECT_EQ(
      GraphUtil::touching_edge_pairs({segment({0, 0, 0}, {1, 0, 0}), segment({1, 0, 0}, {2, 0, 0}),
                                      segment({2, 0, 0}, {3, 0, 0})},
                                     0.001),
      (Pairs{{0, 1}, {1, 2}}));
  // Ends exactly the tolerance apart do not touch; crossing interiors do not.
  EXPECT_TRUE(GraphUtil::touching_edge_pairs(
                  {segment({0, 0, 0}, {0.5, 0, 0}), segment({0.75, 0, 0}, {2, 0, 0})}, 0.25)
                  .empty());
  EXPECT_TRUE(GraphUtil::touching_edge_pairs(
                  {segment({-1, 0, 0}, {1, 0, 0}), segment({0, -1, 0}, {0, 1, 0})}, 0.001)
                  .empty());
}

class LinePairsVersusPlain : public ::testing::TestWithParam<double> {};

TEST_P(LinePairsVersusPlain, MatcherGivesThePlainLoopResult) {
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<int> cell(0, 6);
  std::uniform_real_distribution<double> jitter(-0.003, 0.003);
  const auto point = [&] {
    return Point3{cell(rng) + jitter(rng), cell(rng) + jitter(rng), 0.5 * cell(rng)};
  };
  std::vector<EdgeEnds> e;
  for (int k = 0; k < 400; ++k) e.push_back(segment(point(), point()));
  e.push_back(segment({std::nan(""), 0, 0}, {1, 1, 0}));
  e.push_back(segment(Point3{std::numeric_limits<double>::infinity(), 0, 0}, {2, 2, 0}));
  EXPECT_EQ(GraphUtil::touching_edge_pairs(e, GetParam()), plain_pairs(e, GetParam()));
}

// Shapes where ends share places: a star of 300 spokes with loops and
// parallel edges at its hub, ends at 0 and -0, places closer than the
// tolerance to several others (a row at half the tolerance, so an end is near
// up to three places), and ends exactly the tolerance apart.
std::vector<EdgeEnds> shared_places() {
  std::vector<EdgeEnds> e;
  const Point3 hub{0.0, 0.0, 0.0};
  const Point3 negative_hub{-0.0, 0.0, -0.0};
  for (int k = 0; k < 300; ++k) {
    const Point3 tip{std::cos(k * 0.1) * (1 + k % 3), std::sin(k * 0.1), 0.25 * (k % 4)};
    switch (k % 6) {
      case 0:
        e.push_back(segment(hub, hub));  // a loop
        break;
      case 1:
        e.push_back(segment(tip, negative_hub));
        break;
      case 2:
        e.push_back(segment(hub, {1, 0, 0}));  // parallel edges
        break;
      default:
        e.push_back(segment(hub, tip));
    }
  }
  for (int k = 0; k < 200; ++k) {
    const Point3 a{5.0 + 0.0005 * k, 0, 0};
    e.push_back(segment(a, {5.0 + 0.0005 * (k + 7), 0, 0}));
    e.push_back(segment({7.0 + 0.001 * k, 1, 0}, {7.0 + 0.001 * (k + 1), 1, 0}));
  }
  return e;
}

TEST_P(LinePairsVersusPlain, SharedPlacesGiveThePlainLoopResult) {
  const std::vector<EdgeEnds> e = shared_places();
  EXPECT_EQ(GraphUtil::touching_edge_pairs(e, GetParam()), plain_pairs(e, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Tolerances, LinePairsVersusPlain,
                         ::testing::Values(0.001, 0.004, 0.0, -1.0, 3.0,
                                           std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity()));

}  // namespace
}  // namespace quorvelid
