#include "geometry/matrix4.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "base/errors.h"
#include "support/checks.h"

namespace quorvelid::testing {
namespace {

using namespace MatrixUtil;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Every entry equal bit for bit (the sign of zero included).
::testing::AssertionResult same_matrix(const Matrix4& got, const Matrix4& expected) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (!same_bits(got[r][c], expected[r][c])) {
        return ::testing::AssertionFailure() << "entry [" << r << "][" << c << "] is " << got[r][c]
                                             << ", expected " << expected[r][c];
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(Matrix4, BuildersGiveTheirRows) {
  EXPECT_TRUE(same_matrix(identity(), {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
  EXPECT_TRUE(
      same_matrix(scaling(2, 3, 4), {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}}}));
  EXPECT_TRUE(same_matrix(translation(5, 6, 7),
                          {{{1, 0, 0, 5}, {0, 1, 0, 6}, {0, 0, 1, 7}, {0, 0, 0, 1}}}));
  EXPECT_TRUE(same_matrix(rotation(0, 0, 0), identity()));
}

TEST(Matrix4, RotationIsNotRounded) {
  // cos of 90 degrees in doubles is about 6e-17, and it stays in the matrix.
  const double c = std::cos(90.0 * kRadiansPerDegree);
  ASSERT_GT(c, 0.0);
  EXPECT_TRUE(
      same_matrix(rotation(90, 0, 0), {{{1, 0, 0, 0}, {0, c, -1, 0}, {0, 1, c, 0}, {0, 0, 0, 1}}}));
}

TEST(Matrix4, RotationTurnsAboutXThenYThenZ) {
  const Matrix4 rx = rotation(30, 0, 0);
  const Matrix4 ry = rotation(0, 40, 0);
  const Matrix4 rz = rotation(0, 0, 50);
  EXPECT_TRUE(same_matrix(rotation(30, 40, 50), multiply(multiply(rz, ry), rx)));
  // Right-handed: +90 about z turns +x to +y, about x turns +y to +z, about y turns +z to +x.
  EXPECT_TRUE(near(MatrixUtil::apply(rotation(0, 0, 90), {1, 0, 0}), {0, 1, 0}));
  EXPECT_TRUE(near(MatrixUtil::apply(rotation(90, 0, 0), {0, 1, 0}), {0, 0, 1}));
  EXPECT_TRUE(near(MatrixUtil::apply(rotation(0, 90, 0), {0, 0, 1}), {1, 0, 0}));
  // x first: (1, 0, 0) is unmoved by rx, then sent to +y by rz.
  EXPECT_TRUE(near(MatrixUtil::apply(rotation(90, 0, 90), {1, 0, 0}), {0, 1, 0}));
}

TEST(Matrix4, MultiplyAppliesTheRightFactorFirst) {
  const Matrix4 t = translation(1, 0, 0);
  const Matrix4 s = scaling(2, 2, 2);
  EXPECT_TRUE(
      same_matrix(multiply(t, s), {{{2, 0, 0, 1}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}}));
  EXPECT_TRUE(
      same_matrix(multiply(s, t), {{{2, 0, 0, 2}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}}));
}

TEST(Matrix4, MultiplySumsFromPositiveZero) {
  // Every product is -0.0; a sum that started from the first product would stay -0.0.
  const Matrix4 neg = scaling(-0.0, -0.0, -0.0);
  const Matrix4 product = multiply(neg, identity());
  EXPECT_TRUE(same_bits(product[0][0], 0.0));
  EXPECT_TRUE(same_bits(product[0][1], 0.0));
}

TEST(Matrix4, AddSubtractTranspose) {
  const Matrix4 a = translation(1, 2, 3);
  const Matrix4 b = scaling(2, 3, 4);
  EXPECT_TRUE(same_matrix(add(a, b), {{{3, 0, 0, 1}, {0, 4, 0, 2}, {0, 0, 5, 3}, {0, 0, 0, 2}}}));
  EXPECT_TRUE(
      same_matrix(subtract(a, b), {{{-1, 0, 0, 1}, {0, -2, 0, 2}, {0, 0, -3, 3}, {0, 0, 0, 0}}}));
  EXPECT_TRUE(
      same_matrix(transpose(a), {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}}));
}

struct ApplyCase {
  const char* name;
  std::array<double, 4> bottom;  // the bottom row; the rest is a translation by (1, 2, 3)
  Point3 point;
  Point3 expected;
};

class ApplyWeight : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyWeight, DividesOnlyAboveTheMinimumWeight) {
  const ApplyCase& c = GetParam();
  Matrix4 m = translation(1, 2, 3);
  m[3] = c.bottom;
  const Point3 p = MatrixUtil::apply(m, c.point);
  EXPECT_TRUE(same_bits(p.x, c.expected.x) && same_bits(p.y, c.expected.y) &&
              same_bits(p.z, c.expected.z))
      << c.name << ": " << p.x << ", " << p.y << ", " << p.z;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyWeight,
    ::testing::Values(
        ApplyCase{"affine", {0, 0, 0, 1}, {1, 1, 1}, {2, 3, 4}},
        ApplyCase{"zero weight: undivided", {0, 0, 0, 0}, {1, 1, 1}, {2, 3, 4}},
        ApplyCase{"weight 2 halves", {0, 0, 0, 2}, {1, 1, 1}, {1, 1.5, 2}},
        ApplyCase{"|w| equal to the minimum: undivided", {0, 0, 0, 1e-10}, {1, 1, 1}, {2, 3, 4}},
        ApplyCase{"negative weight", {0, 0, 0, -2}, {1, 1, 1}, {-1, -1.5, -2}},
        // No affine shortcut: inf meets the zero entries as 0 * inf = NaN,
        // and the NaN weight divides nothing.
        ApplyCase{"infinite coordinate", {0, 0, 0, 1}, {kInf, 0, 0}, {kInf, kNaN, kNaN}}));

struct RowsCase {
  std::vector<std::vector<double>> rows;
  const char* message;
};

class FromRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(FromRows, ChecksRowCountThenEachRow) {
  const RowsCase& c = GetParam();
  try {
    (void)from_rows(c.rows);
    FAIL() << "no error";
  } catch (const DomainError& e) {
    EXPECT_STREQ(e.what(), c.message);
  }
}

const std::vector<double> kRow4 = {1, 2, 3, 4};

INSTANTIATE_TEST_SUITE_P(
    Cases, FromRows,
    ::testing::Values(RowsCase{{}, kWrongRowCount}, RowsCase{{kRow4, kRow4, kRow4}, kWrongRowCount},
                      // The row count comes first, even when the rows are wrong as well.
                      RowsCase{{{1}, {1}, {1}, {1}, {1}}, kWrongRowCount},
                      RowsCase{{kRow4, kRow4, kRow4, {1, 2, 3}}, kWrongColumnCount},
                      RowsCase{{kRow4, {1, 2, 3, 4, 5}, kRow4, kRow4}, kWrongColumnCount}));

TEST(Matrix4, FromRowsCopiesRowMajor) {
  const Matrix4 m = from_rows({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
  EXPECT_EQ(m[0][3], 4.0);
  EXPECT_EQ(m[3][0], 13.0);
  EXPECT_EQ(m[2][1], 10.0);
}

}  // namespace
}  // namespace quorvelid::testing
