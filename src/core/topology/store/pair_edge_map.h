// The store's edge map: the unordered pair of vertex rows -> the edge recorded
// for it. An open-addressing table with linear probing over one flat array of
// 12-byte slots: a lookup is one random read (two when the probe run crosses a
// cache line). A caller with many keys to look up takes them in slot_order()
// and prefetches the home slots of the next few while it works on the
// current one, which takes most cache misses off its serial path.
//
// The table doubles when an insert would pass half its slots; reserve()
// rebuilds only when the requested count would not fit. Erasure shifts the rest of the probe run
// back (no tombstones), so lookups never slow down with churn. Not thread-safe: the store guards it
// with its edge-map lock.
//
// A bulk creation of many edges between pairs that no key names yet (new
// vertices: their rows lie past every key's higher row) records them as a
// run instead: one sorted array of the same slots, written in one sequential
// pass, looked up by binary search. The table neither grows nor is probed
// for them, which for hundreds of thousands of fresh pairs is most of the
// cost of making the edges. Runs cover disjoint, ascending ranges of higher
// rows (each starts past every row named before it), so a key's run is found
// by its higher row, and a key whose higher row lies past the last run costs
// one comparison. Each key lives in one place: a run keeps its keys' slots
// (an erased one marked empty) and the table never takes them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "topology/store/handles.h"

namespace quorvelid {

// The row of the edge recorded for a pair (its id is the edge table's to
// give) and whether its start is the lower row, so a lookup learns the
// direction without reading the edge table. A pending entry names no edge
// yet: its creator is still appending it.
struct PairEdge {
  std::uint32_t edge = 0;
  bool lower_first = true;
  bool pending = false;
};

class PairEdgeMap {
  struct Slot;

 public:
  // The key of the unordered pair of rows a and b.
  static constexpr std::uint64_t key(std::uint32_t a, std::uint32_t b) noexcept {
    return pair_key(a, b);
  }

  // How many keys ahead a batch of lookups prefetches: enough misses in
  // flight to hide most of the memory latency, few enough to stay in L1.
  static constexpr std::size_t kPrefetchAhead = 16;

  PairEdgeMap() = default;
  PairEdgeMap(const PairEdgeMap&) = delete;
  PairEdgeMap& operator=(const PairEdgeMap&) = delete;

  // Entries in all: the table's and the runs'.
  [[nodiscard]] std::size_t size() const noexcept { return size_ + run_entries_; }
  [[nodiscard]] bool empty() const noexcept { return size() == 0; }
  // Slots in the table (0 or a power of two).
  [[nodiscard]] std::size_t capacity() const noexcept { return capacity_; }

  // The entry of the key, or nothing.
  [[nodiscard]] std::optional<PairEdge> find(std::uint64_t k) const noexcept;
  // Inserts the entry unless the key has one; returns the key's entry after
  // the call and whether it was inserted. May grow (std::bad_alloc).
  //
  // A settled entry naming one of the two last rows a table can have
  // (kMaxRecordedEdge on) is not kept: their words mark empty slots and
  // claims. Such an edge is not shared, as add_edge_no_share's are not; a
  // store cannot reach those rows in any memory this runs in.
  std::pair<PairEdge, bool> try_emplace(std::uint64_t k, const PairEdge& value);
  // Sets the key's entry, inserting it when missing; an entry that cannot be
  // kept (see try_emplace) drops the key's. May grow (std::bad_alloc).
  void insert_or_assign(std::uint64_t k, const PairEdge& value);
  // The first edge row an entry cannot name.
  static constexpr std::uint32_t kMaxRecordedEdge = UINT32_MAX - 1;
  // Removes the key's entry; false when it had none.
  bool erase(std::uint64_t k) noexcept;
  // Removes every entry for which drop(key, entry) is true; one pass.
  template <class Drop>
  void erase_if(Drop&& drop) noexcept;
  // Removes every entry, run and hold; the table's slots are kept for reuse.
  void clear() noexcept;
  // Makes room for `count` entries in all (those of runs count as placed),
  // rebuilding only when they would not fit now. May throw std::bad_alloc
  // (the map is unchanged then).
  void reserve(std::size_t count);

  // ---- runs of fresh pairs ----

  // The settled entries of a run, built by its creator outside the map's
  // lock: keys strictly ascending, each key's higher row within the range its
  // hold covers. An entry that cannot be kept (see try_emplace) is left out.
  class Run {
   public:
    // Room for n entries, so that push() cannot fail. May throw std::bad_alloc.
    explicit Run(std::size_t n);
    // The same, the fresh room then handed to populate(memory, bytes), which
    // may fault its pages in ahead of the pushes.
    template <class Populate>
    Run(std::size_t n, Populate&& populate) : Run(n) {
      populate(static_cast<void*>(slots_.data()), n * sizeof(Slot));
    }
    void push(std::uint64_t k, const PairEdge& settled) noexcept;
    [[nodiscard]] std::size_t size() const noexcept { return slots_.size(); }

   private:
    friend class PairEdgeMap;
    std::vector<Slot> slots_;
  };
  // Holds every pair whose higher row lies in [low, high] (low <= high) when
  // no key of the map, and no other hold, names a row at or past `low` as its
  // higher row: such pairs read as pending (find, try_emplace) until
  // settle_fresh ends the hold. Returns the hold's number, or 0 when some key
  // or hold names such a row (nothing held then). May throw std::bad_alloc
  // (nothing held).
  std::uint64_t hold_fresh(std::uint32_t low, std::uint32_t high);
  // Ends a hold, recording the run's entries (none: the hold just ends).
  // After clear() the hold is gone and the run is dropped: its pairs' rows
  // were cleared with it.
  void settle_fresh(std::uint64_t hold, Run&& run) noexcept;

  // The positions 0..keys.size()-1 ordered by their keys' home slots, for any
  // capacity: a batch of lookups taken in this order sweeps the table once
  // from its start instead of jumping (a cache and TLB miss per key). Linear
  // in the count (a counting sort on the top bits of the mixed keys).
  [[nodiscard]] static std::vector<std::uint32_t> slot_order(
      const std::vector<std::uint64_t>& keys);

  // Brings the home slot of a key towards the cache ahead of its lookup or
  // insert; no effect on the contents.
  void prefetch(std::uint64_t k) const noexcept {
    if (capacity_ != 0) __builtin_prefetch(&slots_[home(k)], 1, 3);
  }

 private:
  // A slot's edge word: 0 for an empty slot, kPendingMark for a claim, else
  // the edge's row plus one.
  static constexpr std::uint32_t kPendingMark = UINT32_MAX;
  // The smallest table made.
  static constexpr std::size_t kMinCapacity = 16;

  // 12 bytes: the pair's rows in the order the edge runs (start first, so the
  // order tells lower_first; a self-loop's is always true) and the edge word.
  struct Slot {
    std::uint32_t first;
    std::uint32_t second;
    std::uint32_t edge;
  };
  static_assert(sizeof(Slot) == 12);

  // A run: its slots ascending by key; `live` of them are used.
  struct RunSlots {
    std::uint32_t low;  // every key's higher row lies in [low, high]
    std::uint32_t high;
    std::vector<Slot> slots;
    std::size_t live;
  };
  // A hold of fresh pairs (hold_fresh).
  struct Hold {
    std::uint64_t number;
    std::uint32_t low;
    std::uint32_t high;
  };

  // The slot array: zeroed memory (a zero edge word marks a slot empty) from its
  // own mapping, on huge pages where the kernel gives them: a store of a
  // million edges has a table of tens of megabytes, whose lookups would
  // otherwise miss the TLB on nearly every key and whose first writes would
  // fault a page every 341 slots.
  struct SlotArray {
    Slot* slots = nullptr;
    void* mapping = nullptr;
    std::size_t bytes = 0;

    SlotArray() = default;
    explicit SlotArray(std::size_t capacity);  // std::bad_alloc when refused
    SlotArray(SlotArray&& other) noexcept { swap(other); }
    SlotArray& operator=(SlotArray&& other) noexcept {
      swap(other);
      return *this;
    }
    ~SlotArray();
    void swap(SlotArray& other) noexcept {
      std::swap(slots, other.slots);
      std::swap(mapping, other.mapping);
      std::swap(bytes, other.bytes);
    }
    Slot& operator[](std::size_t i) const noexcept { return slots[i]; }
  };

  static PairEdge value_of(const Slot& s) noexcept {
    const bool pending = s.edge == kPendingMark;
    return PairEdge{pending ? 0 : s.edge - 1, s.first <= s.second, pending};
  }
  static void set(Slot& s, std::uint64_t k, const PairEdge& v) noexcept {
    const auto lower = static_cast<std::uint32_t>(k >> 32);
    const auto higher = static_cast<std::uint32_t>(k);
    s.first = v.lower_first ? lower : higher;
    s.second = v.lower_first ? higher : lower;
    s.edge = v.pending ? kPendingMark : v.edge + 1;
  }
  [[nodiscard]] static bool used(const Slot& s) noexcept { return s.edge != 0; }
  [[nodiscard]] static bool recordable(const PairEdge& v) noexcept {
    return v.pending || v.edge < kMaxRecordedEdge;
  }
  [[nodiscard]] static std::uint64_t key_of(const Slot& s) noexcept {
    return pair_key(s.first, s.second);
  }
  [[nodiscard]] static std::uint32_t higher_row(std::uint64_t k) noexcept {
    return static_cast<std::uint32_t>(k);
  }
  // Notes the key's higher row among the rows named (fresh_).
  void name_row(std::uint64_t k) noexcept {
    fresh_ = std::max<std::uint64_t>(fresh_, std::uint64_t{higher_row(k)} + 1);
  }
  // The key's slot in the run whose range holds its higher row (used or
  // empty), or nullptr when the key has no place in a run.
  [[nodiscard]] const Slot* run_slot(std::uint64_t k) const noexcept;
  [[nodiscard]] Slot* run_slot(std::uint64_t k) noexcept {
    return const_cast<Slot*>(std::as_const(*this).run_slot(k));
  }
  // The run of a key that run_slot() placed, and one more entry counted there.
  [[nodiscard]] RunSlots& run_of(std::uint64_t k) noexcept;
  void place_in_run(std::uint64_t k) noexcept;
  [[nodiscard]] bool held(std::uint64_t k) const noexcept;

  // The home slot is the top bits of the mixed key: all 64 bits of the key
  // take part (the low bits alone are the higher row, so every pair of a hub
  // vertex made after its neighbours would share one home and its probe run
  // would grow with the hub's degree), and the order of homes is the order of
  // mixed keys whatever the capacity, which slot_order() and rebuild() use.
  [[nodiscard]] std::size_t home(std::uint64_t k) const noexcept { return mix64(k) >> shift_; }
  // The key's slot, or the empty slot that ends its probe run (capacity_ > 0).
  [[nodiscard]] std::size_t slot_of(std::uint64_t k) const noexcept;
  // The key's slot (fresh false), or the empty slot where it goes once the
  // table has room for one more (fresh true). May grow (std::bad_alloc).
  Slot& slot_for_insert(std::uint64_t k, bool& fresh);
  // Empties slot i and shifts the rest of its probe run back.
  void erase_at(std::size_t i) noexcept;
  // Room for one more entry at the half-full limit.
  void grow_for_one();
  void rebuild(std::size_t capacity);

  SlotArray slots_;
  std::size_t capacity_ = 0;
  int shift_ = 64;  // 64 - log2(capacity_)
  std::size_t size_ = 0;
  std::vector<RunSlots> runs_;  // ascending, disjoint ranges
  std::size_t run_entries_ = 0;
  std::vector<Hold> holds_;
  std::uint64_t hold_count_ = 0;
  // One past the highest row any key of the table or a run names as its
  // higher row, or a hold covers, since the last clear(); erasing never
  // lowers it.
  std::uint64_t fresh_ = 0;
};

template <class Drop>
void PairEdgeMap::erase_if(Drop&& drop) noexcept {
  // An erase can only move entries of the run that follows slot i back into
  // slot i or later slots of that run (or, past the table's end, into slots
  // already passed, from slots already passed): slot i is looked at again
  // until it keeps its entry, and no entry is skipped.
  //
  // The rows named are counted afresh on the way, so that a take-back of a
  // creation leaves its rows fresh for the next one.
  std::uint64_t named = 0;
  for (std::size_t i = 0; i < capacity_; ++i) {
    while (used(slots_[i]) && drop(key_of(slots_[i]), value_of(slots_[i]))) {
      erase_at(i);
    }
    if (used(slots_[i])) {
      named = std::max<std::uint64_t>(named, std::uint64_t{higher_row(key_of(slots_[i]))} + 1);
    }
  }
  for (RunSlots& run : runs_) {
    for (Slot& s : run.slots) {
      if (used(s) && drop(key_of(s), value_of(s))) {
        s.edge = 0;
        --run.live;
        --run_entries_;
      }
    }
    // A run that keeps entries keeps its whole range.
    if (run.live != 0) named = std::max<std::uint64_t>(named, std::uint64_t{run.high} + 1);
  }
  // A run left without entries goes (a take-back of the creation that made it).
  std::erase_if(runs_, [](const RunSlots& run) { return run.live == 0; });
  for (const Hold& h : holds_) named = std::max<std::uint64_t>(named, std::uint64_t{h.high} + 1);
  fresh_ = named;
}

}  // namespace quorvelid
