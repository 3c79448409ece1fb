// Ring boxes: the inlined minimum and maximum against the C library's.
#include "boolean/polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace quorvelid::testing {
namespace {

// The box as std::fmin and std::fmax give it, point by point.
Boolean::Box reference_box(const std::vector<Point3>& ring) {
  Boolean::Box b{ring[0].x, ring[0].y, ring[0].z, ring[0].x, ring[0].y, ring[0].z};
  for (const Point3& p : ring) {
    const double c[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
      b[i] = std::fmin(b[i], c[i]);
      b[i + 3] = std::fmax(b[i + 3], c[i]);
    }
  }
  return b;
}

TEST(RingBox, MatchesTheLibraryMinimumAndMaximumBitForBit) {
  // Every ordered pair of special values on each axis: zeros of both signs
  // (the library keeps the first of equal values), NaN of both signs
  // (ignored, unless both are NaN), infinities.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0, -0.0, 1.0, -1.0, nan, -nan, INFINITY, -INFINITY, 1e-300};
  for (const double a : values) {
    for (const double b : values) {
      for (const double c : values) {
        const std::vector<Point3> ring = {{a, b, c}, {b, c, a}, {c, a, b}};
        const Boolean::Box got = Boolean::ring_box(ring);
        const Boolean::Box want = reference_box(ring);
        EXPECT_EQ(std::memcmp(got.data(), want.data(), sizeof(got)), 0)
            << a << " " << b << " " << c;
      }
    }
  }
}

}  // namespace
}  // namespace quorvelid::testing
