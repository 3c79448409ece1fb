/*
 * Checks that records of every topology kind carry their own key-value dictionary, read and
 * written either through kind-typed calls or through run-time dispatch on a TopologyHandle. The
 * fixture appends two empty records of the parameter's kind, and each test turns that kind into a
 * compile-time K with dispatch_kind. The tests cover replacing one value, storing whole maps as
 * independent copies, handles whose row is past the table, the Shell entry point, and concurrent
 * writers against a reader that must never see a half-written map.
 */
#include "topology/store/entity_dictionary.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "support/checks.h"

namespace quorvelid {
namespace {

// Appends an empty record of the kind directly, so that every kind can be
// tested before its constructors exist.
TopologyHandle add_record(TopologyStore& store, TopologyKind kind) {
  return dispatch_kind(kind, [&]<TopologyKind K>() {
    using Record = typename std::remove_reference_t<decltype(store.table<K>())>::Record;
    // The hold is live until the lambda returns, so the append and the handle built from it happen
    // under the exclusive hold of kind K.
    const ExclusiveHold<K> hold(store);
    return TopologyHandle(hold.template append<K>(Record{}));
  });
}

using testing::keys_of;

class EntityDictionaryTest : public ::testing::TestWithParam<TopologyKind> {
 protected:
  TopologyStore store;
  // Members start in declaration order, so the store exists before these two appends; first gets
  // the earlier row.
  TopologyHandle first = add_record(store, GetParam());
  TopologyHandle second = add_record(store, GetParam());
};

TEST_P(EntityDictionaryTest, ValuesAreStoredPerEntityAndReplacedInPlace) {
  dispatch_kind(GetParam(), [&]<TopologyKind K>() {
    EXPECT_TRUE(get_dictionary<K>(store, first.as<K>()).empty());
    EXPECT_FALSE(get_dictionary_value<K>(store, first.as<K>(), "k").has_value());

    // Four keys, each holding int 1, exist before the replacement below.
    for (const char* key : {"k", "b", "a", "z"}) {
      set_dictionary_value<K>(store, first.as<K>(), key, DictionaryValue::from_int(1));
    }
    const auto before = keys_of(get_dictionary<K>(store, first.as<K>()));
    // Overwriting an existing key must neither add a key nor change the listing, so the keys must
    // equal those taken just before.
    set_dictionary_value<K>(store, first.as<K>(), "b", DictionaryValue::from_float(2.5));
    EXPECT_EQ(keys_of(get_dictionary<K>(store, first.as<K>())), before);
    EXPECT_EQ(get_dictionary_value<K>(store, first.as<K>(), "b"), DictionaryValue::from_float(2.5));
    // Writes to first must not reach the other record.
    EXPECT_TRUE(get_dictionary<K>(store, second.as<K>()).empty());
  });
}

TEST_P(EntityDictionaryTest, WholeMapsCrossAsIndependentCopies) {
  dispatch_kind(GetParam(), [&]<TopologyKind K>() {
    // A key set before the whole-map write; the map replaces the dictionary, so "old" must be gone
    // afterwards.
    set_dictionary_value<K>(store, first.as<K>(), "old", DictionaryValue::null());
    Dictionary map;
    map.set("x", DictionaryValue::from_string("one"));
    map.set("y", DictionaryValue::from_bool(true));
    set_dictionary<K>(store, first.as<K>(), map);
    map.set("x", DictionaryValue::from_int(0));  // the stored copy does not follow

    Dictionary out = get_dictionary<K>(store, first.as<K>());
    EXPECT_EQ(keys_of(out), keys_of(map));
    EXPECT_FALSE(out.contains("old"));
    EXPECT_EQ(*out.find("x"), DictionaryValue::from_string("one"));
    out.set("y", DictionaryValue::from_bool(false));  // nor does the store follow the copy
    EXPECT_EQ(get_dictionary_value<K>(store, first.as<K>(), "y"), DictionaryValue::from_bool(true));

    // The run-time dispatch reaches the same record.
    EXPECT_EQ(get_dictionary(store, first), get_dictionary<K>(store, first.as<K>()));
    // The map now holds int 0 under "x", so second receives the edited map, not the earlier copy.
    set_dictionary(store, second, map);
    EXPECT_EQ(get_dictionary<K>(store, second.as<K>()), map);
  });
}

TEST_P(EntityDictionaryTest, RowsPastTheTableThrow) {
  dispatch_kind(GetParam(), [&]<TopologyKind K>() {
    // Id 0 and row 2; the fixture appended only two rows (0 and 1), so row 2 is past the table for
    // every kind.
    const Handle<K> stale{0, 2};
    EXPECT_THROW((void)get_dictionary<K>(store, stale), StaleHandleError);
    EXPECT_THROW(set_dictionary<K>(store, stale, Dictionary()), StaleHandleError);
    EXPECT_THROW(set_dictionary_value<K>(store, stale, "k", DictionaryValue()), StaleHandleError);
    EXPECT_THROW((void)get_dictionary_value<K>(store, stale, "k"), StaleHandleError);
  });
}

// Each instance is named by type_name of its kind.
INSTANTIATE_TEST_SUITE_P(AllKinds, EntityDictionaryTest,
                         ::testing::Values(TopologyKind::Vertex, TopologyKind::Edge,
                                           TopologyKind::Wire, TopologyKind::Face,
                                           TopologyKind::Shell, TopologyKind::Cell,
                                           TopologyKind::CellComplex, TopologyKind::Cluster),
                         [](const auto& p) { return std::string(type_name(p.param)); });

TEST(EntityDictionary, ShellEntryPointReadsTheShellTable) {
  TopologyStore store;
  const TopologyHandle shell = add_record(store, TopologyKind::Shell);
  set_dictionary_value<TopologyKind::Shell>(store, shell.as<TopologyKind::Shell>(), "s",
                                            DictionaryValue::from_int(4));
  // The Shell static call must read the value written through the typed setter.
  EXPECT_EQ(*Shell::get_dictionary(store, shell.as<TopologyKind::Shell>()).find("s"),
            DictionaryValue::from_int(4));
}

// Writers and readers on several threads: every read sees a whole map
// (the value under "n" and under "copy" always agree).
TEST(EntityDictionary, ConcurrentWritersAndReadersSeeWholeMaps) {
  TopologyStore store;
  const VertexHandle v = store.add_vertex(0, 0, 0);
  constexpr int kRounds = 2000;
  std::vector<std::thread> threads;
  // The two writers use disjoint values t*kRounds+i; for example, t=1 and i=5 gives 2005.
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        Dictionary map;
        map.set("n", DictionaryValue::from_int(t * kRounds + i));
        map.set("copy", DictionaryValue::from_int(t * kRounds + i));
        set_dictionary<TopologyKind::Vertex>(store, v, map);
        // Each writer's own key "w0" or "w1" lands in whichever map was stored last, which
        // exercises single-value writes that race with whole-map writes.
        set_dictionary_value<TopologyKind::Vertex>(store, v, "w" + std::to_string(t),
                                                   DictionaryValue::from_int(i));
      }
    });
  }
  // Only the reader thread touches torn, and it is read after the join.
  int torn = 0;
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      const Dictionary map = get_dictionary<TopologyKind::Vertex>(store, v);
      const DictionaryValue* n = map.find("n");
      const DictionaryValue* copy = map.find("copy");
      // A read where both keys are absent counts as whole; only one key present, or two differing
      // values, counts as torn.
      if ((n == nullptr) != (copy == nullptr) || (n != nullptr && !(*n == *copy))) ++torn;
    }
  });
  for (auto& t : threads) t.join();
  EXPECT_EQ(torn, 0);
  // Single-value writes add keys without removing "n", so the final map still holds it.
  EXPECT_TRUE(get_dictionary_value<TopologyKind::Vertex>(store, v, "n").has_value());
}

}  // namespace
}  // namespace quorvelid
