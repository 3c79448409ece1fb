#include "topology/store/pair_edge_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace quorvelid {
namespace {

PairEdge edge_entry(std::uint32_t row, bool lower_first = true, bool pending = false) {
  // A claim names no edge yet.
  return PairEdge{pending ? 0 : row, lower_first, pending};
}

bool same(const PairEdge& a, const PairEdge& b) {
  return a.edge == b.edge && a.lower_first == b.lower_first && a.pending == b.pending;
}

// Every entry of the reference is found with its value, and nothing else is
// listed: erase_if, the truncation's pass over the slots, visits every entry
// and here drops none.
void expect_matches(PairEdgeMap& map, const std::map<std::uint64_t, PairEdge>& reference) {
  ASSERT_EQ(map.size(), reference.size());
  for (const auto& [k, v] : reference) {
    const std::optional<PairEdge> found = map.find(k);
    ASSERT_TRUE(found.has_value()) << k;
    EXPECT_TRUE(same(*found, v)) << k;
  }
  std::size_t listed = 0;
  map.erase_if([&](std::uint64_t k, const PairEdge& v) {
    ++listed;
    const auto it = reference.find(k);
    EXPECT_NE(it, reference.end()) << k;
    if (it != reference.end()) {
      EXPECT_TRUE(same(it->second, v)) << k;
    }
    return false;
  });
  EXPECT_EQ(map.size(), reference.size());
  EXPECT_EQ(listed, reference.size());
}

TEST(PairEdgeMap, KeyIsTheUnorderedPair) {
  EXPECT_EQ(PairEdgeMap::key(3, 9), PairEdgeMap::key(9, 3));
  EXPECT_EQ(PairEdgeMap::key(3, 9), (std::uint64_t{3} << 32) | 9);
  EXPECT_NE(PairEdgeMap::key(3, 9), PairEdgeMap::key(3, 10));
  // The largest rows make a key of all ones, which is still an ordinary key.
  PairEdgeMap map;
  const std::uint64_t top = PairEdgeMap::key(UINT32_MAX, UINT32_MAX);
  EXPECT_FALSE(map.find(top).has_value());
  EXPECT_TRUE(map.try_emplace(top, edge_entry(1)).second);
  EXPECT_TRUE(same(*map.find(top), edge_entry(1)));
  EXPECT_TRUE(map.try_emplace(0, edge_entry(2)).second);
  EXPECT_TRUE(same(*map.find(0), edge_entry(2)));
}

TEST(PairEdgeMap, TryEmplaceKeepsTheFirstEntryAndInsertOrAssignReplacesIt) {
  PairEdgeMap map;
  const std::uint64_t k = PairEdgeMap::key(1, 2);
  const auto [first, inserted] = map.try_emplace(k, edge_entry(0, false, true));
  EXPECT_TRUE(inserted);
  EXPECT_TRUE(same(first, edge_entry(0, false, true)));
  const auto [again, inserted_again] = map.try_emplace(k, edge_entry(5));
  EXPECT_FALSE(inserted_again);
  EXPECT_TRUE(same(again, edge_entry(0, false, true)));
  map.insert_or_assign(k, edge_entry(5));
  EXPECT_TRUE(same(*map.find(k), edge_entry(5)));
  EXPECT_EQ(map.size(), 1u);
  EXPECT_TRUE(map.erase(k));
  EXPECT_FALSE(map.erase(k));
  EXPECT_TRUE(map.empty());
}

// The last two rows a table can have are never recorded (their words mark
// empty slots and claims); the row below them is, in either direction.
TEST(PairEdgeMap, TheLastTwoEdgeRowsAreNotRecorded) {
  PairEdgeMap map;
  const std::uint64_t k = PairEdgeMap::key(4, 9);
  for (const std::uint32_t row : {UINT32_MAX, UINT32_MAX - 1}) {
    EXPECT_FALSE(map.try_emplace(k, edge_entry(row)).second);
    EXPECT_FALSE(map.find(k).has_value());
    map.insert_or_assign(k, edge_entry(7));
    map.insert_or_assign(k, edge_entry(row));
    EXPECT_FALSE(map.find(k).has_value());
  }
  for (const bool lower_first : {true, false}) {
    map.insert_or_assign(k, edge_entry(UINT32_MAX - 2, lower_first));
    EXPECT_TRUE(same(*map.find(k), edge_entry(UINT32_MAX - 2, lower_first)));
  }
  // A claim names no row and is kept.
  const std::uint64_t other = PairEdgeMap::key(2, 2);
  EXPECT_TRUE(map.try_emplace(other, edge_entry(0, true, true)).second);
  EXPECT_TRUE(map.find(other)->pending);
  EXPECT_EQ(map.size(), 2u);
}

TEST(PairEdgeMap, ReserveRebuildsOnlyWhenTheCountWouldNotFit) {
  PairEdgeMap map;
  map.reserve(100);
  const std::size_t slots = map.capacity();
  EXPECT_GE(slots, 200u);
  // Half the slots fill without a rebuild; the next entry doubles the table.
  for (std::uint32_t i = 0; i < slots / 2; ++i) {
    map.try_emplace(PairEdgeMap::key(i, i + 1), edge_entry(i));
  }
  EXPECT_EQ(map.capacity(), slots);
  map.reserve(50);
  EXPECT_EQ(map.capacity(), slots);
  map.try_emplace(PairEdgeMap::key(100000, 100001), edge_entry(1000));
  EXPECT_EQ(map.capacity(), 2 * slots);
  EXPECT_EQ(map.size(), slots / 2 + 1);
  // clear keeps the slots.
  const std::size_t grown = map.capacity();
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.capacity(), grown);
  EXPECT_FALSE(map.find(PairEdgeMap::key(3, 4)).has_value());
}

TEST(PairEdgeMap, SlotOrderIsAPermutationByMixedKey) {
  std::vector<std::uint64_t> keys;
  for (std::uint32_t i = 0; i < 5000; ++i) keys.push_back(PairEdgeMap::key(i % 97, i));
  const std::vector<std::uint32_t> order = PairEdgeMap::slot_order(keys);
  ASSERT_EQ(order.size(), keys.size());
  std::vector<bool> seen(keys.size(), false);
  for (std::uint32_t i : order) {
    ASSERT_LT(i, keys.size());
    EXPECT_FALSE(seen[i]);
    seen[i] = true;
  }
  // Buckets of the top bits follow one another: the top byte never decreases.
  for (std::size_t q = 1; q < order.size(); ++q) {
    EXPECT_LE(mix64(keys[order[q - 1]]) >> 56, mix64(keys[order[q]]) >> 56);
  }
  EXPECT_TRUE(PairEdgeMap::slot_order({}).empty());
}

// A table of several megabytes (its own mapping, huge pages where given)
// through rebuilds, erasures and a clear.
TEST(PairEdgeMap, LargeTableKeepsEveryEntry) {
  PairEdgeMap map;
  constexpr std::uint32_t kCount = 300000;
  for (std::uint32_t i = 0; i < kCount; ++i) {
    ASSERT_TRUE(map.try_emplace(PairEdgeMap::key(i, i + 7), edge_entry(i)).second);
  }
  EXPECT_GE(map.capacity() * 12, std::size_t{2} << 20);
  for (std::uint32_t i = 0; i < kCount; i += 2) ASSERT_TRUE(map.erase(PairEdgeMap::key(i + 7, i)));
  EXPECT_EQ(map.size(), kCount / 2);
  for (std::uint32_t i = 0; i < kCount; ++i) {
    const std::optional<PairEdge> found = map.find(PairEdgeMap::key(i, i + 7));
    ASSERT_EQ(found.has_value(), i % 2 == 1) << i;
    if (found) {
      EXPECT_TRUE(same(*found, edge_entry(i)));
    }
  }
  map.clear();
  EXPECT_FALSE(map.find(PairEdgeMap::key(1, 8)).has_value());
}

// A run takes the pairs of rows no key names: held pairs read as pending, the
// settled run answers for its keys like the table (erasure, assignment and a
// filtered erasure included), and a take-back of the whole run leaves its
// rows fresh again.
TEST(PairEdgeMap, RunsOfFreshPairs) {
  PairEdgeMap map;
  std::map<std::uint64_t, PairEdge> reference;
  const auto put = [&](std::uint32_t a, std::uint32_t b, const PairEdge& v) {
    EXPECT_TRUE(map.try_emplace(PairEdgeMap::key(a, b), v).second);
    reference[PairEdgeMap::key(a, b)] = v;
  };
  put(1, 5, edge_entry(3));
  // Row 5 is named, so is every row below it.
  EXPECT_EQ(map.hold_fresh(3, 10), 0u);
  const std::uint64_t held = map.hold_fresh(6, 10);
  EXPECT_NE(held, 0u);
  EXPECT_EQ(map.hold_fresh(8, 12), 0u);
  EXPECT_TRUE(map.find(PairEdgeMap::key(7, 2))->pending);
  EXPECT_TRUE(map.try_emplace(PairEdgeMap::key(7, 9), edge_entry(1)).first.pending);
  EXPECT_FALSE(map.find(PairEdgeMap::key(2, 11)).has_value());

  PairEdgeMap::Run run(4);
  run.push(PairEdgeMap::key(1, 6), edge_entry(20));
  run.push(PairEdgeMap::key(2, 9), edge_entry(21, false));
  run.push(PairEdgeMap::key(4, 9), edge_entry(UINT32_MAX - 1));  // not kept, as try_emplace
  run.push(PairEdgeMap::key(6, 7), edge_entry(22));
  EXPECT_EQ(run.size(), 3u);
  map.settle_fresh(held, std::move(run));
  reference[PairEdgeMap::key(1, 6)] = edge_entry(20);
  reference[PairEdgeMap::key(2, 9)] = edge_entry(21, false);
  reference[PairEdgeMap::key(6, 7)] = edge_entry(22);
  expect_matches(map, reference);
  EXPECT_FALSE(map.find(PairEdgeMap::key(3, 8)).has_value());
  EXPECT_FALSE(map.find(PairEdgeMap::key(4, 9)).has_value());

  put(3, 8, edge_entry(23));
  put(4, 9, edge_entry(24, false));
  map.insert_or_assign(PairEdgeMap::key(9, 2), edge_entry(25));
  reference[PairEdgeMap::key(2, 9)] = edge_entry(25);
  EXPECT_FALSE(map.try_emplace(PairEdgeMap::key(6, 1), edge_entry(9)).second);
  EXPECT_TRUE(map.erase(PairEdgeMap::key(7, 6)));
  EXPECT_FALSE(map.erase(PairEdgeMap::key(7, 6)));
  reference.erase(PairEdgeMap::key(6, 7));
  expect_matches(map, reference);
  put(6, 7, edge_entry(26, true, true));
  map.insert_or_assign(PairEdgeMap::key(1, 6), edge_entry(UINT32_MAX));
  reference.erase(PairEdgeMap::key(1, 6));
  expect_matches(map, reference);

  // A take-back of the rows from 21 on, then of everything but the first
  // entry: the run goes, and its rows are fresh again.
  const auto take_back = [&](std::uint32_t limit) {
    auto drop = [&](const PairEdge& p) { return !p.pending && p.edge >= limit; };
    map.erase_if([&](std::uint64_t, const PairEdge& p) { return drop(p); });
    std::erase_if(reference, [&](const auto& e) { return drop(e.second); });
  };
  take_back(21);
  expect_matches(map, reference);
  EXPECT_EQ(map.hold_fresh(6, 7), 0u);
  EXPECT_TRUE(map.erase(PairEdgeMap::key(6, 7)));
  reference.erase(PairEdgeMap::key(6, 7));
  take_back(4);
  expect_matches(map, reference);
  const std::uint64_t again = map.hold_fresh(6, 7);
  EXPECT_NE(again, 0u);

  // A hold that clear() ended records nothing when it is settled.
  map.clear();
  PairEdgeMap::Run late(1);
  late.push(PairEdgeMap::key(6, 7), edge_entry(30));
  map.settle_fresh(again, std::move(late));
  EXPECT_TRUE(map.empty());
  EXPECT_FALSE(map.find(PairEdgeMap::key(6, 7)).has_value());
  EXPECT_NE(map.hold_fresh(0, 3), 0u);
}

// Random inserts, assignments, erasures and filtered erasures against an
// ordered map, over keys of a hub vertex (one row in every key) and of
// scattered pairs, through several rebuilds.
class PairEdgeMapRandom : public ::testing::TestWithParam<bool> {};

TEST_P(PairEdgeMapRandom, AgreesWithAReferenceMap) {
  const bool hub = GetParam();
  std::mt19937_64 rng(hub ? 7 : 11);
  std::uniform_int_distribution<std::uint32_t> row(0, 3000);
  std::uniform_int_distribution<int> op(0, 9);
  PairEdgeMap map;
  std::map<std::uint64_t, PairEdge> reference;
  for (int step = 0; step < 20000; ++step) {
    const std::uint32_t a = hub ? 5000 : row(rng);
    const std::uint32_t b = row(rng);
    const std::uint64_t k = PairEdgeMap::key(a, b);
    // A self-loop's start is always its lower row.
    const PairEdge v =
        edge_entry(static_cast<std::uint32_t>(step), step % 3 == 0 || a == b, step % 5 == 0);
    switch (op(rng)) {
      case 0:
      case 1:
      case 2:
        EXPECT_EQ(map.try_emplace(k, v).second, reference.emplace(k, v).second);
        break;
      case 3:
      case 4:
        map.insert_or_assign(k, v);
        reference.insert_or_assign(k, v);
        break;
      case 5:
      case 6:
        EXPECT_EQ(map.erase(k), reference.erase(k) == 1);
        break;
      case 7:
        EXPECT_EQ(map.find(k).has_value(), reference.count(k) == 1);
        break;
      default:
        if (step % 97 == 0) {
          // As a truncation does: drop the settled entries of recent edges.
          const std::uint32_t limit = static_cast<std::uint32_t>(step / 2);
          auto drop = [&](const PairEdge& p) { return !p.pending && p.edge >= limit; };
          map.erase_if([&](std::uint64_t, const PairEdge& p) { return drop(p); });
          std::erase_if(reference, [&](const auto& e) { return drop(e.second); });
        }
        break;
    }
    if (step % 1000 == 0) expect_matches(map, reference);
  }
  expect_matches(map, reference);
  map.erase_if([](std::uint64_t, const PairEdge&) { return true; });
  EXPECT_TRUE(map.empty());
  map.erase_if([](std::uint64_t, const PairEdge&) {
    ADD_FAILURE();
    return false;
  });
}

INSTANTIATE_TEST_SUITE_P(Keys, PairEdgeMapRandom, ::testing::Values(false, true),
                         [](const auto& param_info) {
                           return param_info.param ? "Hub" : "Scattered";
                         });

}  // namespace
}  // namespace quorvelid
