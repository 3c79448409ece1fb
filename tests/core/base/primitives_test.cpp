// The shared primitives: pair keys, saturating rounds and union-find.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/hash.h"
#include "base/numeric.h"
#include "base/union_find.h"

namespace quorvelid {
namespace {

TEST(PairKey, UnorderedAndSortedByLowerRow) {
  EXPECT_EQ(pair_key(3, 7), pair_key(7, 3));
  EXPECT_EQ(pair_key(3, 7), (std::uint64_t{3} << 32) | 7u);
  EXPECT_LT(pair_key(2, 0xFFFFFFFFu), pair_key(3, 4));
  EXPECT_EQ(pair_key(5, 5), (std::uint64_t{5} << 32) | 5u);
}

TEST(RoundSaturated, HalvesAwayNanZeroEndsSaturate) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(round_saturated(2.5), 3);
  EXPECT_EQ(round_saturated(-2.5), -3);
  EXPECT_EQ(round_saturated(std::nan("")), 0);
  EXPECT_EQ(round_saturated(9223372036854775808.0), kMax);
  EXPECT_EQ(round_saturated(INFINITY), kMax);
  EXPECT_EQ(round_saturated(-9223372036854775808.0), kMin);
  EXPECT_EQ(round_saturated(-INFINITY), kMin);
  EXPECT_EQ(round_saturated(9223372036854774784.0), 9223372036854774784);
}

TEST(UnionFind, FindHalvesThePath) {
  std::vector<std::uint32_t> parent{0, 0, 1, 2, 3, 5};
  EXPECT_EQ(union_find::find_root(parent, 4), 0u);
  // Every second row on the walk skips to its grandparent.
  EXPECT_EQ(parent, (std::vector<std::uint32_t>{0, 0, 0, 2, 2, 5}));
  EXPECT_EQ(union_find::find_root(parent, 4), 0u);
  EXPECT_EQ(union_find::find_root(parent, 5), 5u);
}

TEST(UnionFind, RootIsTheSmallestRankWhateverTheOrder) {
  for (const bool reversed : {false, true}) {
    std::vector<std::uint32_t> parent;
    union_find::reset(parent, 6);
    const auto rank = [](std::uint32_t r) { return r; };
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> joins{
        {4, 5}, {2, 5}, {1, 3}, {3, 4}};
    for (std::size_t k = 0; k < joins.size(); ++k) {
      const auto& j = joins[reversed ? joins.size() - 1 - k : k];
      EXPECT_TRUE(union_find::unite_by_rank(parent, j.first, j.second, rank));
    }
    EXPECT_FALSE(union_find::unite_by_rank(parent, 1, 5, rank));
    for (std::uint32_t r = 1; r < 6; ++r) EXPECT_EQ(union_find::find_root(parent, r), 1u);
    EXPECT_EQ(union_find::find_root(parent, 0), 0u);
  }
}

}  // namespace
}  // namespace quorvelid
