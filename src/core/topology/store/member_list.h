// A cluster's member list: an immutable sequence of handles that lists made
// from one another share. Graph editing makes a new cluster per edit whose list
// is its predecessor's plus or minus an entry; sharing what the two have in
// common makes an edit cost O(log n) time and tens of bytes, where a copy
// would cost the whole list.
//
// Layout (a persistent vector): the entries in leaves of kWidth, the full
// leaves under a trie of fan-out kWidth, the last, partly filled leaf (the
// tail) beside it. A list never changes once made; pushed() returns a new list
// that shares the trie and usually the tail too: a leaf's slots past the
// entries every list sees are claimed by one compare-and-swap of the leaf's
// fill, so the first list to extend a leaf writes into it in place and a
// second one extending the same prefix copies the tail (at most kWidth
// entries). A list reads only slots below its own size, which were written
// before it was made: a reader needs no lock beyond the one that gave it the
// list, and the leaves are freed by reference count with the last list.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "topology/store/handles.h"

namespace quorvelid {

class MemberList {
 public:
  static constexpr unsigned kBits = 5;
  static constexpr std::uint32_t kWidth = std::uint32_t{1} << kBits;

  MemberList() noexcept = default;
  // The handles in order. `distinct`: the caller knows no two are equal.
  // Throws std::bad_alloc when the heap refuses.
  explicit MemberList(const std::vector<TopologyHandle>& handles, bool distinct = false);
  template <TopologyKind K>
  explicit MemberList(const std::vector<Handle<K>>& handles, bool distinct = false)
      : distinct_(distinct || handles.size() < 2) {
    fill(handles.size(), [&](std::size_t k) { return TopologyHandle(handles[k]); });
  }

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] TopologyHandle operator[](std::size_t i) const noexcept;
  // True when no two entries are known to be equal; false when some are, or
  // when nobody checked.
  [[nodiscard]] bool distinct() const noexcept { return distinct_; }
  // The kinds listed, bit (1 << kind) each.
  [[nodiscard]] std::uint32_t kinds() const noexcept { return kinds_; }
  // The largest id listed (0 when empty).
  [[nodiscard]] TopologyId max_id() const noexcept { return max_id_; }

  // Calls f(handle) for every entry in order.
  template <class F>
  void for_each(F&& f) const {
    if (root_) walk(root_.get(), shift_, f);
    const std::uint32_t n = tail_count();
    for (std::uint32_t k = 0; k < n; ++k) f(unpack(tail_->items[k]));
  }
  [[nodiscard]] std::vector<TopologyHandle> to_vector() const;
  // The entries as handles of kind K (the caller knows they are all of it).
  template <TopologyKind K>
  [[nodiscard]] std::vector<Handle<K>> as_handles() const {
    std::vector<Handle<K>> out;
    out.reserve(size_);
    for_each([&](TopologyHandle h) { out.push_back(h.as<K>()); });
    return out;
  }

  // This list followed by h, sharing this one's leaves (this list is
  // unchanged). Distinct when this one is and h is not listed: an id above
  // max_id() settles that in O(1); else a hash set of the entries does,
  // made once (O(n)) and then carried along the chain of lists appended from
  // one another, each append claiming it in turn (a list whose set was
  // claimed by another append makes its own). Throws std::bad_alloc when the
  // heap refuses (a slot claimed in a shared leaf or a set then stays unused).
  [[nodiscard]] MemberList pushed(TopologyHandle h) const;
  // The entries at the given positions (ascending, each below size()), in
  // order. The entries before the first position left out stay shared: the
  // cost is O(log n) plus the entries from there on. Distinct when this list
  // is. Throws std::bad_alloc when the heap refuses.
  [[nodiscard]] MemberList kept(const std::vector<std::uint32_t>& positions) const;

 private:
  // A handle in 16 bytes (TopologyHandle pads to 24).
  struct Packed {
    TopologyId id;
    std::uint32_t index;
    std::uint32_t kind;
  };
  struct Leaf {
    std::array<Packed, kWidth> items;
    std::atomic<std::uint32_t> fill{0};  // slots claimed
  };
  // Children: leaves at the lowest level, nodes above.
  struct Node {
    std::array<std::shared_ptr<const void>, kWidth> kids;
  };

  static std::uint32_t kind_bit(TopologyKind kind) noexcept {
    return std::uint32_t{1} << static_cast<unsigned>(kind);
  }
  static Packed pack(TopologyHandle h) noexcept {
    return {h.id, h.index, static_cast<std::uint32_t>(h.kind)};
  }
  static TopologyHandle unpack(const Packed& p) noexcept {
    return {static_cast<TopologyKind>(p.kind), p.id, p.index};
  }

  // Entries in the tail: the last (size - 1) % kWidth + 1 (none when empty).
  [[nodiscard]] std::uint32_t tail_count() const noexcept {
    return size_ == 0 ? 0 : ((size_ - 1) & (kWidth - 1)) + 1;
  }
  [[nodiscard]] std::uint32_t trie_count() const noexcept { return size_ - tail_count(); }

  // The depth is at most 32 / kBits levels.
  template <class F>
  static void walk(const void* node, unsigned shift, F& f) {
    if (shift == 0) {
      for (const Packed& p : static_cast<const Leaf*>(node)->items) f(unpack(p));
      return;
    }
    for (const std::shared_ptr<const void>& kid : static_cast<const Node*>(node)->kids) {
      if (!kid) return;
      walk(kid.get(), shift - kBits, f);
    }
  }

  // The list of the n handles at(0), ..., at(n - 1), read once each (no copy
  // of the handles is made): every entry but the tail's goes to a full leaf,
  // and the trie is then built over those leaves level by level from the
  // left, the shape pushed() would give.
  template <class At>
  void fill(std::size_t n, At&& at) {
    if (n > UINT32_MAX) throw std::bad_alloc();
    size_ = static_cast<std::uint32_t>(n);
    const std::uint32_t in_trie = trie_count();
    std::vector<std::shared_ptr<const void>> level;
    level.reserve(in_trie / kWidth);
    for (std::uint32_t begin = 0; begin < size_; begin += kWidth) {
      auto leaf = new_leaf();
      const std::uint32_t count = std::min(kWidth, size_ - begin);
      for (std::uint32_t k = 0; k < count; ++k) {
        const TopologyHandle h = at(std::size_t{begin} + k);
        kinds_ |= kind_bit(h.kind);
        max_id_ = std::max(max_id_, h.id);
        leaf->items[k] = pack(h);
      }
      leaf->fill.store(count, std::memory_order_relaxed);
      if (begin < in_trie) {
        level.push_back(std::move(leaf));
      } else {
        tail_ = std::move(leaf);
      }
    }
    if (!level.empty()) build_trie(std::move(level));
  }
  // The trie over full leaves (at least one), in order.
  void build_trie(std::vector<std::shared_ptr<const void>> level);
  // Appends h to this list, sharing its leaves as pushed() does; the flags
  // are the caller's to set.
  void append(TopologyHandle h);
  // The first k entries (k < size()): the whole subtrees left of entry k
  // shared, the nodes on the path to it copied, the tail a copy.
  [[nodiscard]] MemberList prefix(std::uint32_t k) const;
  // The first `count` entries (a positive multiple of kWidth, below the
  // capacity 2^(shift + kBits)) of the subtree at `node` of level `shift`.
  [[nodiscard]] static std::shared_ptr<const void> trimmed(const std::shared_ptr<const void>& node,
                                                           unsigned shift, std::uint64_t count);
  // Appends the full tail `leaf` to the trie (trie_count() entries before).
  void push_leaf(std::shared_ptr<const void> leaf);
  static std::shared_ptr<Leaf> new_leaf();

  struct EntrySet;

  std::shared_ptr<const void> root_;  // null while the trie is empty
  std::shared_ptr<Leaf> tail_;
  // The entries as a set, valid for this list while the set's version is
  // set_version_ (null: none made, or this list is not distinct).
  std::shared_ptr<EntrySet> set_;
  std::uint64_t set_version_ = 0;
  std::uint32_t size_ = 0;
  std::uint32_t kinds_ = 0;
  TopologyId max_id_ = 0;
  std::uint8_t shift_ = kBits;  // the root's level (kBits: its children are leaves)
  bool distinct_ = true;
};

}  // namespace quorvelid
