// The insertion-ordered map and the tagged-union values.
#include "dictionary/dictionary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "support/checks.h"

// ---- allocation counting (replaces the global operator new/delete of the
// test binary; counts only while a counter scope is active) ----
namespace {
// Atomic because the replaced operator new below can be entered from any thread.
std::atomic<long> g_allocations{0};
std::atomic<bool> g_counting{false};

// Construction resets the count and destruction stops counting. Scopes do not nest: an inner one
// would reset the count and end counting for the outer one.
struct AllocationCounter {
  AllocationCounter() {
    g_allocations = 0;
    g_counting = true;
  }
  ~AllocationCounter() { g_counting = false; }
  long count() const { return g_allocations.load(); }
};

void* counted_alloc(std::size_t n) {
  // A relaxed load is enough, since this is only a flag and no other data is published through it.
  if (g_counting.load(std::memory_order_relaxed)) ++g_allocations;
  // malloc(0) may return null, so at least one byte is requested. A failed allocation throws
  // std::bad_alloc, as operator new is required to.
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
}  // namespace

// These replace the global forms for the whole test binary. All of them pair with malloc/free, and
// the sized deletes ignore the size.
void* operator new(std::size_t n) { return counted_alloc(n); }
void* operator new[](std::size_t n) { return counted_alloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace quorvelid {
namespace {

using Kind = DictionaryValueKind;
using V = DictionaryValue;

using testing::keys_of;

using Keys = std::vector<std::string>;

// ---- the map ----

TEST(DictionaryMap, EmptyMapIsOnePointerAndAllocatesNothing) {
  static_assert(sizeof(Dictionary) == sizeof(void*));
  static_assert(std::is_nothrow_default_constructible_v<Dictionary>);
  static_assert(std::is_nothrow_move_constructible_v<Dictionary>);
  static_assert(std::is_nothrow_move_assignable_v<Dictionary>);
  static_assert(std::is_copy_constructible_v<Dictionary>);
  // Results are kept in locals and checked after the counter scope ends. A failing EXPECT builds a
  // message, and that allocation would otherwise be counted.
  bool all_empty = true;
  long allocations = 0;
  {
    AllocationCounter counter;
    {
      Dictionary d;
      all_empty = d.empty() && d.size() == 0 && d.begin() == d.end() && d.find("a") == nullptr &&
                  !d.remove("a");
      // Copying, moving, clearing and reserve(0) on empty maps must all allocate nothing.
      Dictionary copy(d);
      Dictionary moved(std::move(d));
      copy = moved;
      moved = std::move(copy);
      moved.clear();
      moved.reserve(0);
      all_empty = all_empty && moved.empty() && copy.empty();
      std::vector<Dictionary> many(1000);  // the vector itself allocates once
    }
    allocations = counter.count();
  }
  EXPECT_TRUE(all_empty);
  // The one allocation is the vector's buffer, so each of the 1000 default-constructed maps
  // allocated nothing.
  EXPECT_EQ(allocations, 1);
}

// After every key is removed, the map is back to the state in which a copy allocates nothing.
TEST(DictionaryMap, RemovingTheLastKeyFreesTheBlock) {
  Dictionary d;
  d.set("a", V::from_int(1));
  d.set("b", V::from_int(2));
  EXPECT_TRUE(d.remove("a"));
  EXPECT_TRUE(d.remove("b"));
  EXPECT_TRUE(d.empty());
  long allocations = 0;
  {
    AllocationCounter counter;
    const Dictionary copy(d);  // an empty map again copies without allocating
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(d.begin(), d.end());
}

TEST(DictionaryMap, IteratesInFirstInsertionOrder) {
  Dictionary d;
  // The empty key is a valid key, placed in order like the others.
  for (const char* k : {"zeta", "alpha", "mu", "", "beta"}) d.set(k, V::from_string(k));
  EXPECT_EQ(keys_of(d), (Keys{"zeta", "alpha", "mu", "", "beta"}));
  EXPECT_EQ(d.size(), 5u);
  for (const auto& [key, value] : d) EXPECT_EQ(value.as_string(), key);
}

TEST(DictionaryMap, ReplacingKeepsThePlace) {
  Dictionary d;
  d.set("a", V::from_int(1));
  d.set("b", V::from_int(2));
  d.set("c", V::from_int(3));
  const Keys before = keys_of(d);
  // Replacing may change the value's kind, but the key keeps its original position.
  d.set("a", V::from_float(2.5));
  d.set(std::string("b"), V::from_string("x"));
  EXPECT_EQ(keys_of(d), before);
  EXPECT_EQ(d.size(), 3u);
  EXPECT_EQ(d.find("a")->as_float(), 2.5);
  EXPECT_EQ(d.find("b")->as_string(), "x");
}

TEST(DictionaryMap, RemoveKeepsTheOrderOfTheRest) {
  Dictionary d;
  for (const char* k : {"a", "b", "c", "d", "e"}) d.set(k, V::from_int(0));
  EXPECT_TRUE(d.remove("b"));
  EXPECT_TRUE(d.remove("d"));
  EXPECT_EQ(keys_of(d), (Keys{"a", "c", "e"}));
  EXPECT_EQ(d.size(), 3u);
  EXPECT_EQ(d.find("b"), nullptr);
  // Removing an absent key changes nothing.
  EXPECT_FALSE(d.remove("b"));
  EXPECT_FALSE(d.remove("zz"));
  EXPECT_EQ(keys_of(d), (Keys{"a", "c", "e"}));
  // Removed then set again: a new entry with the new value, placed last.
  d.set("b", V::from_int(7));
  EXPECT_EQ(keys_of(d), (Keys{"a", "c", "e", "b"}));
  EXPECT_EQ(d.find("b")->as_int(), 7);
  // Growth after removals keeps the order.
  for (int i = 0; i < 50; ++i) d.set("k" + std::to_string(i), V::from_int(i));
  Keys expected{"a", "c", "e", "b"};
  for (int i = 0; i < 50; ++i) expected.push_back("k" + std::to_string(i));
  EXPECT_EQ(keys_of(d), expected);
}

TEST(DictionaryMap, CopyIteratesLikeItsSourceAndIsIndependent) {
  Dictionary d;
  // Since 7 and 40 share no factor, (i*7)%40 visits each of key0..key39 once in scrambled order.
  // The removal loop then deletes 14 of them (0, 3, ..., 39), leaving 26 plus "list".
  for (int i = 0; i < 40; ++i) d.set("key" + std::to_string((i * 7) % 40), V::from_int(i));
  for (int i = 0; i < 40; i += 3) d.remove("key" + std::to_string(i));
  d.set("list", V::from_list({V::from_int(1), V::from_list({V::from_string("deep")})}));
  const Dictionary copy(d);
  EXPECT_EQ(keys_of(copy), keys_of(d));
  EXPECT_EQ(copy, d);
  Dictionary assigned;
  assigned.set("old", V::null());
  assigned = d;
  EXPECT_EQ(keys_of(assigned), keys_of(d));

  Dictionary changed(d);
  changed.set("key1", V::from_string("changed"));
  // Writes through the copy into a string two lists deep. The original must not change, which
  // shows the copy owns its own nested values.
  changed.find("list")->as_list()[1].as_list()[0].as_string() = "modified";
  changed.remove("key2");
  changed.set("new", V::from_bool(true));
  EXPECT_EQ(d.find("key1")->kind(), Kind::Int);
  EXPECT_EQ(d.find("list")->as_list()[1].as_list()[0].as_string(), "deep");
  EXPECT_NE(d.find("key2"), nullptr);
  EXPECT_EQ(d.find("new"), nullptr);
  EXPECT_EQ(copy, d);
  EXPECT_FALSE(changed == d);
}

TEST(DictionaryMap, KeysAreComparedByteForByte) {
  Dictionary d;
  d.set("Key", V::from_int(1));
  d.set("key", V::from_int(2));
  d.set("\xC3\xA9", V::from_int(3));   // U+00E9 precomposed
  d.set("e\xCC\x81", V::from_int(4));  // e + U+0301 combining acute
  // The embedded NUL makes a three-byte key distinct from "a".
  d.set(std::string("a\0b", 3), V::from_int(5));
  d.set("a", V::from_int(6));
  d.set("", V::from_int(7));
  EXPECT_EQ(d.size(), 7u);
  EXPECT_EQ(d.find("Key")->as_int(), 1);
  EXPECT_EQ(d.find("key")->as_int(), 2);
  EXPECT_EQ(d.find("\xC3\xA9")->as_int(), 3);
  EXPECT_EQ(d.find("e\xCC\x81")->as_int(), 4);
  EXPECT_EQ(d.find(std::string_view("a\0b", 3))->as_int(), 5);
  EXPECT_EQ(d.find("a")->as_int(), 6);
  EXPECT_EQ(d.find("")->as_int(), 7);
  EXPECT_EQ(d.find("KEY"), nullptr);
}

TEST(DictionaryMap, SetOverloadsAndMutableFind) {
  Dictionary d;
  std::string lvalue = "lv";
  std::string_view view = "view";
  d.set(lvalue, V::from_int(1));
  d.set(view, V::from_int(2));
  d.set(std::string("rv"), V::from_int(3));
  d.set("lit", V::from_int(4));
  // Setting from an lvalue string must leave that string untouched.
  EXPECT_EQ(lvalue, "lv");
  EXPECT_EQ(keys_of(d), (Keys{"lv", "view", "rv", "lit"}));
  *d.find("rv") = V::from_string("changed");
  EXPECT_EQ(d.find("rv")->as_string(), "changed");
  EXPECT_TRUE(d.contains("lit"));
  EXPECT_FALSE(d.contains("LIT"));
}

TEST(DictionaryMap, KeyViewIntoTheMapItselfSurvivesGrowth) {
  Dictionary d;
  d.set("a", V::from_string("a-much-longer-key-that-is-not-inline-in-the-string"));
  d.set("b", V::from_int(0));
  d.set("c", V::from_int(0));
  d.set("d", V::from_int(0));  // full: the next insertion rebuilds the block
  // alias refers to a string stored inside the map. Setting with a view of it while the block is
  // rebuilt passes only if the key is read before the old storage goes away.
  const std::string& alias = d.find("a")->as_string();
  d.set(std::string_view(alias), V::from_int(42));
  EXPECT_EQ(d.size(), 5u);
  EXPECT_EQ(d.find("a-much-longer-key-that-is-not-inline-in-the-string")->as_int(), 42);
  EXPECT_EQ(keys_of(d).back(), "a-much-longer-key-that-is-not-inline-in-the-string");
}

TEST(DictionaryMap, ReservedEmptyMapIsStillEmpty) {
  Dictionary d;
  d.reserve(10);
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(d.size(), 0u);
  EXPECT_EQ(d.begin(), d.end());
  EXPECT_FALSE(d.remove("x"));
  {
    AllocationCounter counter;
    // Even after reserve, copying a map with no entries must allocate nothing.
    const Dictionary copy(d);
    const bool copy_empty = copy.empty();
    const long allocations = counter.count();
    EXPECT_TRUE(copy_empty);
    EXPECT_EQ(allocations, 0);
  }
  EXPECT_EQ(d, Dictionary());
  d.set("a", DictionaryValue::from_int(1));
  EXPECT_FALSE(d.empty());
  EXPECT_EQ(keys_of(d), (Keys{"a"}));
}

TEST(DictionaryMap, ReserveKeepsOrderAndContents) {
  Dictionary d;
  d.reserve(3);
  d.set("x", V::from_int(1));
  d.set("y", V::from_int(2));
  d.remove("x");
  d.set("z", V::from_int(3));
  d.reserve(1000);
  EXPECT_EQ(keys_of(d), (Keys{"y", "z"}));
  // Reserving less than the current size keeps every entry and the order.
  d.reserve(1);
  EXPECT_EQ(keys_of(d), (Keys{"y", "z"}));
  EXPECT_EQ(d.find("z")->as_int(), 3);
}

TEST(DictionaryMap, RandomOperationsMatchAnOrderedModel) {
  // The fixed seed and 3000 possible keys give many repeats. About 60% of steps set, 30% remove
  // and 10% look up. Every 20000 steps, the full order of the map and of a fresh copy is compared
  // with the model.
  std::mt19937_64 rng(12345);
  Dictionary d;
  std::map<std::string, std::int64_t> values;
  std::vector<std::string> order;  // model: first-insertion order of present keys
  for (int step = 0; step < 200000; ++step) {
    const std::string key = "k" + std::to_string(rng() % 3000);
    const auto op = rng() % 10;
    if (op < 6) {
      const auto v = static_cast<std::int64_t>(rng());
      if (values.find(key) == values.end()) order.push_back(key);
      values[key] = v;
      d.set(key, V::from_int(v));
    } else if (op < 9) {
      const bool present = values.erase(key) > 0;
      // In the model, a removed key leaves the order list, so setting it again appends it at the
      // end.
      if (present) order.erase(std::find(order.begin(), order.end(), key));
      EXPECT_EQ(d.remove(key), present);
    } else {
      const auto it = values.find(key);
      const V* found = d.find(key);
      ASSERT_EQ(found != nullptr, it != values.end());
      if (found != nullptr) {
        EXPECT_EQ(found->as_int(), it->second);
      }
    }
    if (step % 20000 == 0) {
      ASSERT_EQ(keys_of(d), order);
      ASSERT_EQ(keys_of(Dictionary(d)), order);
    }
  }
  EXPECT_EQ(d.size(), values.size());
  EXPECT_EQ(keys_of(d), order);
}

// The bulk build against the plain loop of set() calls: same order, same
// values, repeated keys (near and far apart) included.
TEST(DictionaryMap, FromPairsMatchesSetInTurn) {
  std::mt19937 rng(5);
  std::vector<std::string> key_text;
  std::vector<DictionaryValue> values;
  for (int i = 0; i < 3000; ++i) {
    // 3000 keys drawn from 2000 values make repeats that lie far apart. The insertion below adds
    // an adjacent repeat of key 0 carrying "second".
    key_text.push_back("k" + std::to_string(rng() % 2000));
    values.push_back(DictionaryValue::from_int(i));
  }
  key_text.insert(key_text.begin() + 1, key_text[0]);
  values.insert(values.begin() + 1, DictionaryValue::from_string("second"));
  const std::vector<std::string_view> keys(key_text.begin(), key_text.end());
  Dictionary expected;
  for (std::size_t i = 0; i < keys.size(); ++i) expected.set(keys[i], values[i]);
  // A separate copy is passed because from_pairs takes non-const value pointers.
  std::vector<DictionaryValue> moved = values;
  const Dictionary built = Dictionary::from_pairs(keys.data(), moved.data(), keys.size());
  ASSERT_EQ(built.size(), expected.size());
  auto b = built.begin();
  for (const auto& [key, value] : expected) {
    EXPECT_EQ(b->key, key);
    EXPECT_EQ(b->value, value);
    ++b;
  }
  // Null arrays with a count of zero give an empty map.
  EXPECT_TRUE(Dictionary::from_pairs(nullptr, nullptr, 0).empty());
}

TEST(DictionaryMap, HashIsFixedAcrossProcesses) {
  // Fixed constants: a hash that depended on the process (seeded, address
  // based) would not reproduce these values.
  EXPECT_EQ(Dictionary::hash_key(""), Dictionary::hash_key(std::string()));
  EXPECT_EQ(Dictionary::hash_key("abc"), Dictionary::hash_key(std::string("abc")));
  EXPECT_NE(Dictionary::hash_key("abc"), Dictionary::hash_key("abd"));
  // The hash must tell the empty key from a single NUL byte.
  EXPECT_NE(Dictionary::hash_key(""), Dictionary::hash_key(std::string_view("\0", 1)));
  EXPECT_EQ(Dictionary::hash_key("abc"), 5588072448281140278ULL);
  EXPECT_EQ(Dictionary::hash_key("a-key-longer-than-sixteen-bytes"), 4196995270046860920ULL);
  for (const char* k : {"", "a", "ab", "abcdefgh", "abcdefghijklmnopq"}) {
    // For these sample keys the top bit of the hash is zero.
    EXPECT_EQ(Dictionary::hash_key(k) >> 63, 0u) << k;
  }
}

TEST(DictionaryMap, EqualityIgnoresOrder) {
  Dictionary a;
  a.set("x", V::from_int(1));
  a.set("y", V::from_int(2));
  Dictionary b;
  b.set("y", V::from_int(2));
  b.set("x", V::from_int(1));
  EXPECT_EQ(a, b);
  // Equality compares kinds as well, so float 1.0 differs from int 1.
  b.set("x", V::from_float(1.0));
  EXPECT_FALSE(a == b);
}

// ---- the values ----

TEST(DictionaryValueTest, TagsFollowTheDeclarationOrder) {
  EXPECT_EQ(static_cast<int>(Kind::Int), 0);
  EXPECT_EQ(static_cast<int>(Kind::Float), 1);
  EXPECT_EQ(static_cast<int>(Kind::String), 2);
  EXPECT_EQ(static_cast<int>(Kind::Bool), 3);
  EXPECT_EQ(static_cast<int>(Kind::List), 4);
  EXPECT_EQ(static_cast<int>(Kind::Map), 5);
  EXPECT_EQ(static_cast<int>(Kind::Null), 6);
  static_assert(std::is_nothrow_move_constructible_v<V>);
  static_assert(std::is_nothrow_default_constructible_v<V>);
}

TEST(DictionaryValueTest, FactoriesAndAccessors) {
  EXPECT_EQ(V().kind(), Kind::Null);
  EXPECT_TRUE(V::null().is_null());
  EXPECT_EQ(V::from_int(std::numeric_limits<std::int64_t>::min()).as_int(),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(V::from_int(0).is_int());
  // from_float keeps the sign of negative zero.
  EXPECT_TRUE(std::signbit(V::from_float(-0.0).as_float()));
  EXPECT_TRUE(std::isnan(V::from_float(std::nan("")).as_float()));
  EXPECT_TRUE(V::from_float(1.0).is_float());
  EXPECT_EQ(V::from_string("abc").as_string(), "abc");
  EXPECT_TRUE(V::from_string("").is_string());
  EXPECT_TRUE(V::from_bool(true).as_bool());
  EXPECT_FALSE(V::from_bool(false).as_bool());
  EXPECT_TRUE(V::from_bool(false).is_bool());
  V list = V::from_list({});
  EXPECT_TRUE(list.is_list());
  list.as_list().push_back(V::from_int(1));
  list.as_list().push_back(V::from_string("a"));
  EXPECT_EQ(list.as_list().size(), 2u);
  Dictionary m;
  m.set("k", V::from_int(1));
  // from_map takes the map by move.
  const V map = V::from_map(std::move(m));
  EXPECT_TRUE(map.is_map());
  EXPECT_EQ(map.as_map().find("k")->as_int(), 1);
}

TEST(DictionaryValueTest, CopiesAreDeep) {
  Dictionary inner;
  inner.set("s", V::from_string("text"));
  V original =
      V::from_list({V::from_int(1), V::from_map(inner), V::from_list({V::from_float(2.5)})});
  V copy = original;
  EXPECT_EQ(copy, original);
  copy.as_list()[1].as_map().set("s", V::from_string("other"));
  copy.as_list()[2].as_list()[0] = V::null();
  EXPECT_EQ(original.as_list()[1].as_map().find("s")->as_string(), "text");
  EXPECT_EQ(original.as_list()[2].as_list()[0].as_float(), 2.5);
  V assigned = V::from_int(3);
  assigned = original;
  EXPECT_EQ(assigned, original);
  // Self-assignment must leave the value intact.
  assigned = assigned;  // self-assignment
  EXPECT_EQ(assigned, original);
}

TEST(DictionaryValueTest, MoveAssignFromOwnChild) {
  V v = V::from_list({V::from_list({V::from_string("inner")}), V::from_int(2)});
  // Assigning from its own child must move the child out before the list holding it is destroyed.
  // The result is the inner one-element list.
  v = std::move(v.as_list()[0]);
  ASSERT_TRUE(v.is_list());
  ASSERT_EQ(v.as_list().size(), 1u);
  EXPECT_EQ(v.as_list()[0].as_string(), "inner");

  Dictionary d;
  Dictionary nested;
  nested.set("x", V::from_int(9));
  d.set("n", V::from_map(std::move(nested)));
  // The same self-move rule applies to a Dictionary taking its own nested map.
  d = std::move(d.find("n")->as_map());
  EXPECT_EQ(keys_of(d), (Keys{"x"}));
}

TEST(DictionaryValueTest, EqualityIsStructuralWithBitwiseFloats) {
  // Floats compare by bits, so NaN equals NaN while 0.0 and −0.0 differ.
  EXPECT_EQ(V::from_float(std::nan("")), V::from_float(std::nan("")));
  EXPECT_FALSE(V::from_float(0.0) == V::from_float(-0.0));
  EXPECT_FALSE(V::from_int(1) == V::from_float(1.0));
  EXPECT_FALSE(V::from_bool(true) == V::from_int(1));
  EXPECT_EQ(V(), V::null());
  EXPECT_FALSE(V::from_list({V::from_int(1)}) == V::from_list({V::from_int(1), V::from_int(2)}));
  EXPECT_FALSE(V::from_string("a") == V::from_string("b"));
}

// A value nested far deeper than any native stack could recurse.
V deep_list(int depth) {
  V v = V::from_list({});
  for (int i = 0; i < depth; ++i) {
    V::List l;
    // Each step moves the previous value into a fresh one-element list, so building the value
    // never copies it.
    l.push_back(std::move(v));
    v = V::from_list(std::move(l));
  }
  return v;
}

TEST(DictionaryValueTest, DeepValuesCopyCompareAndDropWithoutRecursion) {
  constexpr int kDepth = 1'000'000;
  {
    V deep = deep_list(kDepth);
    V copy = deep;
    EXPECT_EQ(copy, deep);
    // Changes the value two levels down in the copy only, so the deep comparison must find the
    // difference.
    copy.as_list()[0].as_list()[0] = V::from_int(1);
    EXPECT_FALSE(copy == deep);
  }
  {
    // Alternating maps and lists.
    V v = V::null();
    for (int i = 0; i < kDepth / 2; ++i) {
      Dictionary m;
      m.set("k", std::move(v));
      V::List l;  // (an initializer list would copy the subtree)
      l.push_back(V::from_map(std::move(m)));
      v = V::from_list(std::move(l));
    }
    Dictionary holder;
    holder.set("deep", std::move(v));
    Dictionary copy(holder);
    EXPECT_EQ(copy, holder);
    // Replacing the entry drops a subtree of 500,000 map and list pairs.
    holder.set("deep", V::null());  // replacing drops the old subtree
    EXPECT_TRUE(holder.remove("deep"));
  }
}

}  // namespace
}  // namespace quorvelid
