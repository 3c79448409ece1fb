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
// or adds; a list whose version is past holds the set without using it.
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

std::shared_ptr<MemberList::Leaf> MemberList::new_leaf() {
  // The slots are written before any list reads them: no need to clear them.
  return std::make_shared_for_overwrite<Leaf>();
}

MemberList::MemberList(const std::vector<TopologyHandle>& handles, bool distinct)
    : distinct_(distinct || handles.size() < 2) {
  fill(handles.size(), [&](std::size_t k) { return handles[k]; });
}

void MemberList::build_trie(std::vector<std::shared_ptr<const void>> level) {
  for (bool first = true; first || level.size() > 1; first = false) {
    if (!first) shift_ = static_cast<std::uint8_t>(shift_ + kBits);
    std::vector<std::shared_ptr<const void>> up;
    up.reserve((level.size() + kWidth - 1) / kWidth);
    for (std::size_t begin = 0; begin < level.size(); begin += kWidth) {
      auto node = std::make_shared<Node>();
      const std::size_t n = std::min<std::size_t>(kWidth, level.size() - begin);
      for (std::size_t k = 0; k < n; ++k) node->kids[k] = std::move(level[begin + k]);
      up.push_back(std::move(node));
    }
    level = std::move(up);
  }
  root_ = std::move(level.front());
}

TopologyHandle MemberList::operator[](std::size_t i) const noexcept {
  const std::uint32_t in_trie = trie_count();
  if (i >= in_trie) return unpack(tail_->items[i - in_trie]);
  const void* node = root_.get();
  for (unsigned level = shift_; level > 0; level -= kBits) {
    node = static_cast<const Node*>(node)->kids[(i >> level) & (kWidth - 1)].get();
  }
  return unpack(static_cast<const Leaf*>(node)->items[i & (kWidth - 1)]);
}

std::vector<TopologyHandle> MemberList::to_vector() const {
  std::vector<TopologyHandle> out;
  out.reserve(size_);
  for_each([&](TopologyHandle h) { out.push_back(h); });
  return out;
}

namespace {

using Kid = std::shared_ptr<const void>;

}  // namespace

void MemberList::push_leaf(std::shared_ptr<const void> leaf) {
  // A chain of single-child nodes from `level` down to the leaf.
  auto new_path = [](unsigned level, Kid l) {
    Kid out = std::move(l);
    for (unsigned at = kBits; at <= level; at += kBits) {
      auto node = std::make_shared<Node>();
      node->kids[0] = std::move(out);
      out = std::move(node);
    }
    return out;
  };
  // A node on the way to the leaf's slot, writable: itself when this list
  // alone holds it (made by this list's own appends and not yet shared), else
  // a copy (path copying). A copy replaces a node of equal content, so a
  // refusal of the heap midway leaves the entries as they were.
  auto writable = [](Kid& slot) {
    if (slot.use_count() != 1) slot = std::make_shared<Node>(*static_cast<const Node*>(slot.get()));
    return const_cast<Node*>(static_cast<const Node*>(slot.get()));
  };
  if (!root_) {
    root_ = new_path(kBits, std::move(leaf));
    shift_ = kBits;
    return;
  }
  const std::uint64_t at = trie_count();
  if (at == std::uint64_t{1} << (shift_ + kBits)) {
    // The root is full: a new root over it and a path to the leaf.
    auto root = std::make_shared<Node>();
    root->kids[1] = new_path(shift_, std::move(leaf));
    root->kids[0] = std::move(root_);
    root_ = std::move(root);
    shift_ = static_cast<std::uint8_t>(shift_ + kBits);
    return;
  }
  Node* node = writable(root_);
  for (unsigned level = shift_;; level -= kBits) {
    Kid& slot = node->kids[(at >> level) & (kWidth - 1)];
    if (level == kBits) {
      slot = std::move(leaf);
      return;
    }
    if (!slot) {
      slot = new_path(level - kBits, std::move(leaf));
      return;
    }
    node = writable(slot);
  }
}

MemberList MemberList::pushed(TopologyHandle h) const {
  MemberList out(*this);
  out.set_.reset();
  out.set_version_ = 0;
  if (!distinct_) {
    out.distinct_ = false;
  } else if (h.id > max_id_ && !set_) {
    out.distinct_ = true;  // an id above every listed one: not listed
  } else {
    std::shared_ptr<EntrySet> set = set_;
    std::uint64_t version = set_version_;
    const bool claimed = set && set->version.compare_exchange_strong(version, version + 1,
                                                                     std::memory_order_acq_rel);
    if (!claimed) {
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
      out.set_version_ = version + 1;
    }
  }
  out.append(h);
  return out;
}

void MemberList::append(TopologyHandle h) {
  if (size_ == UINT32_MAX) throw std::bad_alloc();
  const std::uint32_t in_tail = tail_count();
  if (tail_ && in_tail < kWidth) {
    std::uint32_t claimed = in_tail;
    if (!tail_->fill.compare_exchange_strong(claimed, in_tail + 1, std::memory_order_relaxed)) {
      // Another list extended this prefix first: copy the entries this one sees.
      auto leaf = new_leaf();
      std::copy_n(tail_->items.begin(), in_tail, leaf->items.begin());
      leaf->fill.store(in_tail + 1, std::memory_order_relaxed);
      tail_ = std::move(leaf);
    }
    tail_->items[in_tail] = pack(h);
  } else {
    auto leaf = new_leaf();
    leaf->items[0] = pack(h);
    leaf->fill.store(1, std::memory_order_relaxed);
    if (tail_) push_leaf(tail_);
    tail_ = std::move(leaf);
  }
  ++size_;
  kinds_ |= kind_bit(h.kind);
  max_id_ = std::max(max_id_, h.id);
}

std::shared_ptr<const void> MemberList::trimmed(const std::shared_ptr<const void>& node,
                                                unsigned shift, std::uint64_t count) {
  const std::uint64_t per_kid = std::uint64_t{1} << shift;
  const auto& kids = static_cast<const Node*>(node.get())->kids;
  auto out = std::make_shared<Node>();
  const std::uint64_t full = count / per_kid;
  for (std::uint64_t k = 0; k < full; ++k) out->kids[k] = kids[k];
  if (count % per_kid != 0) out->kids[full] = trimmed(kids[full], shift - kBits, count % per_kid);
  return out;
}

MemberList MemberList::prefix(std::uint32_t k) const {
  MemberList out;
  out.distinct_ = distinct_;
  if (k == 0) return out;
  out.size_ = k;
  const std::uint32_t in_trie = out.trie_count();
  const std::uint32_t in_tail = k - in_trie;
  // The leaf that holds entries [in_trie, k): this list's tail or a trie leaf.
  const Leaf* source = nullptr;
  if (in_trie >= trie_count()) {
    source = tail_.get();
  } else {
    const void* node = root_.get();
    for (unsigned level = shift_; level > 0; level -= kBits) {
      node = static_cast<const Node*>(node)->kids[(in_trie >> level) & (kWidth - 1)].get();
    }
    source = static_cast<const Leaf*>(node);
  }
  auto leaf = new_leaf();
  std::copy_n(source->items.begin(), in_tail, leaf->items.begin());
  leaf->fill.store(in_tail, std::memory_order_relaxed);
  out.tail_ = std::move(leaf);
  if (in_trie > 0) {
    // The root of a trie of in_trie entries: the lowest level that holds them.
    unsigned shift = kBits;
    while (std::uint64_t{in_trie} > (std::uint64_t{1} << (shift + kBits))) shift += kBits;
    Kid node = root_;
    for (unsigned level = shift_; level > shift; level -= kBits) {
      node = static_cast<const Node*>(node.get())->kids[0];
    }
    out.root_ =
        in_trie == (std::uint64_t{1} << (shift + kBits)) ? node : trimmed(node, shift, in_trie);
    out.shift_ = static_cast<std::uint8_t>(shift);
  }
  // The kinds and the largest id bound those of the prefix: enough for their
  // uses (a kind test of a single-kind list, a quick test of a new id).
  out.kinds_ = kinds_;
  out.max_id_ = max_id_;
  return out;
}

MemberList MemberList::kept(const std::vector<std::uint32_t>& positions) const {
  std::uint32_t first = 0;
  while (first < positions.size() && positions[first] == first) ++first;
  if (first == size_) return *this;
  MemberList out = prefix(first);
  // One walk over the entries; the nodes the appends make are this list's
  // own until it is returned, so they are filled in place.
  std::size_t next = first;
  std::uint32_t at = 0;
  for_each([&](TopologyHandle h) {
    if (next < positions.size() && positions[next] == at) {
      if (at >= first) out.append(h);
      ++next;
    }
    ++at;
  });
  out.distinct_ = distinct_;
  return out;
}

}  // namespace quorvelid
