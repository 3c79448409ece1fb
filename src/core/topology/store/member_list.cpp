#include "topology/store/member_list.h"

#include <tsl/robin_set.h>

#include <algorithm>
#include <new>
#include <utility>

#include "base/hash.h"

namespace quorvelid {

// The entries of a distinct list, for the repeat test of pushed(). One list
// at a time may use it: the one whose set_version_ equals `version`, and it
// claims the set by moving the version on (compare-and-swap) before it reads
// or changes it; a list whose version is past holds the set without using it.
struct MemberList::EntrySet {
  struct Hash {
    std::size_t operator()(const Packed& p) const noexcept {
      return mix64(p.id ^ (std::uint64_t{p.index} << 40) ^ (std::uint64_t{p.kind} << 60));
    }
  };
  struct Equal {
    bool operator()(const Packed& a, const Packed& b) const noexcept {
      return a.id == b.id && a.index == b.index && a.kind == b.kind;
    }
  };
  tsl::robin_set<Packed, Hash, Equal> entries;
  std::atomic<std::uint64_t> version{0};
};

namespace {

static_assert(kKindCount <= 8, "the kinds listed are bits of one byte");

std::uint8_t kind_bit(TopologyKind kind) noexcept {
  return static_cast<std::uint8_t>(1U << static_cast<unsigned>(kind));
}

// Claims a handed-down object whose version this list holds as `version`:
// true when the caller now has it alone (the version moved on by one).
template <class T>
bool claim(const std::shared_ptr<T>& p, std::uint64_t version) {
  return p && p->version.compare_exchange_strong(version, version + 1, std::memory_order_acq_rel);
}

// Items numbered 0, 1, ... in chunks that never move: chunk c holds
// kFirst << c items, so a number finds its item with two shifts and a load.
// Items are plain data written once by the list that takes their number,
// before any other list can name it.
template <class T>
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    for (std::atomic<T*>& c : chunks_) ::operator delete(c.load(std::memory_order_relaxed));
  }

  // A fresh number (its item unwritten). Throws std::bad_alloc when the
  // numbers or the heap run out (the number then stays unused).
  std::uint32_t take() {
    const std::uint64_t n = next_.fetch_add(1, std::memory_order_relaxed);
    if (n >= kLimit) throw std::bad_alloc();
    const int c = place(static_cast<std::uint32_t>(n)).chunk;
    if (chunks_[c].load(std::memory_order_acquire) == nullptr) {
      // Threads that race make a chunk each; the first published stays. No
      // lock: a fork while another thread grows the pool leaves none held.
      T* made = static_cast<T*>(::operator new(sizeof(T) * (std::size_t{kFirst} << c)));
      T* none = nullptr;
      if (!chunks_[c].compare_exchange_strong(none, made, std::memory_order_acq_rel)) {
        ::operator delete(made);
      }
    }
    return static_cast<std::uint32_t>(n);
  }
  [[nodiscard]] T& operator[](std::uint32_t n) const noexcept {
    const auto [c, offset] = place(n);
    return chunks_[c].load(std::memory_order_acquire)[offset];
  }

 private:
  // The first chunk holds one item: the pool of a list just past one leaf
  // costs a node and a leaf, not a block of each.
  static constexpr unsigned kFirstBits = 0;
  static constexpr std::uint32_t kFirst = std::uint32_t{1} << kFirstBits;
  static constexpr std::uint64_t kLimit = std::uint64_t{UINT32_MAX} - kFirst;
  static constexpr int kChunks = 32 - kFirstBits + 1;

  struct Place {
    int chunk;
    std::uint64_t offset;
  };
  static Place place(std::uint32_t n) noexcept {
    const std::uint64_t j = std::uint64_t{n} + kFirst;
    const int c = static_cast<int>(std::bit_width(j)) - 1 - static_cast<int>(kFirstBits);
    return {c, j - (std::uint64_t{kFirst} << c)};
  }

  std::atomic<T*> chunks_[kChunks] = {};
  std::atomic<std::uint64_t> next_{0};
};

}  // namespace

class MemberList::Pool {
 public:
  Arena<Node> nodes;
  Arena<Leaf> leaves;
};

const MemberList::Node& MemberList::node(std::uint32_t n) const noexcept { return pool_->nodes[n]; }

std::uint8_t MemberList::any_live(std::uint32_t n) const noexcept {
  const Node& at = node(n);
  return std::any_of(std::begin(at.bits), std::end(at.bits), [](std::uint8_t b) { return b != 0; })
             ? 1
             : 0;
}

const MemberList::Leaf& MemberList::leaf(std::uint32_t l) const noexcept {
  return pool_->leaves[l];
}

std::shared_ptr<MemberList::Tail> MemberList::new_tail() {
  // The slots are written before any list reads them: no need to clear them.
  return std::make_shared_for_overwrite<Tail>();
}

void MemberList::build(std::size_t count, TopologyHandle (*at)(const void*, std::size_t),
                       const void* handles) {
  if (count >= UINT32_MAX) throw std::bad_alloc();
  for (std::size_t k = 0; k < count; ++k) {
    const TopologyHandle h = at(handles, k);
    kinds_ = static_cast<std::uint8_t>(kinds_ | kind_bit(h.kind));
    max_id_ = std::max(max_id_, h.id);
  }
  slots_ = size_ = static_cast<std::uint32_t>(count);
  if (slots_ == 0) return;
  // Every entry but the tail's goes to a full leaf; the trie is then built
  // level by level from the left, the shape appends would give.
  const std::uint32_t in_trie = trie_slots();
  tail_ = new_tail();
  for (std::uint32_t k = 0; k < slots_ - in_trie; ++k)
    tail_->items[k] = pack(at(handles, in_trie + k));
  tail_->fill.store(slots_ - in_trie, std::memory_order_relaxed);
  tail_mask_ = static_cast<std::uint8_t>((1U << (slots_ - in_trie)) - 1);
  if (in_trie == 0) return;
  pool_ = std::make_shared<Pool>();
  // (number, bits) of each child of the level being built: every leaf full.
  std::vector<std::pair<std::uint32_t, std::uint8_t>> level;
  level.reserve(in_trie / kWidth);
  for (std::uint32_t begin = 0; begin < in_trie; begin += kWidth) {
    const std::uint32_t l = pool_->leaves.take();
    Leaf& out = pool_->leaves[l];
    for (std::uint32_t k = 0; k < kWidth; ++k) out.items[k] = pack(at(handles, begin + k));
    level.emplace_back(l, std::uint8_t{0xFF});
  }
  for (bool first = true; first || level.size() > 1; first = false) {
    if (!first) shift_ = static_cast<std::uint8_t>(shift_ + kBits);
    std::vector<std::pair<std::uint32_t, std::uint8_t>> up;
    up.reserve((level.size() + kWidth - 1) / kWidth);
    for (std::size_t begin = 0; begin < level.size(); begin += kWidth) {
      const std::uint32_t n = pool_->nodes.take();
      Node& out = pool_->nodes[n];
      for (std::size_t k = 0; k < kWidth; ++k) {
        const bool present = begin + k < level.size();
        out.kid[k] = present ? level[begin + k].first : kNone;
        out.bits[k] = present ? level[begin + k].second : std::uint8_t{0};
      }
      up.emplace_back(n, std::uint8_t{1});
    }
    level = std::move(up);
  }
  root_ = level.front().first;
}

TopologyHandle MemberList::at_slot(std::uint32_t slot) const noexcept {
  const std::uint32_t in_trie = trie_slots();
  if (slot >= in_trie) return unpack(tail_->items[slot - in_trie]);
  std::uint32_t n = root_;
  for (unsigned shift = shift_; shift > kBits; shift -= kBits) {
    n = node(n).kid[(slot >> shift) & (kWidth - 1)];
  }
  return unpack(leaf(node(n).kid[(slot >> kBits) & (kWidth - 1)]).items[slot & (kWidth - 1)]);
}

bool MemberList::live(std::uint32_t slot) const noexcept {
  const std::uint32_t in_trie = trie_slots();
  if (slot >= in_trie) return ((tail_mask_ >> (slot - in_trie)) & 1U) != 0;
  std::uint32_t n = root_;
  for (unsigned shift = shift_; shift > kBits; shift -= kBits) {
    n = node(n).kid[(slot >> shift) & (kWidth - 1)];
  }
  return ((node(n).bits[(slot >> kBits) & (kWidth - 1)] >> (slot & (kWidth - 1))) & 1U) != 0;
}

std::vector<TopologyHandle> MemberList::to_vector() const {
  std::vector<TopologyHandle> out;
  out.reserve(size_);
  for_each([&](TopologyHandle h) { out.push_back(h); });
  return out;
}

void MemberList::push_tail() {
  if (!pool_) pool_ = std::make_shared<Pool>();
  const std::uint32_t l = pool_->leaves.take();
  std::copy_n(tail_->items, kWidth, pool_->leaves[l].items);
  const std::uint8_t any = tail_mask_ != 0 ? 1 : 0;
  const std::uint64_t at = trie_slots();
  // A node whose first child is `kid` (with its bits), the others absent.
  auto first_child_node = [&](std::uint32_t kid, std::uint8_t bits) {
    const std::uint32_t n = pool_->nodes.take();
    Node& out = pool_->nodes[n];
    std::fill_n(out.kid, kWidth, kNone);
    std::fill_n(out.bits, kWidth, std::uint8_t{0});
    out.kid[0] = kid;
    out.bits[0] = bits;
    return n;
  };
  // A chain of single-child nodes from level `shift` down to the leaf.
  auto new_path = [&](unsigned shift) {
    std::uint32_t below = l;
    std::uint8_t bits = tail_mask_;
    for (unsigned s = kBits; s <= shift; s += kBits) {
      below = first_child_node(below, bits);
      bits = any;
    }
    return below;
  };
  if (root_ == kNone) {
    root_ = new_path(kBits);
    shift_ = kBits;
    return;
  }
  if (at == std::uint64_t{1} << (shift_ + kBits)) {
    // The root is full: a new root over it and a path to the leaf.
    const std::uint32_t path = new_path(shift_);
    const std::uint32_t n = first_child_node(root_, any_live(root_));
    Node& out = pool_->nodes[n];
    out.kid[1] = path;
    out.bits[1] = any;
    root_ = n;
    shift_ = static_cast<std::uint8_t>(shift_ + kBits);
    return;
  }
  // Copies of the nodes on the way to the leaf's slot, from the root down.
  std::uint32_t* link = &root_;
  for (unsigned shift = shift_;; shift -= kBits) {
    const std::uint32_t n = pool_->nodes.take();
    Node& out = pool_->nodes[n];
    out = node(*link);
    *link = n;
    const std::uint64_t k = (at >> shift) & (kWidth - 1);
    if (shift == kBits) {
      out.kid[k] = l;
      out.bits[k] = tail_mask_;
      return;
    }
    out.bits[k] = static_cast<std::uint8_t>(out.bits[k] | any);
    if (out.kid[k] == kNone) {
      out.kid[k] = new_path(shift - kBits);
      out.bits[k] = any;
      return;
    }
    link = &out.kid[k];
  }
}

MemberList MemberList::pushed(TopologyHandle h) const {
  MemberList out(*this);
  out.set_.reset();
  out.set_version_ = 0;
  out.companion_.reset();
  out.companion_version_ = 0;
  if (!distinct_) {
    out.distinct_ = false;
  } else if (h.id > max_id_ && !set_) {
    out.distinct_ = true;  // an id above every listed one: not listed
  } else {
    std::shared_ptr<EntrySet> set = set_;
    std::uint64_t version = set_version_;
    if (!claim(set, version)) {
      if (h.id > max_id_) {
        // Not listed; the set, claimed by another list, is left behind.
        out.distinct_ = true;
        out.append(h);
        return out;
      }
      set = std::make_shared<EntrySet>();
      set->entries.reserve(std::size_t{size_} + 1);
      for_each([&](TopologyHandle e) { set->entries.insert(pack(e)); });
      version = 0;
      set->version.store(1, std::memory_order_relaxed);
    }
    out.distinct_ = set->entries.insert(pack(h)).second;
    set->version.store(version + 1, std::memory_order_release);
    if (out.distinct_) {
      out.set_ = std::move(set);
      out.set_version_ = static_cast<std::uint32_t>(version + 1);
    }
  }
  out.append(h);
  return out;
}

void MemberList::append(TopologyHandle h) {
  if (slots_ == UINT32_MAX - 1) throw std::bad_alloc();
  const std::uint32_t in_tail = tail_count();
  if (tail_ && in_tail < kWidth) {
    std::uint32_t claimed = in_tail;
    if (!tail_->fill.compare_exchange_strong(claimed, in_tail + 1, std::memory_order_relaxed)) {
      // Another list extended this prefix first: copy the entries this one sees.
      auto t = new_tail();
      std::copy_n(tail_->items, in_tail, t->items);
      t->fill.store(in_tail + 1, std::memory_order_relaxed);
      tail_ = std::move(t);
    }
    tail_->items[in_tail] = pack(h);
    tail_mask_ = static_cast<std::uint8_t>(tail_mask_ | (1U << in_tail));
  } else {
    auto t = new_tail();
    t->items[0] = pack(h);
    t->fill.store(1, std::memory_order_relaxed);
    if (tail_) push_tail();
    tail_ = std::move(t);
    tail_mask_ = 1;
  }
  ++slots_;
  ++size_;
  kinds_ = static_cast<std::uint8_t>(kinds_ | kind_bit(h.kind));
  max_id_ = std::max(max_id_, h.id);
}

std::uint32_t MemberList::erase_under(std::uint32_t n, unsigned shift, std::uint32_t base,
                                      std::span<const std::uint32_t> slots) {
  const std::uint32_t copy = pool_->nodes.take();
  Node& out = pool_->nodes[copy];
  out = node(n);
  for (std::size_t begin = 0; begin < slots.size();) {
    const std::uint32_t k = (slots[begin] - base) >> shift;
    const std::uint32_t first = base + (k << shift);
    std::size_t end = begin + 1;
    while (end < slots.size() && ((slots[end] - base) >> shift) == k) ++end;
    if (shift == kBits) {
      for (std::size_t s = begin; s < end; ++s) {
        out.bits[k] = static_cast<std::uint8_t>(out.bits[k] & ~(1U << (slots[s] - first)));
      }
    } else {
      out.kid[k] = erase_under(out.kid[k], shift - kBits, first, slots.subspan(begin, end - begin));
      out.bits[k] = any_live(out.kid[k]);
    }
    begin = end;
  }
  return copy;
}

MemberList MemberList::erased(std::span<const std::uint32_t> given) const {
  MemberList out(*this);
  out.set_.reset();
  out.set_version_ = 0;
  out.companion_.reset();
  out.companion_version_ = 0;
  // Only live slots, each once: the counts of the copied nodes and of the
  // list stay those of the entries, whatever the caller passed.
  std::vector<std::uint32_t> live_slots;
  live_slots.reserve(given.size());
  for (const std::uint32_t s : given) {
    if (s < slots_ && (live_slots.empty() || s > live_slots.back()) && live(s)) {
      live_slots.push_back(s);
    }
  }
  const std::span<const std::uint32_t> slots = live_slots;
  if (slots.empty()) return out;
  // The entry set, when this list may use it, follows the removals.
  std::shared_ptr<EntrySet> set = set_;
  if (claim(set, set_version_)) {
    for (const std::uint32_t s : slots) set->entries.erase(pack(at_slot(s)));
    out.set_ = std::move(set);
    out.set_version_ = set_version_ + 1;
    out.set_->version.store(std::uint64_t{set_version_} + 1, std::memory_order_release);
  }
  const std::uint32_t in_trie = trie_slots();
  const auto split = static_cast<std::size_t>(
      std::lower_bound(slots.begin(), slots.end(), in_trie) - slots.begin());
  if (split > 0) out.root_ = out.erase_under(root_, shift_, 0, slots.first(split));
  for (const std::uint32_t s : slots.subspan(split)) {
    out.tail_mask_ = static_cast<std::uint8_t>(out.tail_mask_ & ~(1U << (s - in_trie)));
  }
  out.size_ -= static_cast<std::uint32_t>(slots.size());
  return out;
}

MemberList MemberList::kept(const std::vector<std::uint32_t>& positions) const {
  if (positions.size() == size_) return *this;
  // Erasing costs about a path of nodes per entry; past that, a new list of
  // the rest is cheaper.
  const std::size_t removed = size_ - positions.size();
  const std::size_t depth = (shift_ / kBits) + 1;
  if (removed * depth * 8 > size_) {
    std::vector<TopologyHandle> rest;
    rest.reserve(positions.size());
    std::size_t next = 0;
    std::uint32_t at = 0;
    for_each([&](TopologyHandle h) {
      if (next < positions.size() && positions[next] == at++) {
        rest.push_back(h);
        ++next;
      }
    });
    MemberList out(rest, distinct_);
    out.distinct_ = distinct_;
    return out;
  }
  std::vector<std::uint32_t> slots;
  slots.reserve(removed);
  std::size_t next = 0;
  std::uint32_t at = 0;
  for_each_slot([&](std::uint32_t slot, TopologyHandle) {
    if (next < positions.size() && positions[next] == at) {
      ++next;
    } else {
      slots.push_back(slot);
    }
    ++at;
  });
  return erased(slots);
}

std::shared_ptr<MemberList::Companion> MemberList::claim_companion() const {
  if (!claim(companion_, companion_version_)) return nullptr;
  return companion_;
}

void MemberList::attach(std::shared_ptr<Companion> c) noexcept {
  // Moving the version on publishes the caller's changes to the companion to
  // the next list that claims it.
  companion_version_ =
      c ? static_cast<std::uint32_t>(c->version.fetch_add(1, std::memory_order_acq_rel) + 1) : 0;
  companion_ = std::move(c);
}

}  // namespace quorvelid
