// A cluster's member list: an immutable sequence of handles that lists made
// from one another share. Graph editing makes a new cluster per edit whose list
// is its predecessor's plus or minus an entry or two; sharing what the two have
// in common makes an edit cost O(log n) time and a few hundred bytes, where a
// copy would cost the whole list.
//
// Layout (a persistent vector with tombstones): every entry a list was ever
// given has a slot, numbered in the order entries were appended; a removal
// marks slots dead and never moves an entry, so the lists of one chain of
// edits agree on the slot of every entry (an index kept beside the chain can
// name entries by slot). The slots sit in leaves of kWidth; full leaves hang
// under a trie of fan-out kWidth, the last leaf (the tail) beside it. A trie
// node marks, per child, whether an entry below it is live (at the lowest
// level: the live bits of the leaf), so a walk passes over what was removed,
// and a removal copies the nodes on the path to the slot (40 bytes each)
// while the leaves stay shared. Lists are read in order (a walk) or by slot;
// no caller needs the entry at a position, so nodes keep no counts.
//
// Trie nodes and leaves live in a pool shared by the lists of a chain, linked
// by 4-byte numbers; the pool goes with the last list of the chain. Nodes are
// written once, before the list that names them is made, and never changed:
// a reader needs no lock beyond the one that gave it the list. The tail is the
// one leaf lists extend in place: its slots past the entries every list sees
// are claimed by one compare-and-swap of its fill, so the first list to extend
// it writes into it and a second one extending the same prefix copies it (at
// most kWidth entries).
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/chain_companion.h"
#include "topology/store/handles.h"

namespace quorvelid {

class MemberList {
 public:
  static constexpr unsigned kBits = 3;
  static constexpr std::uint32_t kWidth = std::uint32_t{1} << kBits;

  MemberList() noexcept = default;
  // The handles in order. `distinct`: the caller knows no two are equal.
  // Throws std::bad_alloc when the heap refuses.
  explicit MemberList(const std::vector<TopologyHandle>& handles, bool distinct = false)
      : distinct_(distinct || handles.size() < 2) {
    build(handles.size(), &handle_at<TopologyHandle>, handles.data());
  }
  // Typed handles are read where they lie: a graph's clusters are made from
  // lists of hundreds of thousands, which a converted copy would double.
  template <TopologyKind K>
  explicit MemberList(const std::vector<Handle<K>>& handles, bool distinct = false)
      : distinct_(distinct || handles.size() < 2) {
    build(handles.size(), &handle_at<Handle<K>>, handles.data());
  }

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  // True when no two entries are known to be equal; false when some are, or
  // when nobody checked.
  [[nodiscard]] bool distinct() const noexcept { return distinct_; }
  // The kinds listed, bit (1 << kind) each (after a removal: a bound of them).
  [[nodiscard]] std::uint32_t kinds() const noexcept { return kinds_; }
  // The largest id listed (0 when empty; after a removal: a bound of it).
  [[nodiscard]] TopologyId max_id() const noexcept { return max_id_; }

  // Calls f(handle) for every entry in order.
  template <class F>
  void for_each(F&& f) const {
    for_each_slot([&](std::uint32_t, TopologyHandle h) { f(h); });
  }
  // Calls f(slot, handle) for every entry in order.
  template <class F>
  void for_each_slot(F&& f) const;
  [[nodiscard]] std::vector<TopologyHandle> to_vector() const;
  // The entries as handles of kind K (the caller knows they are all of it).
  template <TopologyKind K>
  [[nodiscard]] std::vector<Handle<K>> as_handles() const {
    std::vector<Handle<K>> out;
    out.reserve(size_);
    for_each([&](TopologyHandle h) { out.push_back(h.as<K>()); });
    return out;
  }

  // ---- slots ----
  // The slots used: the slot the next appended entry gets.
  [[nodiscard]] std::uint32_t slot_count() const noexcept { return slots_; }
  // The entry of a slot below slot_count(), live or removed: O(log n).
  [[nodiscard]] TopologyHandle at_slot(std::uint32_t slot) const noexcept;
  // Whether the slot (below slot_count()) holds a live entry: O(log n).
  [[nodiscard]] bool live(std::uint32_t slot) const noexcept;

  // ---- new lists (this one is unchanged) ----
  // This list followed by h, sharing this one's leaves. Distinct when this one
  // is and h is not listed: an id above max_id() settles that in O(1); else a
  // hash set of the entries does, made once (O(n)) and then carried along the
  // chain of lists made from one another, each new list claiming it in turn
  // (a list whose set was claimed by another makes its own). Throws
  // std::bad_alloc when the heap refuses (a slot claimed in a shared leaf or a
  // set then stays unused).
  [[nodiscard]] MemberList pushed(TopologyHandle h) const;
  // This list without the entries of the given slots (ascending; a slot out
  // of order, past the slots or not live is passed over): O(k log n) time,
  // the nodes on the paths to them copied. Distinct when this list is.
  // Throws std::bad_alloc when the heap refuses.
  [[nodiscard]] MemberList erased(std::span<const std::uint32_t> slots) const;
  // The entries at the given positions (ascending, each below size()), in
  // order: the others erased, or, when most go, a new list of the rest. O(n).
  [[nodiscard]] MemberList kept(const std::vector<std::uint32_t>& positions) const;

  // ---- a companion handed down the chain (base/chain_companion.h) ----
  using Companion = ChainCompanion;
  // The companion, now the caller's alone, or null (none, or claimed by
  // another list). New lists start without one.
  [[nodiscard]] std::shared_ptr<Companion> claim_companion() const;
  // Hands c, claimed by the caller, to this list (not yet shared with any
  // other thread).
  void attach(std::shared_ptr<Companion> c) noexcept;

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  template <class H>
  static TopologyHandle handle_at(const void* handles, std::size_t k) noexcept {
    return TopologyHandle(static_cast<const H*>(handles)[k]);
  }
  // Makes this (empty) list the `count` handles at(handles, 0), at(handles, 1), ...
  void build(std::size_t count, TopologyHandle (*at)(const void*, std::size_t),
             const void* handles);

  // A handle in 16 bytes (TopologyHandle pads to 24).
  struct Packed {
    TopologyId id;
    std::uint32_t index;
    std::uint32_t kind;
  };
  struct Leaf {
    Packed items[kWidth];
  };
  struct Tail {
    Packed items[kWidth];
    std::atomic<std::uint32_t> fill{0};  // slots claimed
  };
  // kid[k]: a node (leaves at the lowest level), kNone when absent. bits[k]:
  // at the lowest level the live bits of leaf k; above, 1 when an entry under
  // kid k is live, else 0.
  struct Node {
    std::uint32_t kid[kWidth];
    std::uint8_t bits[kWidth];
  };
  class Pool;

  static Packed pack(TopologyHandle h) noexcept {
    return {h.id, h.index, static_cast<std::uint32_t>(h.kind)};
  }
  static TopologyHandle unpack(const Packed& p) noexcept {
    return {static_cast<TopologyKind>(p.kind), p.id, p.index};
  }

  // Slots in the tail: the last (slots - 1) % kWidth + 1 (none when empty).
  [[nodiscard]] std::uint32_t tail_count() const noexcept {
    return slots_ == 0 ? 0 : ((slots_ - 1) & (kWidth - 1)) + 1;
  }
  [[nodiscard]] std::uint32_t trie_slots() const noexcept { return slots_ - tail_count(); }

  [[nodiscard]] const Node& node(std::uint32_t n) const noexcept;
  // 1 when an entry under node n is live, else 0.
  [[nodiscard]] std::uint8_t any_live(std::uint32_t n) const noexcept;
  [[nodiscard]] const Leaf& leaf(std::uint32_t l) const noexcept;
  // Calls f(slot, handle) for the live entries under node n of level shift,
  // whose first slot is `base` (the depth is at most 32 / kBits levels).
  template <class F>
  void walk(std::uint32_t n, unsigned shift, std::uint32_t base, F& f) const;

  // Appends h to this list, sharing its leaves as pushed() does; the flags
  // are the caller's to set.
  void append(TopologyHandle h);
  // Appends the full tail to the trie (trie_slots() slots before it): a copy
  // of it becomes a pool leaf, the nodes on the path to it are copied.
  void push_tail();
  // A copy of node n (level shift, first slot base) with the given slots
  // (ascending, all under it) marked dead; the number of the copy.
  [[nodiscard]] std::uint32_t erase_under(std::uint32_t n, unsigned shift, std::uint32_t base,
                                          std::span<const std::uint32_t> slots);
  static std::shared_ptr<Tail> new_tail();

  struct EntrySet;

  std::shared_ptr<Pool> pool_;  // null while the trie is empty
  std::shared_ptr<Tail> tail_;
  // The entries as a set, valid for this list while the set's version is
  // set_version_ (null: none made, or this list is not distinct).
  std::shared_ptr<EntrySet> set_;
  std::shared_ptr<Companion> companion_;
  TopologyId max_id_ = 0;
  // The versions in 32 bits (a list is a cluster's record, made per edit): a
  // version past them never matches, so the list then makes its own.
  std::uint32_t set_version_ = 0;
  std::uint32_t companion_version_ = 0;
  std::uint32_t root_ = kNone;  // kNone while the trie is empty
  std::uint32_t slots_ = 0;
  std::uint32_t size_ = 0;
  std::uint8_t kinds_ = 0;
  std::uint8_t tail_mask_ = 0;  // live bits of the tail's slots
  std::uint8_t shift_ = kBits;  // the root's level (kBits: its children are leaves)
  bool distinct_ = true;
};

template <class F>
void MemberList::walk(std::uint32_t n, unsigned shift, std::uint32_t base, F& f) const {
  const Node& at = node(n);
  for (std::uint32_t k = 0; k < kWidth; ++k) {
    if (at.kid[k] == kNone) return;
    if (at.bits[k] == 0) continue;
    const std::uint32_t first = base + (k << shift);
    if (shift == kBits) {
      const Leaf& l = leaf(at.kid[k]);
      for (std::uint32_t bits = at.bits[k]; bits != 0; bits &= bits - 1) {
        const auto j = static_cast<std::uint32_t>(std::countr_zero(bits));
        f(first + j, unpack(l.items[j]));
      }
    } else {
      walk(at.kid[k], shift - kBits, first, f);
    }
  }
}

template <class F>
void MemberList::for_each_slot(F&& f) const {
  if (root_ != kNone) walk(root_, shift_, 0, f);
  const std::uint32_t first = trie_slots();
  for (std::uint32_t bits = tail_mask_; bits != 0; bits &= bits - 1) {
    const auto j = static_cast<std::uint32_t>(std::countr_zero(bits));
    f(first + j, unpack(tail_->items[j]));
  }
}

}  // namespace quorvelid
