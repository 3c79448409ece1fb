// The shared member list against the plain vector it stands for: every list
// made by appends (from any earlier list, so leaves are shared and copied),
// by erasing slots and by keeping positions reads back as the vector built
// the plain way, its slots name its entries, and its distinct flag is what a
// scan of the vector says.
#include "topology/store/member_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace quorvelid {
namespace {

using Plain = std::vector<TopologyHandle>;

TopologyHandle entry(std::uint64_t id, TopologyKind kind = TopologyKind::Edge) {
  return {kind, id, static_cast<std::uint32_t>(id * 7 % 1000)};
}

bool plain_distinct(const Plain& p) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (p[i] == p[j]) return false;
    }
  }
  return true;
}

// Every read of the list against the vector: size, the walk, the materialised
// copy and the slots.
void expect_same(const MemberList& list, const Plain& plain) {
  ASSERT_EQ(list.size(), plain.size());
  EXPECT_EQ(list.to_vector(), plain);
  std::size_t k = 0;
  list.for_each([&](TopologyHandle h) { EXPECT_EQ(h, plain[k++]); });
  EXPECT_EQ(k, plain.size());
  // The slots: ascending, each naming its entry and live; the others dead.
  std::vector<bool> seen(list.slot_count(), false);
  std::int64_t last = -1;
  k = 0;
  list.for_each_slot([&](std::uint32_t slot, TopologyHandle h) {
    ASSERT_LT(slot, list.slot_count());
    EXPECT_GT(static_cast<std::int64_t>(slot), last);
    last = slot;
    EXPECT_EQ(h, plain[k++]);
    EXPECT_EQ(list.at_slot(slot), h);
    seen[slot] = true;
  });
  for (std::uint32_t slot = 0; slot < list.slot_count(); ++slot) {
    ASSERT_EQ(list.live(slot), seen[slot]) << "slot " << slot;
  }
}

// Sizes at and around the leaf width and the trie's level boundaries.
class MemberListSizes : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(MemberListSizes, BuiltAppendedAndCutListsReadAsTheVector) {
  const std::uint32_t n = GetParam();
  Plain plain;
  MemberList appended;
  for (std::uint32_t i = 0; i < n; ++i) {
    plain.push_back(entry(i + 1));
    appended = appended.pushed(plain.back());
  }
  expect_same(appended, plain);
  EXPECT_TRUE(appended.distinct());
  const MemberList built(plain, true);
  expect_same(built, plain);
  // Every prefix kept, from both, sharing the subtrees left of the cut.
  for (std::uint32_t k : {0U, 1U, 31U, 32U, 33U, 1023U, 1024U, 1025U, 1056U, n / 2, n - 1}) {
    if (k >= n) continue;
    std::vector<std::uint32_t> positions(k);
    for (std::uint32_t i = 0; i < k; ++i) positions[i] = i;
    const Plain cut(plain.begin(), plain.begin() + k);
    expect_same(appended.kept(positions), cut);
    const MemberList from_built = built.kept(positions);
    expect_same(from_built, cut);
    // The cut list grows again without touching the list it came from.
    expect_same(from_built.pushed(entry(1'000'000)), [&] {
      Plain p = cut;
      p.push_back(entry(1'000'000));
      return p;
    }());
  }
  expect_same(appended, plain);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, MemberListSizes,
                         ::testing::Values(1U, 2U, 8U, 9U, 31U, 32U, 33U, 64U, 65U, 72U, 73U, 512U,
                                           513U, 1024U, 1025U, 1056U, 1057U, 4097U, 32768U, 32769U,
                                           33825U));

// Random appends from random earlier lists (branches share a leaf until one
// copies it) and random removals, each list checked against its vector.
TEST(MemberListTest, RandomBranchingEditsMatchPlainVectors) {
  std::mt19937_64 rng(46);
  std::vector<MemberList> lists{MemberList()};
  std::vector<Plain> plains{Plain()};
  for (int step = 0; step < 3000; ++step) {
    const std::size_t from = step % 4 == 0 ? rng() % lists.size() : lists.size() - 1;
    const std::uint64_t what = rng() % 10;
    Plain p = plains[from];
    MemberList next;
    if (what < 7 || p.empty()) {
      // Mostly new ids; sometimes an id already listed (a repeat).
      const TopologyHandle h = what < 5 || p.empty() ? entry(10'000 + step) : p[rng() % p.size()];
      p.push_back(h);
      next = lists[from].pushed(h);
    } else if (what < 9) {
      std::vector<std::uint32_t> positions;
      for (std::uint32_t i = 0; i < p.size(); ++i) {
        if (rng() % 8 != 0) positions.push_back(i);
      }
      Plain q;
      for (std::uint32_t i : positions) q.push_back(p[i]);
      p = q;
      next = lists[from].kept(positions);
    } else {
      // A few slots erased, the nodes on their paths copied.
      std::vector<std::uint32_t> slots;
      Plain q;
      lists[from].for_each_slot([&](std::uint32_t slot, TopologyHandle h) {
        if (rng() % 16 == 0) {
          slots.push_back(slot);
        } else {
          q.push_back(h);
        }
      });
      p = q;
      next = lists[from].erased(slots);
    }
    if (next.distinct()) {
      ASSERT_TRUE(plain_distinct(p)) << "step " << step;
    }
    lists.push_back(next);
    plains.push_back(p);
  }
  for (std::size_t k = 0; k < lists.size(); ++k) expect_same(lists[k], plains[k]);
}

TEST(MemberListTest, DistinctFlagFollowsRepeatsAndKinds) {
  const MemberList empty;
  EXPECT_TRUE(empty.distinct());
  EXPECT_EQ(empty.kinds(), 0U);
  const MemberList a = empty.pushed(entry(5));
  const MemberList older = a.pushed(entry(3));  // an older id: settled by a scan
  EXPECT_TRUE(older.distinct());
  const MemberList repeat = older.pushed(entry(5));
  EXPECT_FALSE(repeat.distinct());
  EXPECT_FALSE(repeat.pushed(entry(9)).distinct());
  // Same id and row, another kind: not equal.
  const MemberList other_kind = older.pushed(entry(5, TopologyKind::Vertex));
  EXPECT_TRUE(other_kind.distinct());
  EXPECT_EQ(other_kind.kinds(), (1U << static_cast<int>(TopologyKind::Edge)) |
                                    (1U << static_cast<int>(TopologyKind::Vertex)));
  EXPECT_EQ(other_kind.max_id(), 5U);
  // A built list is distinct only when the caller says so (or it is short).
  EXPECT_FALSE(MemberList(Plain{entry(1), entry(2)}).distinct());
  EXPECT_TRUE(MemberList(Plain{entry(1)}).distinct());
  // Keeping positions of a list with a repeat removed it: still not known distinct.
  EXPECT_FALSE(repeat.kept({0, 1}).distinct());
}

// Appends of ids older than the largest listed go through a set of the
// entries carried along the chain; a list left behind by the chain (its set
// claimed by a later append) and a list that branched off answer alike.
TEST(MemberListTest, OlderIdsAreTestedThroughASetCarriedAlongTheChain) {
  std::vector<MemberList> chain{MemberList()};
  for (std::uint64_t id = 100; id >= 1; --id) chain.push_back(chain.back().pushed(entry(id)));
  ASSERT_TRUE(chain.back().distinct());
  const MemberList& behind = chain[50];  // ids 100 down to 51
  EXPECT_TRUE(behind.pushed(entry(10)).distinct());
  EXPECT_FALSE(behind.pushed(entry(60)).distinct());
  EXPECT_FALSE(behind.pushed(entry(60)).pushed(entry(7)).distinct());
  const MemberList branch = behind.pushed(entry(20)).pushed(entry(30));
  EXPECT_TRUE(branch.distinct());
  EXPECT_FALSE(branch.pushed(entry(20)).distinct());
  EXPECT_FALSE(chain.back().pushed(entry(60)).distinct());
  EXPECT_FALSE(chain.back().pushed(entry(1)).distinct());
  EXPECT_TRUE(chain.back().pushed(entry(0)).distinct());
  EXPECT_TRUE(chain.back().pushed(entry(500)).pushed(entry(101)).distinct());
  // The same id and row of another kind is another entry.
  EXPECT_TRUE(chain.back().pushed(entry(60, TopologyKind::Vertex)).distinct());
  // A list cut by position starts without a set and makes one when needed.
  const MemberList cut = chain.back().kept({0, 1, 2, 3});
  EXPECT_FALSE(cut.pushed(entry(98)).distinct());
  EXPECT_TRUE(cut.pushed(entry(50)).distinct());
}

// Chains of single removals and appends, as a loop of graph edits makes
// them: the slots of the entries stay put, so an entry erased late in the
// chain is named by the slot it got when it came.
TEST(MemberListTest, ErasuresAlongAChainKeepTheSlotsOfTheRest) {
  std::mt19937_64 rng(7);
  // Item k: its handle and its slot; `alive` the items listed.
  Plain handle_of, plain;
  std::vector<std::uint32_t> slot_of, alive;
  for (std::uint32_t k = 0; k < 5000; ++k) {
    handle_of.push_back(entry(k + 1));
    slot_of.push_back(k);
    alive.push_back(k);
  }
  plain = handle_of;
  std::vector<MemberList> chain{MemberList(plain, true)};
  std::vector<Plain> plains{plain};
  for (int step = 0; step < 4000; ++step) {
    const MemberList& last = chain.back();
    if (step % 5 == 4) {
      handle_of.push_back(entry(100'000 + step));
      slot_of.push_back(last.slot_count());
      alive.push_back(static_cast<std::uint32_t>(handle_of.size() - 1));
      plain.push_back(handle_of.back());
      chain.push_back(last.pushed(handle_of.back()));
    } else {
      // One or two entries, by the slot each was given.
      std::vector<std::uint32_t> slots;
      for (int n = 0; n < 1 + step % 2; ++n) {
        const std::size_t k = rng() % alive.size();
        const std::uint32_t item = alive[k];
        alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(k));
        slots.push_back(slot_of[item]);
        plain.erase(std::find(plain.begin(), plain.end(), handle_of[item]));
      }
      std::sort(slots.begin(), slots.end());
      chain.push_back(last.erased(slots));
    }
    plains.push_back(plain);
  }
  for (std::size_t k = 0; k < chain.size(); k += 97) expect_same(chain[k], plains[k]);
  expect_same(chain.back(), plains.back());
  // Slots erased already, given twice, out of order or past the end are
  // passed over.
  std::vector<std::uint32_t> odd;
  for (std::uint32_t slot = 0; slot < chain.back().slot_count() && odd.size() < 3; ++slot) {
    if (!chain.back().live(slot)) odd.push_back(slot);
  }
  odd.push_back(odd.back());
  odd.push_back(0);
  odd.push_back(chain.back().slot_count() + 5);
  expect_same(chain.back().erased(odd), plains.back());
  EXPECT_TRUE(chain.back().distinct());
  // The entry set follows the erasures: an erased entry is no repeat.
  EXPECT_FALSE(chain.back().pushed(plains.back()[17]).distinct());
  const auto erased = std::find_if(handle_of.begin(), handle_of.end(), [&](TopologyHandle h) {
    return std::find(plain.begin(), plain.end(), h) == plain.end();
  });
  ASSERT_NE(erased, handle_of.end());
  EXPECT_TRUE(chain.back().pushed(*erased).distinct());
}

// The companion goes to one claimant at a time: a second claim from the same
// list finds none, and a list the claimant hands it to can claim it again.
TEST(MemberListTest, ACompanionIsClaimedOnceAndHandedOn) {
  struct Note : MemberList::Companion {
    int value = 0;
  };
  MemberList first = MemberList().pushed(entry(1));
  EXPECT_EQ(first.claim_companion(), nullptr);
  auto note = std::make_shared<Note>();
  first.attach(note);
  const MemberList copy = first;  // holds the same version
  const MemberList grown = first.pushed(entry(2));
  EXPECT_EQ(grown.claim_companion(), nullptr);  // new lists start without one
  const std::shared_ptr<MemberList::Companion> claimed = first.claim_companion();
  ASSERT_EQ(claimed, note);
  EXPECT_EQ(copy.claim_companion(), nullptr);
  EXPECT_EQ(first.claim_companion(), nullptr);
  MemberList next = first.erased(std::vector<std::uint32_t>{0});
  next.attach(claimed);
  EXPECT_EQ(next.claim_companion(), note);
}

// Lists made from one list on several threads at once: each claims its own
// slot or copies the leaf, and every one reads back its own entries.
TEST(MemberListTest, ConcurrentAppendsFromOneListStayApart) {
  // Ids above the threads' own: their appends test repeats through the set,
  // which one of them claims while the others make their own.
  Plain base;
  for (std::uint64_t i = 1; i <= 40; ++i) base.push_back(entry(10'000 + i));
  const MemberList shared = MemberList(base, true).pushed(entry(5));
  base.push_back(entry(5));
  constexpr int kThreads = 8;
  std::vector<std::vector<MemberList>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      MemberList list = shared;
      for (std::uint64_t k = 0; k < 100; ++k) {
        made[t].push_back(shared.pushed(entry(100 + t * 1000 + k)));
        list = list.pushed(entry(100'000 + t * 1000 + k));
      }
      made[t].push_back(list);
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) {
    for (std::uint64_t k = 0; k < 100; ++k) {
      Plain p = base;
      p.push_back(entry(100 + t * 1000 + k));
      expect_same(made[t][k], p);
      EXPECT_TRUE(made[t][k].distinct());
      EXPECT_FALSE(made[t][k].pushed(entry(10'001)).distinct());
    }
    Plain chain = base;
    for (std::uint64_t k = 0; k < 100; ++k) chain.push_back(entry(100'000 + t * 1000 + k));
    expect_same(made[t].back(), chain);
  }
  expect_same(shared, base);
}

// Chains of erasures and appends from one list on several threads at once:
// their nodes come from the one pool the chains share, the companion goes to
// exactly one of them, and every list reads back its own entries.
TEST(MemberListTest, ConcurrentChainsFromOneListShareItsPoolAndCompanion) {
  Plain base;
  for (std::uint64_t i = 1; i <= 300; ++i) base.push_back(entry(i));
  MemberList shared(base, true);
  auto note = std::make_shared<MemberList::Companion>();
  shared.attach(note);
  constexpr int kThreads = 8;
  std::atomic<int> claims{0};
  std::vector<MemberList> last(kThreads);
  std::vector<Plain> plains(kThreads, base);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      if (shared.claim_companion()) ++claims;
      std::mt19937_64 rng(t);
      MemberList list = shared;
      Plain& plain = plains[t];
      for (std::uint64_t k = 0; k < 400; ++k) {
        if (k % 3 == 2) {
          plain.push_back(entry(10'000 + t * 1000 + k));
          list = list.pushed(plain.back());
          continue;
        }
        // Erase the entry at a random position, found by its slot.
        const std::size_t at = rng() % plain.size();
        std::uint32_t slot = 0;
        std::size_t i = 0;
        list.for_each_slot([&](std::uint32_t s, TopologyHandle) {
          if (i++ == at) slot = s;
        });
        plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(at));
        list = list.erased(std::vector<std::uint32_t>{slot});
      }
      last[t] = list;
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(claims.load(), 1);
  for (int t = 0; t < kThreads; ++t) expect_same(last[t], plains[t]);
  expect_same(shared, base);
}

}  // namespace
}  // namespace quorvelid
