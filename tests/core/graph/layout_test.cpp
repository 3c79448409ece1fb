// Layouts on plain adjacency: exact circle, grid and tree positions, the spring
// step bound, and the shape names.
#include "graph/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quorvelid {
namespace {

using GraphUtil::Adjacency;
using Edges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Bit-for-bit equality of two points, the sign of zero included.
void expect_same(const std::vector<Point3>& got, const std::vector<Point3>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    for (const auto m : {&Point3::x, &Point3::y, &Point3::z}) {
      EXPECT_EQ(got[i].*m, expected[i].*m) << "vertex " << i;
      // EXPECT_EQ treats 0.0 and -0.0 as equal, so the sign bit is checked separately.
      EXPECT_EQ(std::signbit(got[i].*m), std::signbit(expected[i].*m)) << "vertex " << i;
    }
  }
}

TEST(GraphLayout, CircleAndGrid) {
  const double t = 6.283185307179586;
  // Vertex k of n sits at angle k * 2π / n on the unit circle, with z = 0.
  expect_same(GraphUtil::circle_layout(3), {{1.0, 0.0, 0.0},
                                            {std::cos(t / 3), std::sin(t / 3), 0.0},
                                            {std::cos(2 * t / 3), std::sin(2 * t / 3), 0.0}});
  // Five vertices fill rows three wide and four fill rows two wide. y is the negated row index, so
  // row 0 has y = -0.0.
  expect_same(GraphUtil::grid_layout(5),
              {{0, -0.0, 0}, {1, -0.0, 0}, {2, -0.0, 0}, {0, -1, 0}, {1, -1, 0}});
  expect_same(GraphUtil::grid_layout(4), {{0, -0.0, 0}, {1, -0.0, 0}, {0, -1, 0}, {1, -1, 0}});
  EXPECT_TRUE(GraphUtil::grid_layout(0).empty());
}

TEST(GraphLayout, TreeLevelsSpreadInDiscoveryOrder) {
  // 0 is the root with children 3, 1, 2 (adjacency order); 4 hangs under 1; 5 is alone.
  const Adjacency adj(6, Edges{{0, 3}, {0, 1}, {0, 2}, {1, 4}});
  // y is minus the depth. A level of k vertices in discovery order takes x = (2i - k + 1) / k: for
  // k = 3 that is -2/3, 0, 2/3 for vertices 3, 1, 2. Vertex 5 is unreached and stays at (0, 0, 0)
  // with a positive zero.
  const double third = 2.0 / 3.0;
  expect_same(GraphUtil::tree_layout(adj, 0), {{0, -0.0, 0},
                                               {0 * third, -1, 0},
                                               {1 * third, -1, 0},
                                               {-1 * third, -1, 0},
                                               {0, -2, 0},
                                               {0, 0, 0}});
  // From another root: 1, then 0 and 4, then 3 and 2.
  expect_same(GraphUtil::tree_layout(adj, 1),
              {{-0.5, -1, 0}, {0, -0.0, 0}, {0.5, -2, 0}, {-0.5, -2, 0}, {0.5, -1, 0}, {0, 0, 0}});
}

TEST(GraphLayout, TreeOfALongPathIsIterative) {
  // The path is 200000 levels deep. The last vertex must reach y = -(n - 1) = -199999, a depth at
  // which one stack frame per level would be at risk.
  const std::uint32_t n = 200000;
  Edges path;
  for (std::uint32_t i = 0; i + 1 < n; ++i) path.emplace_back(i, i + 1);
  const std::vector<Point3> p = GraphUtil::tree_layout(Adjacency(n, path), 0);
  EXPECT_EQ(p.back().y, -static_cast<double>(n - 1));
}

TEST(GraphLayout, SpringStartsOnTheCircleAndSphere) {
  const Adjacency adj(4, Edges{{0, 1}});
  // Round 0 returns the start positions. On the sphere, vertex 0 sits at the pole (0, 0, 1) and
  // vertex 2 of 4 has z = cos(π/2). A lone vertex stays at the pole after 10 rounds.
  expect_same(GraphUtil::spring_layout_2d(adj, 0, 0.1), GraphUtil::circle_layout(4));
  const std::vector<Point3> s = GraphUtil::spring_layout_3d(adj, 0, 0.1);
  expect_same({s[0]}, {{0.0, 0.0, 1.0}});
  EXPECT_EQ(s[2].z, std::cos(0.5 * 3.141592653589793));
  expect_same(GraphUtil::spring_layout_3d(Adjacency(1, {}), 10, 0.1), {{0, 0, 1}});
}

class SpringStep : public ::testing::TestWithParam<bool> {};

TEST_P(SpringStep, EachVertexMovesAtMostATenthPerRound) {
  const bool space = GetParam();
  // The graph has a triangle, a separate edge 3-4 and a parallel 0-1, so vertices feel both
  // repulsion across parts and doubled pulls.
  const Adjacency adj(5, Edges{{0, 1}, {1, 2}, {2, 0}, {3, 4}, {0, 1}});
  std::vector<Point3> before =
      space ? GraphUtil::spring_layout_3d(adj, 0, 0.1) : GraphUtil::spring_layout_2d(adj, 0, 0.1);
  for (std::uint64_t r = 1; r <= 12; ++r) {
    const std::vector<Point3> after =
        space ? GraphUtil::spring_layout_3d(adj, r, 0.1) : GraphUtil::spring_layout_2d(adj, r, 0.1);
    for (std::size_t i = 0; i < after.size(); ++i) {
      // Successive rounds r - 1 and r may differ by at most the step 0.1, plus 1e-15 of rounding
      // slack. The plane layout must keep z exactly 0.
      EXPECT_LE(length(after[i] - before[i]), 0.1 + 1e-15) << "round " << r;
      if (!space) {
        EXPECT_EQ(after[i].z, 0.0);
      }
    }
    before = after;
  }
}

INSTANTIATE_TEST_SUITE_P(PlaneAndSpace, SpringStep, ::testing::Bool());

TEST(GraphLayout, ShapeNames) {
  using S = GraphUtil::LayoutShape;
  // Names match exactly. A trailing space, a capital letter, an unknown name and the empty string
  // all fall back to Spring2d.
  const std::vector<std::pair<const char*, S>> table{
      {"spring", S::Spring2d},   {"spring2d", S::Spring2d},  {"spring 2d", S::Spring2d},
      {"spring3d", S::Spring3d}, {"spring 3d", S::Spring3d}, {"circle", S::Circle},
      {"circular", S::Circle},   {"grid", S::Grid},          {"tree", S::Tree},
      {"tree2d", S::Tree},       {"tree 2d", S::Tree},       {"grid ", S::Spring2d},
      {"Grid", S::Spring2d},     {"sphere", S::Spring2d},    {"", S::Spring2d}};
  for (const auto& [text, shape] : table) EXPECT_EQ(GraphUtil::layout_shape(text), shape) << text;
}

}  // namespace
}  // namespace quorvelid
