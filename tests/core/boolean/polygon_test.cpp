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

// A unit square tilted about the x axis by `sine`, its middle on z = 0: its
// corners lie sine / 2 above and below the plane z = 0.
std::vector<Point3> tilted_square(double sine, double size = 1.0) {
  const double h = 0.5 * size;
  const double dz = h * sine;
  return {{-h, -h, -dz}, {h, -h, -dz}, {h, h, dz}, {-h, h, dz}};
}

TEST(ClassifyPiece, NearlyEqualPlanesAreOneWhereTheCutWouldBeIllPlaced) {
  const Boolean::Plane z0{{0, 0, 1}, 0.0};
  const Point3 up{0, 0, 1};
  const auto tilt = [](double sine) { return Point3{0, -sine, std::sqrt(1 - sine * sine)}; };
  // Spanning by more than the plane tolerance, within kNearPlane, nearly
  // parallel: on the plane, whichever way it faces.
  const std::vector<Point3> near = tilted_square(1e-7);
  EXPECT_EQ(Boolean::classify(z0, near), Boolean::Side::Spanning);
  EXPECT_EQ(Boolean::classify_piece(z0, tilt(1e-7), near), Boolean::Side::Coplanar);
  EXPECT_EQ(Boolean::classify_piece(z0, up * -1.0, near), Boolean::Side::Coplanar);
  // Farther from the plane than kNearPlane: cut.
  EXPECT_EQ(Boolean::classify_piece(z0, tilt(4e-7), tilted_square(4e-7)), Boolean::Side::Spanning);
  // A small piece across the plane at a real angle, within kNearPlane: cut.
  EXPECT_EQ(Boolean::classify_piece(z0, tilt(1e-3), tilted_square(1e-3, 1e-4)),
            Boolean::Side::Spanning);
  // Whatever classify() decides otherwise stands.
  EXPECT_EQ(Boolean::classify_piece(z0, up, tilted_square(0.0)), Boolean::Side::Coplanar);
  const std::vector<Point3> above = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
  EXPECT_EQ(Boolean::classify_piece(z0, up, above), Boolean::Side::Front);
}

}  // namespace
}  // namespace quorvelid::testing
