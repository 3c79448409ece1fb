// The shared primitives: pair keys, saturating rounds and union-find.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "base/numeric.h"
#include "base/union_find.h"

namespace quorvelid {
namespace {

// What callers rely on: one key per unordered pair, distinct pairs give
// distinct keys, and keys sort by the lower row, then the higher.
TEST(PairKey, OneKeyPerUnorderedPairSortedByLowerThenHigherRow) {
  const std::vector<std::uint32_t> rows{0,           1,           2,           7,
                                        0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
  std::map<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>> pairs;
  for (const std::uint32_t a : rows) {
    for (const std::uint32_t b : rows) {
      EXPECT_EQ(pair_key(a, b), pair_key(b, a)) << a << " " << b;
      const std::pair<std::uint32_t, std::uint32_t> pair{std::min(a, b), std::max(a, b)};
      EXPECT_EQ(pairs.emplace(pair_key(a, b), pair).first->second, pair) << a << " " << b;
    }
  }
  EXPECT_EQ(pairs.size(), rows.size() * (rows.size() + 1) / 2);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> in_key_order;
  for (const auto& [key, pair] : pairs) in_key_order.push_back(pair);
  EXPECT_TRUE(std::is_sorted(in_key_order.begin(), in_key_order.end()));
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

// Steps from x to its root, changing nothing.
std::size_t depth(const std::vector<std::uint32_t>& parent, std::uint32_t x) {
  std::size_t steps = 0;
  for (; parent[x] != x; x = parent[x]) ++steps;
  return steps;
}

// A find keeps every row's root and shortens the path it walks (how much is
// the find's own choice).
TEST(UnionFind, FindKeepsTheRootsAndShortensTheWalk) {
  std::vector<std::uint32_t> parent{0, 0, 1, 2, 3, 5};
  const std::vector<std::uint32_t> roots{0, 0, 0, 0, 0, 5};
  const std::size_t before = depth(parent, 4);
  EXPECT_EQ(union_find::find_root(parent, 4), 0u);
  EXPECT_LT(depth(parent, 4), before);
  for (std::uint32_t r = 0; r < parent.size(); ++r) {
    EXPECT_EQ(union_find::find_root(parent, r), roots[r]) << r;
  }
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
