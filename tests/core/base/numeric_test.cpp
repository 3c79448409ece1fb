/*
 * Table tests for the numeric helpers. round_to_mantissa rounds to m decimal places, halves away
 * from zero. When 10^m overflows the value comes back unchanged, and when it underflows the result
 * is a signed zero. pow10i must be exact up to 10^22. normalize_or_zero scales by the reciprocal
 * length and gives the zero vector for degenerate input. merge_key rounds a millionfold value away
 * from zero and saturates to the int64 ends.
 */
#include "base/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvelid {
namespace {

struct RoundCase {
  double x;
  std::int32_t m;
  double expected;
};

class RoundToMantissa : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundToMantissa, MatchesTable) {
  const RoundCase c = GetParam();
  const double r = round_to_mantissa(c.x, c.m);
  EXPECT_EQ(r, c.expected) << c.x << " m=" << c.m;
  // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign is checked on its own.
  EXPECT_EQ(std::signbit(r), std::signbit(c.expected)) << c.x << " m=" << c.m;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

// A negative m rounds left of the point: 1234.5 with m = -2 rounds to hundreds, giving 1200.
// INT32_MIN underflows to 0.0, and INT32_MAX leaves 5.0 as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundToMantissa,
    ::testing::Values(RoundCase{2.5, 0, 3.0}, RoundCase{-2.5, 0, -3.0}, RoundCase{0.25, 1, 0.3},
                      RoundCase{1234.5, -2, 1200.0}, RoundCase{1.0 / 3.0, 6, 0.333333},
                      // 10^400 overflows: the value comes back unchanged, never NaN.
                      RoundCase{1.5, 400, 1.5}, RoundCase{1e300, 10, 1e300},
                      // 10^-400 underflows: every finite value rounds to a signed zero.
                      RoundCase{123.0, -400, 0.0}, RoundCase{-123.0, -400, -0.0},
                      RoundCase{kInf, 3, kInf}, RoundCase{-0.0, 6, -0.0},
                      RoundCase{5.0, INT32_MIN, 0.0}, RoundCase{5.0, INT32_MAX, 5.0}));

TEST(Pow10, ExactWithinDoubleRange) {
  double expected = 1.0;
  // 10^22 is the largest power of ten a double holds exactly, so repeated multiplication stays
  // exact up to it.
  for (int m = 0; m <= 22; ++m) {
    EXPECT_EQ(pow10i(m), expected) << m;
    EXPECT_EQ(pow10i(-m), 1.0 / expected) << m;
    expected *= 10.0;
  }
}

TEST(NormalizeOrZero, ScalesByReciprocalOrGivesZero) {
  const Point3 n = normalize_or_zero({3.0, 0.0, 4.0});
  // The comparison is with multiplication by 1/5, not with 3/5, because the two can differ in the
  // last bit.
  EXPECT_EQ(n.x, 3.0 * (1.0 / 5.0));
  EXPECT_EQ(n.z, 4.0 * (1.0 / 5.0));
  // A zero length, an infinite component and a NaN component each give the zero vector.
  for (Point3 degenerate : {Point3{0, 0, 0}, Point3{kInf, 0, 0}, Point3{NAN, 1, 1}}) {
    const Point3 z = normalize_or_zero(degenerate);
    EXPECT_EQ(z.x, 0.0);
    EXPECT_EQ(z.y, 0.0);
    EXPECT_EQ(z.z, 0.0);
  }
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

struct KeyCase {
  double c;
  std::int64_t key;
};

class MergeKeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MergeKeyTable, RoundsTheMillionfoldAwayFromZeroAndSaturates) {
  EXPECT_EQ(merge_key(GetParam().c), GetParam().key);
}

// Worked rows: 6e-7 is 0.6 millionths, which rounds to 1. 5e-7 halves away to 1, and -2.5e-6 to
// -3. 1.0000004 gives 1000000. 9.3e12 times 1e6 is 9.3e18, past the int64 maximum of about
// 9.22e18, so it saturates to kMax. NaN gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, MergeKeyTable,
    ::testing::Values(KeyCase{4e-7, 0}, KeyCase{6e-7, 1}, KeyCase{1e-7, 0}, KeyCase{5e-7, 1},
                      KeyCase{-5e-7, -1}, KeyCase{1.5e-6, 2}, KeyCase{-2.5e-6, -3},
                      KeyCase{-0.0, 0}, KeyCase{9.2e12, 9200000000000000000}, KeyCase{9.3e12, kMax},
                      KeyCase{-9.3e12, kMin}, KeyCase{INFINITY, kMax}, KeyCase{-INFINITY, kMin},
                      KeyCase{NAN, 0}, KeyCase{1.0000004, 1000000}, KeyCase{-2.5e-7, 0},
                      KeyCase{1e300, kMax}, KeyCase{-1e300, kMin}));

}  // namespace
}  // namespace quorvelid
