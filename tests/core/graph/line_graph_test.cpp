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

// Ends named by vertex rows, as a graph's edges give them: rows shared by
// many ends (a position looked up once per row), a row met again at another
// position, and vertices of one position under two rows. Then the same with
// one place past the grid's exact range, where the places are matched by the
// linear fallback.
TEST_P(LinePairsVersusPlain, EndsOfSharedVerticesGiveThePlainLoopResult) {
  std::mt19937_64 rng(5);
  std::uniform_int_distribution<std::uint32_t> row(0, 59);
  std::vector<Point3> at;
  for (int v = 0; v < 60; ++v) at.push_back({static_cast<double>(v % 7), 0.0005 * (v % 3), 0.0});
  const auto end = [&](std::uint32_t v) { return std::pair{VertexHandle{v + 1, v}, at[v]}; };
  std::vector<EdgeEnds> e;
  for (int k = 0; k < 300; ++k) {
    const auto [s, a] = end(row(rng));
    const auto [t, b] = end(row(rng));
    e.push_back(EdgeEnds{s, t, a, k % 50 == 0 ? Point3{b.x, b.y + 0.0007, b.z} : b});
  }
  EXPECT_EQ(GraphUtil::touching_edge_pairs(e, GetParam()), plain_pairs(e, GetParam()));
  e.push_back(segment({1e300, 0, 0}, {1e300, 0, 1}));
  e.push_back(segment({1e300, 0, 1}, {0, 0, 0}));
  EXPECT_EQ(GraphUtil::touching_edge_pairs(e, GetParam()), plain_pairs(e, GetParam()));
}

// The same shapes cut into pieces of a few edges each (pieces found on the
// worker pool and joined), and spread over more cells than a packed cell key
// holds (cells counted on each axis as they are): the plain loop's list.
TEST_P(LinePairsVersusPlain, PiecesAndWideCellsGiveThePlainLoopResult) {
  std::vector<EdgeEnds> e = shared_places();
  const Pairs plain = plain_pairs(e, GetParam());
  for (const std::size_t piece : {1, 7, 64}) {
    EXPECT_EQ(GraphUtil::touching_edge_pairs(e, GetParam(), piece), plain) << piece;
  }
  for (EdgeEnds& end : e) {
    if (end.a.x > 4.0) end.a.x += 1e5;
  }
  EXPECT_EQ(GraphUtil::touching_edge_pairs(e, GetParam(), 7), plain_pairs(e, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Tolerances, LinePairsVersusPlain,
                         ::testing::Values(0.001, 0.004, 0.0, -1.0, 3.0,
                                           std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity()));

}  // namespace
}  // namespace quorvelid
