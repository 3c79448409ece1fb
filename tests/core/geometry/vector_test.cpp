/*
 * Exercises the Vector helpers: item-wise arithmetic on Components, reading x, y, z as Point3,
 * rounding to a given number of decimal digits, normalisation, angles and spreads, direction
 * tests, compass names and rotation matrices. Lists and points are compared through same_list and
 * same_point, which check the size and then each item with same_bits, so expectations spell out
 * signed zeros such as -0.0. Parameterised tables hold the direction, azimuth, compass and
 * alignment cases. expect_rotation checks each alignment matrix before the test applies it to a.
 */
#include "geometry/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/numeric.h"
#include "support/checks.h"

namespace quorvelid::testing {
namespace {

using Vector::Components;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

::testing::AssertionResult same_list(const Components& got, const Components& expected) {
  // Lengths must match first, and the loop condition stops at the first item that differs.
  bool same = got.size() == expected.size();
  for (std::size_t i = 0; same && i < got.size(); ++i) same = same_bits(got[i], expected[i]);
  if (same) return ::testing::AssertionSuccess();
  auto out = ::testing::AssertionFailure() << "got [";
  for (const double v : got) out << v << " ";
  return out << "]";
}

::testing::AssertionResult same_point(Point3 got, Point3 expected) {
  return same_list({got.x, got.y, got.z}, {expected.x, expected.y, expected.z});
}

TEST(Vector, PairwiseAndListSumsUseTheLongestLength) {
  // The shorter list counts as having missing items: 1 + 10 and 2 + 20, while 30 passes through
  // alone.
  EXPECT_TRUE(same_list(Vector::add({1, 2}, {10, 20, 30}), {11, 22, 30}));
  // A missing item on the left acts as zero, so 0 - 1 gives -1.
  EXPECT_TRUE(same_list(Vector::subtract({}, {1}), {-1}));
  EXPECT_TRUE(same_list(Vector::add({}, {}), {}));
  EXPECT_TRUE(same_list(Vector::sum({}), {}));
  EXPECT_TRUE(same_list(Vector::sum({{}, {}}), {}));
  // No vectors at all give an empty average rather than a division by a zero count.
  EXPECT_TRUE(same_list(Vector::average({}), {}));
  // 6 is divided by the number of vectors (2), not by the one vector that has it.
  EXPECT_TRUE(same_list(Vector::average({{2}, {4, 6}}), {3, 3}));
  // The sum starts from -0.0; a vector that lacks the item adds +0.0.
  EXPECT_TRUE(same_list(Vector::sum({{-0.0}}), {-0.0}));
  // Item 0 is -0.0 + -0.0 + -0.0, which stays -0.0; item 1 is -0.0 + -0.0 + 0.0, which gives +0.0.
  EXPECT_TRUE(same_list(Vector::sum({{-0.0, -0.0}, {-0.0}}), {-0.0, 0.0}));
}

TEST(Vector, ReadingsOfShortAndLongLists) {
  EXPECT_TRUE(same_point(Vector::xyz({1, 2, 3, 4}), {1, 2, 3}));
  EXPECT_TRUE(same_point(Vector::xyz({}), {0, 0, 0}));
  // xyz({1}) is (1, 0, 0); reverse negates every coordinate, turning both zeros into -0.0.
  EXPECT_TRUE(same_point(Vector::reverse(Vector::xyz({1})), {-1, -0.0, -0.0}));
  // length counts every item, magnitude only x, y, z.
  EXPECT_EQ(Vector::length({1, 2, 2, 4}, 6), 5.0);
  // Only (1, 2, 2) counts here, so sqrt(1 + 4 + 4) = 3, while length above took sqrt(1 + 4 + 4 +
  // 16) = 5.
  EXPECT_EQ(Vector::magnitude(Vector::xyz({1, 2, 2, 4})), 3.0);
  // An empty list gives -0.0, not +0.0, for both length and quadrance.
  EXPECT_TRUE(same_bits(Vector::length({}, 6), -0.0));
  EXPECT_TRUE(same_bits(Vector::quadrance({}, 6), -0.0));
  // The second argument is the number of decimal digits kept: sqrt(2) = 1.41421... becomes 1.41.
  EXPECT_EQ(Vector::length({1, 1}, 2), 1.41);
  EXPECT_EQ(Vector::quadrance({1, 2, 2, 4}, 6), 25.0);
}

TEST(Vector, UnsignedMantissaBeyondInt32LeavesTheValue) {
  // A digit count of 0xFFFFFFFF, beyond the int32 range, leaves the value unrounded, while 2
  // digits give 0.33.
  EXPECT_EQ(Vector::round_u32(1.0 / 3.0, 0xFFFFFFFFu), 1.0 / 3.0);
  EXPECT_EQ(Vector::round_u32(1.0 / 3.0, 2), 0.33);
}

TEST(Vector, NormalizeAndSetMagnitudeOfZeroGiveZeros) {
  // A zero vector comes back as zeros rather than the NaNs of dividing by a zero magnitude.
  EXPECT_TRUE(same_point(Vector::normalize({0, 0, 0}), {0, 0, 0}));
  EXPECT_TRUE(same_point(Vector::normalize({0, 2, 0}), {0, 1, 0}));
  EXPECT_TRUE(same_point(Vector::set_magnitude({0, 0, 0}, 5), {0, 0, 0}));
  // set_magnitude scales the unit direction: (0, 0, 3) becomes (0, 0, 1) times 5.
  EXPECT_TRUE(same_point(Vector::set_magnitude({0, 0, 3}, 5), {0, 0, 5}));
  EXPECT_TRUE(same_point(Vector::multiply({1, 2, 3}, 2), {2, 4, 6}));
}

TEST(Vector, Bisect) {
  // Opposite unit vectors cancel, and a zero input also gives the zero vector.
  EXPECT_TRUE(same_point(Vector::bisect({1, 0, 0}, {-1, 0, 0}), {0, 0, 0}));
  EXPECT_TRUE(same_point(Vector::bisect({0, 0, 0}, {1, 0, 0}), {0, 0, 0}));
  const double h = 1.0 / std::sqrt(2.0);
  // Both inputs are made unit first: (1, 0, 0) + (0, 1, 0), normalised, is (h, h, 0), so the
  // length 2 of b does not pull the result towards y.
  EXPECT_TRUE(same_point(Vector::bisect({1, 0, 0}, {0, 2, 0}), {h, h, 0}));
}

TEST(Vector, AngleIsClampedAndZeroForTinyVectors) {
  // Angles are in degrees; a zero vector gives 0 rather than NaN, and so does a length of 1e-11.
  EXPECT_EQ(Vector::angle({0, 0, 0}, {1, 0, 0}), 0.0);
  EXPECT_EQ(Vector::angle({1e-11, 0, 0}, {1, 0, 0}), 0.0);
  EXPECT_EQ(Vector::angle({1, 0, 0}, {-1, 0, 0}), 180.0);
  EXPECT_EQ(Vector::angle({1, 0, 0}, {0, 3, 0}), 90.0);
  // The cosine of these rounds above 1; clamped, the angle is 0 rather than NaN.
  const double a = Vector::angle({0.1, 0.2, 0.3}, {0.1, 0.2, 0.3});
  EXPECT_FALSE(std::isnan(a));
  EXPECT_LT(a, 1e-6);
  // Clamping does not hide NaN: a NaN component still gives a NaN angle.
  EXPECT_TRUE(std::isnan(Vector::angle({kNaN, 0, 0}, {1, 0, 0})));
}

TEST(Vector, Spread) {
  // Perpendicular vectors give spread 1; the last argument is the digit count, and an empty or
  // zero vector gives 0.
  EXPECT_EQ(Vector::spread({1, 0, 0}, {0, 1, 0}, 6), 1.0);
  EXPECT_EQ(Vector::spread({1, 0, 0}, {}, 6), 0.0);
  EXPECT_EQ(Vector::spread({0, 0}, {1}, 6), 0.0);
  // qa = 27 counts the fourth item, the dot product (2) does not: 1 - 4 / 54.
  EXPECT_EQ(Vector::spread({1, 1, 0, 5}, {1, 1, 0}, 6), round_to_mantissa(1.0 - 4.0 / 54.0, 6));
}

struct TestCase {
  Point3 a;
  Point3 b;
  double tolerance;
  bool parallel;
  bool anti_parallel;
  bool collinear;
};

class DirectionTests : public ::testing::TestWithParam<TestCase> {};

TEST_P(DirectionTests, ParallelAntiParallelCollinear) {
  const TestCase& c = GetParam();
  EXPECT_EQ(Vector::is_parallel(c.a, c.b, c.tolerance), c.parallel);
  EXPECT_EQ(Vector::is_anti_parallel(c.a, c.b, c.tolerance), c.anti_parallel);
  EXPECT_EQ(Vector::is_collinear(c.a, c.b, c.tolerance), c.collinear);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirectionTests,
    ::testing::Values(TestCase{{1, 0, 0}, {3, 0, 0}, 1e-4, true, false, true},
                      TestCase{{1, 0, 0}, {-3, 0, 0}, 1e-4, false, true, true},
                      // A zero vector is neither parallel nor anti-parallel, but collinear.
                      TestCase{{0, 0, 0}, {1, 2, 3}, 1e-4, false, false, true},
                      // The raw cross product has length 0.001, above the tolerance.
                      TestCase{{1, 0, 0}, {2, 0.001, 0}, 1e-4, true, false, false},
                      TestCase{{1, 0, 0}, {0, 1, 0}, 1e-4, false, false, false},
                      TestCase{{kNaN, 0, 0}, {1, 0, 0}, 1e-4, false, false, false}));

TEST(Vector, IsSameOverTheLongerList) {
  // Items missing from the shorter list act as zeros: the third items 0 and 5e-5 differ by less
  // than 1e-4.
  EXPECT_TRUE(Vector::is_same({1, 2}, {1, 2, 5e-5}, 1e-4));
  EXPECT_FALSE(Vector::is_same({1, 2}, {1, 2, 0.1}, 1e-4));
  EXPECT_TRUE(Vector::is_same({}, {}, 1e-4));
  EXPECT_TRUE(Vector::is_same({0.5}, {0.75}, 0.25));  // equal to the tolerance counts
  // NaN matches nothing, not even NaN, whatever the tolerance.
  EXPECT_FALSE(Vector::is_same({kNaN}, {kNaN}, 1.0));
}

TEST(Vector, CoordinatesByOutputType) {
  // Letters are read regardless of case: XZ, xy and yZ pick those coordinates in x, y, z order.
  EXPECT_TRUE(same_list(Vector::coordinates({1, 2, 3}, "XZ"), {1, 3}));
  EXPECT_TRUE(same_list(Vector::coordinates({1, 2, 3}, "xy"), {1, 2}));
  EXPECT_TRUE(same_list(Vector::coordinates({1, 2, 3}, "yZ"), {2, 3}));
  // A reversed pair such as zy, and an empty string, give all three coordinates.
  EXPECT_TRUE(same_list(Vector::coordinates({1, 2, 3}, "zy"), {1, 2, 3}));
  EXPECT_TRUE(same_list(Vector::coordinates({1, 2, 3}, ""), {1, 2, 3}));
}

struct AzimuthCase {
  Point3 v;
  std::uint32_t mantissa;
  double azimuth;
  double altitude;
};

class Azimuth : public ::testing::TestWithParam<AzimuthCase> {};

TEST_P(Azimuth, FromNorthClockwise) {
  const AzimuthCase& c = GetParam();
  const Vector::AzimuthAltitude r = Vector::azimuth_altitude(c.v, c.mantissa);
  EXPECT_TRUE(same_bits(r.azimuth, c.azimuth)) << r.azimuth;
  EXPECT_TRUE(same_bits(r.altitude, c.altitude)) << r.altitude;
}

// Azimuth is measured clockwise from +y: +x is 90, -y 180, -x 270 and (-1, 1) 315. Vertical
// vectors get azimuth 0 and altitude 90 or -90, (0, 1, 1) gives 45 at 2 digits, and (1e-11, 0, 0)
// is treated like the zero vector.
INSTANTIATE_TEST_SUITE_P(
    Cases, Azimuth,
    ::testing::Values(AzimuthCase{{0, 0, 0}, 6, 0, 0}, AzimuthCase{{0, 0, 5}, 6, 0, 90},
                      AzimuthCase{{0, 0, -5}, 6, 0, -90}, AzimuthCase{{1, 0, 0}, 6, 90, 0},
                      AzimuthCase{{0, -1, 0}, 6, 180, 0}, AzimuthCase{{-1, 0, 0}, 6, 270, 0},
                      AzimuthCase{{-1, 1, 0}, 6, 315, 0}, AzimuthCase{{0, 1, 1}, 2, 0, 45},
                      AzimuthCase{{1e-11, 0, 0}, 6, 0, 0}));

TEST(Vector, ByAzimuthAltitudeIsNotRounded) {
  // The expected y is exactly what cos gives for 90 degrees, because by_azimuth_altitude does not
  // round it.
  const double c = std::cos(90.0 * MatrixUtil::kRadiansPerDegree);
  EXPECT_TRUE(same_point(Vector::by_azimuth_altitude(90, 0), {1, c, 0}));
  EXPECT_TRUE(near(Vector::by_azimuth_altitude(0, 90), {0, 0, 1}));
}

TEST(Vector, CompassNamesInOrder) {
  const auto& names = Vector::compass_names();
  EXPECT_STREQ(names[0], "Origin");
  EXPECT_STREQ(names[10], "Northwest");
  EXPECT_STREQ(names[11], "Up_North");
  EXPECT_STREQ(names[26], "Down_Northwest");
}

struct CompassCase {
  Components v;
  double tolerance;
  std::optional<std::string> expected;
};

class Compass : public ::testing::TestWithParam<CompassCase> {};

TEST_P(Compass, NamesTheDirection) {
  const CompassCase& c = GetParam();
  // The result is optional, so no name at all is a different answer from an empty name.
  EXPECT_EQ(Vector::compass_direction(c.v, c.tolerance), c.expected);
}

const std::optional<std::string> kNone;

// Anything within the tolerance of the origin is Origin; lists of two or four items give no
// answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, Compass,
    ::testing::Values(
        CompassCase{{0, 0, 0}, 1e-4, "Origin"}, CompassCase{{5e-5, 0, 0}, 1e-4, "Origin"},
        CompassCase{{1, 0}, 1e-4, kNone}, CompassCase{{1, 0, 0, 0}, 1e-4, kNone},
        CompassCase{{0, 1, 0}, 1e-4, "North"}, CompassCase{{0, -1, 0}, 1e-4, "South"},
        CompassCase{{-1, 0, 0}, 1e-4, "West"}, CompassCase{{1, 1, 0}, 1e-4, "Northeast"},
        CompassCase{{-1, 1, 0}, 1e-4, "Northwest"}, CompassCase{{1, -1, 0}, 1e-4, "Southeast"},
        CompassCase{{1, 0, 1}, 1e-4, "Up_East"}, CompassCase{{0, 0, -5}, 1e-4, "Down"},
        CompassCase{{-1, -1, -1}, 1e-4, "Down_Southwest"},
        // The small unit component is zeroed.
        CompassCase{{1, 5e-5, 0}, 1e-4, "East"}, CompassCase{{0, 1e-5, 1}, 1e-4, "Up"},
        // No raw component within 0.9, every unit one (about 0.58) is.
        CompassCase{{1, 1, 1}, 0.9, ""}));

// ---- transformation_matrix ----

TEST(TransformationMatrix, QuarterTurnIsExact) {
  // Turning +x onto +y is a quarter turn about z; every entry comes out exactly 0 or ±1 and is
  // compared without tolerance.
  const Matrix4 m = Vector::transformation_matrix({1, 0, 0}, {0, 1, 0});
  const Matrix4 expected{{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m[r][c], expected[r][c]) << r << ", " << c;
  }
}

TEST(TransformationMatrix, IdentityForZeroOrSameDirection) {
  // A zero vector on either side, or b in the same direction as a, gives the identity.
  EXPECT_EQ(Vector::transformation_matrix({0, 0, 0}, {1, 2, 3}), MatrixUtil::identity());
  EXPECT_EQ(Vector::transformation_matrix({1, 2, 3}, {0, 0, 0}), MatrixUtil::identity());
  EXPECT_EQ(Vector::transformation_matrix({1, 0, 0}, {3, 0, 0}), MatrixUtil::identity());
}

// A rotation: orthonormal rows, determinant +1, the last row and column untouched.
void expect_rotation(const Matrix4& m) {
  for (int i = 0; i < 3; ++i) {
    const Point3 ri{m[i][0], m[i][1], m[i][2]};
    for (int j = 0; j < 3; ++j) {
      const Point3 rj{m[j][0], m[j][1], m[j][2]};
      // Rows are unit length and pairwise perpendicular, within 1e-12.
      EXPECT_NEAR(dot(ri, rj), i == j ? 1.0 : 0.0, 1e-12);
    }
    EXPECT_EQ(m[i][3], 0.0);
    EXPECT_EQ(m[3][i], 0.0);
  }
  EXPECT_EQ(m[3][3], 1.0);
  const Point3 r0{m[0][0], m[0][1], m[0][2]};
  const Point3 r1{m[1][0], m[1][1], m[1][2]};
  const Point3 r2{m[2][0], m[2][1], m[2][2]};
  // The triple product r0 × r1 · r2 is the determinant; +1 rules out a mirror.
  EXPECT_NEAR(dot(cross(r0, r1), r2), 1.0, 1e-12);
}

class AlignsAToB : public ::testing::TestWithParam<std::pair<Point3, Point3>> {};

// Every pair, opposite ones included, is turned onto each other by a proper
// rotation: a mirror in z would map opposite pairs only along the z axis.
TEST_P(AlignsAToB, RotatesTheDirectionOfAOntoB) {
  const auto& [a, b] = GetParam();
  const Matrix4 m = Vector::transformation_matrix(a, b);
  expect_rotation(m);
  // The matrix only turns directions, so both vectors are normalised before comparing; lengths
  // such as 2 and 5 would otherwise differ.
  const Point3 turned = MatrixUtil::apply(m, normalize_or_zero(a));
  EXPECT_TRUE(near(turned, normalize_or_zero(b), 1e-12))
      << turned.x << ", " << turned.y << ", " << turned.z;
}

INSTANTIATE_TEST_SUITE_P(Opposite, AlignsAToB,
                         ::testing::Values(std::pair<Point3, Point3>{{0, 0, 1}, {0, 0, -1}},
                                           std::pair<Point3, Point3>{{1, 0, 0}, {-1, 0, 0}},
                                           std::pair<Point3, Point3>{{0, 2, 0}, {0, -5, 0}},
                                           std::pair<Point3, Point3>{{1, 1, 0}, {-2, -2, 0}},
                                           std::pair<Point3, Point3>{{1, 2, 3}, {-1, -2, -3}},
                                           std::pair<Point3, Point3>{{-0.3, 0.1, -7},
                                                                     {0.3, -0.1, 7}}));

INSTANTIATE_TEST_SUITE_P(General, AlignsAToB,
                         ::testing::Values(std::pair<Point3, Point3>{{1, 0, 0}, {0, 1, 0}},
                                           std::pair<Point3, Point3>{{1, 2, 3}, {-3, 1, 2}},
                                           std::pair<Point3, Point3>{{0, 0, 1}, {0.1, 0, -1}}));

TEST(TransformationMatrix, OppositeIsAHalfTurnAboutAPerpendicularAxis) {
  // (0, 0, 1) is least aligned with x: the axis is z × x = y, a half turn about y.
  const Matrix4 m = Vector::transformation_matrix({0, 0, 1}, {0, 0, -1});
  // A half turn about y negates x and z and keeps y.
  const Matrix4 expected{{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m[r][c], expected[r][c]) << r << ", " << c;
  }
}

}  // namespace
}  // namespace quorvelid::testing
