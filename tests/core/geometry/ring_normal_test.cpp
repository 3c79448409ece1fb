#include "geometry/ring_normal.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvelid {
namespace {

// A rectangle `length` by `width` in the plane z = 7 about (3, -2): its
// Newell vector is twice its area, 2 length width.
std::vector<Point3> rectangle(double length, double width) {
  return {{3.0, -2.0, 7.0},
          {3.0 + length, -2.0, 7.0},
          {3.0 + length, -2.0 + width, 7.0},
          {3.0, -2.0 + width, 7.0}};
}

struct NormalCase {
  double length;
  double width;
  bool has_normal;
};

class RingNormalSizes : public ::testing::TestWithParam<NormalCase> {};

// From 1e-3 up the threshold is 1e-10 on the Newell vector; below, a ring has
// a normal exactly when its copy scaled up to 1e-3 has one.
TEST_P(RingNormalSizes, SmallRingsKeepTheNormalOfTheirScaledUpCopy) {
  const NormalCase c = GetParam();
  const std::vector<Point3> ring = rectangle(c.length, c.width);
  const std::optional<Point3> n = ring_normal(ring);
  ASSERT_EQ(n.has_value(), c.has_normal);
  EXPECT_EQ(newell_normal(ring).has_value(), c.has_normal);
  if (n) {
    EXPECT_EQ(n->x, 0.0);
    EXPECT_EQ(n->y, 0.0);
    EXPECT_EQ(n->z, 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RingNormalSizes,
                         ::testing::Values(
                             // Squares: 1e-5 and below had no normal under a fixed 1e-10.
                             NormalCase{1.0, 1.0, true}, NormalCase{1e-5, 1e-5, true},
                             NormalCase{1e-8, 1e-8, true},
                             // Slivers 1e-3 long: 2e-3 w against 1e-10, as before.
                             NormalCase{1e-3, 6e-8, true}, NormalCase{1e-3, 4e-8, false},
                             // The same slivers scaled down by 100 and by 1e5.
                             NormalCase{1e-5, 6e-10, true}, NormalCase{1e-5, 4e-10, false},
                             NormalCase{1e-8, 6e-13, true}, NormalCase{1e-8, 4e-13, false},
                             // Long slivers keep the fixed threshold.
                             NormalCase{10.0, 6e-12, true}, NormalCase{10.0, 4e-12, false}));

}  // namespace
}  // namespace quorvelid
