#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "topology/store/records.h"

namespace quorvelid {
namespace {

template <std::uint32_t N>
std::vector<std::uint32_t> rows_of(const RowList<N>& list) {
  return std::vector<std::uint32_t>(list.begin(), list.end());
}

template <std::uint32_t N>
ParentList<EdgeHandle, N> list_of(const std::vector<std::uint32_t>& rows) {
  ParentList<EdgeHandle, N> list;
  for (const std::uint32_t r : rows) list.push_back(EdgeHandle{r + 1000, r});
  return list;
}

std::vector<std::uint32_t> sequence(std::uint32_t n) {
  std::vector<std::uint32_t> rows;
  for (std::uint32_t i = 0; i < n; ++i) rows.push_back(i * 7 % 23 + i);
  return rows;
}

template <std::uint32_t N>
void check_copies_moves_and_erasures(const std::vector<std::uint32_t>& rows) {
  ParentList<EdgeHandle, N> list = list_of<N>(rows);
  ASSERT_EQ(list.size(), rows.size());
  EXPECT_EQ(rows_of(list), rows);
  if (!rows.empty()) {
    EXPECT_EQ(list.back(), rows.back());
  }

  ParentList<EdgeHandle, N> copy(list);
  EXPECT_EQ(rows_of(copy), rows);
  ParentList<EdgeHandle, N> moved(std::move(copy));
  EXPECT_EQ(rows_of(moved), rows);
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty
  ParentList<EdgeHandle, N> assigned = list_of<N>({5, 6});
  assigned = moved;
  EXPECT_EQ(rows_of(assigned), rows);
  assigned = list_of<N>({9});
  EXPECT_EQ(rows_of(assigned), std::vector<std::uint32_t>{9});

  // As a take-back does: rows at or past a limit go, the others keep their order.
  const std::uint32_t limit = 12;
  std::vector<std::uint32_t> kept;
  for (const std::uint32_t r : rows) {
    if (r < limit) kept.push_back(r);
  }
  list.erase_if([&](std::uint32_t r) { return r >= limit; });
  EXPECT_EQ(rows_of(list), kept);
  // The list keeps growing after an erasure, wherever its rows live.
  list.push_back(EdgeHandle{1, 40});
  kept.push_back(40);
  EXPECT_EQ(rows_of(list), kept);
  EXPECT_EQ(rows_of(moved), rows);
}

template <std::uint32_t N>
void check_reserve(const std::vector<std::uint32_t>& rows) {
  ParentList<EdgeHandle, N> list = list_of<N>(rows);
  list.reserve(rows.size() + 50);
  EXPECT_EQ(rows_of(list), rows);
  const std::uint32_t* before = list.begin();
  for (std::uint32_t i = 0; i < 50; ++i) list.push_back(EdgeHandle{1, i});
  EXPECT_EQ(list.begin(), before);  // no reallocation within the reserved room
  EXPECT_EQ(list.size(), rows.size() + 50);
  EXPECT_TRUE(std::equal(rows.begin(), rows.end(), list.begin()));
}

// Lengths around the switch from rows in place to rows on the heap, and past
// several growths of the heap block; lists of two and of three rows in place.
class RowListLength : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(RowListLength, KeepsRowsInOrderThroughCopiesMovesAndErasures) {
  check_copies_moves_and_erasures<2>(sequence(GetParam()));
  check_copies_moves_and_erasures<3>(sequence(GetParam()));
}

TEST_P(RowListLength, ReserveKeepsTheRowsAndMakesRoomAhead) {
  check_reserve<2>(sequence(GetParam()));
  check_reserve<3>(sequence(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Lengths, RowListLength,
                         ::testing::Values(0u, 1u, 2u, 3u, 4u, 5u, 8u, 9u, 13u, 100u, 5000u));

// A wire's edge rows and flags in one block: flag lists of every length
// against the edge count (fewer flags read as forward), across word ends.
struct WireEdgesCase {
  std::uint32_t edges;
  std::uint32_t flags;
};
class WireEdgesLength : public ::testing::TestWithParam<WireEdgesCase> {};

TEST_P(WireEdgesLength, KeepsRowsFlagsAndTheirCounts) {
  const auto [n, m] = GetParam();
  std::vector<EdgeHandle> edges;
  for (std::uint32_t i = 0; i < n; ++i) edges.push_back(EdgeHandle{i + 500, i * 3 + 1});
  std::vector<bool> flags;
  for (std::uint32_t i = 0; i < m; ++i) flags.push_back(i % 3 != 1);
  const WireEdges list(edges, flags);
  WireEdges copy = list;
  for (const WireEdges* w : std::initializer_list<const WireEdges*>{&list, &copy}) {
    ASSERT_EQ(w->size(), n);
    EXPECT_EQ(w->flags(), flags);
    for (std::uint32_t i = 0; i < n; ++i) {
      EXPECT_EQ((*w)[i], edges[i].index);
      EXPECT_EQ(w->forward(i), i < m ? flags[i] : true) << i;
    }
  }
  const WireEdges moved(std::move(copy));
  EXPECT_EQ(moved.flags(), flags);
  EXPECT_EQ(std::vector<std::uint32_t>(moved.begin(), moved.end()),
            std::vector<std::uint32_t>(list.begin(), list.end()));
}

INSTANTIATE_TEST_SUITE_P(Lengths, WireEdgesLength,
                         ::testing::Values(WireEdgesCase{0, 0}, WireEdgesCase{1, 1},
                                           WireEdgesCase{16, 16}, WireEdgesCase{40, 33},
                                           WireEdgesCase{5, 0}, WireEdgesCase{2, 70},
                                           WireEdgesCase{64, 64}));

// The sizes the store's memory use rests on.
TEST(RecordSizes, StayWithinTheirBudgets) {
  EXPECT_EQ(sizeof(ParentList<EdgeHandle>), 12u);
  EXPECT_EQ(sizeof(ParentList<EdgeHandle, 3>), 16u);
  EXPECT_LE(sizeof(VertexRecord), 56u);
  EXPECT_LE(sizeof(EdgeRecord), 48u);
  EXPECT_LE(sizeof(WireRecord), 48u);
}

}  // namespace
}  // namespace quorvelid
