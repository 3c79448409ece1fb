#include "geometry/point_bounds.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "support/checks.h"

namespace quorvelid {
namespace {

using testing::same;
using testing::same_bits;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PointBounds, MeanSumsFromPositiveZeroInListOrder) {
  EXPECT_TRUE(same(PointBounds::mean_of({}), {0.0, 0.0, 0.0}));
  // In list order 1e16 + 1 rounds back to 1e16: the 1 is lost, the mean is 0.
  EXPECT_TRUE(same(PointBounds::mean_of({{1e16, 0, 0}, {1, 0, 0}, {-1e16, 0, 0}}), {0, 0, 0}));
  EXPECT_TRUE(
      same(PointBounds::mean_of({{1e16, 0, 0}, {-1e16, 0, 0}, {1, 0, 0}}), {1.0 / 3.0, 0, 0}));
  // Sums start at +0.0: a single -0.0 gives +0.0.
  EXPECT_TRUE(same_bits(PointBounds::mean_of({{-0.0, 2, 4}}).x, 0.0));
}

TEST(PointBounds, BoundsFoldFromTheFirstPointAndIgnoreNaN) {
  using Box = std::array<double, 6>;
  EXPECT_EQ(PointBounds::bounds_of({}), (Box{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(PointBounds::bounds_of({{1, 2, 3}}), (Box{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(PointBounds::bounds_of({{1, 5, 3}, {-1, 2, 7}, {0, 9, -4}}), (Box{-1, 2, -4, 1, 9, 7}));
  // A NaN first point does not stick; an axis of NaN only stays NaN.
  const Box b = PointBounds::bounds_of({{kNaN, kNaN, 1}, {2, kNaN, 0}, {-3, kNaN, 5}});
  EXPECT_EQ(b[0], -3);
  EXPECT_EQ(b[3], 2);
  EXPECT_TRUE(std::isnan(b[1]) && std::isnan(b[4]));
  EXPECT_EQ(b[2], 0);
  EXPECT_EQ(b[5], 5);
}

}  // namespace
}  // namespace quorvelid
